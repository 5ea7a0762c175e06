/*
 * Tests SimulateCharacterMovement directly on a physics scene, with no world, actors or components
 * around it. A test builds the scene from meshes and boxes, puts an FWalker in it and lets Run
 * step the simulation at 1/30 s. The walker's settings, state and capsule carry over from tick to
 * tick, so a test can change one of them between runs and watch the effect. Run expects the
 * simulation to accept its input; tests of refused input therefore call the simulation themselves.
 */
#include "Collision/CharacterMovementCore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
// Addresses in this array serve as actor identities. No AActor lives behind them, so they may be
// compared but not dereferenced. Entry 0 is the walker, entry 1 the other pawn in
// PawnsBlockEachOther.
char Tokens[4];
AActor* Self()
{
	return reinterpret_cast<AActor*>(&Tokens[0]);
}

constexpr float Dt = 1.0f / 30.0f;
constexpr double Gravity = -980.0;
// Where a 42/96 capsule's centre rests above a floor at height 0.
constexpr double StandZ = 96.0 + 2.15;

// The object type is world dynamic because FWalker ignores world static: a floor made as world
// static would let the walker fall through.
FBodyDesc Static(const FBodyShape& Shape, const FTransform& T)
{
	FBodyDesc D;
	D.Shape = Shape;
	D.Transform = T;
	D.ObjectType = ECC_WorldDynamic;
	return D;
}

void AddMesh(FPhysicsScene& Scene, const TArray<FVector>& V, const TArray<int32>& T)
{
	// The body starts with an empty mesh and gets its triangles from the section. A failed ASSERT
	// leaves only this helper, and the test that called it goes on.
	const FPhysicsBodyId Id = Scene.CreateBody(Static(FBodyShape::MakeTriangleMesh(), FTransform()));
	ASSERT_TRUE(Scene.SetBodyMeshSection(Id, 1, V, T));
}

// A flat ground of two triangles at Z over |x|, |y| <= H.
void AddGround(FPhysicsScene& Scene, double Z = 0.0, double H = 20000.0)
{
	AddMesh(Scene, {{-H, -H, Z}, {H, -H, Z}, {H, H, Z}, {-H, H, Z}}, {0, 1, 2, 0, 2, 3});
}

void AddBox(FPhysicsScene& Scene, const FVector& Center, const FVector& Half, double Yaw = 0.0)
{
	Scene.CreateBody(Static(FBodyShape::MakeBox(Half), FTransform(FRotator(0, Yaw, 0), Center)));
}

// Copying a walker gives an independent character in the same scene, which
// ATickThatOverflowsIsUndone relies on to compare two futures. The scene is held by reference, so
// it must outlive the walker, and walkers can be copied but not assigned.
struct FWalker
{
	const FPhysicsScene& Scene;
	FCharacterMovementSettings Settings;
	FCharacterMovementState State;
	FCharacterCapsule Capsule;

	FWalker(const FPhysicsScene& InScene, const FVector& Location) : Scene(InScene)
	{
		Capsule.Location = Location;
		Capsule.Radius = 42.0;
		Capsule.HalfHeight = 96.0;
		Capsule.Params.AddIgnoredActor(Self());
		// As the game sets its characters up.
		Capsule.Responses.CollisionResponse.SetResponse(ECC_WorldStatic, ECR_Ignore);
		Settings.bOrientRotationToMovement = true;
		Settings.RotationRate = FRotator(0, 720, 0);
	}

	void Run(const FVector& Input, double Seconds)
	{
		const int32 Ticks = static_cast<int32>(std::lround(Seconds / Dt));
		for (int32 i = 0; i < Ticks; ++i)
		{
			// A refused tick fails the test and ends this run, so the remaining ticks are not
			// simulated. The test itself continues after the call.
			ASSERT_TRUE(SimulateCharacterMovement(Scene, Settings, State, Capsule, Input, Dt, static_cast<float>(Gravity)));
		}
	}
	bool OnGround() const { return State.MovementMode == MOVE_Walking; }
};
} // namespace

