/*
 * Draws the warning fans that show on the ground where an ability will land. GetTelegraphGeometry
 * turns an ability and its caster into a centre, radius and half angle, and SpawnTelegraph places
 * an actor there with a start and end time. The actor draws two mesh sections: a base at full size
 * and a fill that grows from the centre as the cast runs. Shape is the replicated state; the
 * server builds from it in SpawnTelegraph and clients in the notify, and Tick waits until a build
 * has happened.
 */
#include "RpgTelegraph.h"

#include "Components/CapsuleComponent.h"
#include "Components/ProceduralMeshComponent.h"
#include "Engine/EngineAssets.h"
#include "Engine/World.h"
#include "GameFramework/Character.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Net/UnrealNetwork.h"
#include "RpgCombatComponent.h"
#include "RpgGameState.h"
#include "RpgVocabulary.h"

#include <cmath>

namespace
{
const TCHAR* const ShapeMaterialPath = "/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial";

const FLinearColor HostileBase(0.12f, 0.01f, 0.01f, 1.0f);
const FLinearColor HostileFill(0.9f, 0.12f, 0.05f, 1.0f);
const FLinearColor FriendlyBase(0.01f, 0.03f, 0.12f, 1.0f);
const FLinearColor FriendlyFill(0.2f, 0.5f, 1.0f, 1.0f);

// A failed load is kept as null too; BuildShapeMesh then leaves its sections without a tinted
// material.
UMaterialInterface* LoadShapeMaterial()
{
	static UMaterialInterface* const Material = LoadObject<UMaterialInterface>(nullptr, ShapeMaterialPath);
	return Material;
}

// Stands in for a missing caster: no owner and no aim point.
const URpgCombatComponent& CasterlessComponent()
{
	static const URpgCombatComponent* const Defaults = NewObject<URpgCombatComponent>();
	return *Defaults;
}
} // namespace

ARpgTelegraph::ARpgTelegraph()
{
	PrimaryActorTick.bCanEverTick = true;
	bReplicates = true;
	// Clients need the actor's moves as well as Shape, because Tick drapes the mesh again from the
	// transform it finds locally.
	SetReplicateMovement(true);
	Mesh = CreateDefaultSubobject<UProceduralMeshComponent>("Mesh");
	Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Mesh->SetCastShadow(false);
	SetRootComponent(Mesh);
	ShapeMaterial = LoadShapeMaterial();
}

void ARpgTelegraph::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME_WITH_NOTIFY(ARpgTelegraph, Shape, OnRep_Shape);
}

// Covers clients only: a C++ notify does not run on the server, so SpawnTelegraph calls
// RebuildMesh itself.
void ARpgTelegraph::OnRep_Shape()
{
	RebuildMesh();
}

int32 ARpgTelegraph::SegmentCount(float HalfAngle)
{
	// Eight segments per 45 degrees of half angle, rounded up: 50 gives 9 and a full circle (180)
	// gives 32. A narrow fan of 3 would get 1, so the floor of 4 applies.
	return FMath::Max(4, FMath::CeilToInt(HalfAngle * 8.0f / 45.0f));
}

void ARpgTelegraph::RebuildMesh()
{
	// Tick redraws from these copies, so both sections keep one size and colour set between full
	// builds.
	BuiltRadius = Shape.Radius;
	BuiltHalfAngle = Shape.HalfAngle;
	BaseColor = Shape.bHostile ? HostileBase : FriendlyBase;
	FillColor = Shape.bHostile ? HostileFill : FriendlyFill;
	BuildShapeMesh(0, BuiltRadius, BuiltHalfAngle, BaseLift, BaseColor);
	BuildShapeMesh(1, 1.0f, BuiltHalfAngle, FillLift, FillColor);
	BuiltTransform = GetActorTransform();
	bBuilt = true;
}

