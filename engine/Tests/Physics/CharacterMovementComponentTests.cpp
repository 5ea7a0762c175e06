/*
 * Runs characters through a whole game world and checks how they fall, land, walk, turn, launch,
 * jump and stop. A test puts blocks and a character into the fixture's world, adjusts the movement
 * component, then steps time with Run, which feeds input and ticks the world at a fixed 1/30 s.
 * Results are read back from the actor, its capsule and its movement component. Launches and jumps
 * are checked after at least one tick, because a tick is what carries them out.
 */
#include "AIController.h"
#include "Components/BoxComponent.h"
#include "Components/CapsuleComponent.h"
#include "Engine/World.h"
#include "GameFramework/Character.h"
#include "GameFramework/CharacterMovementComponent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
constexpr float Dt = 1.0f / 30.0f;

class CharacterMovementComponent : public ::testing::Test
{
protected:
	void SetUp() override
	{
		World = UWorld::CreateWorld(nullptr, NM_Standalone);
		World->BeginPlay();
	}
	void TearDown() override
	{
		// The fixture owns the world. Cleanup works on the living world, so it has to come before
		// the delete.
		World->CleanupWorld();
		delete World;
	}

	// A block whose top is at TopZ, centred on (X, Y).
	UBoxComponent* AddBlock(double X, double Y, double TopZ, const FVector& Half, ECollisionChannel ObjectType = ECC_WorldStatic)
	{
		AActor* Actor = World->SpawnActor<AActor>(FVector(X, Y, TopZ - Half.Z), FRotator());
		UBoxComponent* Box = NewObject<UBoxComponent>(Actor);
		Box->SetBoxExtent(Half);
		Box->SetCollisionProfileName(UCollisionProfile::BlockAll_ProfileName);
		// Set after the profile, because a profile brings its own object type and would overwrite
		// this one.
		Box->SetCollisionObjectType(ObjectType);
		Actor->SetRootComponent(Box);
		Box->SetWorldLocation(FVector(X, Y, TopZ - Half.Z));
		// Registered last, so that the physics body is made with the final size, place and
		// responses.
		Box->RegisterComponent();
		return Box;
	}

	ACharacter* AddCharacter(const FVector& Location, bool bPossess = true)
	{
		ACharacter* Character = World->SpawnActor<ACharacter>(Location, FRotator());
		if (Character && bPossess)
		{
			AAIController* Controller = World->SpawnActor<AAIController>(FVector(), FRotator());
			Controller->Possess(Character);
		}
		return Character;
	}

	void Run(double Seconds, ACharacter* Steer = nullptr, const FVector& Input = FVector())
	{
		// Rounded rather than truncated, so that a quotient a hair under a whole number does not
		// lose a tick: 1.5 s is 45 ticks, 0.2 s is 6, and Dt itself is 1.
		const int32 Ticks = static_cast<int32>(std::lround(Seconds / Dt));
		for (int32 i = 0; i < Ticks; ++i)
		{
			if (Steer)
			{
				// A tick uses the input up, so it is added again before the next one.
				Steer->AddMovementInput(Input, 1.0f);
			}
			World->Tick(LEVELTICK_All, Dt);
		}
	}

	static double StandZ(const ACharacter* C, double FloorZ)
	{
		// The capsule's centre rests its half height plus a gap of 2.15 above the floor. A half
		// height of 96 over a floor at -500 gives -401.85.
		return FloorZ + C->GetCapsuleComponent()->GetScaledCapsuleHalfHeight() + 2.15;
	}

	UWorld* World = nullptr;
};
} // namespace

