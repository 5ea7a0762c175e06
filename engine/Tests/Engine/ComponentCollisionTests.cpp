/*
 * Checks that actors' shapes, their bodies in the scene and their movement agree, and that
 * characters and cameras are wired up to match. Each test makes its own world, spawns actors into
 * it and then traces, sweeps or queries them. Many expected numbers come from the sizes set here:
 * the block reaches 100 each way from its centre, the probe 40 sideways and 90 up and down. No
 * test calls a tick, so the spring arm, for one, is updated by hand.
 */
#include "Camera/CameraActor.h"
#include "Camera/CameraComponent.h"
#include "Components/BoxComponent.h"
#include "Components/CapsuleComponent.h"
#include "Components/SphereComponent.h"
#include "EngineTestHelpers.h"
#include "GameFramework/Character.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/SpringArmComponent.h"

namespace
{
// The obstacle: a 200-unit cube that blocks by profile, with one tag on the actor and another on
// the component, because the two tag lists are separate.
class ABlock : public AActor
{
	GENERATED_BODY(ABlock, AActor)

public:
	ABlock()
	{
		Box = CreateDefaultSubobject<UBoxComponent>(FName("Box"));
		Box->SetBoxExtent(FVector(100.0));
		Box->SetCollisionProfileName(UCollisionProfile::BlockAll_ProfileName);
		RootComponent = Box;
		Tags.Add(FName("Wall"));
		Box->ComponentTags.Add(FName("Stone"));
	}
	UBoxComponent* Box = nullptr;
};

// The upright mover. It sets no profile, so its object type and responses are the capsule's own
// defaults.
class AProbe : public AActor
{
	GENERATED_BODY(AProbe, AActor)

public:
	AProbe()
	{
		Capsule = CreateDefaultSubobject<UCapsuleComponent>(FName("Capsule"));
		Capsule->InitCapsuleSize(40.0f, 90.0f);
		RootComponent = Capsule;
	}
	UCapsuleComponent* Capsule = nullptr;
};

class ABall : public AActor
{
	GENERATED_BODY(ABall, AActor)

public:
	ABall()
	{
		Sphere = CreateDefaultSubobject<USphereComponent>(FName("Sphere"));
		Sphere->SetSphereRadius(20.0f);
		RootComponent = Sphere;
	}
	USphereComponent* Sphere = nullptr;
};

// A box that, unlike ABlock, keeps its component's default collision; used for scaling on separate
// axes.
class ACrate : public AActor
{
	GENERATED_BODY(ACrate, AActor)

public:
	ACrate()
	{
		Box = CreateDefaultSubobject<UBoxComponent>(FName("Box"));
		Box->SetBoxExtent(FVector(30.0));
		RootComponent = Box;
	}
	UBoxComponent* Box = nullptr;
};
} // namespace

