#include "Collision/CharacterMovementCore.h"
#include "Math/RandomStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

// Sweeps leave out the exact cast against a body their path never comes near. Each case builds the same
// scene twice, one of them casting against every candidate, and the two must agree bit for bit.
namespace
{
constexpr float Dt = 1.0f / 30.0f;

bool SameBits(const FVector& A, const FVector& B)
{
	return std::memcmp(&A, &B, sizeof(FVector)) == 0;
}

bool SameHit(const FHitResult& A, const FHitResult& B)
{
	return A.bBlockingHit == B.bBlockingHit && A.bStartPenetrating == B.bStartPenetrating && std::memcmp(&A.Time, &B.Time, sizeof(float)) == 0 && std::memcmp(&A.Distance, &B.Distance, sizeof(float)) == 0 && SameBits(A.Location, B.Location) && SameBits(A.ImpactPoint, B.ImpactPoint) && SameBits(A.Normal, B.Normal) && SameBits(A.ImpactNormal, B.ImpactNormal) && A.FaceIndex == B.FaceIndex && A.Item == B.Item && A.Actor == B.Actor && A.Component == B.Component;
}

char Owners[64];
AActor* Owner(int32 i)
{
	return reinterpret_cast<AActor*>(&Owners[i]);
}

// Rolling ground, a few round and square props, and a pawn capsule per character.
struct FCrowdScene
{
	FPhysicsScene Scene;
	std::vector<FPhysicsBodyId> Pawns;

	FCrowdScene(bool bSkip, int32 Count)
	{
		Scene.SetQueryShortcuts(bSkip);
		TArray<FVector> V;
		TArray<int32> T;
		constexpr int32 N = 17;
		for (int32 j = 0; j < N; ++j)
		{
			for (int32 i = 0; i < N; ++i)
			{
				const double X = -2000.0 + 250.0 * i, Y = -2000.0 + 250.0 * j;
				V.Add(FVector(X, Y, 40.0 * std::sin(X / 700.0) * std::cos(Y / 500.0)));
			}
		}
		for (int32 j = 0; j + 1 < N; ++j)
		{
			for (int32 i = 0; i + 1 < N; ++i)
			{
				const int32 A = j * N + i;
				T.Append({A, A + N + 1, A + 1, A, A + N, A + N + 1});
			}
		}
		FBodyDesc Ground;
		Ground.Shape = FBodyShape::MakeTriangleMesh();
		Ground.ObjectType = ECC_WorldDynamic;
		Scene.SetBodyMeshSection(Scene.CreateBody(Ground), 0, V, T);
		const FBodyShape Props[] = {FBodyShape::MakeSphere(60.0), FBodyShape::MakeCapsule(50.0, 120.0), FBodyShape::MakeBox(FVector(40.0, 90.0, 100.0)), FBodyShape::MakeCylinder(45.0, 80.0)};
		for (int32 i = 0; i < 4; ++i)
		{
			FBodyDesc Prop;
			Prop.Shape = Props[i];
			Prop.Transform = FTransform(FRotator(0, 30.0 * i, 0), FVector(0.0, 0.0, 60.0) + FVector(300.0, 0.0, 0.0).RotateAngleAxis(90.0 * i + 45.0, FVector::UpVector));
			Prop.ObjectType = ECC_WorldDynamic;
			Scene.CreateBody(Prop);
		}
		for (int32 k = 0; k < Count; ++k)
		{
			FBodyDesc Pawn;
			Pawn.Shape = FBodyShape::MakeCapsule(42.0, 96.0);
			Pawn.Transform = FTransform(Start(k));
			Pawn.ObjectType = ECC_Pawn;
			Pawn.Owner = Owner(k);
			Pawns.push_back(Scene.CreateBody(Pawn));
		}
	}

	static FVector Start(int32 k) { return FVector(700.0 + 37.0 * (k % 5), 0.0, 160.0).RotateAngleAxis(k * 47.0, FVector::UpVector); }
};

struct FMover
{
	FCharacterMovementSettings Settings;
	FCharacterMovementState State;
	FCharacterCapsule Capsule;
};
} // namespace