TEST_F(CharacterMovementComponent, FallsLandsAndWalksAtMaxWalkSpeedTurningTowardItsInput)
{
	AddBlock(0, 0, 0, FVector(5000, 5000, 50));
	ACharacter* C = AddCharacter(FVector(0, 0, 300));
	ASSERT_TRUE(C);
	UCharacterMovementComponent* Move = C->GetCharacterMovement();
	ASSERT_TRUE(Move);
	Move->bOrientRotationToMovement = true;
	Move->RotationRate = FRotator(0, 720, 0);
	C->bUseControllerRotationYaw = false;

	// Free fall covers about 1100 units in 1.5 s (0.5 * 980 * 2.25), far more than the drop from
	// 300, so the landing lies well inside this run.
	Run(1.5);
	EXPECT_TRUE(Move->IsMovingOnGround());
	EXPECT_NEAR(C->GetActorLocation().Z, StandZ(C, 0), 0.5);

	Move->MaxWalkSpeed = 450.0f;
	Run(1.5, C, FVector(0, 1, 0));
	EXPECT_NEAR(Move->Velocity.Y, 450.0, 0.5);
	EXPECT_NEAR(C->GetVelocity().Size2D(), 450.0, 0.5);
	EXPECT_NEAR(C->GetActorRotation().Yaw, 90.0, 0.01);
	EXPECT_NEAR(C->GetActorLocation().Z, StandZ(C, 0), 0.5);

	// Stops at once.
	Move->StopMovementImmediately();
	EXPECT_TRUE(Move->Velocity.IsZero());
	const FVector Here = C->GetActorLocation();
	Run(0.5);
	EXPECT_TRUE(C->GetActorLocation().Equals(Here, 0.01));
}

TEST_F(CharacterMovementComponent, LaunchAndJumpLeaveTheGroundAndLand)
{
	AddBlock(0, 0, 0, FVector(5000, 5000, 50));
	ACharacter* C = AddCharacter(FVector(0, 0, 120));
	UCharacterMovementComponent* Move = C->GetCharacterMovement();
	Run(0.5);
	ASSERT_TRUE(Move->IsMovingOnGround());

	C->LaunchCharacter(FVector(300, 0, 500), true, true);
	Run(Dt);
	EXPECT_TRUE(Move->IsFalling());
	EXPECT_NEAR(Move->Velocity.X, 300.0, 1.0);
	double Apex = 0.0;
	// A launch at 500 stays in the air for about 2 * 500 / 980 = 1.02 s, or 31 ticks. The limit of
	// 60 ends the loop if the character does not land, and the check after it then fails.
	for (int32 i = 0; i < 60 && !Move->IsMovingOnGround(); ++i)
	{
		Run(Dt);
		Apex = FMath::Max(Apex, C->GetActorLocation().Z);
	}
	EXPECT_TRUE(Move->IsMovingOnGround());
	EXPECT_NEAR(Apex - StandZ(C, 0), 500.0 * 500.0 / (2.0 * 980.0), 4.0);
	EXPECT_GT(C->GetActorLocation().X, 250.0);

	// One press, one jump.
	Run(0.5);
	C->Jump();
	Run(Dt);
	EXPECT_TRUE(Move->IsFalling());
	EXPECT_EQ(C->JumpCurrentCount, 1);
	// Nothing here releases the jump, so the cleared flag and the count back at 0 must come from
	// the character itself as it jumps and lands.
	Run(1.5);
	EXPECT_TRUE(Move->IsMovingOnGround());
	EXPECT_EQ(C->JumpCurrentCount, 0);
	EXPECT_FALSE(C->bPressedJump);
	EXPECT_NEAR(C->GetActorLocation().Z, StandZ(C, 0), 0.5);
}

TEST_F(CharacterMovementComponent, WallsStopIt)
{
	AddBlock(0, 0, 0, FVector(5000, 5000, 50));
	AddBlock(600, 0, 400, FVector(50, 2000, 200));
	ACharacter* C = AddCharacter(FVector(0, 0, 120));
	Run(2.0, C, FVector(1, 0, 0));
	const double Radius = C->GetCapsuleComponent()->GetScaledCapsuleRadius();
	// At contact the centre is one radius short of the wall's face at 600 - 50 = 550. With a
	// radius of 42 that is 508, and the two checks allow 506 to 508.01.
	EXPECT_LT(C->GetActorLocation().X, 550.0 - Radius + 0.01);
	EXPECT_GT(C->GetActorLocation().X, 550.0 - Radius - 2.0);
	EXPECT_NEAR(C->GetCharacterMovement()->Velocity.X, 0.0, 1.0);
}

