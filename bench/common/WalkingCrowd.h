#pragma once

// A crowd of possessed characters in a world, each walking a slow circle and turned back toward the
// middle near the rim of its area; the same steering for every benchmark that walks characters.

#include "AIController.h"
#include "Components/CapsuleComponent.h"
#include "Engine/World.h"
#include "GameFramework/Character.h"
#include "GameFramework/CharacterMovementComponent.h"

#include <cmath>
#include <functional>
#include <vector>

namespace WalkingCrowd
{
constexpr float TickSeconds = 1.0f / 30.0f;

// A running digest of characters' places, speeds, modes and floors, bit for bit, so that two builds
// can be compared tick by tick (the *Digest benchmarks report it).
struct FDigest
{
	uint64 Hash = 1469598103934665603ull;

	void Add(const void* Data, size_t Size)
	{
		const unsigned char* Bytes = static_cast<const unsigned char*>(Data);
		for (size_t i = 0; i < Size; ++i)
		{
			Hash = (Hash ^ Bytes[i]) * 1099511628211ull;
		}
	}
	void Add(const FVector& V) { Add(&V, sizeof(FVector)); }
	void Add(const FVector& Location, const FVector& Velocity, int32 Mode, const FFindFloorResult& Floor)
	{
		Add(Location);
		Add(Velocity);
		Add(&Mode, sizeof(Mode));
		const FHitResult& H = Floor.HitResult;
		const int32 Flags = (Floor.bBlockingHit ? 1 : 0) | (Floor.bWalkableFloor ? 2 : 0) | (H.bBlockingHit ? 4 : 0) | (H.bStartPenetrating ? 8 : 0);
		Add(&Flags, sizeof(Flags));
		Add(&Floor.FloorDist, sizeof(float));
		Add(&H.Time, sizeof(float));
		Add(H.Location);
		Add(H.ImpactPoint);
		Add(H.Normal);
		Add(H.ImpactNormal);
		Add(&H.FaceIndex, sizeof(H.FaceIndex));
		Add(&H.Item, sizeof(H.Item));
	}
	// Low 48 bits, which a benchmark counter (a double) holds exactly.
	double Counter() const { return static_cast<double>(Hash & ((uint64(1) << 48) - 1)); }
};

// Where the crowd starts and keeps to.
struct FArea
{
	double MinX = 0.0;
	double MaxX = 30000.0;
	double MinY = -8000.0;
	double MaxY = 8000.0;
	// Kept this far inside the rim.
	double Margin = 500.0;
};

inline FVector StartSpot(const FArea& Area, int32 k, int32 Count)
{
	const double Width = Area.MaxX - Area.MinX - 4.0 * Area.Margin;
	const double Depth = Area.MaxY - Area.MinY - 4.0 * Area.Margin;
	const int32 Columns = static_cast<int32>(std::ceil(std::sqrt(Count * 2.0)));
	const int32 Rows = FMath::Max(1, (Count + Columns - 1) / Columns);
	const double X = Area.MinX + 2.0 * Area.Margin + (k % Columns) * (Width / Columns);
	const double Y = Area.MinY + 2.0 * Area.Margin + (k / Columns) * (Depth / Rows);
	return FVector(X, Y, 0.0);
}

inline FVector Steering(const FArea& Area, double& Heading, const FVector& Location)
{
	Heading += 40.0 * TickSeconds;
	if (Location.X < Area.MinX + Area.Margin || Location.X > Area.MaxX - Area.Margin || Location.Y < Area.MinY + Area.Margin || Location.Y > Area.MaxY - Area.Margin)
	{
		const FVector Middle((Area.MinX + Area.MaxX) * 0.5, (Area.MinY + Area.MaxY) * 0.5, Location.Z);
		return (Middle - Location).GetSafeNormal2D();
	}
	return FRotator(0, Heading, 0).Vector();
}

// Characters as the game sets them up (capsule 42 x 96, blind to the template level's static ground,
// turning toward their movement), each possessed by an AI controller. GroundZ gives the start height.
struct FCrowd
{
	UWorld* World = nullptr;
	FArea Area;
	TArray<ACharacter*> Characters;
	std::vector<double> Headings;
	bool bWalk = true;

	FCrowd(UWorld* InWorld, const FArea& InArea, int32 Count, const std::function<double(double, double)>& GroundZ, bool bInWalk = true)
		: World(InWorld), Area(InArea), bWalk(bInWalk)
	{
		FActorSpawnParameters Params;
		Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
		for (int32 k = 0; k < Count; ++k)
		{
			FVector Spot = StartSpot(Area, k, Count);
			Spot.Z = GroundZ(Spot.X, Spot.Y) + 100.0;
			ACharacter* Character = World->SpawnActor<ACharacter>(Spot, FRotator(), Params);
			Character->GetCapsuleComponent()->InitCapsuleSize(42.0f, 96.0f);
			Character->GetCapsuleComponent()->SetCollisionResponseToChannel(ECC_WorldStatic, ECR_Ignore);
			UCharacterMovementComponent* Movement = Character->GetCharacterMovement();
			Movement->bOrientRotationToMovement = true;
			Movement->RotationRate = FRotator(0, 720, 0);
			Character->bUseControllerRotationYaw = false;
			World->SpawnActor<AAIController>(FVector(), FRotator())->Possess(Character);
			Characters.Add(Character);
			Headings.push_back(k * 137.5);
		}
		// Let everyone land before timing.
		for (int32 t = 0; t < 30; ++t)
		{
			Tick();
		}
	}

	void Tick()
	{
		if (bWalk)
		{
			for (int32 k = 0; k < Characters.Num(); ++k)
			{
				Characters[k]->AddMovementInput(Steering(Area, Headings[static_cast<size_t>(k)], Characters[k]->GetActorLocation()), 1.0f);
			}
		}
		World->Tick(LEVELTICK_All, TickSeconds);
	}

	void AddTo(FDigest& Digest) const
	{
		for (ACharacter* Character : Characters)
		{
			const UCharacterMovementComponent* Movement = Character->GetCharacterMovement();
			Digest.Add(Character->GetActorLocation(), Movement->Velocity, static_cast<int32>(Movement->MovementMode), Movement->GetCurrentFloor());
		}
	}

	int32 NumWalking() const
	{
		int32 Walking = 0;
		for (ACharacter* Character : Characters)
		{
			Walking += Character->GetCharacterMovement()->IsMovingOnGround() ? 1 : 0;
		}
		return Walking;
	}
};

// The digest of 300 ticks of a crowd, each tick folded in, for comparing builds.
template <typename TCrowd>
double DigestOfTicks(TCrowd& Crowd)
{
	FDigest Digest;
	for (int32 t = 0; t < 300; ++t)
	{
		Crowd.Tick();
		Crowd.AddTo(Digest);
	}
	return Digest.Counter();
}
} // namespace WalkingCrowd