// A crowd presses in on one spot from all sides (as enemies round a hero), then scatters: every
// character's place, speed, mode and floor match the crowd that casts against everything, tick by tick.
TEST(SweepShortcuts, CrowdMovesAsWhenEveryBodyIsCast)
{
	constexpr int32 Count = 24;
	FCrowdScene Fast(true, Count);
	FCrowdScene Full(false, Count);
	std::vector<FMover> Movers[2];
	for (std::vector<FMover>& Side : Movers)
	{
		for (int32 k = 0; k < Count; ++k)
		{
			FMover M;
			M.Capsule.Location = FCrowdScene::Start(k);
			M.Capsule.Channel = ECC_Pawn;
			M.Capsule.Params.AddIgnoredActor(Owner(k));
			M.Settings.bOrientRotationToMovement = true;
			M.Settings.RotationRate = FRotator(0, 720, 0);
			M.State.MovementMode = MOVE_Falling;
			Side.push_back(M);
		}
	}
	FCrowdScene* Scenes[2] = {&Fast, &Full};
	int32 Blocked = 0;
	for (int32 t = 0; t < 240; ++t)
	{
		for (int32 k = 0; k < Count; ++k)
		{
			for (int32 s = 0; s < 2; ++s)
			{
				FMover& M = Movers[s][static_cast<size_t>(k)];
				const FVector Toward = (FVector(40.0 * std::sin(t * 0.05), 0.0, 0.0) - M.Capsule.Location).GetSafeNormal2D();
				const FVector Input = t < 180 ? Toward : -Toward.RotateAngleAxis(20.0 * k, FVector::UpVector);
				ASSERT_TRUE(SimulateCharacterMovement(Scenes[s]->Scene, M.Settings, M.State, M.Capsule, Input, Dt, -980.0f));
				Scenes[s]->Scene.SetBodyTransform(Scenes[s]->Pawns[static_cast<size_t>(k)], FTransform(M.Capsule.Rotation, M.Capsule.Location));
			}
			const FMover& A = Movers[0][static_cast<size_t>(k)];
			const FMover& B = Movers[1][static_cast<size_t>(k)];
			ASSERT_TRUE(SameBits(A.Capsule.Location, B.Capsule.Location)) << "tick " << t << " character " << k;
			ASSERT_TRUE(SameBits(A.State.Velocity, B.State.Velocity)) << "tick " << t << " character " << k;
			ASSERT_EQ(A.State.MovementMode, B.State.MovementMode) << "tick " << t << " character " << k;
			ASSERT_TRUE(SameHit(A.State.CurrentFloor.HitResult, B.State.CurrentFloor.HitResult)) << "tick " << t << " character " << k;
			ASSERT_EQ(A.State.CurrentFloor.bWalkableFloor, B.State.CurrentFloor.bWalkableFloor);
			Blocked += t > 150 && t < 180 && A.State.Velocity.Size2D() < 300.0 ? 1 : 0;
		}
	}
	// The crowd did jam: most of it was held up by the others near the end of the push.
	EXPECT_GT(Blocked, Count * 30 / 2);
	// And jammed characters made the same sweeps again over bodies that had not moved.
	int32 Reused = 0;
	for (const FMover& M : Movers[0])
	{
		Reused += M.State.SweepMemo.NumReused;
	}
	EXPECT_GT(Reused, Count * 10);
}

