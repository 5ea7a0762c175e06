// One 30 Hz movement tick for n characters walking over the ground of one region: 121 x 65 vertices on
// a 250-unit grid (30000 x 16000 units, rolling hills), characters blocking each other as pawns.
// BM_CharacterMovement ticks a world of real characters (AI-possessed, input through the pawn);
// BM_CharacterMovementSolver runs the movement solver alone over the collision scene.

#include "AIController.h"
#include "Collision/CharacterMovementCore.h"
#include "Components/CapsuleComponent.h"
#include "Engine/World.h"
#include "GameFramework/Character.h"
#include "GameFramework/CharacterMovementComponent.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int32 GridX = 121;
constexpr int32 GridY = 65;
constexpr double Cell = 250.0;
constexpr double MinY = -8000.0;
constexpr float TickSeconds = 1.0f / 30.0f;

double GroundHeight(double X, double Y)
{
	return 180.0 * std::sin(X / 2300.0) * std::cos(Y / 1700.0) + 60.0 * std::sin((X + Y) / 700.0);
}

FPhysicsBodyId AddGround(FPhysicsScene& Scene)
{
	TArray<FVector> Vertices;
	TArray<int32> Triangles;
	for (int32 j = 0; j < GridY; ++j)
	{
		for (int32 i = 0; i < GridX; ++i)
		{
			const double X = i * Cell;
			const double Y = MinY + j * Cell;
			Vertices.Add(FVector(X, Y, GroundHeight(X, Y)));
		}
	}
	for (int32 j = 0; j + 1 < GridY; ++j)
	{
		for (int32 i = 0; i + 1 < GridX; ++i)
		{
			const int32 A = j * GridX + i;
			const int32 B = A + 1;
			const int32 C = A + GridX + 1;
			const int32 D = A + GridX;
			Triangles.Append({A, C, B, A, D, C});
		}
	}
	FBodyDesc Ground;
	Ground.Shape = FBodyShape::MakeTriangleMesh();
	Ground.ObjectType = ECC_WorldDynamic;
	const FPhysicsBodyId GroundId = Scene.CreateBody(Ground);
	Scene.SetBodyMeshSection(GroundId, 1, Vertices, Triangles);
	return GroundId;
}

FVector StartSpot(int32 k, int32 Count)
{
	const int32 Columns = static_cast<int32>(std::ceil(std::sqrt(Count * 2.0)));
	const double X = 1000.0 + (k % Columns) * (28000.0 / Columns);
	const double Y = -7000.0 + (k / Columns) * (14000.0 / FMath::Max(1, (Count + Columns - 1) / Columns));
	return FVector(X, Y, GroundHeight(X, Y) + 100.0);
}

// Each walks a slow circle, turned back toward the middle near the region's rim.
FVector Steering(double& Heading, const FVector& Location)
{
	Heading += 40.0 * TickSeconds;
	if (Location.X < 500.0 || Location.X > 29500.0 || std::fabs(Location.Y) > 7500.0)
	{
		return (FVector(15000.0, 0.0, Location.Z) - Location).GetSafeNormal2D();
	}
	return FRotator(0, Heading, 0).Vector();
}

struct FCrowd
{
	FPhysicsScene Scene;
	FCharacterMovementSettings Settings;
	std::vector<FCharacterMovementState> States;
	std::vector<FCharacterCapsule> Capsules;
	std::vector<FPhysicsBodyId> Bodies;
	std::vector<double> Headings;
	std::vector<char> Owners;

	explicit FCrowd(int32 Count)
	{
		AddGround(Scene);
		Settings.bOrientRotationToMovement = true;
		Settings.RotationRate = FRotator(0, 720, 0);
		Owners.resize(static_cast<size_t>(Count));
		for (int32 k = 0; k < Count; ++k)
		{
			FCharacterCapsule Capsule;
			Capsule.Location = StartSpot(k, Count);
			Capsule.Params.AddIgnoredActor(reinterpret_cast<AActor*>(&Owners[static_cast<size_t>(k)]));
			Capsule.Responses.CollisionResponse.SetResponse(ECC_WorldStatic, ECR_Ignore);
			FBodyDesc Body;
			Body.Shape = FBodyShape::MakeCapsule(42, 96);
			Body.Transform = FTransform(Capsule.Location);
			Body.ObjectType = ECC_Pawn;
			Body.Owner = reinterpret_cast<AActor*>(&Owners[static_cast<size_t>(k)]);
			Bodies.push_back(Scene.CreateBody(Body));
			Capsules.push_back(Capsule);
			FCharacterMovementState State;
			State.MovementMode = MOVE_Falling;
			States.push_back(State);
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
		for (size_t k = 0; k < Capsules.size(); ++k)
		{
			FCharacterCapsule& C = Capsules[k];
			const FVector Input = Steering(Headings[k], C.Location);
			SimulateCharacterMovement(Scene, Settings, States[k], C, Input, TickSeconds, -980.0f);
			Scene.SetBodyTransform(Bodies[k], FTransform(C.Rotation, C.Location));
		}
	}
};

// A world with the region's ground and n possessed characters, as the game sets them up.
struct FWorldCrowd
{
	UWorld* World = nullptr;
	TArray<ACharacter*> Characters;
	std::vector<double> Headings;

	explicit FWorldCrowd(int32 Count)
	{
		World = UWorld::CreateWorld(nullptr, NM_Standalone);
		World->BeginPlay();
		AddGround(*World->GetPhysicsScene());
		for (int32 k = 0; k < Count; ++k)
		{
			ACharacter* Character = World->SpawnActor<ACharacter>(StartSpot(k, Count), FRotator());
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
		for (int32 t = 0; t < 30; ++t)
		{
			Tick();
		}
	}
	~FWorldCrowd()
	{
		World->CleanupWorld();
		delete World;
	}

	void Tick()
	{
		for (int32 k = 0; k < Characters.Num(); ++k)
		{
			Characters[k]->AddMovementInput(Steering(Headings[static_cast<size_t>(k)], Characters[k]->GetActorLocation()), 1.0f);
		}
		World->Tick(LEVELTICK_All, TickSeconds);
	}
};
} // namespace

static void BM_CharacterMovement(benchmark::State& State)
{
	FWorldCrowd Crowd(static_cast<int32>(State.range(0)));
	for (auto _ : State)
	{
		Crowd.Tick();
	}
	int32 Walking = 0;
	for (ACharacter* Character : Crowd.Characters)
	{
		Walking += Character->GetCharacterMovement()->IsMovingOnGround() ? 1 : 0;
	}
	State.counters["walking"] = Walking;
	State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_CharacterMovement)->Arg(1)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

static void BM_CharacterMovementSolver(benchmark::State& State)
{
	FCrowd Crowd(static_cast<int32>(State.range(0)));
	for (auto _ : State)
	{
		Crowd.Tick();
	}
	int32 Walking = 0;
	for (const FCharacterMovementState& S : Crowd.States)
	{
		Walking += S.MovementMode == MOVE_Walking ? 1 : 0;
	}
	State.counters["walking"] = Walking;
	State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_CharacterMovementSolver)->Arg(1)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