TEST(CharacterMovement, StandsOnTheGroundAndSettlesFromAbove)
{
	FPhysicsScene Scene;
	AddGround(Scene);
	FWalker W(Scene, FVector(0, 0, 300));
	W.State.MovementMode = MOVE_Falling;
	W.Run(FVector(), 2.0);
	EXPECT_TRUE(W.OnGround());
	EXPECT_NEAR(W.Capsule.Location.Z, StandZ, 0.3);
	EXPECT_TRUE(W.State.Velocity.IsNearlyZero(0.01));
	// Standing still on flat ground stays put.
	const FVector Before = W.Capsule.Location;
	W.Run(FVector(), 1.0);
	EXPECT_TRUE(W.Capsule.Location.Equals(Before, 0.01));
}

TEST(CharacterMovement, SpeedIsCappedByMaxWalkSpeed)
{
	struct FCase
	{
		float MaxWalkSpeed;
	};
	for (const FCase C : {FCase{600.0f}, FCase{300.0f}, FCase{120.0f}})
	{
		FPhysicsScene Scene;
		AddGround(Scene);
		FWalker W(Scene, FVector(0, 0, StandZ));
		W.Settings.MaxWalkSpeed = C.MaxWalkSpeed;
		double Fastest = 0.0;
		// Run one tick at a time so that the top speed is sampled after each tick; a short
		// overshoot on the way to the cap would not show in the final velocity.
		for (int32 i = 0; i < 60; ++i)
		{
			W.Run(FVector(1, 0, 0), Dt);
			Fastest = FMath::Max(Fastest, W.State.Velocity.Size2D());
		}
		EXPECT_LE(Fastest, C.MaxWalkSpeed + 0.01) << C.MaxWalkSpeed;
		EXPECT_NEAR(W.State.Velocity.X, C.MaxWalkSpeed, 0.5) << C.MaxWalkSpeed;
		EXPECT_TRUE(W.OnGround());
		// Two seconds at full input, most of it at the cap.
		EXPECT_NEAR(W.Capsule.Location.X, 2.0 * C.MaxWalkSpeed, C.MaxWalkSpeed * 0.2) << C.MaxWalkSpeed;
	}

	// A lower cap while running brakes the character down to it.
	FPhysicsScene Scene;
	AddGround(Scene);
	FWalker W(Scene, FVector(0, 0, StandZ));
	W.Run(FVector(0, 1, 0), 1.0);
	EXPECT_NEAR(W.State.Velocity.Y, 600.0, 0.5);
	W.Settings.MaxWalkSpeed = 200.0f;
	W.Run(FVector(0, 1, 0), 1.0);
	EXPECT_NEAR(W.State.Velocity.Size2D(), 200.0, 0.5);
	// Half input, half speed.
	W.Run(FVector(0, 0.5, 0), 1.0);
	EXPECT_NEAR(W.State.Velocity.Size2D(), 100.0, 0.5);
	// No input: braking stops it.
	W.Run(FVector(), 0.5);
	// Exactly zero, not just small: braking has to bring the character to a true rest.
	EXPECT_TRUE(W.State.Velocity.IsZero());
}

TEST(CharacterMovement, WalksUpAWalkableSlopeButNotASteepOne)
{
	struct FCase
	{
		const char* Name;
		double Degrees;
		bool bClimbs;
	};
	for (const FCase C : {FCase{"gentle", 20.0, true}, FCase{"walkable", 40.0, true}, FCase{"steep", 60.0, false}})
	{
		FPhysicsScene Scene;
		AddGround(Scene);
		// A ramp from x = 300 rising along +x, 4000 long.
		const double Rise = std::tan(FMath::DegreesToRadians(C.Degrees));
		// The ramp's foot is on the ground at x = 300 and its height at x is (x - 300) * Rise. At
		// 40 degrees Rise is 0.839, so x = 1200 is about 755 up.
		AddMesh(Scene, {{300, -1000, 0}, {4300, -1000, 4000 * Rise}, {4300, 1000, 4000 * Rise}, {300, 1000, 0}}, {0, 1, 2, 0, 2, 3});
		FWalker W(Scene, FVector(0, 0, StandZ));
		W.Run(FVector(1, 0, 0), 3.0);
		const double GroundZ = (W.Capsule.Location.X - 300.0) * Rise;
		if (C.bClimbs)
		{
			EXPECT_TRUE(W.OnGround()) << C.Name;
			EXPECT_GT(W.Capsule.Location.X, 1200.0) << C.Name;
			// Standing on the ramp: the capsule's lowest point is a little above the surface under it.
			const double Bottom = W.Capsule.Location.Z - 96.0;
			const double SurfaceUnderBottom = GroundZ - 42.0 * (1.0 / std::cos(FMath::DegreesToRadians(C.Degrees)) - 1.0);
			EXPECT_GT(Bottom, SurfaceUnderBottom - 1.0) << C.Name;
			// A round bottom on a slope touches it to one side, so its lowest point hangs above
			// the ramp directly below the centre. At 40 degrees this bound allows 42 * 0.839 + 5,
			// about 40 units.
			EXPECT_LT(Bottom, GroundZ + 42.0 * Rise + 5.0) << C.Name;
		}
		else
		{
			EXPECT_LT(W.Capsule.Location.X, 400.0) << C.Name;
			// At 60 degrees, 100 units past the foot would already be 173 up, so these limits only
			// leave room for pressing against the foot of the ramp.
			EXPECT_LT(W.Capsule.Location.Z, StandZ + 50.0) << C.Name;
		}
	}
}