// Capsule and sphere sweeps, single and multi, from every side and along the body's axis, passing a body
// at gaps around the distance where casting stops, some inside a pinned region and some reaching
// out of it, over a patch of ground: the same hits, and the same overlaps and push-outs where they start,
// as walking the whole tree and testing every body.
TEST(SweepShortcuts, SweepsPastBodiesFindWhatTheFullCastFinds)
{
	struct FBodyCase
	{
		const char* Name;
		FBodyShape Shape;
		double Near;  // its nearest surface from its middle
		double Reach; // its radius; for the others, the radius of the sphere round their bounds
	};
	const FBodyCase Bodies[] = {
		{"capsule", FBodyShape::MakeCapsule(42.0, 96.0), 42.0, 42.0},
		{"sphere", FBodyShape::MakeSphere(30.0), 30.0, 30.0},
		{"box", FBodyShape::MakeBox(FVector(30.0)), 30.0, 30.0 * std::sqrt(3.0)},
		{"cylinder", FBodyShape::MakeCylinder(30.0, 40.0), 30.0, std::sqrt(30.0 * 30.0 * 2.0 + 40.0 * 40.0)},
	};
	const FCollisionShape Casts[] = {FCollisionShape::MakeCapsule(42.0, 96.0), FCollisionShape::MakeSphere(25.0), FCollisionShape::MakeCapsule(30.0, 30.0)};
	for (const FBodyCase& Case : Bodies)
	{
		SCOPED_TRACE(Case.Name);
		FPhysicsScene Scenes[2];
		for (int32 s = 0; s < 2; ++s)
		{
			Scenes[s].SetQueryShortcuts(s == 0);
			FBodyDesc D;
			D.Shape = Case.Shape;
			D.Transform = FTransform(FRotator(0, 20, 0), FVector(0.0, 0.0, 100.0));
			D.ObjectType = ECC_Pawn;
			Scenes[s].CreateBody(D);
			FBodyDesc Ground;
			Ground.Shape = FBodyShape::MakeTriangleMesh();
			Ground.ObjectType = ECC_WorldDynamic;
			Scenes[s].SetBodyMeshSection(Scenes[s].CreateBody(Ground), 0, {{-300.0, -300.0, -20.0}, {300.0, -300.0, 10.0}, {300.0, 300.0, -5.0}, {-300.0, 300.0, 15.0}, {0.0, 0.0, 30.0}}, {0, 4, 1, 1, 4, 2, 2, 4, 3, 3, 4, 0});
		}
		FRandomStream Random(7);
		int32 Hits = 0;
		int32 Overlapped = 0;
		for (int32 i = 0; i < 3000; ++i)
		{
			const FCollisionShape& Cast = Casts[i % 3];
			// Aimed to pass between the body's surface and a unit beyond where casting stops.
			const FVector Dir = i % 7 == 0 ? FVector(0.0, 0.0, i % 2 ? 1.0 : -1.0) : FVector(Random.FRandRange(-1.0, 1.0), Random.FRandRange(-1.0, 1.0), Random.FRandRange(-0.3, 0.3)).GetSafeNormal();
			const FVector Side = (Dir ^ FVector(0.3, -0.2, 1.0)).GetSafeNormal();
			const double Pass = Cast.GetCapsuleRadius() + Random.FRandRange(Case.Near - 1.0, Case.Reach + 1.5);
			const FVector Middle = FVector(0.0, 0.0, 100.0 + Random.FRandRange(-150.0, 150.0)) + Side * Pass;
			const double Length = Random.FRandRange(1.0, 400.0);
			const FVector Start = Middle - Dir * (Length * Random.FRandRange(0.0, 1.0));
			const FVector End = Start + Dir * Length;
			FHitResult One[2];
			TArray<FHitResult> Many[2];
			// A region pinned round part of the path: sweeps that leave it must still find everything.
			const FVector Pin(Random.FRandRange(20.0, 300.0));
			const FPhysicsScene::FPinnedRegion Region(Scenes[0], FBox(Middle - Pin, Middle + Pin));
			for (int32 s = 0; s < 2; ++s)
			{
				Scenes[s].SweepSingleByChannel(One[s], Start, End, FQuat::Identity, ECC_Pawn, Cast);
				Scenes[s].SweepMultiByChannel(Many[s], Start, End, FQuat::Identity, ECC_Pawn, Cast);
			}
			// Overlaps and push-outs where the sweep starts, beside the body and the ground.
			TArray<FOverlapResult> Overlaps[2];
			FVector Push[2];
			bool bPushed[2];
			for (int32 s = 0; s < 2; ++s)
			{
				Scenes[s].OverlapMultiByChannel(Overlaps[s], Start, FQuat::Identity, ECC_Pawn, Cast);
				bPushed[s] = Scenes[s].ComputePenetrationAdjustment(Push[s], Start, FQuat::Identity, ECC_Pawn, Cast);
			}
			ASSERT_EQ(Overlaps[0].Num(), Overlaps[1].Num()) << "sweep " << i;
			ASSERT_EQ(bPushed[0], bPushed[1]) << "sweep " << i;
			ASSERT_TRUE(SameBits(Push[0], Push[1])) << "sweep " << i;
			Overlapped += Overlaps[0].Num() > 0 ? 1 : 0;
			ASSERT_TRUE(SameHit(One[0], One[1])) << "sweep " << i;
			ASSERT_EQ(Many[0].Num(), Many[1].Num()) << "sweep " << i;
			for (int32 h = 0; h < Many[0].Num(); ++h)
			{
				ASSERT_TRUE(SameHit(Many[0][h], Many[1][h])) << "sweep " << i;
			}
			Hits += One[0].bBlockingHit ? 1 : 0;
		}
		// Both sides of the line were covered.
		EXPECT_GT(Hits, 50);
		EXPECT_LT(Hits, 2850);
		EXPECT_GT(Overlapped, 50);
		EXPECT_LT(Overlapped, 2850);
	}
}

