/*
 * Checks that reusing a remembered floor does not change how a character moves, and that the
 * scene's change stamps, which tell whether a region has stayed as it was, answer correctly. The
 * first test takes one FFloorWorld through a table of changes and ticks two equal characters after
 * each change, comparing them and counting the reused floors. The second asks the scene directly
 * about boxes near to and far from a moving body.
 */
#include "Collision/CharacterMovementCore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

// A character that finds its floor again from where it last found it, over a scene unchanged around it,
// reuses that floor. Each case below runs two copies of one character side by side in one scene: one
// keeps what it remembered, the other forgets it before every tick and so always searches in full. Both
// must end every tick in the same place (bit for bit) on the same floor.
namespace
{
// Identities only, with no AActor behind them: 0 is ignored by both characters, 1 owns the other
// pawn and 2 owns the ground.
char Tokens[4];
AActor* Token(int32 i)
{
	return reinterpret_cast<AActor*>(&Tokens[i]);
}

constexpr float Dt = 1.0f / 30.0f;

bool SameBits(const FVector& A, const FVector& B)
{
	return std::memcmp(&A, &B, sizeof(FVector)) == 0;
}

bool SameFloor(const FFindFloorResult& A, const FFindFloorResult& B)
{
	const FHitResult& H = A.HitResult;
	const FHitResult& K = B.HitResult;
	// Compared field by field, because the padding between the fields may differ in equal results.
	// The floats are compared as bytes, so 0 and -0 count as different.
	return A.bBlockingHit == B.bBlockingHit && A.bWalkableFloor == B.bWalkableFloor && std::memcmp(&A.FloorDist, &B.FloorDist, sizeof(float)) == 0 && std::memcmp(&H.Time, &K.Time, sizeof(float)) == 0 && std::memcmp(&H.Distance, &K.Distance, sizeof(float)) == 0 && SameBits(H.Location, K.Location) && SameBits(H.ImpactPoint, K.ImpactPoint) && SameBits(H.Normal, K.Normal) && SameBits(H.ImpactNormal, K.ImpactNormal) && SameBits(H.TraceStart, K.TraceStart) && SameBits(H.TraceEnd, K.TraceEnd) && H.FaceIndex == K.FaceIndex && H.Item == K.Item && H.bBlockingHit == K.bBlockingHit && H.bStartPenetrating == K.bStartPenetrating && H.Actor == K.Actor && H.Component == K.Component;
}

struct FTwin
{
	FCharacterMovementSettings Settings;
	FCharacterMovementState State;
	FCharacterCapsule Capsule;
};

// A ground mesh (two sections, so that one can be replaced), a platform box, another pawn, and two
// characters standing on the platform.
struct FFloorWorld
{
	FPhysicsScene Scene;
	FPhysicsBodyId Ground = INDEX_NONE;
	FPhysicsBodyId Platform = INDEX_NONE;
	FPhysicsBodyId Pawn = INDEX_NONE;
	FTwin Remembers;
	FTwin Forgets;
	int32 Reused = 0;

	// Both characters start in the air and get 30 ticks to land, so a test begins with a floor
	// already remembered. The asserts sit in SetGround and Tick because gtest's ASSERT macros
	// cannot be used in a constructor.
	FFloorWorld()
	{
		FBodyDesc GroundDesc;
		GroundDesc.Shape = FBodyShape::MakeTriangleMesh();
		GroundDesc.ObjectType = ECC_WorldDynamic;
		GroundDesc.Owner = Token(2);
		Ground = Scene.CreateBody(GroundDesc);
		SetGround(0.0);
		FBodyDesc PlatformDesc;
		PlatformDesc.Shape = FBodyShape::MakeBox(FVector(200.0, 200.0, 20.0));
		PlatformDesc.Transform = FTransform(FVector(0.0, 0.0, 20.0));
		PlatformDesc.ObjectType = ECC_WorldDynamic;
		Platform = Scene.CreateBody(PlatformDesc);
		FBodyDesc PawnDesc;
		PawnDesc.Shape = FBodyShape::MakeCapsule(42.0, 96.0);
		PawnDesc.Transform = FTransform(FVector(3000.0, 3000.0, 140.0));
		PawnDesc.ObjectType = ECC_Pawn;
		PawnDesc.Owner = Token(1);
		Pawn = Scene.CreateBody(PawnDesc);
		for (FTwin* Twin : {&Remembers, &Forgets})
		{
			Twin->Capsule.Location = FVector(10.0, -20.0, 160.0);
			Twin->Capsule.Params.AddIgnoredActor(Token(0));
			Twin->State.MovementMode = MOVE_Falling;
		}
		Tick(FVector::ZeroVector, 30);
	}