TEST(CharacterMovement, StoppedByAWallAndSlidesAlongIt)
{
	FPhysicsScene Scene;
	AddGround(Scene);
	// A wall whose face is at x = 500.
	AddBox(Scene, FVector(530, 0, 250), FVector(30, 2000, 250));
	FWalker W(Scene, FVector(0, 0, StandZ));
	W.Run(FVector(1, 0, 0), 2.0);
	EXPECT_TRUE(W.OnGround());
	EXPECT_LT(W.Capsule.Location.X, 500.0 - 42.0 + 0.01);
	EXPECT_GT(W.Capsule.Location.X, 500.0 - 42.0 - 2.0);
	EXPECT_NEAR(W.State.Velocity.X, 0.0, 1.0);
	EXPECT_NEAR(W.Capsule.Location.Z, StandZ, 0.5);

	// Pushing diagonally into it moves along it.
	const double Y0 = W.Capsule.Location.Y;
	W.Run(FVector(1, 1, 0).GetSafeNormal(), 1.0);
	// The input's share along the wall is 0.707 of full speed, about 424 a second, so 250 leaves
	// room for getting up to speed and for losses at the wall.
	EXPECT_GT(W.Capsule.Location.Y - Y0, 250.0);
	EXPECT_LT(W.Capsule.Location.X, 500.0 - 42.0 + 0.01);
}

TEST(CharacterMovement, StepsOntoALowLedgeButNotAHighOne)
{
	struct FCase
	{
		double Height;
		bool bSteps;
	};
	for (const FCase C : {FCase{30.0, true}, FCase{70.0, false}})
	{
		FPhysicsScene Scene;
		AddGround(Scene);
		// The front face is at x = 1300 - 800 = 500 and the top is at Height. The two heights lie
		// on either side of what the default settings let a character step onto.
		AddBox(Scene, FVector(1300, 0, C.Height * 0.5), FVector(800, 800, C.Height * 0.5));
		FWalker W(Scene, FVector(0, 0, StandZ));
		W.Run(FVector(1, 0, 0), 2.0);
		EXPECT_TRUE(W.OnGround()) << C.Height;
		if (C.bSteps)
		{
			EXPECT_GT(W.Capsule.Location.X, 600.0) << C.Height;
			EXPECT_NEAR(W.Capsule.Location.Z, StandZ + C.Height, 0.5) << C.Height;
		}
		else
		{
			EXPECT_LT(W.Capsule.Location.X, 500.0 - 42.0 + 0.01) << C.Height;
			EXPECT_NEAR(W.Capsule.Location.Z, StandZ, 0.5) << C.Height;
		}
	}
}

TEST(CharacterMovement, WalksOffALedgeFallsAndLands)
{
	FPhysicsScene Scene;
	AddGround(Scene);
	// A platform 300 high whose edge is at x = 200.
	AddBox(Scene, FVector(-800, 0, 150), FVector(1000, 1000, 150));
	FWalker W(Scene, FVector(0, 0, 300 + StandZ));
	W.Run(FVector(), 0.2);
	ASSERT_TRUE(W.OnGround());
	EXPECT_NEAR(W.Capsule.Location.Z, 300 + StandZ, 0.5);

	bool bFell = false;
	// The walker is on the ground at the start too, so landing only counts once a fall has been
	// seen. The limit of 90 ticks is 3 s.
	for (int32 i = 0; i < 90 && !(bFell && W.OnGround()); ++i)
	{
		W.Run(FVector(1, 0, 0), Dt);
		bFell |= W.State.MovementMode == MOVE_Falling;
	}
	EXPECT_TRUE(bFell);
	EXPECT_TRUE(W.OnGround());
	EXPECT_GT(W.Capsule.Location.X, 200.0 + 42.0);
	W.Run(FVector(), 1.0);
	EXPECT_NEAR(W.Capsule.Location.Z, StandZ, 0.5);
	EXPECT_TRUE(W.State.Velocity.IsNearlyZero(0.01));
}