// A capsule swept along a row of bodies, some beside its path and some across it: once a nearer block is
// found, bodies further along are left out, and the hit is still the one the full cast finds, whichever
// of them the broadphase meets first and however close behind the first block the next one stands.
TEST(SweepShortcuts, SweepsThroughARowFindTheNearestBlockAsTheFullCast)
{
	const FBodyShape Shapes[] = {FBodyShape::MakeCapsule(42.0, 96.0), FBodyShape::MakeSphere(35.0), FBodyShape::MakeBox(FVector(30.0, 40.0, 60.0)), FBodyShape::MakeCylinder(30.0, 60.0)};
	FPhysicsScene Scenes[2];
	FRandomStream Layout(11);
	for (int32 s = 0; s < 2; ++s)
	{
		Scenes[s].SetQueryShortcuts(s == 0);
	}
	for (int32 k = 0; k < 24; ++k)
	{
		FBodyDesc D;
		D.Shape = Shapes[k % 4];
		// Spaced from touching their neighbours (a tenth apart, as a pressed crowd) to well apart.
		const double X = 90.0 * k + (k % 3 == 0 ? 0.1 : Layout.FRandRange(0.0, 30.0));
		D.Transform = FTransform(FRotator(0, 15.0 * k, 0), FVector(X, Layout.FRandRange(-120.0, 120.0), 100.0 + Layout.FRandRange(-20.0, 20.0)));
		D.ObjectType = ECC_Pawn;
		for (FPhysicsScene& Scene : Scenes)
		{
			Scene.CreateBody(D);
		}
	}
	const FCollisionShape Cast = FCollisionShape::MakeCapsule(42.0, 96.0);
	FRandomStream Random(5);
	int32 Hits = 0;
	for (int32 i = 0; i < 3000; ++i)
	{
		const FVector Start(Random.FRandRange(-200.0, 2200.0), Random.FRandRange(-200.0, 200.0), 100.0 + Random.FRandRange(-60.0, 60.0));
		const FVector Dir = FVector(i % 2 ? 1.0 : -1.0, Random.FRandRange(-0.4, 0.4), Random.FRandRange(-0.1, 0.1)).GetSafeNormal();
		const FVector End = Start + Dir * Random.FRandRange(1.0, 600.0);
		FHitResult One[2];
		const FVector Pin(Random.FRandRange(100.0, 800.0));
		const FPhysicsScene::FPinnedRegion Region(Scenes[0], FBox(Start - Pin, Start + Pin));
		for (int32 s = 0; s < 2; ++s)
		{
			Scenes[s].SweepSingleByChannel(One[s], Start, End, FQuat::Identity, ECC_Pawn, Cast);
		}
		ASSERT_TRUE(SameHit(One[0], One[1])) << "sweep " << i;
		Hits += One[0].bBlockingHit && !One[0].bStartPenetrating ? 1 : 0;
	}
	EXPECT_GT(Hits, 300);
	EXPECT_LT(Hits, 2700);
}