// Replaces one section with a triangle fan in actor space: vertex 0 at the centre, then Segments +
// 1 vertices along an arc centred on the actor's forward X axis. Each vertex takes its own ground
// height, so the fan follows slopes.
void ARpgTelegraph::BuildShapeMesh(int32 Section, float Radius, float HalfAngle, float Lift, const FLinearColor& Color)
{
	const int32 Segments = SegmentCount(HalfAngle);
	const FTransform ActorTransform = GetActorTransform();
	const double ActorHeight = ActorTransform.GetLocation().Z;

	TArray<FVector> Vertices;
	Vertices.Reserve(Segments + 2);
	auto AddVertex = [&](const FVector& Local) {
		const FVector WorldPoint = ActorTransform.TransformPosition(Local);
		const double Ground = GetBuiltGroundHeight(this, WorldPoint, ActorHeight);
		// Turns a world height into an offset from the actor: ground at 130 under an actor at 100
		// gives 30 plus Lift. This holds while the actor is neither tilted nor scaled;
		// SpawnTelegraph gives it yaw only. Without built ground the offset is just Lift and the
		// fan is flat.
		Vertices.Add(FVector(Local.X, Local.Y, Ground - ActorHeight + Lift));
	};
	AddVertex(FVector::ZeroVector);
	// The end is included, so the arc runs from -HalfAngle to +HalfAngle; at 180 the first and
	// last points meet and close the circle.
	for (int32 i = 0; i <= Segments; ++i)
	{
		const double Angle = -HalfAngle + i * 2.0 * HalfAngle / Segments;
		AddVertex(FVector(Radius, 0.0, 0.0).RotateAngleAxis(Angle, FVector::UpVector));
	}

	// Both windings, so the fan shows from above and below.
	TArray<int32> Triangles;
	Triangles.Reserve(Segments * 6);
	for (int32 k = 1; k <= Segments; ++k)
	{
		Triangles.Append({0, k, k + 1, 0, k + 1, k});
	}
	TArray<FVector> Normals;
	Normals.Init(FVector::UpVector, Vertices.Num());
	Mesh->CreateMeshSection(Section, Vertices, Triangles, Normals, TArray<FVector2D>(), TArray<FColor>(), TArray<FProcMeshTangent>(), false);

	// A telegraph's colours never change after its first build, so a section keeps its material.
	if (ShapeMaterial && !Mesh->GetMaterial(Section))
	{
		if (UMaterialInstanceDynamic* Material = UMaterialInstanceDynamic::Create(ShapeMaterial, this))
		{
			Material->SetVectorParameterValue("Color", Color);
			Mesh->SetMaterial(Section, Material);
		}
	}
}

// The share of the cast that has passed: start 10, end 12 and now 11.5 give 0.75. An empty or
// reversed time span counts as full, which also avoids dividing by zero.
float ARpgTelegraph::GetFillProgress(double Now) const
{
	if (Shape.Start < Shape.End)
	{
		return static_cast<float>(FMath::Clamp((Now - Shape.Start) / (Shape.End - Shape.Start), 0.0, 1.0));
	}
	return 1.0f;
}

void ARpgTelegraph::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	if (!bBuilt)
	{
		return;
	}
	// Keeps the base on the ground while the telegraph follows a moving caster.
	const FTransform Current = GetActorTransform();
	// Compared with the last base build, not the last tick, so slow drift still adds up to a
	// rebuild once it passes one unit.
	if (!Current.Equals(BuiltTransform, 1.0))
	{
		BuildShapeMesh(0, BuiltRadius, BuiltHalfAngle, BaseLift, BaseColor);
		BuiltTransform = Current;
	}
	const float Progress = GetFillProgress(URpgCombatComponent::GetCombatTime(this));
	// Radius 500 at progress 0.4 draws a fill of 200. The floor of one unit keeps the first frames
	// from collapsing the fan to a point.
	BuildShapeMesh(1, FMath::Max(Progress * BuiltRadius, 1.0f), BuiltHalfAngle, FillLift, FillColor);
}

namespace
{
// The built ground, else the first world-static surface straight down from Point.
double GetGroundBelow(const UWorld* World, const FVector& Point, const AActor* Ignored, double Fallback)
{
	if (!World)
	{
		return Fallback;
	}
	FHitResult Hit;
	FCollisionQueryParams Params(FName("RpgTelegraphGround"), false, Ignored);
	// Searches 20000 units down from Point, so surfaces above it don't count. The world builder's
	// pieces are world-dynamic and are not found by this query.
	if (World->LineTraceSingleByObjectType(Hit, Point, Point - FVector(0.0, 0.0, 20000.0), FCollisionObjectQueryParams(ECC_WorldStatic), Params))
	{
		Fallback = Hit.ImpactPoint.Z;
	}
	// The trace result goes in as the fallback, so the layout's height wins wherever a built world
	// has one.
	return GetBuiltGroundHeight(World, Point, Fallback);
}
} // namespace

