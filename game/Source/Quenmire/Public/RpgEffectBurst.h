#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "RpgPackTypes.h"
#include "RpgTypes.h"

class UMaterialInterface;
class UProceduralMeshComponent;
class UTexture2D;

// One particle of a burst, in world space.
struct FRpgParticle
{
	FVector Position = FVector::ZeroVector;
	FVector Velocity = FVector::ZeroVector;
	// Full width of the quad at its largest.
	float Size = 30.0f;
	// Spin about the view direction, degrees, and degrees per second.
	float Rotation = 0.0f;
	float Spin = 0.0f;
	// Seconds after the burst starts before the particle appears, and how long it lives from then.
	float Delay = 0.0f;
	float Lifetime = 0.6f;
};

// A short-lived cloud of camera-facing quads that shows an ability landing: the ability's picture on
// each quad, or a speck in its damage type's colour. Every copy makes and simulates its own; nothing
// of it is replicated.
UCLASS()
class ARpgEffectBurst : public AActor
{
	GENERATED_BODY(ARpgEffectBurst, AActor)

public:
	ARpgEffectBurst();

	static constexpr int32 MaxParticles = 48;

	// Section 0 holds every particle's quad.
	UPROPERTY(VisibleAnywhere)
	UProceduralMeshComponent* Mesh = nullptr;
	UPROPERTY(Transient)
	UMaterialInterface* PictureMaterial = nullptr;
	UPROPERTY(Transient)
	UMaterialInterface* SpeckMaterial = nullptr;

	TArray<FRpgParticle> Particles;
	float Age = 0.0f;
	// Downward acceleration, units per second squared; below 0 particles rise.
	float Gravity = 300.0f;
	// Velocity damping per second.
	float Drag = 2.0f;

	// Ignored once the burst holds MaxParticles. Size and Lifetime vary a little per particle.
	void AddParticle(const FVector& Position, const FVector& Velocity, float Size, float Lifetime, float Delay);
	// Rebuilds the quads facing player 0's camera; false when nothing is left to show (or no camera).
	bool RebuildParticles();

	void Tick(float DeltaSeconds) override;
};

// The colour of a damage type's specks, debug shapes and damage numbers (white for any other type).
FColor DamageTypeColor(FName DamageType);
// (R × Scale, G × Scale, B × Scale, 1).
FLinearColor ScaledLinearColor(float R, float G, float B, float Scale);

// The ability's effect picture from the pack, or null when there is none.
UTexture2D* GetEffectPicture(const UObject* Context, FName AbilityId);

// A burst at Location for the ability, its material and gravity set; null without a world or on a
// dedicated server. It lives at most 4 seconds.
ARpgEffectBurst* SpawnEffectBurst(UWorld* World, const FRpgAbilityDef& Ability, const FVector& Location);

// The effects an ability raises: sent to every copy from a server, played here otherwise.
namespace RpgEffects
{
// Count particles flying out from Centre.
void BurstEffect(UWorld* World, const FRpgAbilityDef& Ability, const FVector& Centre, int32 Count);
// A shower over the disc or sector of Radius and HalfAngle (degrees) facing Direction.
void AreaEffect(UWorld* World, const FRpgAbilityDef& Ability, const FVector& Centre, const FVector& Direction, float Radius, float HalfAngle);
// Particles along the line from From to To, drawn from start to end.
void TrailEffect(UWorld* World, const FRpgAbilityDef& Ability, const FVector& From, const FVector& To);
// A ring of particles rising around Centre.
void AuraEffect(UWorld* World, const FRpgAbilityDef& Ability, const FVector& Centre, float Radius);
// Plays a received effect here; effects raised while it plays stay on this copy.
void PlayFx(UWorld* World, const FRpgFx& Fx);
} // namespace RpgEffects