TEST(CharacterMovement, LaunchReplacesVelocityFallsAndLands)
{
	FPhysicsScene Scene;
	AddGround(Scene);
	FWalker W(Scene, FVector(0, 0, StandZ));
	W.Run(FVector(0, 1, 0), 1.0);
	ASSERT_NEAR(W.State.Velocity.Y, 600.0, 1.0);

	// A knockback: the walking velocity is replaced, not added to.
	W.State.PendingLaunchVelocity = FVector(600, 0, 250);
	// The velocity and this flag go together: the next tick takes the launch up and switches the
	// walker to falling.
	W.State.bPendingLaunch = true;
	double Apex = W.Capsule.Location.Z;
	const double StartX = W.Capsule.Location.X;
	const double StartY = W.Capsule.Location.Y;
	W.Run(FVector(), Dt);
	EXPECT_EQ(W.State.MovementMode, MOVE_Falling);
	EXPECT_NEAR(W.State.Velocity.X, 600.0, 1.0);
	EXPECT_NEAR(W.State.Velocity.Y, 0.0, 1e-6);
	int32 Ticks = 1;
	while (!W.OnGround() && Ticks < 120)
	{
		W.Run(FVector(), Dt);
		Apex = FMath::Max(Apex, W.Capsule.Location.Z);
		++Ticks;
	}
	EXPECT_TRUE(W.OnGround());
	// v^2 / 2g above the start, and back down after 2v/g.
	EXPECT_NEAR(Apex - StandZ, 250.0 * 250.0 / (2.0 * 980.0), 3.0);
	// At 250 up and 980 down the flight lasts 0.51 s, about 15 ticks; the tolerance of 0.1 s is 3
	// ticks.
	EXPECT_NEAR(Ticks * Dt, 2.0 * 250.0 / 980.0, 0.1);
	EXPECT_NEAR(W.Capsule.Location.X - StartX, 600.0 * Ticks * Dt, 30.0);
	EXPECT_NEAR(W.Capsule.Location.Y, StartY, 1e-6);
	EXPECT_NEAR(W.Capsule.Location.Z, StandZ, 0.5);
}

TEST(CharacterMovement, LaunchIntoAWallSlidesDownAndLands)
{
	FPhysicsScene Scene;
	AddGround(Scene);
	// The wall's face is at x = 300 and its top at 1000. At 1500 a second the walker covers 50
	// units a tick, more than its own radius, while the launch lifts it only about 82, so it has
	// to be stopped by the face and cannot pass over.
	AddBox(Scene, FVector(330, 0, 500), FVector(30, 2000, 500));
	FWalker W(Scene, FVector(0, 0, StandZ));
	W.State.PendingLaunchVelocity = FVector(1500, 0, 400);
	W.State.bPendingLaunch = true;
	W.Run(FVector(), 2.0);
	EXPECT_TRUE(W.OnGround());
	EXPECT_LT(W.Capsule.Location.X, 300.0 - 42.0 + 0.01);
	EXPECT_NEAR(W.Capsule.Location.Z, StandZ, 0.5);
}

TEST(CharacterMovement, GravityScaleAndDisabledMovement)
{
	FPhysicsScene Scene;
	AddGround(Scene);
	FWalker W(Scene, FVector(0, 0, 1000));
	W.State.MovementMode = MOVE_Falling;
	W.Settings.GravityScale = 0.0f;
	W.Run(FVector(), 1.0);
	// Falling without gravity or velocity must not drift, hence the very small tolerance.
	EXPECT_NEAR(W.Capsule.Location.Z, 1000.0, 1e-9);
	W.Settings.GravityScale = 2.0f;
	W.Run(FVector(), 0.5);
	// Twice the fall of normal gravity in half a second: 2 * 0.5 * 980 * 0.25.
	EXPECT_NEAR(1000.0 - W.Capsule.Location.Z, 245.0, 10.0);

	W.State.MovementMode = MOVE_None;
	const FVector Before = W.Capsule.Location;
	// The walker is still high in the air here. A tick with MOVE_None still counts as accepted,
	// since Run asserts it, but neither gravity nor input may move the capsule.
	W.Run(FVector(1, 0, 0), 1.0);
	EXPECT_EQ(W.Capsule.Location, Before);
}

