/*
 * Actors a level is built from: a placed mesh, a ground slab and three kinds of light. Each is a
 * thin shell that keeps a typed pointer to the component doing the work and hands it out through a
 * getter, so mesh, size or light settings are changed on that component. The landscape differs in
 * taking its size itself.
 */
#pragma once

#include "GameFramework/Actor.h"

class UStaticMeshComponent;
class UBoxComponent;
class UDirectionalLightComponent;
class USkyLightComponent;
class UPointLightComponent;

// A placed mesh.
class AStaticMeshActor : public AActor
{
	GENERATED_BODY(AStaticMeshActor, AActor)

public:
	AStaticMeshActor();
	UStaticMeshComponent* GetStaticMeshComponent() const { return StaticMeshComponent; }

private:
	UStaticMeshComponent* StaticMeshComponent = nullptr;
};

// The template level's ground: a flat slab whose top is at the actor's height, Size units across.
class ALandscape : public AActor
{
	GENERATED_BODY(ALandscape, AActor)

public:
	ALandscape();
	// With the top at the actor's height, a box centred on its own position sits half the
	// thickness lower: 50 units at the default 100.
	void SetLandscapeSize(const FVector2D& Size, double Thickness = 100.0);
	UBoxComponent* GetCollisionComponent() const { return Collision; }

private:
	USceneComponent* Root = nullptr;
	UBoxComponent* Collision = nullptr;
};

class ADirectionalLight : public AActor
{
	GENERATED_BODY(ADirectionalLight, AActor)

public:
	ADirectionalLight();
	UDirectionalLightComponent* GetComponent() const { return LightComponent; }

private:
	UDirectionalLightComponent* LightComponent = nullptr;
};

class ASkyLight : public AActor
{
	GENERATED_BODY(ASkyLight, AActor)

public:
	ASkyLight();
	USkyLightComponent* GetLightComponent() const { return LightComponent; }

private:
	USkyLightComponent* LightComponent = nullptr;
};

class APointLight : public AActor
{
	GENERATED_BODY(APointLight, AActor)

public:
	APointLight();
	UPointLightComponent* GetPointLightComponent() const { return LightComponent; }

private:
	UPointLightComponent* LightComponent = nullptr;
};