TEST(ComponentCollisionTest, ProfilesObjectTypesAndResponses)
{
	FTestWorld World;
	ABlock* Block = World->SpawnActor<ABlock>();
	EXPECT_EQ(Block->Box->GetCollisionObjectType(), ECC_WorldStatic);
	EXPECT_EQ(Block->Box->GetCollisionResponseToChannel(ECC_Pawn), ECR_Block);
	// Found in lower case because names compare without case.
	EXPECT_TRUE(Block->ActorHasTag(FName("wall")));
	EXPECT_TRUE(Block->Box->ComponentHasTag(FName("Stone")));
	AProbe* Probe = World->SpawnActor<AProbe>(FVector(0, 0, 500), FRotator::ZeroRotator);
	EXPECT_EQ(Probe->Capsule->GetCollisionObjectType(), ECC_Pawn);

	Block->Box->SetCollisionProfileName(UCollisionProfile::NoCollision_ProfileName);
	EXPECT_FALSE(Block->Box->IsCollisionEnabled());
	Block->Box->SetCollisionProfileName(FName("NoSuchProfile"));
	EXPECT_EQ(Block->Box->GetCollisionProfileName(), UCollisionProfile::NoCollision_ProfileName) << "an unknown profile changes nothing";
	Block->Box->SetCollisionProfileName(UCollisionProfile::BlockAll_ProfileName);
	// This changes what the box is, not what it blocks, so traces on other channels, WorldStatic
	// among them, still hit it.
	Block->Box->SetCollisionObjectType(ECC_WorldDynamic);

	FHitResult Hit;
	// The line runs down the z axis through the probe, from 590 to 410, and then the block, whose
	// top is at 100.
	const FVector Above(0, 0, 1000);
	const FVector Below(0, 0, -1000);
	ASSERT_TRUE(World->LineTraceSingleByChannel(Hit, Above, Below, ECC_WorldDynamic));
	EXPECT_EQ(Hit.GetActor(), Probe) << "the capsule above the box is met first";
	ASSERT_TRUE(World->LineTraceSingleByChannel(Hit, Above, Below, ECC_Visibility));
	EXPECT_EQ(Hit.GetActor(), Block) << "pawns don't block visibility";
	FCollisionQueryParams IgnoreProbe(FName("Test"), false, Probe);
	ASSERT_TRUE(World->LineTraceSingleByChannel(Hit, Above, Below, ECC_Visibility, IgnoreProbe));
	EXPECT_EQ(Hit.GetActor(), Block);
	EXPECT_NEAR(Hit.ImpactPoint.Z, 100.0, 0.01);

	// Per-channel response, then the whole actor's collision switch.
	Block->Box->SetCollisionResponseToChannel(ECC_Visibility, ECR_Ignore);
	EXPECT_FALSE(World->LineTraceSingleByChannel(Hit, Above, Below, ECC_Visibility, IgnoreProbe));
	EXPECT_TRUE(World->LineTraceSingleByChannel(Hit, Above, Below, ECC_WorldStatic, IgnoreProbe));
	// Turns the component's collision off from the actor; the responses survive it, so the same
	// trace hits once it's back on.
	Block->SetActorEnableCollision(false);
	EXPECT_FALSE(World->LineTraceSingleByChannel(Hit, Above, Below, ECC_WorldStatic, IgnoreProbe));
	EXPECT_FALSE(Block->Box->IsCollisionEnabled());
	Block->SetActorEnableCollision(true);
	EXPECT_TRUE(World->LineTraceSingleByChannel(Hit, Above, Below, ECC_WorldStatic, IgnoreProbe));

	// Moving the actor moves its body; destroying it removes the body.
	Block->SetActorLocation(FVector(0, 0, -300));
	ASSERT_TRUE(World->LineTraceSingleByChannel(Hit, Above, Below, ECC_WorldStatic, IgnoreProbe));
	EXPECT_NEAR(Hit.ImpactPoint.Z, -200.0, 0.01);
	Block->Destroy();
	EXPECT_FALSE(World->LineTraceSingleByChannel(Hit, Above, Below, ECC_WorldStatic, IgnoreProbe));
}

TEST(ComponentCollisionTest, SpawnCollisionHandling)
{
	FTestWorld World;
	World->SpawnActor<ABlock>();
	struct FCase
	{
		ESpawnActorCollisionHandlingMethod Method;
		bool bSpawns;
		bool bMoved;
	};
	// Only DontSpawnIfColliding refuses here; both adjusting methods find room nearby, so the last
	// one spawns as well.
	const FCase Cases[] = {
		{ESpawnActorCollisionHandlingMethod::AlwaysSpawn, true, false},
		{ESpawnActorCollisionHandlingMethod::DontSpawnIfColliding, false, false},
		{ESpawnActorCollisionHandlingMethod::AdjustIfPossibleButAlwaysSpawn, true, true},
		{ESpawnActorCollisionHandlingMethod::AdjustIfPossibleButDontSpawnIfColliding, true, true},
	};
	for (const FCase& Case : Cases)
	{
		FActorSpawnParameters Params;
		Params.SpawnCollisionHandlingOverride = Case.Method;
		// The capsule would span 60 to 240 in z while the block ends at 100, an overlap of 40.
		const FVector Inside(0, 0, 150);
		AProbe* Probe = World->SpawnActor<AProbe>(Inside, FRotator::ZeroRotator, Params);
		EXPECT_EQ(Probe != nullptr, Case.bSpawns) << static_cast<int>(Case.Method);
		if (Probe)
		{
			EXPECT_EQ(!Probe->GetActorLocation().Equals(Inside, 0.5), Case.bMoved) << static_cast<int>(Case.Method) << " " << *Probe->GetActorLocation().ToString();
			Probe->Destroy();
		}
	}
	// Free space needs no adjusting.
	FActorSpawnParameters Params;
	Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::DontSpawnIfColliding;
	EXPECT_NE(World->SpawnActor<AProbe>(FVector(0, 0, 1000), FRotator::ZeroRotator, Params), nullptr);
}

