/*
 * Gives render tests a standalone world to fill with coloured basic shapes; the game instance is
 * brought up before the world that is created from it, and shapes are spawned straight into that
 * world.
 */
#pragma once

#include "Components/StaticMeshComponent.h"
#include "Engine/EngineAssets.h"
#include "Engine/GameInstance.h"
#include "Engine/LevelActors.h"
#include "Engine/World.h"
#include "Materials/MaterialInstanceDynamic.h"

#include <gtest/gtest.h>

#include <memory>

// A game instance with one empty world.
struct FRenderTestWorld
{
	std::unique_ptr<UGameInstance> GameInstance;
	std::unique_ptr<UWorld> World;

	FRenderTestWorld()
	{
		GameInstance.reset(NewObject<UGameInstance>());
		GameInstance->Init();
		World.reset(UWorld::CreateWorld(GameInstance.get(), NM_Standalone));
	}
	~FRenderTestWorld()
	{
		// The world was made from the game instance, so it goes first: left to the members' own
		// destructors, it would still be there during Shutdown.
		World.reset();
		GameInstance->Shutdown();
	}
	UWorld* operator->() const { return World.get(); }

	// A basic shape with its own colour.
	AStaticMeshActor* AddShape(const char* Shape, const FVector& Location, const FLinearColor& Color, const FVector& Scale = FVector(1.0), const FRotator& Rotation = FRotator::ZeroRotator)
	{
		AStaticMeshActor* Actor = World->SpawnActor<AStaticMeshActor>(Location, Rotation);
		UStaticMeshComponent* Mesh = Actor->GetStaticMeshComponent();
		Mesh->SetStaticMesh(FEngineAssets::GetBasicShape(Shape));
		Mesh->SetRelativeScale3D(Scale);
		// The colour goes to a dynamic instance, so shapes with the same mesh can differ.
		Mesh->CreateDynamicMaterialInstance(0)->SetVectorParameterValue(FName("Color"), Color);
		return Actor;
	}
};