TEST_F(CharacterMovementComponent, CapsuleIgnoringWorldStaticStandsOnlyOnWorldDynamic)
{
	// A template floor (world static) over built ground (world dynamic) 500 lower.
	AddBlock(0, 0, 0, FVector(2000, 2000, 50), ECC_WorldStatic);
	AddBlock(0, 0, -500, FVector(2000, 2000, 50), ECC_WorldDynamic);
	ACharacter* C = AddCharacter(FVector(0, 0, 150));
	// Set before the first tick, so the character falls from 150 straight through the upper floor.
	// The drop of less than 650 units takes at most about 1.15 s of the 2 s run.
	C->GetCapsuleComponent()->SetCollisionResponseToChannel(ECC_WorldStatic, ECR_Ignore);
	Run(2.0);
	EXPECT_TRUE(C->GetCharacterMovement()->IsMovingOnGround());
	EXPECT_NEAR(C->GetActorLocation().Z, StandZ(C, -500), 0.5);
}

TEST_F(CharacterMovementComponent, DisabledOrUncontrolledCharactersStayPut)
{
	AddBlock(0, 0, 0, FVector(5000, 5000, 50));
	struct FCase
	{
		const char* Name;
		bool bPossess;
		bool bDisable;
	};
	// The second case leaves gravity and the movement mode alone, so the lack of a controller has
	// to be enough to hold the character in the air.
	const FCase Cases[] = {{"disabled, gravity off", true, true}, {"no controller", false, false}};
	double X = -2000.0;
	for (const FCase& Case : Cases)
	{
		ACharacter* C = AddCharacter(FVector(X, 0, 600), Case.bPossess);
		X += 1000.0;
		UCharacterMovementComponent* Move = C->GetCharacterMovement();
		if (Case.bDisable)
		{
			Move->GravityScale = 0.0f;
			Move->DisableMovement();
			EXPECT_FALSE(Move->IsMovingOnGround());
			EXPECT_EQ(Move->MovementMode, MOVE_None);
		}
		const FVector Start = C->GetActorLocation();
		Run(1.0, C, FVector(1, 0, 0));
		C->LaunchCharacter(FVector(0, 0, 800), true, true);
		Run(0.5);
		EXPECT_EQ(C->GetActorLocation(), Start) << Case.Name;
	}

	// With bRunPhysicsWithNoController an unpossessed character falls and walks.
	ACharacter* Free = AddCharacter(FVector(X, 0, 600), false);
	Free->GetCharacterMovement()->bRunPhysicsWithNoController = true;
	Run(2.0);
	EXPECT_TRUE(Free->GetCharacterMovement()->IsMovingOnGround());
	EXPECT_NEAR(Free->GetActorLocation().Z, StandZ(Free, 0), 0.5);
}

TEST_F(CharacterMovementComponent, NonFiniteInputIsRefused)
{
	AddBlock(0, 0, 0, FVector(5000, 5000, 50));
	ACharacter* C = AddCharacter(FVector(0, 0, 120));
	UCharacterMovementComponent* Move = C->GetCharacterMovement();
	Run(0.5);
	const double NaN = std::numeric_limits<double>::quiet_NaN();
	const double Inf = std::numeric_limits<double>::infinity();
	// The bad launches go in by both routes, through the character and directly into the
	// component, and must leave it walking.
	C->LaunchCharacter(FVector(NaN, 0, 0), true, true);
	Move->Launch(FVector(0, Inf, 0));
	Run(0.2);
	EXPECT_TRUE(Move->IsMovingOnGround());
	EXPECT_FALSE(C->GetActorLocation().ContainsNaN());

	// A broken setting stops movement for that tick instead of spreading into the transform.
	Move->MaxWalkSpeed = static_cast<float>(NaN);
	const FVector Here = C->GetActorLocation();
	Run(0.2, C, FVector(1, 0, 0));
	EXPECT_EQ(C->GetActorLocation(), Here);
	Move->MaxWalkSpeed = 600.0f;
	Run(0.5, C, FVector(1, 0, 0));
	EXPECT_GT(C->GetActorLocation().X, Here.X + 50.0);
	EXPECT_FALSE(Move->Velocity.ContainsNaN());
}