// Returns false, with the outputs untouched, for shapes that have no ground picture, such as a
// dash. Otherwise OutCentre lies at floor level, not at the height of Origin.
bool GetTelegraphGeometry(const URpgCombatComponent* Component, const FRpgAbilityDef& Ability, const FVector& Origin, const FVector& Forward, FVector& OutCentre, float& OutRadius, float& OutHalfAngle)
{
	const URpgCombatComponent& Caster = Component ? *Component : CasterlessComponent();
	// Origin is taken as the middle of the caster's body; 90 stands for the half height when there
	// is no character capsule to ask.
	double GroundOffset = 90.0;
	if (const ACharacter* Character = Cast<ACharacter>(Caster.GetOwner()))
	{
		if (const UCapsuleComponent* Capsule = Character->GetCapsuleComponent())
		{
			GroundOffset = Capsule->GetScaledCapsuleHalfHeight();
		}
	}

	FVector Centre = Origin;
	if (Ability.Shape == RpgVocabulary::AreaCircle)
	{
		// A range above zero means the area is placed at a target; otherwise it surrounds the
		// caster. Radius is scaled by 100 with a floor of 150, so 3 becomes 300 and 1 becomes 150.
		if (Ability.Range > 0.0f)
		{
			// A placed area lies on the ground where it is aimed (the centre of whoever stands there),
			// whatever the size of its caster.
			Centre = Caster.GetTargetPoint(Ability, Origin, Forward);
			Centre.Z = GetGroundBelow(Caster.GetWorld(), Centre, Caster.GetOwner(), Centre.Z - GroundOffset);
			OutCentre = Centre;
			OutRadius = FMath::Max(Ability.Radius * 100.0f, 150.0f);
			OutHalfAngle = 180.0f;
			return true;
		}
		OutRadius = FMath::Max(Ability.Radius * 100.0f, 150.0f);
		OutHalfAngle = 180.0f;
	}
	else if (Ability.Shape == RpgVocabulary::Cone)
	{
		OutRadius = Caster.GetAbilityReach(Ability);
		OutHalfAngle = 50.0f;
	}
	else if (Ability.Shape == RpgVocabulary::MeleeArc)
	{
		OutRadius = Caster.GetAbilityReach(Ability);
		OutHalfAngle = 70.0f;
	}
	else if (Ability.Shape == RpgVocabulary::Projectile)
	{
		OutRadius = Caster.GetAbilityReach(Ability);
		OutHalfAngle = 3.0f;
	}
	else
	{
		return false;
	}
	Centre.Z -= GroundOffset;
	OutCentre = Centre;
	return true;
}

// Projectiles are left out although GetTelegraphGeometry can describe them. The three shapes
// accepted here all have geometry there.
bool NeedsGroundTelegraph(const FRpgAbilityDef& Ability)
{
	return Ability.Shape == RpgVocabulary::AreaCircle || Ability.Shape == RpgVocabulary::Cone || Ability.Shape == RpgVocabulary::MeleeArc;
}

ARpgTelegraph* SpawnTelegraph(UWorld* World, const FVector& Centre, const FVector& Forward, float Radius, float HalfAngle, float CastSeconds, bool bHostile)
{
	// Written as negated comparisons so that NaN is refused along with zero and negative values.
	if (!World || !(Radius > 0.0f) || !(CastSeconds > 0.0f))
	{
		return nullptr;
	}
	const FVector Flat = Forward.GetSafeNormal2D();
	// Only the horizontal part of Forward counts: (0, 1) gives 90 degrees, and a vertical Forward
	// gives 0.
	const double Yaw = Flat.IsZero() ? 0.0 : FMath::RadiansToDegrees(std::atan2(Flat.Y, Flat.X));
	FActorSpawnParameters Params;
	Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	ARpgTelegraph* Telegraph = World->SpawnActor<ARpgTelegraph>(Centre, FRotator(0.0, Yaw, 0.0), Params);
	if (!Telegraph)
	{
		return nullptr;
	}
	const double Now = URpgCombatComponent::GetCombatTime(World);
	Telegraph->Shape.Radius = Radius;
	Telegraph->Shape.HalfAngle = FMath::Clamp(HalfAngle, 2.0f, 180.0f);
	Telegraph->Shape.bHostile = bHostile;
	Telegraph->Shape.Start = Now;
	Telegraph->Shape.End = Now + CastSeconds;
	// Outlives the cast by a second, during which the fill stays at full size.
	Telegraph->SetLifeSpan(CastSeconds + 1.0f);
	// Must come after Shape is filled in, since the build reads its radius, angle and colours.
	Telegraph->RebuildMesh();
	return Telegraph;
}

// Fallback is returned until the world is built, in arenas, and for a layout without regions, so
// callers pass the height they would use on their own.
double GetBuiltGroundHeight(const UObject* Context, const FVector& Point, double Fallback)
{
	const UWorld* World = Context ? Context->GetWorld() : nullptr;
	const ARpgGameState* GameState = World ? World->GetGameState<ARpgGameState>() : nullptr;
	if (!GameState || !GameState->bWorldBuilt || GameState->bArena || GameState->Layout.Regions.IsEmpty())
	{
		return Fallback;
	}
	return GameState->Layout.HeightAt(static_cast<float>(Point.X), static_cast<float>(Point.Y));
}
