/*
 * Plays short particle effects for abilities, with all particles of a burst built into one
 * procedural mesh. Each function in RpgEffects first offers the effect to SendFx and stops if that
 * returns true; otherwise it spawns an ARpgEffectBurst, fills in particles and builds the first
 * mesh. From then on Tick moves the particles and rebuilds the mesh until none are left, then
 * destroys the actor. PlayFx goes the other way and turns an FRpgFx record back into a call to one
 * of these functions. Particle positions are in world space and become relative to the actor only
 * when the mesh is built.
 */
#include "RpgEffectBurst.h"

#include "Camera/PlayerCameraManager.h"
#include "Components/ProceduralMeshComponent.h"
#include "Engine/EngineAssets.h"
#include "Engine/GameInstance.h"
#include "Engine/Texture2D.h"
#include "Engine/World.h"
#include "Kismet/GameplayStatics.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Misc/Paths.h"
#include "RpgCombatCharacter.h"
#include "RpgGameState.h"
#include "RpgPackSubsystem.h"
#include "RpgTelegraph.h"
#include "Subsystems/GameInstanceSubsystem.h"

#include <cmath>
#include <cstdlib>

// Effect pictures of one copy of the game by path, ignoring case, misses too: each path is read once
// and what it gave is kept for the life of the copy.
class URpgEffectPictureCache : public UGameInstanceSubsystem
{
	GENERATED_BODY(URpgEffectPictureCache, UGameInstanceSubsystem)

public:
	// A null value records a miss, which differs from having no entry at all.
	TMap<FString, TSharedPtr<UTexture2D>> Pictures;
};

namespace
{
const TCHAR* const PictureMaterialPath = "/Engine/EngineMaterials/Widget3DPassThrough_Masked_OneSided.Widget3DPassThrough_Masked_OneSided";
const TCHAR* const SpeckMaterialPath = "/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial";

// Uniform in [0, 1]. Each copy draws its own, so copies show different particles for one effect.
float Rand01()
{
	// The mask keeps 15 bits, so the result stays within 0 to 1 even where RAND_MAX is larger than
	// 32767.
	return static_cast<float>(std::rand() & 0x7FFF) / 32767.0f;
}

// Uniform over directions: a point in the unit ball, normalised.
FVector RandomUnitDirection()
{
	for (;;)
	{
		const FVector P(2.0f * Rand01() - 1.0f, 2.0f * Rand01() - 1.0f, 2.0f * Rand01() - 1.0f);
		const double SizeSquared = P.SizeSquared();
		// Points outside the ball are redrawn, since keeping the cube's corners would favour
		// diagonals. Points close to the centre are redrawn too, because dividing by their tiny
		// length would be unstable.
		if (SizeSquared <= 1.0 && SizeSquared >= 0.0001)
		{
			return P * (1.0 / std::sqrt(SizeSquared));
		}
	}
}

UMaterialInterface* LoadPictureMaterial()
{
	// Loaded on the first call and kept, so later bursts don't repeat the lookup.
	static UMaterialInterface* const Material = LoadObject<UMaterialInterface>(nullptr, PictureMaterialPath);
	return Material;
}

UMaterialInterface* LoadSpeckMaterial()
{
	static UMaterialInterface* const Material = LoadObject<UMaterialInterface>(nullptr, SpeckMaterialPath);
	return Material;
}

// Halves round up.
int32 RoundHalfUp(double X)
{
	return FMath::FloorToInt(X + 0.5);
}

bool Rises(FName DamageType)
{
	return DamageType == FName("fire") || DamageType == FName("holy") || DamageType == FName("shadow");
}
} // namespace

ARpgEffectBurst::ARpgEffectBurst()
{
	PrimaryActorTick.bCanEverTick = true;
	// Each copy of the game spawns its own burst, so the actor itself is not replicated.
	bReplicates = false;
	Mesh = CreateDefaultSubobject<UProceduralMeshComponent>("Mesh");
	Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Mesh->SetCastShadow(false);
	SetRootComponent(Mesh);
	PictureMaterial = LoadPictureMaterial();
	SpeckMaterial = LoadSpeckMaterial();
}