TEST(CharacterMovement, OrientsTowardTheInputAtTheRotationRate)
{
	FPhysicsScene Scene;
	AddGround(Scene);
	FWalker W(Scene, FVector(0, 0, StandZ));
	// 720 degrees a second: a quarter turn takes 0.125 s, so after one tick it is 24 degrees round.
	W.Run(FVector(0, 1, 0), Dt);
	EXPECT_NEAR(W.Capsule.Rotation.Rotator().Yaw, 24.0, 0.01);
	// After the first tick 66 degrees remain, which at 24 a tick takes 3 more. The last of them
	// must stop at 90 rather than go on to 96.
	W.Run(FVector(0, 1, 0), 0.2);
	EXPECT_NEAR(W.Capsule.Rotation.Rotator().Yaw, 90.0, 0.01);
	// Turning the short way round, and nothing when there is no input.
	W.Run(FVector(0, -1, 0), 0.5);
	EXPECT_NEAR(W.Capsule.Rotation.Rotator().Yaw, -90.0, 0.01);
	W.Run(FVector(), 0.5);
	EXPECT_NEAR(W.Capsule.Rotation.Rotator().Yaw, -90.0, 0.01);
	EXPECT_NEAR(W.Capsule.Rotation.Rotator().Pitch, 0.0, 1e-9);
}

TEST(CharacterMovement, StartsClearWhenPlacedSlightlyInsideTheGround)
{
	FPhysicsScene Scene;
	AddGround(Scene);
	// The capsule's lowest point starts 8 units below the ground, so it has to be lifted out
	// before the input can carry it along.
	FWalker W(Scene, FVector(0, 0, 96.0 - 8.0));
	W.Run(FVector(1, 0, 0), 0.5);
	EXPECT_TRUE(W.OnGround());
	EXPECT_NEAR(W.Capsule.Location.Z, StandZ, 0.5);
	EXPECT_GT(W.Capsule.Location.X, 50.0);
}

TEST(CharacterMovement, PawnsBlockEachOther)
{
	FPhysicsScene Scene;
	AddGround(Scene);
	FBodyDesc Other;
	Other.Shape = FBodyShape::MakeCapsule(42, 96);
	Other.Transform = FTransform(FVector(400, 0, StandZ));
	Other.ObjectType = ECC_Pawn;
	// The owner has to differ from the walker's own token, which its query ignores; with the same
	// owner the walker would pass through. Both radii are 42, so the centres stay 84 apart.
	Other.Owner = reinterpret_cast<AActor*>(&Tokens[1]);
	Scene.CreateBody(Other);
	FWalker W(Scene, FVector(0, 0, StandZ));
	W.Run(FVector(1, 0, 0), 2.0);
	EXPECT_LT(W.Capsule.Location.X, 400.0 - 84.0 + 0.01);
	EXPECT_GT(W.Capsule.Location.X, 400.0 - 84.0 - 30.0);
}

TEST(CharacterMovement, NonFiniteInputIsRefusedAndChangesNothing)
{
	FPhysicsScene Scene;
	AddGround(Scene);
	FWalker W(Scene, FVector(0, 0, StandZ));
	// Run first, so that the velocity is not zero and a refused call that cleared it would be
	// noticed.
	W.Run(FVector(1, 0, 0), 0.5);
	const FVector Location = W.Capsule.Location;
	const FVector Velocity = W.State.Velocity;
	const double NaN = std::numeric_limits<double>::quiet_NaN();
	const double Inf = std::numeric_limits<double>::infinity();

	EXPECT_FALSE(SimulateCharacterMovement(Scene, W.Settings, W.State, W.Capsule, FVector(NaN, 0, 0), Dt, -980.0f));
	EXPECT_FALSE(SimulateCharacterMovement(Scene, W.Settings, W.State, W.Capsule, FVector(1, 0, 0), static_cast<float>(Inf), -980.0f));
	W.State.PendingLaunchVelocity = FVector(0, Inf, 0);
	W.State.bPendingLaunch = true;
	EXPECT_FALSE(SimulateCharacterMovement(Scene, W.Settings, W.State, W.Capsule, FVector(1, 0, 0), Dt, -980.0f));
	// The launch is cleared again, so that the next refusal can only come from the speed cap.
	W.State.bPendingLaunch = false;
	W.State.PendingLaunchVelocity = FVector();
	W.Settings.MaxWalkSpeed = static_cast<float>(NaN);
	EXPECT_FALSE(SimulateCharacterMovement(Scene, W.Settings, W.State, W.Capsule, FVector(1, 0, 0), Dt, -980.0f));
	EXPECT_EQ(W.Capsule.Location, Location);
	EXPECT_EQ(W.State.Velocity, Velocity);
}

