// One 30 Hz movement tick for n characters walking over the ground of one region: 121 x 65 vertices on
// a 250-unit grid (30000 x 16000 units, rolling hills), characters blocking each other as pawns.
// BM_CharacterMovement ticks a world of real characters (AI-possessed, input through the pawn);
// BM_CharacterMovementSolver runs the movement solver alone over the collision scene.

#include "Collision/CharacterMovementCore.h"
#include "Math/RandomStream.h"
#include "WalkingCrowd.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int32 GridX = 121;
constexpr int32 GridY = 65;
constexpr double Cell = 250.0;
constexpr double MinY = -8000.0;
using WalkingCrowd::TickSeconds;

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

// A character's capsule body standing at Location, owned by Owner.
FPhysicsBodyId AddPawnBody(FPhysicsScene& Scene, const FVector& Location, char& Owner)
{
	FBodyDesc Body;
	Body.Shape = FBodyShape::MakeCapsule(42, 96);
	Body.Transform = FTransform(Location);
	Body.ObjectType = ECC_Pawn;
	Body.Owner = reinterpret_cast<AActor*>(&Owner);
	return Scene.CreateBody(Body);
}

// A character about to fall onto the ground from Location: its capsule, its body and its state.
void AddFallingWalker(FPhysicsScene& Scene, const FVector& Location, char& Owner, std::vector<FCharacterCapsule>& Capsules, std::vector<FPhysicsBodyId>& Bodies, std::vector<FCharacterMovementState>& States)
{
	FCharacterCapsule Capsule;
	Capsule.Location = Location;
	Capsule.Params.AddIgnoredActor(reinterpret_cast<AActor*>(&Owner));
	Capsule.Responses.CollisionResponse.SetResponse(ECC_WorldStatic, ECR_Ignore);
	Bodies.push_back(AddPawnBody(Scene, Location, Owner));
	Capsules.push_back(Capsule);
	FCharacterMovementState State;
	State.MovementMode = MOVE_Falling;
	States.push_back(State);
}

const WalkingCrowd::FArea RegionArea{0.0, 30000.0, -8000.0, 8000.0, 500.0};

FVector StartSpot(int32 k, int32 Count)
{
	FVector Spot = WalkingCrowd::StartSpot(RegionArea, k, Count);
	Spot.Z = GroundHeight(Spot.X, Spot.Y) + 100.0;
	return Spot;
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
			AddFallingWalker(Scene, StartSpot(k, Count), Owners[static_cast<size_t>(k)], Capsules, Bodies, States);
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
			const FVector Input = WalkingCrowd::Steering(RegionArea, Headings[k], C.Location);
			SimulateCharacterMovement(Scene, Settings, States[k], C, Input, TickSeconds, -980.0f);
			Scene.SetBodyTransform(Bodies[k], FTransform(C.Rotation, C.Location));
		}
	}
};

// A world with the region's ground and n possessed characters, as the game sets them up.
struct FWorldCrowd
{
	UWorld* World = nullptr;
	std::unique_ptr<WalkingCrowd::FCrowd> Crowd;

	explicit FWorldCrowd(int32 Count)
	{
		World = UWorld::CreateWorld(nullptr, NM_Standalone);
		World->BeginPlay();
		AddGround(*World->GetPhysicsScene());
		Crowd = std::make_unique<WalkingCrowd::FCrowd>(World, RegionArea, Count, GroundHeight);
	}
	~FWorldCrowd()
	{
		Crowd.reset();
		World->CleanupWorld();
		delete World;
	}
};
} // namespace

static void BM_CharacterMovement(benchmark::State& State)
{
	FWorldCrowd World(static_cast<int32>(State.range(0)));
	for (auto _ : State)
	{
		World.Crowd->Tick();
	}
	State.counters["walking"] = World.Crowd->NumWalking();
	State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_CharacterMovement)->Arg(1)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// Not timings: 300 ticks, digested tick by tick, to compare builds.
static void BM_CharacterMovementDigest(benchmark::State& State)
{
	FWorldCrowd World(static_cast<int32>(State.range(0)));
	for (auto _ : State)
	{
		State.counters["digest"] = WalkingCrowd::DigestOfTicks(*World.Crowd);
	}
}
BENCHMARK(BM_CharacterMovementDigest)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond);

// A solver crowd's 300 ticks digested, every character after every tick.
template <typename CrowdType>
double SolverDigestOfTicks(CrowdType& Crowd)
{
	WalkingCrowd::FDigest Digest;
	for (int32 t = 0; t < 300; ++t)
	{
		Crowd.Tick();
		for (size_t k = 0; k < Crowd.States.size(); ++k)
		{
			Digest.Add(Crowd.Capsules[k].Location, Crowd.States[k].Velocity, static_cast<int32>(Crowd.States[k].MovementMode), Crowd.States[k].CurrentFloor);
		}
	}
	return Digest.Counter();
}