// Adds one particle at a world position, or nothing once the cap is reached. Size and lifetime are
// varied so a burst doesn't look uniform: size 34 becomes 23.8 to 44.2, and lifetime 0.5 becomes
// 0.4 to 0.6 seconds. Delay counts from the burst's start, not from this call.
void ARpgEffectBurst::AddParticle(const FVector& Position, const FVector& Velocity, float Size, float Lifetime, float Delay)
{
	if (Particles.Num() >= MaxParticles)
	{
		return;
	}
	FRpgParticle& P = Particles.AddDefaulted_GetRef();
	P.Position = Position;
	P.Velocity = Velocity;
	P.Delay = Delay;
	P.Size = Size * (0.7f + 0.6f * Rand01());
	P.Lifetime = Lifetime * (0.8f + 0.4f * Rand01());
	P.Rotation = 360.0f * Rand01();
	P.Spin = 360.0f * Rand01() - 180.0f;
}

void ARpgEffectBurst::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	Age += DeltaSeconds;
	for (FRpgParticle& P : Particles)
	{
		// A delayed particle stays at its starting point until its time comes.
		if (P.Delay > Age)
		{
			continue;
		}
		// Held at zero or more, because a long frame could otherwise make the factor negative and
		// throw particles backwards.
		const double Damping = FMath::Max(1.0f - DeltaSeconds * Drag, 0.0f);
		P.Velocity.X *= Damping;
		P.Velocity.Y *= Damping;
		// Positive Gravity pulls down; the negative values set for rising effects push up.
		P.Velocity.Z = (P.Velocity.Z - DeltaSeconds * Gravity) * Damping;
		P.Position += P.Velocity * DeltaSeconds;
		P.Rotation += DeltaSeconds * P.Spin;
	}
	if (!RebuildParticles())
	{
		Destroy();
	}
}

// Rebuilds the mesh as quads facing the first player's camera and returns whether any particle is
// still alive or waiting. Without a camera it returns false, and Tick then removes the burst.
bool ARpgEffectBurst::RebuildParticles()
{
	const UWorld* World = GetWorld();
	const APlayerCameraManager* Camera = World ? UGameplayStatics::GetPlayerCameraManager(World, 0) : nullptr;
	if (!Camera)
	{
		return false;
	}
	const FVector CameraLocation = Camera->GetCameraLocation();
	const FVector Base = GetActorLocation();

	TArray<FVector> Vertices;
	TArray<int32> Triangles;
	TArray<FVector> Normals;
	TArray<FVector2D> UV0;
	bool bLeft = false;
	for (const FRpgParticle& P : Particles)
	{
		const float T = (Age - P.Delay) / P.Lifetime;
		if (T >= 1.0f)
		{
			continue;
		}
		// Set before the check for waiting particles, so that a burst whose remaining particles
		// are all still delayed is not destroyed early.
		bLeft = true;
		if (!(T >= 0.0f))
		{
			continue;
		}
		// Grows to full width over the first 15% of its life, then shrinks to nothing at its end.
		const float HalfSize = T < 0.15f ? P.Size * T / 0.3f : P.Size * (0.5f - (T - 0.15f) / 1.7f);
		const FVector View = (CameraLocation - P.Position).GetSafeNormal();
		if (View.IsNearlyZero() || !(HalfSize > 0.0f))
		{
			continue;
		}
		FVector Right = FVector::CrossProduct(View, FVector::UpVector).GetSafeNormal();
		// Looking straight up or down makes the cross product vanish, so a fixed horizontal axis
		// takes its place.
		if (Right.IsNearlyZero())
		{
			Right = FVector(0.0, 1.0, 0.0);
		}
		FVector Up = FVector::CrossProduct(Right, View);
		// Both axes turn by the same angle around the view direction, so the quad spins in its
		// plane and keeps facing the camera.
		Right = Right.RotateAngleAxis(P.Rotation, View) * HalfSize;
		Up = Up.RotateAngleAxis(P.Rotation, View) * HalfSize;

		// Mesh vertices are relative to the actor. Subtracting its location is enough because
		// SpawnEffectBurst spawns it unrotated.
		const FVector Centre = P.Position - Base;
		// Index of this quad's first corner; the four corners follow as top left, top right,
		// bottom left and bottom right.
		const int32 N = Vertices.Num();
		Vertices.Append({Centre - Right + Up, Centre + Right + Up, Centre - Right - Up, Centre + Right - Up});
		UV0.Append({FVector2D(0.0, 0.0), FVector2D(1.0, 0.0), FVector2D(0.0, 1.0), FVector2D(1.0, 1.0)});
		Normals.Append({View, View, View, View});
		// Both sides.
		Triangles.Append({N + 2, N + 3, N + 1, N + 1, N, N + 2, N + 1, N + 3, N + 2, N + 2, N, N + 1});
	}
	if (Vertices.Num() > 0)
	{
		Mesh->CreateMeshSection(0, Vertices, Triangles, Normals, UV0, TArray<FColor>(), TArray<FProcMeshTangent>(), false);
	}
	else
	{
		// Without this the quads of the previous frame would stay on screen.
		Mesh->ClearMeshSection(0);
	}
	return bLeft;
}