TEST_F(CharacterMovementComponent, ABaseDestroyedUnderAStillCharacterIsNoLongerItsBase)
{
	UBoxComponent* Floor = AddBlock(0, 0, 0, FVector(1000, 1000, 50));
	ACharacter* C = AddCharacter(FVector(0, 0, 150), false);
	// Without a controller it needs this flag to fall and find its base.
	C->GetCharacterMovement()->bRunPhysicsWithNoController = true;
	Run(1.0);
	ASSERT_TRUE(C->GetCharacterMovement()->IsMovingOnGround());
	ASSERT_EQ(C->GetMovementBase(), Floor);

	// Without a controller it no longer moves, so nothing looks for a new floor.
	C->GetCharacterMovement()->bRunPhysicsWithNoController = false;
	Floor->GetOwner()->Destroy();
	Run(0.1);
	EXPECT_EQ(C->GetMovementBase(), nullptr);
}

// Components keep the conversions of their last rotation; turning away and back again, or turning a
// child, must give exactly what a fresh conversion gives.
TEST_F(CharacterMovementComponent, ChildrenFollowEveryTurnBitForBit)
{
	AddBlock(0, 0, 0, FVector(2000, 2000, 50));
	ACharacter* C = AddCharacter(FVector(0, 0, 150));
	C->bUseControllerRotationYaw = false;
	UBoxComponent* Child = NewObject<UBoxComponent>(C);
	Child->SetupAttachment(C->GetCapsuleComponent());
	Child->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Child->RegisterComponent();
	struct FCase
	{
		double ActorYaw;
		FRotator ChildRotation;
	};
	// The yaw goes to -75.5 and back to 30, then only the child turns and turns back, and last
	// both change at once. A kept conversion that is out of date would show in one of these steps.
	const FCase Cases[] = {{30.0, FRotator(0, 0, 0)}, {-75.5, FRotator(0, 0, 0)}, {30.0, FRotator(0, 0, 0)}, {30.0, FRotator(10, 20, 5)}, {30.0, FRotator(0, 0, 0)}, {190.0, FRotator(10, 20, 5)}};
	for (const FCase& Case : Cases)
	{
		Child->SetRelativeLocationAndRotation(FVector(45, 0, 50), Case.ChildRotation);
		C->SetActorRotation(FRotator(0, Case.ActorYaw, 0));
		Run(Dt);
		const FTransform& Parent = C->GetCapsuleComponent()->GetComponentTransform();
		const FQuat ParentQuat = Parent.GetRotation();
		const FQuat RootQuat = C->GetCapsuleComponent()->GetRelativeRotation().Quaternion();
		EXPECT_EQ(std::memcmp(&ParentQuat, &RootQuat, sizeof(FQuat)), 0) << Case.ActorYaw;
		// A yaw of 190 may read back as -170; the difference of -360 normalizes to 0.
		EXPECT_NEAR(FRotator::NormalizeAxis(C->GetActorRotation().Yaw - Case.ActorYaw), 0.0, 1e-6);
		// The left transform applies first: the child's place relative to the capsule, then the
		// capsule's place in the world.
		const FTransform Expected = FTransform(Case.ChildRotation.Quaternion(), FVector(45, 0, 50)) * Parent;
		const FTransform& Got = Child->GetComponentTransform();
		EXPECT_EQ(std::memcmp(&Got, &Expected, sizeof(FTransform)), 0) << Case.ActorYaw;
	}
}