	// Section 0 covers the whole square and section 1 repeats the half where y < x, which lies
	// under the starting point (10, -20). Moving the ground therefore means replacing both
	// sections.
	void SetGround(double Z)
	{
		const double H = 5000.0;
		ASSERT_TRUE(Scene.SetBodyMeshSection(Ground, 0, {{-H, -H, Z}, {H, -H, Z}, {H, H, Z}, {-H, H, Z}}, {0, 2, 1, 0, 3, 2}));
		ASSERT_TRUE(Scene.SetBodyMeshSection(Ground, 1, {{-H, -H, Z}, {H, -H, Z}, {H, H, Z}}, {0, 2, 1}));
	}

	// Ticks both; counts the ticks the remembering one reused its floor.
	void Tick(const FVector& Input, int32 Ticks)
	{
		for (int32 t = 0; t < Ticks; ++t)
		{
			// An empty memo leaves nothing to reuse. The check of bLastReused further down
			// confirms that this character did search in full, without which the comparison would
			// prove nothing.
			Forgets.State.FloorMemo = FFloorSearchMemo();
			for (FTwin* Twin : {&Remembers, &Forgets})
			{
				ASSERT_TRUE(SimulateCharacterMovement(Scene, Twin->Settings, Twin->State, Twin->Capsule, Input, Dt, -980.0f));
			}
			ASSERT_FALSE(Forgets.State.FloorMemo.bLastReused);
			Reused += Remembers.State.FloorMemo.bLastReused ? 1 : 0;
			ASSERT_TRUE(SameBits(Remembers.Capsule.Location, Forgets.Capsule.Location)) << "tick " << t;
			ASSERT_TRUE(SameBits(Remembers.State.Velocity, Forgets.State.Velocity)) << "tick " << t;
			ASSERT_EQ(Remembers.State.MovementMode, Forgets.State.MovementMode) << "tick " << t;
			ASSERT_TRUE(SameFloor(Remembers.State.CurrentFloor, Forgets.State.CurrentFloor)) << "tick " << t;
		}
	}
};

struct FFloorCase
{
	const char* Name;
	// Done to the world before the ticks.
	std::function<void(FFloorWorld&)> Change;
	FVector Input;
	int32 Ticks;
	// How many of the ticks may reuse the floor: all, all but the first, or none.
	int32 MinReused;
	// Both limits are inclusive. Equal limits fix the count: 4 and 4 over 5 ticks means that one
	// tick searches and the other four reuse its floor.
	int32 MaxReused;
};
} // namespace

TEST(FloorMemo, ReusedFloorsAreTheFloorsAFullSearchFinds)
{
	// The order matters, as all cases run on one world and build on what the earlier ones left.
	// The platform slides at the height of 21.5 it was raised to just before, and the ground is
	// given back only after it was made the characters' own. A case with a maximum one below its
	// ticks demands at least one full search.
	const FFloorCase Cases[] = {
		{"standing still", [](FFloorWorld&) {}, FVector::ZeroVector, 10, 10, 10},
		{"a pawn far off moves", [](FFloorWorld& W) { W.Scene.SetBodyTransform(W.Pawn, FTransform(FVector(3100.0, 3000.0, 140.0))); }, FVector::ZeroVector, 5, 5, 5},
		{"the same place set again", [](FFloorWorld& W) { W.Scene.SetBodyTransform(W.Platform, FTransform(FVector(0.0, 0.0, 20.0))); }, FVector::ZeroVector, 5, 5, 5},
		{"a pawn comes alongside", [](FFloorWorld& W) { W.Scene.SetBodyTransform(W.Pawn, FTransform(FVector(95.0, -20.0, 140.0))); }, FVector::ZeroVector, 5, 4, 4},
		{"the platform rises under it", [](FFloorWorld& W) { W.Scene.SetBodyTransform(W.Platform, FTransform(FVector(0.0, 0.0, 21.5))); }, FVector::ZeroVector, 5, 0, 4},
		{"the platform slides", [](FFloorWorld& W) { W.Scene.SetBodyTransform(W.Platform, FTransform(FVector(150.0, 0.0, 21.5))); }, FVector::ZeroVector, 5, 0, 4},
		{"walking", [](FFloorWorld&) {}, FVector(1.0, 0.3, 0.0), 20, 0, 0},
		{"stopping", [](FFloorWorld&) {}, FVector::ZeroVector, 20, 5, 19},
		{"the platform ignores pawns", [](FFloorWorld& W) { W.Scene.SetBodyResponseToChannel(W.Platform, ECC_Pawn, ECR_Ignore); }, FVector::ZeroVector, 30, 0, 29},
		{"the ground is rebuilt higher", [](FFloorWorld& W) { W.SetGround(12.0); }, FVector::ZeroVector, 30, 0, 29},
		{"the ground becomes its own", [](FFloorWorld& W) { W.Scene.SetBodyOwner(W.Ground, Token(0), nullptr); }, FVector::ZeroVector, 30, 0, 29},
		{"the ground is given back", [](FFloorWorld& W) { W.Scene.SetBodyOwner(W.Ground, Token(2), nullptr); }, FVector::ZeroVector, 40, 0, 39},
		{"it learns to ignore the ground", [](FFloorWorld& W) { W.Remembers.Capsule.Params.AddIgnoredActor(Token(2)); W.Forgets.Capsule.Params.AddIgnoredActor(Token(2)); }, FVector::ZeroVector, 30, 0, 29},
		{"many bodies added far off", [](FFloorWorld& W)
		 {
			 // The spheres run from y = -4000 to -850 at x = -4000, far from the characters.
			 for (int32 i = 0; i < 64; ++i)
			 {
				 FBodyDesc D;
				 D.Shape = FBodyShape::MakeSphere(20.0);
				 D.Transform = FTransform(FVector(-4000.0, -4000.0 + 50.0 * i, 0.0));
				 W.Scene.CreateBody(D);
			 }
		 }, FVector::ZeroVector, 5, 0, 4},
	};
	FFloorWorld World;
	ASSERT_EQ(World.Remembers.State.MovementMode, MOVE_Walking);
	for (const FFloorCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Case.Change(World);
		// The counter runs on across calls of Tick, including the one in the constructor, so it is
		// cleared for each case.
		World.Reused = 0;
		World.Tick(Case.Input, Case.Ticks);
		EXPECT_GE(World.Reused, Case.MinReused);
		EXPECT_LE(World.Reused, Case.MaxReused);
	}
}