// Looks the type up in a small fixed table; a type not listed there gives white.
FColor DamageTypeColor(FName DamageType)
{
	struct FEntry
	{
		FName Type;
		FColor Color;
	};
	static const FEntry Colors[] = {
		{FName("physical"), FColor(220, 220, 220)},
		{FName("fire"), FColor(255, 110, 20)},
		{FName("frost"), FColor(120, 200, 255)},
		{FName("lightning"), FColor(255, 255, 90)},
		{FName("poison"), FColor(90, 220, 60)},
		{FName("holy"), FColor(255, 230, 150)},
		{FName("shadow"), FColor(170, 80, 230)},
	};
	for (const FEntry& Entry : Colors)
	{
		if (Entry.Type == DamageType)
		{
			return Entry.Color;
		}
	}
	return FColor::White;
}

// Scales the colour but leaves alpha at 1. Nothing is clamped, so a large scale gives channels
// above 1.
FLinearColor ScaledLinearColor(float R, float G, float B, float Scale)
{
	return FLinearColor(R * Scale, G * Scale, B * Scale, 1.0f);
}

// Returns the picture for an ability, or null if there is none. While the pack is not loaded it
// returns before touching the cache, so a later call can still find the picture. The pack
// directory is part of the key, so different packs don't share entries. The cache's shared pointer
// keeps the texture alive; callers get a plain pointer.
UTexture2D* GetEffectPicture(const UObject* Context, FName AbilityId)
{
	UGameInstance* GameInstance = UGameplayStatics::GetGameInstance(Context);
	URpgPackSubsystem* Packs = GameInstance ? GameInstance->GetSubsystem<URpgPackSubsystem>() : nullptr;
	URpgEffectPictureCache* Cache = GameInstance ? GameInstance->GetSubsystem<URpgEffectPictureCache>() : nullptr;
	if (!Packs || !Packs->bLoaded || !Cache)
	{
		return nullptr;
	}
	FString Path;
	const bool bSafe = FPaths::CombineChecked(Packs->PackDirectory, {"art", "effects", AbilityId.ToString() + ".png"}, Path);
	if (!bSafe)
	{
		// An id that would leave the effects folder counts as a missing picture; its key is no path.
		Path = FString::Printf("refused:%s|%s", *Packs->PackDirectory, *AbilityId.ToString());
	}
	// Find returns null only for a path not tried yet. A remembered miss is found and returns a
	// null picture without another read.
	if (const TSharedPtr<UTexture2D>* Cached = Cache->Pictures.Find(Path))
	{
		return Cached->Get();
	}
	TSharedPtr<UTexture2D> Picture = bSafe ? LoadPicture(Context, Path) : nullptr;
	Cache->Pictures.Add(Path, Picture);
	return Picture.Get();
}

// Spawns an empty burst with gravity and material chosen for the ability; the caller adds the
// particles. Returns null on a dedicated server or when spawning fails, so callers must check.
ARpgEffectBurst* SpawnEffectBurst(UWorld* World, const FRpgAbilityDef& Ability, const FVector& Location)
{
	if (!World || World->IsNetMode(NM_DedicatedServer))
	{
		return nullptr;
	}
	FActorSpawnParameters Params;
	Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	ARpgEffectBurst* Burst = World->SpawnActor<ARpgEffectBurst>(Location, FRotator(), Params);
	if (!Burst)
	{
		return nullptr;
	}
	// An upper bound only. The longest particle made here lasts about 1.4 seconds with its delay,
	// so Tick normally removes the burst well before this.
	Burst->SetLifeSpan(4.0f);
	// Sparks and motes rise, lightning floats, everything else falls.
	if (Rises(Ability.DamageType))
	{
		Burst->Gravity = -180.0f;
	}
	else if (Ability.DamageType == FName("lightning"))
	{
		Burst->Gravity = 0.0f;
	}
	else
	{
		Burst->Gravity = 450.0f;
	}

	UTexture2D* Picture = GetEffectPicture(World, Ability.Id);
	UMaterialInstanceDynamic* Material = nullptr;
	// An ability with a picture shows it in its own colours. Without one, plain specks are tinted
	// by damage type instead.
	if (Picture && Burst->PictureMaterial)
	{
		Material = UMaterialInstanceDynamic::Create(Burst->PictureMaterial, Burst);
		if (Material)
		{
			Material->SetTextureParameterValue("SlateUI", Picture);
		}
	}
	else if (Burst->SpeckMaterial)
	{
		Material = UMaterialInstanceDynamic::Create(Burst->SpeckMaterial, Burst);
		if (Material)
		{
			Material->SetVectorParameterValue("Color", FLinearColor(DamageTypeColor(Ability.DamageType)));
		}
	}
	if (Material)
	{
		// Slot 0 matches the mesh section that RebuildParticles creates.
		Burst->Mesh->SetMaterial(0, Material);
	}
	return Burst;
}