TEST(ComponentCollisionTest, SweptMoveStopsAtTheWall)
{
	FTestWorld World;
	World->SpawnActor<ABlock>(FVector(500, 0, 0), FRotator::ZeroRotator);
	AProbe* Probe = World->SpawnActor<AProbe>(FVector(0, 0, 0), FRotator::ZeroRotator);
	FHitResult Hit;
	Probe->SetActorLocation(FVector(1000, 0, 0), true, &Hit);
	EXPECT_TRUE(Hit.bBlockingHit);
	// The wall's near face is at 500 - 100 = 400, and the capsule's centre stops its radius of 40
	// before that, at 360.
	EXPECT_NEAR(Probe->GetActorLocation().X, 500.0 - 100.0 - 40.0, 0.5);
	// Sweeping away from a wall it touches must not be blocked by it.
	Probe->SetActorLocation(FVector(0, 0, 0), true, &Hit);
	EXPECT_NEAR(Probe->GetActorLocation().X, 0.0, 1e-6);
}

// The swept move and the body in the scene must be the same shape under uneven scale: the mover
// stops touching the wall, and a trace finds its body where the sweep thought it was.
TEST(ComponentCollisionTest, SweptMoveAndBodyAgreeUnderUnevenScale)
{
	struct FCase
	{
		const char* Name;
		UClass* Class;
		FVector Scale;
		double ExtentX;
	};
	// ExtentX is the scaled reach along x. A sphere takes the smallest scale, 20 * 1.5 = 30; a
	// capsule's radius the smaller of x and y, 40 * 1.5 = 60; a box its own x scale, 30 * 2 = 60.
	// The centres stop at 370, 340 and 340.
	const FCase Cases[] = {
		{"sphere keeps round at its smallest scale", ABall::StaticClass(), FVector(3, 2, 1.5), 20.0 * 1.5},
		{"capsule radius by its smallest horizontal scale", AProbe::StaticClass(), FVector(2, 1.5, 1), 40.0 * 1.5},
		{"box per axis", ACrate::StaticClass(), FVector(2, 1, 3), 30.0 * 2},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FTestWorld World;
		World->SpawnActor<ABlock>(FVector(500, 0, 0), FRotator::ZeroRotator);
		AActor* Mover = World->SpawnActor<AActor>(Case.Class, FVector(0, 0, 0), FRotator::ZeroRotator);
		ASSERT_NE(Mover, nullptr);
		Mover->SetActorScale3D(Case.Scale);
		FHitResult Hit;
		Mover->SetActorLocation(FVector(1000, 0, 0), true, &Hit);
		EXPECT_TRUE(Hit.bBlockingHit);
		const double StopX = Mover->GetActorLocation().X;
		EXPECT_NEAR(StopX, 400.0 - Case.ExtentX, 0.5);

		const UPrimitiveComponent* Root = Cast<UPrimitiveComponent>(Mover->GetRootComponent());
		FHitResult Trace;
		// Traced from the side away from the wall by the mover's own object type, so the first
		// thing met is its back face: 370 - 30 = 340 for the sphere.
		ASSERT_TRUE(World->LineTraceSingleByObjectType(Trace, FVector(-1000, 0, 0), FVector(1000, 0, 0), FCollisionObjectQueryParams(Root->GetCollisionObjectType())));
		EXPECT_EQ(Trace.GetActor(), Mover);
		EXPECT_NEAR(Trace.ImpactPoint.X, StopX - Case.ExtentX, 0.5);
	}
}