// A remembered sweep made again after one change to the scene: answered from the memo only when the
// change cannot alter it, and always the hit a scene that sweeps everything in full finds.
TEST(SweepShortcuts, RememberedSweepsAreTheSweepsMadeInFull)
{
	// The sweep runs diagonally from the mover's own body; Ahead stands across its path, Aside within the
	// swept box but clear of the path, Far well away.
	struct FWorld
	{
		FPhysicsScene Scene;
		FPhysicsBodyId Self = INDEX_NONE, Ahead = INDEX_NONE, Aside = INDEX_NONE, Far = INDEX_NONE;

		explicit FWorld(bool bShortcuts)
		{
			Scene.SetQueryShortcuts(bShortcuts);
			FBodyDesc Ground;
			Ground.Shape = FBodyShape::MakeTriangleMesh();
			Ground.ObjectType = ECC_WorldDynamic;
			Scene.SetBodyMeshSection(Scene.CreateBody(Ground), 0, {{-1000.0, -1000.0, 0.0}, {1000.0, -1000.0, 0.0}, {1000.0, 1000.0, 0.0}, {-1000.0, 1000.0, 0.0}}, {0, 2, 1, 0, 3, 2});
			Self = Pawn(FVector(0.0, 0.0, 100.0), 0);
			Ahead = Pawn(FVector(220.0, 230.0, 100.0), 1);
			Aside = Pawn(FVector(300.0, 0.0, 100.0), 2);
			Far = Pawn(FVector(3000.0, 3000.0, 100.0), 3);
		}
		FPhysicsBodyId Pawn(const FVector& At, int32 Token)
		{
			FBodyDesc D;
			D.Shape = FBodyShape::MakeCapsule(42.0, 96.0);
			D.Transform = FTransform(At);
			D.ObjectType = ECC_Pawn;
			D.Owner = Owner(Token);
			return Scene.CreateBody(D);
		}
		void Move(FPhysicsBodyId Id, const FVector& To) { Scene.SetBodyTransform(Id, FTransform(To)); }
	};
	struct FCase
	{
		const char* Name;
		std::function<void(FWorld&)> Change;
		bool bReused;
	};
	const FCase Cases[] = {
		{"nothing", [](FWorld&) {}, true},
		{"the same place set again", [](FWorld& W) { W.Move(W.Ahead, FVector(220.0, 230.0, 100.0)); }, true},
		{"its own body moves", [](FWorld& W) { W.Move(W.Self, FVector(5.0, 0.0, 100.0)); }, true},
		{"a body far off moves", [](FWorld& W) { W.Move(W.Far, FVector(3100.0, 3000.0, 100.0)); }, true},
		{"a body beside the path moves", [](FWorld& W) { W.Move(W.Aside, FVector(310.0, 5.0, 100.0)); }, true},
		{"the body ahead moves a little", [](FWorld& W) { W.Move(W.Ahead, FVector(220.0, 230.0001, 100.0)); }, false},
		{"the body ahead turns", [](FWorld& W) { W.Scene.SetBodyTransform(W.Ahead, FTransform(FRotator(0.0, 30.0, 0.0), FVector(220.0, 230.0, 100.0))); }, false},
		{"the body ahead only changes a zero's sign", [](FWorld& W) { W.Scene.SetBodyTransform(W.Ahead, FTransform(FQuat(-0.0, 0.0, 0.0, 1.0), FVector(220.0, 230.0, 100.0))); }, false},
		{"the body beside steps into the path", [](FWorld& W) { W.Move(W.Aside, FVector(120.0, 110.0, 100.0)); }, false},
		{"the body ahead stops blocking", [](FWorld& W) { W.Scene.SetBodyResponseToChannel(W.Ahead, ECC_Pawn, ECR_Ignore); }, false},
		{"the body ahead gets another owner", [](FWorld& W) { W.Scene.SetBodyOwner(W.Ahead, Owner(4), nullptr); }, false},
		{"the body ahead is replaced in place", [](FWorld& W) { W.Scene.DestroyBody(W.Ahead); W.Ahead = W.Pawn(FVector(220.0, 230.0, 100.0), 1); }, false},
		{"the body ahead has its collision switched off", [](FWorld& W) { W.Scene.SetBodyCollisionEnabled(W.Ahead, ECollisionEnabled::NoCollision); }, false},
		{"many bodies are added far off", [](FWorld& W)
		 {
			 for (int32 i = 0; i < 64; ++i)
			 {
				 W.Pawn(FVector(-4000.0, -4000.0 + 100.0 * i, 100.0), 5);
			 }
		 }, false},
	};
	const FCollisionShape Cast = FCollisionShape::MakeCapsule(42.0, 96.0);
	// As movement sweeps: the nearest block only, with no separate test of where it starts.
	FCollisionQueryParams Params;
	Params.AddIgnoredActor(Owner(0));
	Params.bFindInitialOverlaps = false;
	const FCollisionResponseParams Responses;
	const FVector Start(0.0, 0.0, 100.0), End(300.0, 300.0, 100.0);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FWorld Fast(true);
		FWorld Full(false);
		FSweepMemo Memo;
		FHitResult First;
		ASSERT_TRUE(Fast.Scene.SweepSingleByChannel(Memo, First, Start, End, FQuat::Identity, ECC_Pawn, Cast, Params, Responses));
		ASSERT_EQ(First.Actor, Owner(1));
		Case.Change(Fast);
		Case.Change(Full);
		FHitResult Again, Expected;
		const bool bHit = Fast.Scene.SweepSingleByChannel(Memo, Again, Start, End, FQuat::Identity, ECC_Pawn, Cast, Params, Responses);
		const bool bExpected = Full.Scene.SweepSingleByChannel(Expected, Start, End, FQuat::Identity, ECC_Pawn, Cast, Params, Responses);
		EXPECT_EQ(bHit, bExpected);
		EXPECT_TRUE(SameHit(Again, Expected));
		EXPECT_EQ(Memo.NumReused, Case.bReused ? 1 : 0);
	}
}