namespace RpgEffects
{
// Throws Count particles from one point in all directions, at 150 to 400 units per second plus an
// upward push of 120.
void BurstEffect(UWorld* World, const FRpgAbilityDef& Ability, const FVector& Centre, int32 Count)
{
	FRpgFx Fx;
	Fx.Kind = ERpgFxKind::Burst;
	Fx.AbilityId = Ability.Id;
	Fx.A = Centre;
	Fx.Count = Count;
	if (SendFx(World, Fx))
	{
		return;
	}
	ARpgEffectBurst* Burst = SpawnEffectBurst(World, Ability, Centre);
	if (!Burst)
	{
		return;
	}
	// Particles past the cap would be dropped anyway.
	for (int32 i = 0; i < Count && Burst->Particles.Num() < ARpgEffectBurst::MaxParticles; ++i)
	{
		const FVector Velocity = RandomUnitDirection() * (150.0f + 250.0f * Rand01()) + FVector(0.0, 0.0, 120.0);
		Burst->AddParticle(Centre, Velocity, 34.0f, 0.5f, 0.0f);
	}
	// Builds the mesh at once so the burst is visible before its first tick.
	Burst->RebuildParticles();
}

void AuraEffect(UWorld* World, const FRpgAbilityDef& Ability, const FVector& Centre, float Radius)
{
	FRpgFx Fx;
	Fx.Kind = ERpgFxKind::Aura;
	Fx.AbilityId = Ability.Id;
	Fx.A = Centre;
	Fx.Radius = Radius;
	if (SendFx(World, Fx))
	{
		return;
	}
	ARpgEffectBurst* Burst = SpawnEffectBurst(World, Ability, Centre);
	if (!Burst)
	{
		return;
	}
	// Replaces the gravity chosen by damage type, so an aura rises for every ability.
	Burst->Gravity = -100.0f;
	for (int32 i = 0; i < 14; ++i)
	{
		// Fourteen steps of 25.714287 degrees make a full circle. The shift of up to 10 degrees
		// either way is less than half a step, so neighbours never change places.
		const double Angle = 25.714287 * i - 10.0 + 20.0 * Rand01();
		FVector Position = Centre + FVector(1.0, 0.0, 0.0).RotateAngleAxis(Angle, FVector::UpVector) * Radius;
		Position.Z = Centre.Z - 80.0 + 100.0 * Rand01();
		const FVector Velocity(0.0, 0.0, 120.0 + 140.0 * Rand01());
		Burst->AddParticle(Position, Velocity, 30.0f, 0.9f, 0.3f * Rand01());
	}
	Burst->RebuildParticles();
}

// Fills a sector of a circle with rising particles. HalfAngle is in degrees, and 180 covers the
// whole circle.
void AreaEffect(UWorld* World, const FRpgAbilityDef& Ability, const FVector& Centre, const FVector& Direction, float Radius, float HalfAngle)
{
	FRpgFx Fx;
	Fx.Kind = ERpgFxKind::Area;
	Fx.AbilityId = Ability.Id;
	Fx.A = Centre;
	Fx.B = Direction;
	Fx.Radius = Radius;
	Fx.HalfAngle = HalfAngle;
	if (SendFx(World, Fx))
	{
		return;
	}
	ARpgEffectBurst* Burst = SpawnEffectBurst(World, Ability, Centre);
	if (!Burst)
	{
		return;
	}
	FVector Facing = Direction.GetSafeNormal2D();
	// A zero or purely vertical direction has no horizontal part, so +x is used.
	if (Facing.IsZero())
	{
		Facing = FVector(1.0, 0.0, 0.0);
	}
	const double Share = FMath::Clamp(HalfAngle / 180.0f, 0.15f, 1.0f);
	// The count grows with the covered area: radius 400 gives 40 for a full circle and 20 for a
	// half angle of 90, as far as MaxParticles allows. At least 10 are made, so small areas remain
	// visible.
	const int32 Count = FMath::Clamp(RoundHalfUp(Share * Radius * Radius / 4000.0), 10, ARpgEffectBurst::MaxParticles);
	for (int32 i = 0; i < Count; ++i)
	{
		const FVector Out = Facing.RotateAngleAxis(-HalfAngle + 2.0 * HalfAngle * Rand01(), FVector::UpVector);
		// Spread evenly over the area between a fifth of the radius and the rim.
		const double Distance = Radius * std::sqrt(0.04 + 0.96 * Rand01());
		FVector Position = Centre + Out * Distance;
		// Each particle starts 25 above the ground at its own spot, so the effect follows uneven
		// terrain.
		Position.Z = GetBuiltGroundHeight(World, Position, Position.Z) + 25.0;
		const FVector Velocity = Out * (60.0 + 100.0 * Rand01()) + FVector(0.0, 0.0, 250.0 + 200.0 * Rand01());
		// The shower spreads outward from the centre over 0.15 seconds.
		Burst->AddParticle(Position, Velocity, 44.0f, 0.7f, static_cast<float>(Distance * 0.15 / FMath::Max(Radius, 1.0f)));
	}
	Burst->RebuildParticles();
}

void TrailEffect(UWorld* World, const FRpgAbilityDef& Ability, const FVector& From, const FVector& To)
{
	FRpgFx Fx;
	Fx.Kind = ERpgFxKind::Trail;
	Fx.AbilityId = Ability.Id;
	Fx.A = From;
	Fx.B = To;
	if (SendFx(World, Fx))
	{
		return;
	}
	ARpgEffectBurst* Burst = SpawnEffectBurst(World, Ability, From);
	if (!Burst)
	{
		return;
	}
	const FVector Span = To - From;
	// About one particle per 60 units: a span of 600 gives 10, and even a zero span gives 4.
	const int32 Count = FMath::Clamp(RoundHalfUp(Span.Size() / 60.0), 4, 24);
	for (int32 i = 0; i < Count; ++i)
	{
		// Each particle gets a random place within its own equal slice, which avoids clumps and
		// gaps. With 10 particles, number 3 lands between 0.3 and 0.4 of the way.
		const float Along = (i + Rand01()) / Count;
		const FVector Velocity = RandomUnitDirection() * 60.0;
		const FVector Position = From + Span * Along + RandomUnitDirection() * 15.0;
		// Drawn from start to end over 0.2 seconds.
		Burst->AddParticle(Position, Velocity, 30.0f, 0.45f, 0.2f * Along);
	}
	Burst->RebuildParticles();
}

// Plays a received effect record. It carries only the ability's id, so the definition is looked up
// in the local pack, and an id not found there plays nothing.
void PlayFx(UWorld* World, const FRpgFx& Fx)
{
	const UGameInstance* GameInstance = UGameplayStatics::GetGameInstance(World);
	const URpgPackSubsystem* Packs = GameInstance ? GameInstance->GetSubsystem<URpgPackSubsystem>() : nullptr;
	const FRpgAbilityDef* Found = Packs ? Packs->FindAbility(Fx.AbilityId) : nullptr;
	if (!Found)
	{
		return;
	}
	// A copy: playing must not depend on the pack staying as it is.
	const FRpgAbilityDef Ability = *Found;
	// Must stay alive across the switch, because each effect function calls SendFx again before it
	// draws.
	FRpgMulticastReplayScope Replaying(World);
	switch (Fx.Kind)
	{
	case ERpgFxKind::Burst:
		BurstEffect(World, Ability, Fx.A, Fx.Count);
		break;
	case ERpgFxKind::Area:
		AreaEffect(World, Ability, Fx.A, Fx.B, Fx.Radius, Fx.HalfAngle);
		break;
	case ERpgFxKind::Trail:
		TrailEffect(World, Ability, Fx.A, Fx.B);
		break;
	case ERpgFxKind::Aura:
		AuraEffect(World, Ability, Fx.A, Fx.Radius);
		break;
	default:
		break;
	}
}
} // namespace RpgEffects