// A tick that overflows is undone: the state and the capsule are as before it (the caller's query
// parameters too), and the ticks after it move exactly as if it had never been tried.
TEST(CharacterMovement, ATickThatOverflowsIsUndone)
{
	FPhysicsScene Scene;
	AddGround(Scene);
	FWalker W(Scene, FVector(0, 0, StandZ));
	W.Run(FVector(1, 0, 0), 0.5);
	ASSERT_TRUE(W.OnGround());
	const FWalker Untried = W;
	W.Settings.TerminalVelocity = 0.0f;
	// 1e308 is finite, unlike the infinity in the test before, so the launch itself passes for a
	// number. Only the arithmetic inside the tick goes past the double range of about 1.8e308.
	W.State.PendingLaunchVelocity = FVector(0, 0, 1e308);
	W.State.bPendingLaunch = true;
	EXPECT_FALSE(SimulateCharacterMovement(Scene, W.Settings, W.State, W.Capsule, FVector(1, 0, 0), Dt, -980.0f));
	// The launch stays pending after the failed tick. A caller that wants to go on has to clear or
	// replace it, as is done below.
	EXPECT_TRUE(W.State.bPendingLaunch);
	EXPECT_EQ(W.State.MovementMode, MOVE_Walking);
	EXPECT_TRUE(W.Capsule.Params.bFindInitialOverlaps);
	EXPECT_EQ(std::memcmp(&W.Capsule.Location, &Untried.Capsule.Location, sizeof(FVector)), 0);
	EXPECT_EQ(std::memcmp(&W.State.Velocity, &Untried.State.Velocity, sizeof(FVector)), 0);

	// Only what the test itself changed is put back. Whatever else the failed tick might have left
	// in the state or the capsule stays, and would make W part from Fresh in the ticks below.
	W.Settings = Untried.Settings;
	W.State.bPendingLaunch = false;
	W.State.PendingLaunchVelocity = FVector();
	FWalker Fresh = Untried;
	W.Run(FVector(0.6, 0.8, 0), 0.5);
	Fresh.Run(FVector(0.6, 0.8, 0), 0.5);
	EXPECT_EQ(std::memcmp(&W.Capsule.Location, &Fresh.Capsule.Location, sizeof(FVector)), 0);
	EXPECT_EQ(std::memcmp(&W.State.Velocity, &Fresh.State.Velocity, sizeof(FVector)), 0);
	EXPECT_EQ(std::memcmp(&W.Capsule.Rotation, &Fresh.Capsule.Rotation, sizeof(FQuat)), 0);
}

TEST(CharacterMovement, StandingStillItFallsWhenItsFloorGoes)
{
	FPhysicsScene Scene;
	AddGround(Scene, -500.0);
	const FPhysicsBodyId Upper = Scene.CreateBody(Static(FBodyShape::MakeBox(FVector(1000, 1000, 50)), FTransform(FVector(0, 0, -50))));
	FWalker W(Scene, FVector(0, 0, StandZ));
	W.Run(FVector(), 0.5);
	ASSERT_TRUE(W.OnGround());
	ASSERT_NEAR(W.Capsule.Location.Z, StandZ, 0.5);
	// As when the template floor is hidden under a built world.
	Scene.SetBodyCollisionEnabled(Upper, ECollisionEnabled::NoCollision);
	// There is no input and no velocity, so the walker has to check its floor even while it stands
	// still. Falling 500 units takes about 1 s of the 2 s.
	W.Run(FVector(), 2.0);
	EXPECT_TRUE(W.OnGround());
	EXPECT_NEAR(W.Capsule.Location.Z, StandZ - 500.0, 0.5);
}