// Sweeps made while a region is pinned take the ground's triangles from walks of its tree kept between
// regions; a ground replaced or moved under a region pinned again is walked anew, and the sweeps find
// what the full cast finds.
TEST(SweepShortcuts, KeptGroundWalksFollowTheGround)
{
	struct FCase
	{
		const char* Name;
		std::function<void(FPhysicsScene&, FPhysicsBodyId)> Change;
	};
	// A square of N x N cells, 4000 across, raised by Z and tilted along x.
	const auto Section = [](double Z, double Tilt, int32 N = 1) {
		std::pair<TArray<FVector>, TArray<int32>> M;
		for (int32 j = 0; j <= N; ++j)
		{
			for (int32 i = 0; i <= N; ++i)
			{
				const double X = -2000.0 + 4000.0 * i / N, Y = -2000.0 + 4000.0 * j / N;
				M.first.Add(FVector(X, Y, Z + Tilt * X / 2000.0));
			}
		}
		for (int32 j = 0; j < N; ++j)
		{
			for (int32 i = 0; i < N; ++i)
			{
				const int32 A = j * (N + 1) + i;
				M.second.Append({A, A + N + 2, A + 1, A, A + N + 1, A + N + 2});
			}
		}
		return M;
	};
	const FCase Cases[] = {
		{"nothing", [](FPhysicsScene&, FPhysicsBodyId) {}},
		{"the section is replaced higher", [&](FPhysicsScene& S, FPhysicsBodyId G) { const auto M = Section(30.0, 0.0); S.SetBodyMeshSection(G, 0, M.first, M.second); }},
		{"the section is replaced by a finer one", [&](FPhysicsScene& S, FPhysicsBodyId G) { const auto M = Section(10.0, 0.0, 40); S.SetBodyMeshSection(G, 0, M.first, M.second); }},
		{"the section is replaced tilted", [&](FPhysicsScene& S, FPhysicsBodyId G) { const auto M = Section(0.0, 200.0); S.SetBodyMeshSection(G, 0, M.first, M.second); }},
		{"the ground body moves", [](FPhysicsScene& S, FPhysicsBodyId G) { S.SetBodyTransform(G, FTransform(FVector(0.0, 0.0, 25.0))); }},
		{"the ground body turns", [](FPhysicsScene& S, FPhysicsBodyId G) { S.SetBodyTransform(G, FTransform(FRotator(10.0, 0.0, 0.0), FVector::ZeroVector)); }},
	};
	const FCollisionShape Cast = FCollisionShape::MakeCapsule(42.0, 96.0);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FPhysicsScene Scenes[2];
		FPhysicsBodyId Grounds[2];
		for (int32 s = 0; s < 2; ++s)
		{
			Scenes[s].SetQueryShortcuts(s == 0);
			FBodyDesc Ground;
			Ground.Shape = FBodyShape::MakeTriangleMesh();
			Ground.ObjectType = ECC_WorldDynamic;
			Grounds[s] = Scenes[s].CreateBody(Ground);
			const auto M = Section(0.0, 0.0);
			Scenes[s].SetBodyMeshSection(Grounds[s], 0, M.first, M.second);
		}
		const FVector Start(100.0, 50.0, 150.0);
		const FVector Reach(120.0, 120.0, 300.0);
		for (int32 Round = 0; Round < 2; ++Round)
		{
			if (Round == 1)
			{
				Case.Change(Scenes[0], Grounds[0]);
				Case.Change(Scenes[1], Grounds[1]);
			}
			// Down, and sideways a little (another character's region in the same spot).
			for (const FVector& End : {Start - FVector(0.0, 0.0, 120.0), Start + FVector(30.0, -20.0, -60.0)})
			{
				FHitResult Hits[2];
				for (int32 s = 0; s < 2; ++s)
				{
					const FPhysicsScene::FPinnedRegion Region(Scenes[s], FBox(Start - Reach, Start + Reach));
					Scenes[s].SweepSingleByChannel(Hits[s], Start, End, FQuat::Identity, ECC_Pawn, Cast);
				}
				EXPECT_TRUE(Hits[0].bBlockingHit || Round == 1);
				EXPECT_TRUE(SameHit(Hits[0], Hits[1])) << "round " << Round;
			}
		}
	}
}

