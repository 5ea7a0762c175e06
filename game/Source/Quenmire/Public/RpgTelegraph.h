#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "RpgPackTypes.h"
#include "RpgTypes.h"

class UMaterialInterface;
class UProceduralMeshComponent;
class URpgCombatComponent;

// The coloured warning on the ground where a cast ability will land: a disc, a sector or a thin lane,
// red for an enemy's cast and blue for a hero's, with a brighter fill growing from the centre over the
// cast time. The authority spawns it; every copy builds the same ground-hugging mesh from Shape.
UCLASS()
class ARpgTelegraph : public AActor
{
	GENERATED_BODY(ARpgTelegraph, AActor)

public:
	ARpgTelegraph();

	// Section 0 is the dark base, section 1 the growing fill.
	UPROPERTY(VisibleAnywhere)
	UProceduralMeshComponent* Mesh = nullptr;
	UPROPERTY(Transient)
	UMaterialInterface* ShapeMaterial = nullptr;
	UPROPERTY(ReplicatedUsing = OnRep_Shape)
	FRpgTelegraphShape Shape;

	float BuiltRadius = 100.0f;
	float BuiltHalfAngle = 180.0f;
	FLinearColor BaseColor = FLinearColor(0.0f, 0.0f, 0.0f, 0.0f);
	FLinearColor FillColor = FLinearColor(0.0f, 0.0f, 0.0f, 0.0f);
	bool bBuilt = false;
	FTransform BuiltTransform;

	static constexpr float BaseLift = 4.0f;
	static constexpr float FillLift = 7.0f;

	// Builds both sections from Shape: the base at full size, the fill as a point.
	void RebuildMesh();
	// One flat fan of Radius and HalfAngle following the ground, Lift above it.
	void BuildShapeMesh(int32 Section, float Radius, float HalfAngle, float Lift, const FLinearColor& Color);
	// One segment for every 5.625 degrees of half angle, at least 4.
	static int32 SegmentCount(float HalfAngle);
	// How far the fill has grown, 0 to 1, at combat time Now.
	float GetFillProgress(double Now) const;

	void Tick(float DeltaSeconds) override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

private:
	UFUNCTION()
	void OnRep_Shape();
};

// Where an ability's warning lies and how large it is: true with the centre (at the caster's feet),
// radius and half angle for area_circle, cone, melee_arc and projectile; false for any other shape.
// Component may be null: it then has no aim point and stands 90 above the ground.
bool GetTelegraphGeometry(const URpgCombatComponent* Component, const FRpgAbilityDef& Ability, const FVector& Origin, const FVector& Forward, FVector& OutCentre, float& OutRadius, float& OutHalfAngle);

// area_circle, cone and melee_arc: the shapes that always warn on the ground.
bool NeedsGroundTelegraph(const FRpgAbilityDef& Ability);

// Spawns a warning for a cast of CastSeconds; null without a world, or when Radius or CastSeconds is
// not above 0. It removes itself one second after the cast would have ended.
ARpgTelegraph* SpawnTelegraph(UWorld* World, const FVector& Centre, const FVector& Forward, float Radius, float HalfAngle, float CastSeconds, bool bHostile);

// The built world's ground height under Point, or Fallback where no world is built (an arena, or a
// copy without the game's own game state).
double GetBuiltGroundHeight(const UObject* Context, const FVector& Point, double Fallback);