TEST(FloorMemo, StampsSeeOnlyChangesNearby)
{
	FPhysicsScene Scene;
	// A second scene shows that a stamp only means something to the scene that gave it; for
	// another scene the answer has to be "changed".
	FPhysicsScene Other;
	FBodyDesc Ball;
	Ball.Shape = FBodyShape::MakeSphere(20.0);
	Ball.Transform = FTransform(FVector(0.0, 0.0, 0.0));
	const FPhysicsBodyId Id = Scene.CreateBody(Ball);
	// The boxes are columns 100 wide that span practically all heights, so only a body's
	// horizontal place decides which one it touches.
	const FBox Near(FVector(-50.0, -50.0, -1e9), FVector(50.0, 50.0, 1e9));
	const FBox Far(FVector(9950.0, -50.0, -1e9), FVector(10050.0, 50.0, 1e9));
	const uint64 Stamp = Scene.GetChangeStamp();
	EXPECT_TRUE(Scene.IsUnchangedSince(Stamp, Near));
	EXPECT_FALSE(Other.IsUnchangedSince(Stamp, Near)) << "a stamp of another scene";
	EXPECT_FALSE(Scene.IsUnchangedSince(Other.GetChangeStamp(), Near)) << "a stamp of another scene";
	Scene.SetBodyTransform(Id, FTransform(FVector(5.0, 0.0, 0.0)));
	EXPECT_FALSE(Scene.IsUnchangedSince(Stamp, Near));
	EXPECT_TRUE(Scene.IsUnchangedSince(Stamp, Far));
	// Moved into the far box: changed there too.
	const uint64 Moved = Scene.GetChangeStamp();
	Scene.SetBodyTransform(Id, FTransform(FVector(10000.0, 0.0, 0.0)));
	EXPECT_FALSE(Scene.IsUnchangedSince(Moved, Far));
	EXPECT_FALSE(Scene.IsUnchangedSince(Moved, Near)) << "where it left";
	// Taken after the move, so the ball's departure from the near box is already in the past.
	// Destroying it then counts as a change only around x = 10000.
	const uint64 Gone = Scene.GetChangeStamp();
	Scene.DestroyBody(Id);
	EXPECT_FALSE(Scene.IsUnchangedSince(Gone, Far));
	EXPECT_TRUE(Scene.IsUnchangedSince(Gone, Near));
	// A box with a NaN corner cannot be tested for overlap, so the answer must be "changed", which
	// costs a caller no more than a full search.
	EXPECT_FALSE(Scene.IsUnchangedSince(Gone, FBox(FVector(NAN, 0.0, 0.0), FVector(1.0, 1.0, 1.0))));
}