TEST(ComponentCollisionTest, CharacterHasCapsuleRootAndMovement)
{
	FTestWorld World;
	ACharacter* Character = World->SpawnActor<ACharacter>(FVector(0, 0, 200), FRotator(0, 30, 0));
	ASSERT_NE(Character->GetCapsuleComponent(), nullptr);
	EXPECT_EQ(Character->GetRootComponent(), Character->GetCapsuleComponent());
	EXPECT_EQ(Character->GetCapsuleComponent()->GetCollisionObjectType(), ECC_Pawn);
	ASSERT_NE(Character->GetCharacterMovement(), nullptr);
	EXPECT_EQ(Character->GetMovementComponent(), Character->GetCharacterMovement());
	EXPECT_EQ(Character->GetCharacterMovement()->UpdatedComponent, Character->GetCapsuleComponent());
	Character->LaunchCharacter(FVector(100, 0, 500), true, true);
	// The launch is only stored here; no movement update has used it yet.
	EXPECT_TRUE(Character->GetCharacterMovement()->GetPendingLaunchVelocity().Equals(FVector(100, 0, 500)));
	// A NaN launch is dropped and leaves the pending one as it was.
	Character->LaunchCharacter(FVector(std::nan(""), 0, 0), true, true);
	EXPECT_TRUE(Character->GetCharacterMovement()->GetPendingLaunchVelocity().Equals(FVector(100, 0, 500)));
}

TEST(ComponentCollisionTest, ViewTargetsAndCameras)
{
	FTestWorld World;
	World->BeginPlay();
	APlayerController* PC = World->SpawnActor<APlayerController>();
	PC->SpawnPlayerCameraManager();
	ACameraActor* Camera = World->SpawnActor<ACameraActor>(FVector(-1800, 0, 900), FRotator(-20, 0, 0));
	Camera->GetCameraComponent()->SetFieldOfView(70.0f);
	PC->bAutoManageActiveCameraTarget = false;
	PC->SetViewTarget(Camera);
	EXPECT_EQ(PC->GetViewTarget(), Camera);
	FVector Location;
	FRotator Rotation;
	PC->GetPlayerViewPoint(Location, Rotation);
	EXPECT_TRUE(Location.Equals(FVector(-1800, 0, 900), 1e-6));
	EXPECT_NEAR(Rotation.Pitch, -20.0, 1e-6);
	EXPECT_FLOAT_EQ(PC->PlayerCameraManager->GetFOVAngle(), 70.0f);

	// A spring arm holds its camera behind its origin along the pawn's control rotation.
	ACharacter* Hero = World->SpawnActor<ACharacter>(FVector(0, 0, 100), FRotator::ZeroRotator);
	USpringArmComponent* Boom = NewObject<USpringArmComponent>(Hero);
	Boom->SetupAttachment(Hero->GetRootComponent());
	Boom->TargetArmLength = 400.0f;
	Boom->bUsePawnControlRotation = true;
	// Without the collision test the arm keeps its full length whatever is around.
	Boom->bDoCollisionTest = false;
	Boom->RegisterComponent();
	UCameraComponent* HeroCamera = NewObject<UCameraComponent>(Hero);
	// Attached by the arm's socket, so that the camera moves with the arm's end.
	HeroCamera->SetupAttachment(Boom, USpringArmComponent::SocketName);
	HeroCamera->RegisterComponent();
	// Possess comes first: the arm takes the control rotation from its pawn, which needs a
	// controller for that.
	PC->Possess(Hero);
	PC->SetControlRotation(FRotator(0, 90, 0));
	Boom->UpdateDesiredArmLocation(false);
	// Yaw 90 looks along +y, so 400 behind the hero at (0, 0, 100) is y = -400.
	EXPECT_TRUE(HeroCamera->GetComponentLocation().Equals(FVector(0, -400, 100), 1e-6)) << *HeroCamera->GetComponentLocation().ToString();
	PC->SetViewTarget(Hero);
	PC->GetPlayerViewPoint(Location, Rotation);
	// The hero's camera gives the view, not his own location at y = 0.
	EXPECT_TRUE(Location.Equals(FVector(0, -400, 100), 1e-6));
}
