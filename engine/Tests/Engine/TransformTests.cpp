/*
 * Checks how component transforms combine along a chain of attachments, and what the setters do
 * with input they can't use. The tests spawn actors in a fresh FTestWorld, set relative values on
 * a root, child and grandchild, and compare the resulting world values with numbers worked out by
 * hand. The last test needs no world and covers plain vector rotation.
 */
#include "Components/BoxComponent.h"
#include "Components/CapsuleComponent.h"
#include "Components/SphereComponent.h"
#include "EngineTestHelpers.h"

namespace
{
class ATransformActor : public AActor
{
	GENERATED_BODY(ATransformActor, AActor)

public:
	// Builds a chain of three, so a value read at the capsule has passed through two attachments.
	// The root has to exist before Child is attached to it.
	ATransformActor()
	{
		RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root"));
		Child = CreateDefaultSubobject<USceneComponent>(FName("Child"));
		Child->SetupAttachment(RootComponent);
		Grandchild = CreateDefaultSubobject<UCapsuleComponent>(FName("Grandchild"));
		Grandchild->SetupAttachment(Child);
	}
	USceneComponent* Child = nullptr;
	UCapsuleComponent* Grandchild = nullptr;
};

void ExpectVector(const FVector& Actual, const FVector& Expected, const char* What)
{
	// The tolerance absorbs the rounding of a 90 degree turn, whose cosine doesn't come out as
	// exactly zero.
	EXPECT_TRUE(Actual.Equals(Expected, 1e-6)) << What << ": " << *Actual.ToString() << " vs " << *Expected.ToString();
}
} // namespace

TEST(TransformTest, AttachmentComposesScaleRotationAndLocation)
{
	FTestWorld World;
	ATransformActor* Actor = World->SpawnActor<ATransformActor>(FVector(100, 0, 0), FRotator(0, 90, 0));
	Actor->SetActorScale3D(FVector(2, 3, 4));
	Actor->Child->SetRelativeLocation(FVector(10, 0, 0));
	Actor->Grandchild->SetRelativeLocation(FVector(0, 5, 1));
	Actor->Grandchild->SetRelativeScale3D(FVector(0.5, 1, 1));

	// Child: (10,0,0) scaled by (2,3,4) -> (20,0,0), turned 90 degrees -> (0,20,0), plus (100,0,0).
	ExpectVector(Actor->Child->GetComponentLocation(), FVector(100, 20, 0), "child location");
	ExpectVector(Actor->Child->GetComponentScale(), FVector(2, 3, 4), "child scale");
	// Grandchild: (0,5,1) scaled by (2,3,4) -> (0,15,4), turned -> (-15,0,4), plus the child's place.
	ExpectVector(Actor->Grandchild->GetComponentLocation(), FVector(85, 20, 4), "grandchild location");
	// Scales multiply per axis along the chain: (0.5,1,1) times (2,3,4) is (1,3,4).
	ExpectVector(Actor->Grandchild->GetComponentScale(), FVector(1, 3, 4), "grandchild scale");
	ExpectVector(Actor->Grandchild->GetForwardVector(), FVector(0, 1, 0), "forward after a 90 degree yaw");

	// Moving the root carries the children.
	Actor->SetActorLocation(FVector(0, 0, 50));
	// The grandchild stood at (85,20,4), which is (-15,20,4) from the root; adding the new root
	// location (0,0,50) gives (-15,20,54).
	ExpectVector(Actor->Grandchild->GetComponentLocation(), FVector(-15, 20, 54), "grandchild after the move");

	// A world location set on a child comes back as given.
	Actor->Grandchild->SetWorldLocation(FVector(7, 8, 9));
	ExpectVector(Actor->Grandchild->GetComponentLocation(), FVector(7, 8, 9), "world location round trip");
}

TEST(TransformTest, CapsuleScalesByHorizontalMinimumAndVerticalScale)
{
	FTestWorld World;
	ATransformActor* Actor = World->SpawnActor<ATransformActor>();
	Actor->Grandchild->InitCapsuleSize(42.0f, 96.0f);
	// The radius follows the smaller of the X and Y scales, min(2.0, 0.5), so 42 * 0.5 = 21. The
	// half height follows Z alone, 96 * 1.5 = 144, and the unscaled getter still answers 96.
	Actor->SetActorScale3D(FVector(2.0, 0.5, 1.5));
	EXPECT_FLOAT_EQ(Actor->Grandchild->GetScaledCapsuleRadius(), 21.0f);
	EXPECT_FLOAT_EQ(Actor->Grandchild->GetScaledCapsuleHalfHeight(), 144.0f);
	EXPECT_FLOAT_EQ(Actor->Grandchild->GetUnscaledCapsuleHalfHeight(), 96.0f);
}