TEST(CharacterMovement, ACrowdWanderingOverHillsStaysOnTheGround)
{
	// Rolling ground on a 250 grid, as the world's terrain is built.
	auto Height = [](double X, double Y) { return 180.0 * std::sin(X / 2300.0) * std::cos(Y / 1700.0) + 60.0 * std::sin((X + Y) / 700.0); };
	FPhysicsScene Scene;
	TArray<FVector> V;
	TArray<int32> T;
	// 41 points a side make 40 cells of 250, so the ground spans 0 to 10000 on both axes.
	constexpr int32 N = 41;
	for (int32 j = 0; j < N; ++j)
	{
		for (int32 i = 0; i < N; ++i)
		{
			V.Add(FVector(i * 250.0, j * 250.0, Height(i * 250.0, j * 250.0)));
		}
	}
	for (int32 j = 0; j + 1 < N; ++j)
	{
		for (int32 i = 0; i + 1 < N; ++i)
		{
			const int32 A = j * N + i;
			// A is the cell's lowest corner, and its two triangles share the diagonal from A to A
			// + N + 1. The first cell gives 0, 42, 1 and 0, 41, 42.
			T.Append({A, A + N + 1, A + 1, A, A + N, A + N + 1});
		}
	}
	AddMesh(Scene, V, T);

	std::vector<FWalker> Crowd;
	std::vector<FPhysicsBodyId> Bodies;
	static char Owners[20];
	for (int32 k = 0; k < 20; ++k)
	{
		const double X = 1500.0 + (k % 5) * 1500.0, Y = 1500.0 + (k / 5) * 1800.0;
		Crowd.emplace_back(Scene, FVector(X, Y, Height(X, Y) + 110.0));
		// Each character also has a body in the scene. Its query has to ignore that body's owner,
		// or it would collide with itself.
		Crowd.back().Capsule.Params = FCollisionQueryParams(FName("Crowd"), false, reinterpret_cast<AActor*>(&Owners[k]));
		FBodyDesc D;
		D.Shape = FBodyShape::MakeCapsule(42, 96);
		D.Transform = FTransform(Crowd.back().Capsule.Location);
		D.ObjectType = ECC_Pawn;
		D.Owner = reinterpret_cast<AActor*>(&Owners[k]);
		Bodies.push_back(Scene.CreateBody(D));
	}
	int32 Airborne = 0;
	for (int32 Tick = 0; Tick < 300; ++Tick)
	{
		for (size_t k = 0; k < Crowd.size(); ++k)
		{
			FWalker& W = Crowd[k];
			// The characters set out in different directions and turn by 1.5 degrees a tick, or 45
			// a second, so their paths curve and cross.
			const double Heading = k * 137.5 + Tick * 1.5;
			FVector Input = FRotator(0, Heading, 0).Vector();
			if (W.Capsule.Location.X < 800 || W.Capsule.Location.X > 9200 || W.Capsule.Location.Y < 800 || W.Capsule.Location.Y > 9200)
			{
				Input = (FVector(5000, 5000, 0) - W.Capsule.Location).GetSafeNormal2D();
			}
			W.Run(Input, Dt);
			// The body follows its walker at once, so characters later in the same tick meet it at
			// its new place. Crowd and Bodies share the index k.
			Scene.SetBodyTransform(Bodies[k], FTransform(W.Capsule.Rotation, W.Capsule.Location));
			// Measured against the smooth height function, while the ground is flat triangles
			// between its grid points. The limits of 88 and 115 around the resting height of 98.15
			// allow for that difference and for slopes.
			const double Above = W.Capsule.Location.Z - Height(W.Capsule.Location.X, W.Capsule.Location.Y);
			ASSERT_GT(Above, 88.0) << "character " << k << " at tick " << Tick;
			ASSERT_LT(Above, 115.0) << "character " << k << " at tick " << Tick;
			// The first ticks are left out because the characters start at 110 and have to drop.
			// The count adds up over 20 characters and 269 ticks, so 20 out of 5380 may be in the
			// air.
			Airborne += (Tick > 30 && !W.OnGround()) ? 1 : 0;
		}
	}
	// Walking over a crest may leave the ground for a moment, but not for long.
	EXPECT_LE(Airborne, 20);
	for (const FWalker& W : Crowd)
	{
		EXPECT_GT(W.State.Velocity.Size2D(), 300.0);
	}
}