// One region pinned, then queries that wander far from it and back (a character shoved out of a crowd):
// each moves the region round itself, and sweeps, overlaps and push-outs find what the full walk finds.
TEST(SweepShortcuts, QueriesLeavingAPinnedRegionFindWhatTheFullWalkFinds)
{
	FCrowdScene Scenes[2] = {FCrowdScene(true, 24), FCrowdScene(false, 24)};
	const FCollisionShape Cast = FCollisionShape::MakeCapsule(42.0, 96.0);
	FCollisionQueryParams Params;
	Params.bFindInitialOverlaps = false;
	FRandomStream Random(11);
	const FPhysicsScene::FPinnedRegion Region(Scenes[0].Scene, FBox(FVector(-60.0, -60.0, 0.0), FVector(60.0, 60.0, 320.0)));
	FVector At(0.0, 0.0, 150.0);
	int32 Hits = 0;
	int32 Pushed = 0;
	for (int32 i = 0; i < 400; ++i)
	{
		// Mostly small steps, now and then a jump across the crowd or back to the middle.
		const int32 Kind = i % 9;
		At = Kind == 0 ? FVector(0.0, 0.0, 150.0) : Kind == 4 ? FVector(Random.FRandRange(-900.0, 900.0), Random.FRandRange(-900.0, 900.0), 150.0) : At + FVector(Random.FRandRange(-60.0, 60.0), Random.FRandRange(-60.0, 60.0), Random.FRandRange(-5.0, 5.0));
		const FVector End = At + FVector(Random.FRandRange(-40.0, 40.0), Random.FRandRange(-40.0, 40.0), Random.FRandRange(-60.0, 10.0));
		FHitResult Hit[2];
		FVector Push[2];
		bool bPushed[2];
		TArray<FOverlapResult> Overlaps[2];
		for (int32 s = 0; s < 2; ++s)
		{
			Scenes[s].Scene.SweepSingleByChannel(Hit[s], At, End, FQuat::Identity, ECC_Pawn, Cast, Params);
			bPushed[s] = Scenes[s].Scene.ComputePenetrationAdjustment(Push[s], At, FQuat::Identity, ECC_Pawn, Cast, Params);
			Scenes[s].Scene.OverlapMultiByChannel(Overlaps[s], End, FQuat::Identity, ECC_Pawn, Cast, Params);
		}
		ASSERT_TRUE(SameHit(Hit[0], Hit[1])) << "query " << i;
		ASSERT_EQ(bPushed[0], bPushed[1]) << "query " << i;
		ASSERT_TRUE(SameBits(Push[0], Push[1])) << "query " << i;
		ASSERT_EQ(Overlaps[0].Num(), Overlaps[1].Num()) << "query " << i;
		Hits += Hit[0].bBlockingHit ? 1 : 0;
		Pushed += bPushed[0] ? 1 : 0;
	}
	// Both outcomes were met.
	EXPECT_GT(Hits, 20);
	EXPECT_LT(Hits, 380);
	EXPECT_GT(Pushed, 5);
}