TEST(TransformTest, ForwardVectorWithoutARootIsWorldX)
{
	FTestWorld World;
	AActor* Bare = World->SpawnActor<AActor>();
	// Without a root component there is no transform to read or write: the getters fall back to
	// world X and the origin, and the setter reports false.
	ExpectVector(Bare->GetActorForwardVector(), FVector(1, 0, 0), "forward");
	ExpectVector(Bare->GetActorLocation(), FVector(0, 0, 0), "location");
	EXPECT_FALSE(Bare->SetActorLocation(FVector(1, 2, 3)));
}

TEST(TransformTest, NonFiniteTransformsAreRefused)
{
	FTestWorld World;
	ATransformActor* Actor = World->SpawnActor<ATransformActor>(FVector(1, 2, 3), FRotator::ZeroRotator);
	const double NaN = std::nan("");
	EXPECT_FALSE(Actor->SetActorLocation(FVector(NaN, 0, 0)));
	EXPECT_FALSE(Actor->SetActorRotation(FRotator(0, INFINITY, 0)));
	// The results of these three calls aren't looked at, so refusal shows only in the values read
	// back below. One NaN taken in here would spread to each component attached underneath.
	Actor->SetActorScale3D(FVector(1, NaN, 1));
	Actor->Child->SetRelativeLocation(FVector(INFINITY, 0, 0));
	Actor->Grandchild->SetCapsuleSize(NaN, 10.0f);
	ExpectVector(Actor->GetActorLocation(), FVector(1, 2, 3), "location kept");
	ExpectVector(Actor->GetActorScale3D(), FVector(1, 1, 1), "scale kept");
	EXPECT_FALSE(Actor->Child->GetComponentLocation().ContainsNaN());
	EXPECT_FALSE(std::isnan(Actor->Grandchild->GetUnscaledCapsuleRadius()));
}

TEST(TransformTest, AttachKeepingTheWorldTransformAndRefusingLoops)
{
	FTestWorld World;
	ATransformActor* Parent = World->SpawnActor<ATransformActor>(FVector(100, 0, 0), FRotator(0, 90, 0));
	Parent->SetActorScale3D(FVector(2, 2, 2));
	ATransformActor* Child = World->SpawnActor<ATransformActor>(FVector(0, 50, 10), FRotator(0, 0, 0));
	// Keeping the world transform means finding a relative one that undoes the parent's. (0,50,10)
	// is (-100,50,10) from the parent; turned back by 90 degrees that is (50,100,10), and halved
	// for the scale it is (25,50,5).
	ASSERT_TRUE(Child->GetRootComponent()->AttachToComponent(Parent->GetRootComponent(), FAttachmentTransformRules::KeepWorldTransform));
	ExpectVector(Child->GetActorLocation(), FVector(0, 50, 10), "world location kept");
	ExpectVector(Child->GetActorScale3D(), FVector(1, 1, 1), "world scale kept");
	EXPECT_NEAR(Child->GetActorRotation().Yaw, 0.0, 1e-6);
	Parent->SetActorLocation(FVector(200, 0, 0));
	// The parent moved by 100 along X, and neither its scale nor its yaw may alter that distance.
	ExpectVector(Child->GetActorLocation(), FVector(100, 50, 10), "carried by the parent");

	// Child's root already hangs below Parent's root, and this capsule below Child's. Accepting it
	// would make Parent its own ancestor, and a walk up the chain would never end.
	EXPECT_FALSE(Parent->GetRootComponent()->AttachToComponent(Child->Grandchild, FAttachmentTransformRules::KeepWorldTransform)) << "a loop is refused";
	Child->GetRootComponent()->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
	Parent->SetActorLocation(FVector(0, 0, 0));
	ExpectVector(Child->GetActorLocation(), FVector(100, 50, 10), "detached stays put");
}

TEST(VectorRotationTest, RotateAngleAxis)
{
	struct FCase
	{
		FVector V;
		double Degrees;
		FVector Axis;
		FVector Expected;
	};
	// A positive angle about the up axis takes X to Y, and one about X takes Y to Z. The part of a
	// vector along the axis is unchanged, so (1,0,5) keeps its 5 and (0,0,3) doesn't move at all.
	const FCase Cases[] = {
		{FVector(1, 0, 0), 90.0, FVector::UpVector, FVector(0, 1, 0)},
		{FVector(1, 0, 5), -90.0, FVector::UpVector, FVector(0, -1, 5)},
		{FVector(0, 1, 0), 90.0, FVector(1, 0, 0), FVector(0, 0, 1)},
		{FVector(2, 0, 0), 180.0, FVector(0, 1, 0), FVector(-2, 0, 0)},
		{FVector(0, 0, 3), 45.0, FVector::UpVector, FVector(0, 0, 3)},
	};
	for (const FCase& Case : Cases)
	{
		const FVector Got = Case.V.RotateAngleAxis(Case.Degrees, Case.Axis);
		EXPECT_TRUE(Got.Equals(Case.Expected, 1e-9)) << *Got.ToString() << " for " << Case.Degrees;
	}
}