static void BM_CharacterMovementSolverDigest(benchmark::State& State)
{
	FCrowd Crowd(static_cast<int32>(State.range(0)));
	for (auto _ : State)
	{
		State.counters["digest"] = SolverDigestOfTicks(Crowd);
	}
}
BENCHMARK(BM_CharacterMovementSolverDigest)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond);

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

namespace
{
// Enemies pressing in on a few heroes, as on a busy host: each walks toward its hero until it stands a
// melee gap away, so the ones behind jam against the ones in front.
struct FPressCrowd
{
	static constexpr int32 Heroes = 8;
	static constexpr double MeleeGap = 136.0;
	FPhysicsScene Scene;
	FCharacterMovementSettings Settings;
	std::vector<FCharacterMovementState> States;
	std::vector<FCharacterCapsule> Capsules;
	std::vector<FPhysicsBodyId> Bodies;
	std::vector<FVector> HeroSpots;
	std::vector<int32> Targets;
	std::vector<char> Owners;

	explicit FPressCrowd(int32 Count, bool bShortcuts = true)
	{
		Scene.SetQueryShortcuts(bShortcuts);
		AddGround(Scene);
		Settings.bOrientRotationToMovement = true;
		Settings.RotationRate = FRotator(0, 720, 0);
		Owners.resize(static_cast<size_t>(Count + Heroes));
		const FVector Centre(15000.0, 0.0, 0.0);
		for (int32 h = 0; h < Heroes; ++h)
		{
			FVector Spot = Centre + FVector(250.0, 0.0, 0.0).RotateAngleAxis(45.0 * h, FVector::UpVector);
			Spot.Z = GroundHeight(Spot.X, Spot.Y) + 100.0;
			HeroSpots.push_back(Spot);
			AddPawnBody(Scene, Spot, Owners[static_cast<size_t>(Count + h)]);
		}
		FRandomStream Random(3);
		for (int32 k = 0; k < Count; ++k)
		{
			FVector Start = Centre + FVector(600.0 + Random.FRand() * 1800.0, 0.0, 0.0).RotateAngleAxis(Random.FRand() * 360.0, FVector::UpVector);
			Start.Z = GroundHeight(Start.X, Start.Y) + 100.0;
			AddFallingWalker(Scene, Start, Owners[static_cast<size_t>(k)], Capsules, Bodies, States);
			int32 Nearest = 0;
			for (int32 h = 1; h < Heroes; ++h)
			{
				Nearest = FVector::Dist2D(HeroSpots[static_cast<size_t>(h)], Start) < FVector::Dist2D(HeroSpots[static_cast<size_t>(Nearest)], Start) ? h : Nearest;
			}
			Targets.push_back(Nearest);
		}
		// Long enough for the crowd to close in and jam.
		for (int32 t = 0; t < 150; ++t)
		{
			Tick();
		}
	}

	void Tick()
	{
		for (size_t k = 0; k < Capsules.size(); ++k)
		{
			FCharacterCapsule& C = Capsules[k];
			const FVector& Hero = HeroSpots[static_cast<size_t>(Targets[k])];
			const FVector Input = FVector::Dist2D(C.Location, Hero) - 84.0 > MeleeGap ? (Hero - C.Location).GetSafeNormal2D() : FVector::ZeroVector;
			SimulateCharacterMovement(Scene, Settings, States[k], C, Input, TickSeconds, -980.0f);
			Scene.SetBodyTransform(Bodies[k], FTransform(C.Rotation, C.Location));
		}
	}
};
} // namespace

static void BM_CharacterMovementSolverPress(benchmark::State& State)
{
	FPressCrowd Crowd(static_cast<int32>(State.range(0)));
	for (auto _ : State)
	{
		Crowd.Tick();
	}
	State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_CharacterMovementSolverPress)->Arg(200)->Unit(benchmark::kMillisecond);

// Not a timing: the pressing crowd's 300 ticks digested, to compare builds; the second argument 0 has the
// scene answer every query in full (the digest must not change).
static void BM_CharacterMovementSolverPressDigest(benchmark::State& State)
{
	FPressCrowd Crowd(static_cast<int32>(State.range(0)), State.range(1) != 0);
	for (auto _ : State)
	{
		State.counters["digest"] = SolverDigestOfTicks(Crowd);
	}
}
BENCHMARK(BM_CharacterMovementSolverPressDigest)->Args({200, 1})->Args({200, 0})->Iterations(1)->Unit(benchmark::kMillisecond);
