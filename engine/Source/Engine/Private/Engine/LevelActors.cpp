/*
 * Builds the actors a level is made of. Each constructor creates its components as default
 * subobjects and names one as root; the lights and the mesh actor use their working component as
 * root, while the landscape hangs a collision box under a plain scene root so the box can be
 * offset.
 */
#include "Engine/LevelActors.h"

#include "Components/BoxComponent.h"
#include "Components/LightComponent.h"
#include "Components/StaticMeshComponent.h"

AStaticMeshActor::AStaticMeshActor()
{
	StaticMeshComponent = CreateDefaultSubobject<UStaticMeshComponent>(FName("StaticMeshComponent0"));
	StaticMeshComponent->SetCollisionProfileName(UCollisionProfile::BlockAll_ProfileName);
	StaticMeshComponent->SetMobility(EComponentMobility::Static);
	RootComponent = StaticMeshComponent;
}

ALandscape::ALandscape()
{
	Root = CreateDefaultSubobject<USceneComponent>(FName("RootComponent0"));
	RootComponent = Root;
	Collision = CreateDefaultSubobject<UBoxComponent>(FName("CollisionComponent"));
	Collision->SetupAttachment(Root);
	Collision->SetCollisionProfileName(UCollisionProfile::BlockAll_ProfileName);
	Collision->SetMobility(EComponentMobility::Static);
	// Comes last because it writes to Collision, which must exist by then.
	SetLandscapeSize(FVector2D(100000.0, 100000.0));
}

// Size and Thickness are full lengths, while the box takes half lengths. The box is lowered by
// half its thickness so its top face stays at the root's height: a thickness of 100 gives a half
// height of 50 and a centre at -50, so the top is at 0.
void ALandscape::SetLandscapeSize(const FVector2D& Size, double Thickness)
{
	// A non-finite, zero or negative measure leaves the box as it was.
	if (!std::isfinite(Size.X) || !std::isfinite(Size.Y) || !std::isfinite(Thickness) || Size.X <= 0.0 || Size.Y <= 0.0 || Thickness <= 0.0)
	{
		return;
	}
	Collision->SetBoxExtent(FVector(Size.X * 0.5, Size.Y * 0.5, Thickness * 0.5));
	Collision->SetRelativeLocation(FVector(0.0, 0.0, -Thickness * 0.5));
}

ADirectionalLight::ADirectionalLight()
{
	LightComponent = CreateDefaultSubobject<UDirectionalLightComponent>(FName("LightComponent0"));
	RootComponent = LightComponent;
}

ASkyLight::ASkyLight()
{
	LightComponent = CreateDefaultSubobject<USkyLightComponent>(FName("SkyLightComponent0"));
	RootComponent = LightComponent;
}

APointLight::APointLight()
{
	LightComponent = CreateDefaultSubobject<UPointLightComponent>(FName("LightComponent0"));
	RootComponent = LightComponent;
}
