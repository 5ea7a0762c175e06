/*
 * Checks a collision scene from the outside: bodies are put in as descriptions, queries are run,
 * and the hits, overlaps or push-outs are compared with values worked out by hand. Each test
 * builds a scene of its own, so no body carries over and the tests can run in any order. Within a
 * test the order matters, since later steps reuse the same bodies, ids and result variables after
 * they have been moved, switched off or destroyed. Two parameterised suites run one body of checks
 * over tables of shapes, while the single tests cover ordering, filtering, bad input and body
 * lifetime. Small helpers build the descriptions, transforms and mesh bodies that the tests share.
 */
#include "Collision/PhysicsScene.h"

#include <gtest/gtest.h>

#include <vector>

#include <limits>
#include <ostream>

namespace
{
// The scene never looks behind owner pointers, so tests stand in distinct addresses for actors.
char ActorTokens[8];
// Index must stay within 0 to 7, the size of the token array. The result may be compared and
// passed as an owner but never dereferenced, because there is no actor behind it.
AActor* FakeActor(int32 Index)
{
	return reinterpret_cast<AActor*>(&ActorTokens[Index]);
}

// Absolute tolerance in world units for points and distances from line traces. Normals and sweeps
// state their own tolerances where they are checked.
constexpr double Tol = 0.05;

// Leaves the channel responses and the instanced flag at their FBodyDesc defaults. A test that
// needs others changes the returned copy before it calls CreateBody.
FBodyDesc Desc(const FBodyShape& Shape, const FTransform& T, ECollisionChannel Type = ECC_WorldDynamic, AActor* Owner = nullptr)
{
	FBodyDesc D;
	D.Shape = Shape;
	D.Transform = T;
	D.ObjectType = Type;
	D.Owner = Owner;
	return D;
}

// Scale acts along the shape's own axes before the yaw, in degrees, turns it. A box of half extent
// 50 with scale (6, 0.6, 5) and yaw 90 therefore reaches 300 along world y, not x.
FTransform At(const FVector& Location, double Yaw = 0.0, const FVector& Scale = FVector(1.0))
{
	return FTransform(FRotator(0.0, Yaw, 0.0), Location, Scale);
}

// A flat square of two triangles at height Z, half size H, centred on (X, Y).
FPhysicsBodyId AddQuad(FPhysicsScene& Scene, double X, double Y, double Z, double H, AActor* Owner = nullptr)
{
	// The body itself sits at the identity transform, so the vertices below are world coordinates.
	// It has no collision until a section is set.
	FPhysicsBodyId Id = Scene.CreateBody(Desc(FBodyShape::MakeTriangleMesh(), FTransform(), ECC_WorldDynamic, Owner));
	TArray<FVector> V{{X - H, Y - H, Z}, {X + H, Y - H, Z}, {X + H, Y + H, Z}, {X - H, Y + H, Z}};
	TArray<int32> T{0, 1, 2, 0, 2, 3};
	// EXPECT is used because an ASSERT returns without a value, which does not compile in a
	// function that returns an id. Section 1 is the number that comes back as Hit.Item.
	EXPECT_TRUE(Scene.SetBodyMeshSection(Id, 1, V, T));
	return Id;
}
} // namespace

// One row of the trace table. The expected point and normal are those of the line trace; the
// sphere sweep reuses them by looking for the same surface plane.
struct FTraceCase
{
	const char* Name;
	FBodyShape Shape;
	FTransform Transform;
	// When set, Transform goes to an instance and the body itself stays at the identity.
	bool bInstanced;
	FVector Start;
	FVector End;
	FVector ExpectedPoint;
	FVector ExpectedNormal;
};

// GoogleTest finds this overload through the parameter's type and prints the case name; without it
// a failure would dump the struct's raw bytes.
void PrintTo(const FTraceCase& C, std::ostream* Out)
{
	*Out << C.Name;
}

class TraceEveryShape : public ::testing::TestWithParam<FTraceCase>
{
};

// Takes each shape through four queries: a line trace that must hit, a sphere sweep along the same
// path that must touch the same surface, then both again moved sideways, where they must miss.
TEST_P(TraceEveryShape, HitsTheSurfaceWithItsNormal)
{
	const FTraceCase& C = GetParam();
	FPhysicsScene Scene;
	FBodyDesc D = Desc(C.Shape, C.bInstanced ? FTransform() : C.Transform, ECC_WorldDynamic, FakeActor(0));
	D.bInstanced = C.bInstanced;
	const FPhysicsBodyId Id = Scene.CreateBody(D);
	ASSERT_NE(Id, INDEX_NONE);
	if (C.bInstanced)
	{
		// A decoy takes index 0 far below the path, so the instance under test gets index 1. A
		// scene that reported 0 for every instance would fail the Hit.Item check.
		Scene.AddBodyInstance(Id, At(FVector(0, 0, -5000)));
		ASSERT_EQ(Scene.AddBodyInstance(Id, C.Transform), 1);
	}

	FHitResult Hit;
	// ASSERT ends the test on a miss, since the checks that follow read fields that only a hit
	// fills in.
	ASSERT_TRUE(Scene.LineTraceSingleByChannel(Hit, C.Start, C.End, ECC_Visibility)) << C.Name;
	EXPECT_TRUE(Hit.bBlockingHit);
	EXPECT_EQ(Hit.GetActor(), FakeActor(0));
	EXPECT_TRUE(Hit.ImpactPoint.Equals(C.ExpectedPoint, Tol)) << C.Name << ": " << *Hit.ImpactPoint.ToString();
	EXPECT_TRUE(Hit.ImpactNormal.Equals(C.ExpectedNormal, 0.01)) << C.Name << ": " << *Hit.ImpactNormal.ToString();
	EXPECT_NEAR(Hit.Distance, FVector::Dist(C.Start, C.ExpectedPoint), Tol);
	// A body without instances reports INDEX_NONE rather than 0, so callers can tell it from the
	// first instance.
	EXPECT_EQ(Hit.Item, C.bInstanced ? 1 : INDEX_NONE);

	// A sphere swept along the same path stops one radius short, touching the same surface.
	constexpr double R = 10.0;
	TArray<FHitResult> Hits;
	ASSERT_TRUE(Scene.SweepMultiByObjectType(Hits, C.Start, C.End, FQuat::Identity, FCollisionObjectQueryParams(ECC_WorldDynamic), FCollisionShape::MakeSphere(R))) << C.Name;
	ASSERT_EQ(Hits.Num(), 1) << C.Name;
	const FHitResult& Swept = Hits[0];
	EXPECT_EQ(Swept.GetActor(), FakeActor(0));
	EXPECT_FALSE(Swept.bStartPenetrating);
	// Location is the sphere's centre at the moment of contact and ImpactPoint lies on the
	// surface, so the two are one radius apart.
	EXPECT_NEAR(FVector::Dist(Swept.Location, Swept.ImpactPoint), R, 0.1) << C.Name;
	EXPECT_TRUE(Swept.ImpactNormal.Equals(C.ExpectedNormal, 0.01)) << C.Name << ": " << *Swept.ImpactNormal.ToString();
	// The dot product measures the offset along the normal only. The contact may slide across a
	// flat face, such as a box top, but must stay in the expected plane.
	EXPECT_NEAR((Swept.ImpactPoint - C.ExpectedPoint) | C.ExpectedNormal, 0.0, 0.1) << C.Name << ": " << *Swept.ImpactPoint.ToString();
	EXPECT_LT(Swept.Distance, Hit.Distance);

	// The same trace aimed beside the shape misses.
	const FVector Side = FVector(0, 0, 1) ^ (C.End - C.Start).GetSafeNormal();
	// The shift of 3000 clears the widest shape in the table, an ellipsoid reaching 50 * 12 = 600
	// from its centre.
	const FVector Off = (Side.IsNearlyZero() ? FVector(1, 0, 0) : Side.GetSafeNormal()) * 3000.0;
	EXPECT_FALSE(Scene.LineTraceSingleByChannel(Hit, C.Start + Off, C.End + Off, ECC_Visibility)) << C.Name;
	EXPECT_FALSE(Scene.SweepSingleByChannel(Hit, C.Start + Off, C.End + Off, FQuat::Identity, ECC_Visibility, FCollisionShape::MakeSphere(R))) << C.Name;
}

// Sine and cosine of 45 degrees, about 0.7071. A ray that meets a face 50 from the centre at that
// angle enters 50 / 0.7071 = 70.71 before the centre, so BoxScaledYawed expects x = 929.29.
const double S45 = std::sqrt(0.5);

// Expected points are the centre plus the scaled half size. CylinderOval has radius 50 with y
// scale 3, so a ray along y meets it at -150; the Ellipsoid top is 50 * 9 = 450. The lambda turns
// Name into part of the test's name, so names must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Collision, TraceEveryShape,
	::testing::Values(
		FTraceCase{"Box", FBodyShape::MakeBox(FVector(100, 50, 25)), At(FVector(0, 0, 0)), false, {0, 0, 500}, {0, 0, -500}, {0, 0, 25}, {0, 0, 1}},
		FTraceCase{"BoxScaledYawed", FBodyShape::MakeBox(FVector(50)), At(FVector(1000, 0, 0), 45.0, FVector(4, 1, 1)), false, {0, 0, 0}, {2000, 0, 0}, {1000 - 50 / S45, 0, 0}, {-S45, S45, 0}},
		FTraceCase{"Sphere", FBodyShape::MakeSphere(50), At(FVector(0, 0, 100)), false, {-500, 0, 100}, {500, 0, 100}, {-50, 0, 100}, {-1, 0, 0}},
		FTraceCase{"Ellipsoid", FBodyShape::MakeSphere(50), At(FVector(0, 0, 0), 0.0, FVector(12, 12, 9)), false, {0, 0, 2000}, {0, 0, -2000}, {0, 0, 450}, {0, 0, 1}},
		FTraceCase{"EllipsoidSide", FBodyShape::MakeSphere(50), At(FVector(0, 0, 0), 0.0, FVector(12, 2, 9)), false, {0, -2000, 0}, {0, 2000, 0}, {0, -100, 0}, {0, -1, 0}},
		FTraceCase{"Capsule", FBodyShape::MakeCapsule(42, 96), At(FVector(0, 0, 96)), false, {0, 0, 1000}, {0, 0, -1000}, {0, 0, 192}, {0, 0, 1}},
		FTraceCase{"CapsuleSide", FBodyShape::MakeCapsule(42, 96), At(FVector(0, 0, 96)), false, {500, 0, 96}, {-500, 0, 96}, {42, 0, 96}, {1, 0, 0}},
		FTraceCase{"Cylinder", FBodyShape::MakeCylinder(50, 50), At(FVector(0, 0, 0), 0.0, FVector(1, 3, 2)), false, {0, 0, 500}, {0, 0, -500}, {0, 0, 100}, {0, 0, 1}},
		FTraceCase{"CylinderOval", FBodyShape::MakeCylinder(50, 50), At(FVector(0, 0, 0), 0.0, FVector(1, 3, 2)), false, {0, -900, 0}, {0, 900, 0}, {0, -150, 0}, {0, -1, 0}},
		FTraceCase{"ConeApexUp", FBodyShape::MakeCone(50, 50), At(FVector(0, 0, 0)), false, {0, 0, 500}, {0, 0, -500}, {0, 0, 50}, {0, 0, 1}},
		FTraceCase{"ConeBase", FBodyShape::MakeCone(50, 50), At(FVector(0, 0, 0)), false, {0, 0, -500}, {0, 0, 500}, {0, 0, -50}, {0, 0, -1}},
		FTraceCase{"InstanceScaledYawed", FBodyShape::MakeBox(FVector(50)), At(FVector(0, 2000, 0), 90.0, FVector(6, 0.6, 5)), true, {0, 1500, 100}, {0, 2500, 100}, {0, 2000 - 300, 100}, {0, -1, 0}}),
	[](const ::testing::TestParamInfo<FTraceCase>& Info) { return std::string(Info.param.Name); });

TEST(PhysicsScene, TraceHitsTriangleMeshFromAboveAndBelow)
{
	FPhysicsScene Scene;
	const FPhysicsBodyId Id = Scene.CreateBody(Desc(FBodyShape::MakeTriangleMesh(), FTransform(), ECC_WorldDynamic));
	// A ramp rising 100 over 200 along x.
	TArray<FVector> V{{0, -100, 0}, {200, -100, 100}, {200, 100, 100}, {0, 100, 0}};
	// The ramp is the plane z = x / 2, so a vertical trace at x = 100 meets it at z = 50 and its
	// upward normal is (-1, 0, 2) made unit length.
	ASSERT_TRUE(Scene.SetBodyMeshSection(Id, 1, V, {0, 1, 2, 0, 2, 3}));

	FHitResult Hit;
	ASSERT_TRUE(Scene.LineTraceSingleByChannel(Hit, FVector(100, 0, 500), FVector(100, 0, -500), ECC_WorldDynamic));
	EXPECT_NEAR(Hit.ImpactPoint.Z, 50.0, Tol);
	const FVector Up = FVector(-1, 0, 2).GetSafeNormal();
	EXPECT_TRUE(Hit.ImpactNormal.Equals(Up, 0.01)) << *Hit.ImpactNormal.ToString();
	// For a mesh body, Item carries the section number given to SetBodyMeshSection.
	EXPECT_EQ(Hit.Item, 1);
	EXPECT_NE(Hit.FaceIndex, INDEX_NONE);

	// Mesh triangles collide from both sides. Coming from below, the point is the same but the
	// normal is flipped so that it faces back towards the start of the trace.
	ASSERT_TRUE(Scene.LineTraceSingleByChannel(Hit, FVector(100, 0, -500), FVector(100, 0, 500), ECC_WorldDynamic));
	EXPECT_NEAR(Hit.ImpactPoint.Z, 50.0, Tol);
	EXPECT_TRUE(Hit.ImpactNormal.Equals(-Up, 0.01));

	// A sphere comes to rest on the slope: its centre R from the plane -x + 2z = 0.
	ASSERT_TRUE(Scene.SweepSingleByChannel(Hit, FVector(100, 0, 500), FVector(100, 0, -500), FQuat::Identity, ECC_WorldDynamic, FCollisionShape::MakeSphere(10)));
	// The centre is R from the plane along the normal, which is R * sqrt(5) / 2 = 11.18 measured
	// straight up, so it rests at z = 61.18.
	EXPECT_NEAR(Hit.Location.Z, 50.0 + 10.0 * std::sqrt(5.0) / 2.0, 0.01);
	EXPECT_TRUE(Hit.ImpactNormal.Equals(Up, 0.001));
	// The contact is one radius back along the normal, not straight below the centre: (104.47, 0,
	// 52.24), which again satisfies z = x / 2.
	EXPECT_TRUE(Hit.ImpactPoint.Equals(Hit.Location - Up * 10.0, 0.01));

	// Clearing the section takes its collision away.
	EXPECT_TRUE(Scene.ClearBodyMeshSection(Id, 1));
	// The body is still there after the section goes, yet the trace that hit it at the start now
	// passes through.
	EXPECT_FALSE(Scene.LineTraceSingleByChannel(Hit, FVector(100, 0, 500), FVector(100, 0, -500), ECC_WorldDynamic));
}

TEST(PhysicsScene, MeshSectionWithBadIndexOrNonFiniteVertexIsRefused)
{
	FPhysicsScene Scene;
	const FPhysicsBodyId Id = Scene.CreateBody(Desc(FBodyShape::MakeTriangleMesh(), FTransform()));
	const double NaN = std::numeric_limits<double>::quiet_NaN();
	// With three vertices the valid indices are 0 to 2, so 3 is one past the end. The next call
	// tries a negative index and the one after it a NaN coordinate.
	EXPECT_FALSE(Scene.SetBodyMeshSection(Id, 0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 3}));
	EXPECT_FALSE(Scene.SetBodyMeshSection(Id, 0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, -1, 2}));
	EXPECT_FALSE(Scene.SetBodyMeshSection(Id, 0, {{0, 0, 0}, {NaN, 0, 0}, {0, 1, 0}}, {0, 1, 2}));
	// Degenerate triangles are dropped rather than handed to the geometry.
	EXPECT_TRUE(Scene.SetBodyMeshSection(Id, 0, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2}));
	FHitResult Hit;
	EXPECT_FALSE(Scene.LineTraceSingleByChannel(Hit, FVector(1, 0, 10), FVector(1, 0, -10), ECC_WorldStatic));
}

TEST(PhysicsScene, NonFiniteInputIsRefused)
{
	FPhysicsScene Scene;
	const double Inf = std::numeric_limits<double>::infinity();
	const double NaN = std::numeric_limits<double>::quiet_NaN();

	// A bad location, a bad scale and a bad shape size are each tried alone, so every check has to
	// work without help from the others.
	EXPECT_EQ(Scene.CreateBody(Desc(FBodyShape::MakeBox(FVector(50)), At(FVector(NaN, 0, 0)))), INDEX_NONE);
	EXPECT_EQ(Scene.CreateBody(Desc(FBodyShape::MakeBox(FVector(50)), At(FVector(0, 0, 0), 0.0, FVector(1, Inf, 1)))), INDEX_NONE);
	EXPECT_EQ(Scene.CreateBody(Desc(FBodyShape::MakeSphere(Inf), At(FVector()))), INDEX_NONE);
	// A refused description must leave no half-made body behind in the count.
	EXPECT_EQ(Scene.GetNumBodies(), 0);

	const FPhysicsBodyId Id = Scene.CreateBody(Desc(FBodyShape::MakeBox(FVector(50)), At(FVector(0, 0, 0))));
	ASSERT_NE(Id, INDEX_NONE);
	EXPECT_FALSE(Scene.SetBodyTransform(Id, At(FVector(0, Inf, 0))));
	FTransform BadRotation = At(FVector(0, 0, 0));
	// The quaternion is spoiled directly so that only the rotation is bad, with location and scale
	// still finite.
	BadRotation.Rotation.X = NaN;
	EXPECT_FALSE(Scene.SetBodyTransform(Id, BadRotation));
	EXPECT_FALSE(Scene.SetBodyShape(Id, FBodyShape::MakeBox(FVector(NaN))));

	// The body kept its last good placement.
	FHitResult Hit;
	EXPECT_TRUE(Scene.LineTraceSingleByChannel(Hit, FVector(0, 0, 500), FVector(0, 0, -500), ECC_WorldStatic));
	// A half extent of 50 about the origin puts the top at z = 50, so neither the refused
	// transforms nor the refused shape left any mark.
	EXPECT_NEAR(Hit.ImpactPoint.Z, 50.0, Tol);

	// Queries with non-finite input find nothing and touch nothing.
	TArray<FHitResult> Hits;
	TArray<FOverlapResult> Overlaps;
	EXPECT_FALSE(Scene.LineTraceSingleByChannel(Hit, FVector(0, 0, NaN), FVector(0, 0, -500), ECC_WorldStatic));
	EXPECT_FALSE(Scene.SweepMultiByChannel(Hits, FVector(0, 0, 500), FVector(0, 0, -Inf), FQuat::Identity, ECC_WorldStatic, FCollisionShape::MakeSphere(10)));
	// The result array must be empty after a refused query as well as the return value being
	// false.
	EXPECT_EQ(Hits.Num(), 0);
	EXPECT_FALSE(Scene.SweepSingleByChannel(Hit, FVector(0, 0, 500), FVector(0, 0, -500), FQuat::Identity, ECC_WorldStatic, FCollisionShape::MakeSphere(NaN)));
	EXPECT_FALSE(Scene.OverlapMultiByObjectType(Overlaps, FVector(Inf, 0, 0), FQuat::Identity, FCollisionObjectQueryParams(ECC_WorldStatic), FCollisionShape::MakeSphere(10)));
	FVector Adjust;
	EXPECT_FALSE(Scene.ComputePenetrationAdjustment(Adjust, FVector(NaN), FQuat::Identity, ECC_Pawn, FCollisionShape::MakeCapsule(42, 96)));
	// Callers add the adjustment to a position, so a refused query has to yield zero and not a
	// NaN.
	EXPECT_TRUE(Adjust.IsZero());

	// Instances too.
	FBodyDesc Inst = Desc(FBodyShape::MakeBox(FVector(50)), FTransform());
	Inst.bInstanced = true;
	const FPhysicsBodyId Ism = Scene.CreateBody(Inst);
	// The instanced body itself is valid; only the instance is turned down, and the count checked
	// next stays at 0.
	EXPECT_EQ(Scene.AddBodyInstance(Ism, At(FVector(NaN, 0, 0))), INDEX_NONE);
	EXPECT_EQ(Scene.GetBodyInstanceCount(Ism), 0);
}

TEST(PhysicsScene, SphereSweepByObjectTypeReturnsEveryPawnInOrderAlongThePath)
{
	FPhysicsScene Scene;
	// Created out of path order, with a wall (world dynamic) in the way that a pawn sweep ignores.
	Scene.CreateBody(Desc(FBodyShape::MakeCapsule(42, 96), At(FVector(900, 0, 96)), ECC_Pawn, FakeActor(3)));
	Scene.CreateBody(Desc(FBodyShape::MakeCapsule(42, 96), At(FVector(300, 0, 96)), ECC_Pawn, FakeActor(1)));
	Scene.CreateBody(Desc(FBodyShape::MakeBox(FVector(10, 500, 500)), At(FVector(450, 0, 0)), ECC_WorldDynamic, FakeActor(5)));
	// Set 10 off the path, which is well within the 42 + 40 = 82 at which the swept sphere touches
	// a capsule.
	Scene.CreateBody(Desc(FBodyShape::MakeCapsule(42, 96), At(FVector(600, 10, 96)), ECC_Pawn, FakeActor(2)));
	// The caster itself, and one standing where the sweep starts.
	Scene.CreateBody(Desc(FBodyShape::MakeCapsule(42, 96), At(FVector(0, 0, 96)), ECC_Pawn, FakeActor(0)));
	// Its centre is sqrt(20 * 20 + 60 * 60) = 63.2 from the start, less than 82, so the sphere
	// already overlaps it before moving.
	Scene.CreateBody(Desc(FBodyShape::MakeCapsule(42, 96), At(FVector(20, 60, 96)), ECC_Pawn, FakeActor(4)));

	// Naming actor 0 as ignored keeps the caster out of the results, though its capsule is a pawn
	// standing exactly at the start.
	FCollisionQueryParams Params(FName("RpgProjectile"), false, FakeActor(0));
	TArray<FHitResult> Hits;
	const FVector Start(0, 0, 96), End(1200, 0, 96);
	ASSERT_TRUE(Scene.SweepMultiByObjectType(Hits, Start, End, FQuat::Identity, FCollisionObjectQueryParams(ECC_Pawn), FCollisionShape::MakeSphere(40), Params));
	// Six bodies less the ignored caster and the wall of another object type leave four.
	ASSERT_EQ(Hits.Num(), 4);
	EXPECT_EQ(Hits[0].GetActor(), FakeActor(4));
	EXPECT_TRUE(Hits[0].bStartPenetrating);
	// An initial overlap has time 0, which sorts it ahead of the hits met along the way.
	EXPECT_EQ(Hits[0].Time, 0.0f);
	EXPECT_EQ(Hits[1].GetActor(), FakeActor(1));
	EXPECT_EQ(Hits[2].GetActor(), FakeActor(2));
	EXPECT_EQ(Hits[3].GetActor(), FakeActor(3));
	for (int32 i = 1; i < Hits.Num(); ++i)
	{
		EXPECT_LE(Hits[i - 1].Time, Hits[i].Time);
		EXPECT_FALSE(Hits[i].bStartPenetrating);
	}
	// The first clean hit: the sphere's front touches the capsule's side at x = 300 - 42.
	EXPECT_NEAR(Hits[1].ImpactPoint.X, 258.0, 0.5);
	EXPECT_NEAR(Hits[1].ImpactPoint.Y, 0.0, 0.5);
	// The sphere's centre stops its own radius before the contact: 258 - 40 = 218.
	EXPECT_NEAR(Hits[1].Location.X, 218.0, 0.5);
	EXPECT_TRUE(Hits[1].ImpactNormal.Equals(FVector(-1, 0, 0), 0.02));

	// Without initial overlaps, the one already touched is left out.
	Params.bFindInitialOverlaps = false;
	// The same sweep into the same array must replace the old four hits, not add to them.
	ASSERT_TRUE(Scene.SweepMultiByObjectType(Hits, Start, End, FQuat::Identity, FCollisionObjectQueryParams(ECC_Pawn), FCollisionShape::MakeSphere(40), Params));
	EXPECT_EQ(Hits.Num(), 3);
	EXPECT_EQ(Hits[0].GetActor(), FakeActor(1));
}

TEST(PhysicsScene, SweepByChannelStopsAtTheFirstBlockAfterTouches)
{
	FPhysicsScene Scene;
	FBodyDesc Trigger = Desc(FBodyShape::MakeBox(FVector(10, 200, 200)), At(FVector(200, 0, 0)), ECC_WorldDynamic, FakeActor(1));
	// Overlapping on every channel makes this box a touch: it is reported but does not stop the
	// sweep.
	Trigger.Responses.SetAllChannels(ECR_Overlap);
	Scene.CreateBody(Trigger);
	Scene.CreateBody(Desc(FBodyShape::MakeBox(FVector(10, 200, 200)), At(FVector(400, 0, 0)), ECC_WorldDynamic, FakeActor(2)));
	Scene.CreateBody(Desc(FBodyShape::MakeBox(FVector(10, 200, 200)), At(FVector(600, 0, 0)), ECC_WorldDynamic, FakeActor(3)));

	TArray<FHitResult> Hits;
	EXPECT_TRUE(Scene.SweepMultiByChannel(Hits, FVector(0, 0, 0), FVector(1000, 0, 0), FQuat::Identity, ECC_WorldDynamic, FCollisionShape::MakeSphere(20)));
	// The touch at 200 and the block at 400 are returned. The box at 600 lies beyond the block and
	// must not appear.
	ASSERT_EQ(Hits.Num(), 2);
	EXPECT_EQ(Hits[0].GetActor(), FakeActor(1));
	EXPECT_FALSE(Hits[0].bBlockingHit);
	EXPECT_EQ(Hits[1].GetActor(), FakeActor(2));
	EXPECT_TRUE(Hits[1].bBlockingHit);
	// The near face is at 400 - 10 = 390 and the sphere's centre stops 20 short of it, at 370.
	EXPECT_NEAR(Hits[1].Location.X, 370.0, 0.5);
	EXPECT_NEAR(Hits[1].ImpactPoint.X, 390.0, 0.5);

	// A single sweep skips the touch and gives the block.
	FHitResult Hit;
	ASSERT_TRUE(Scene.SweepSingleByChannel(Hit, FVector(0, 0, 0), FVector(1000, 0, 0), FQuat::Identity, ECC_WorldDynamic, FCollisionShape::MakeSphere(20)));
	EXPECT_EQ(Hit.GetActor(), FakeActor(2));

	// The query's own response to an object type counts too.
	FCollisionResponseParams IgnoreDynamic;
	IgnoreDynamic.CollisionResponse.SetResponse(ECC_WorldDynamic, ECR_Ignore);
	// The second and third boxes still block on their side, but a query that ignores their object
	// type passes through them, so both sides have a say in the result.
	EXPECT_FALSE(Scene.SweepSingleByChannel(Hit, FVector(0, 0, 0), FVector(1000, 0, 0), FQuat::Identity, ECC_WorldDynamic, FCollisionShape::MakeSphere(20), FCollisionQueryParams::DefaultQueryParam, IgnoreDynamic));
}

TEST(PhysicsScene, BoxAndCapsuleSweepsAgainstMeshAndInstances)
{
	FPhysicsScene Scene;
	AddQuad(Scene, 0, 0, 0, 1000);
	FBodyDesc Ism = Desc(FBodyShape::MakeBox(FVector(50)), FTransform(), ECC_WorldDynamic, FakeActor(1));
	Ism.bInstanced = true;
	const FPhysicsBodyId IsmId = Scene.CreateBody(Ism);
	// Scaling gives half sizes of 30, 200 and 100, so the instance stands on the floor from z = 0
	// to 200 with its near face at x = 470.
	Scene.AddBodyInstance(IsmId, At(FVector(500, 0, 100), 0.0, FVector(0.6, 4, 2)));

	FHitResult Hit;
	ASSERT_TRUE(Scene.SweepSingleByChannel(Hit, FVector(0, 0, 300), FVector(0, 0, -300), FQuat::Identity, ECC_Pawn, FCollisionShape::MakeCapsule(42, 96)));
	// The capsule comes to rest upright with its centre one half height, 96, above the floor.
	EXPECT_NEAR(Hit.Location.Z, 96.0, 0.1);
	EXPECT_NEAR(Hit.ImpactPoint.Z, 0.0, 0.1);
	EXPECT_TRUE(Hit.ImpactNormal.Equals(FVector(0, 0, 1), 0.01));

	// At z = 150 the box spans 130 to 170, clear of the floor, so the instance is the only thing
	// it can meet.
	ASSERT_TRUE(Scene.SweepSingleByChannel(Hit, FVector(0, 0, 150), FVector(1000, 0, 150), FQuat::Identity, ECC_Pawn, FCollisionShape::MakeBox(FVector(20, 20, 20))));
	EXPECT_EQ(Hit.GetActor(), FakeActor(1));
	EXPECT_EQ(Hit.Item, 0);
	// Near face at 500 - 30 = 470, less the moving box's own half size of 20, gives 450.
	EXPECT_NEAR(Hit.Location.X, 500.0 - 30.0 - 20.0, 0.2);
	EXPECT_TRUE(Hit.ImpactNormal.Equals(FVector(-1, 0, 0), 0.01));
}

// One row of the overlap table: a shape, its placement, and two centres for a sphere of radius 10,
// of which only the first may find the shape.
struct FOverlapCase
{
	const char* Name;
	FBodyShape Shape;
	FTransform Transform;
	bool bInstanced;
	FVector Inside; // a sphere of radius 10 here touches the shape
	FVector Outside;
};

void PrintTo(const FOverlapCase& C, std::ostream* Out)
{
	*Out << C.Name;
}

class OverlapEveryShape : public ::testing::TestWithParam<FOverlapCase>
{
};

// Runs three overlap queries per shape: one that must find it, one just out of reach, and one at
// the right place but for another object type.
TEST_P(OverlapEveryShape, FindsTouchingSphereOnly)
{
	const FOverlapCase& C = GetParam();
	FPhysicsScene Scene;
	const bool bMesh = C.Shape.Kind == EBodyShapeKind::TriangleMesh;
	if (bMesh)
	{
		// A mesh has no size of its own, so it gets a quad at the origin and the row's Transform
		// goes unused.
		AddQuad(Scene, 0, 0, 0, 500, FakeActor(2));
	}
	else
	{
		FBodyDesc D = Desc(C.Shape, C.bInstanced ? FTransform() : C.Transform, ECC_Pawn, FakeActor(2));
		D.bInstanced = C.bInstanced;
		const FPhysicsBodyId Id = Scene.CreateBody(D);
		if (C.bInstanced)
		{
			Scene.AddBodyInstance(Id, C.Transform);
		}
	}
	// AddQuad makes a world dynamic body while the other shapes are made as pawns, so the query's
	// object type has to follow.
	const FCollisionObjectQueryParams Objects(bMesh ? ECC_WorldDynamic : ECC_Pawn);
	TArray<FOverlapResult> Out;
	ASSERT_TRUE(Scene.OverlapMultiByObjectType(Out, C.Inside, FQuat::Identity, Objects, FCollisionShape::MakeSphere(10))) << C.Name;
	// One result per body, not per triangle: the mesh case sits over the diagonal that the quad's
	// two triangles share and still counts once.
	ASSERT_EQ(Out.Num(), 1);
	EXPECT_EQ(Out[0].GetActor(), FakeActor(2));
	EXPECT_FALSE(Scene.OverlapMultiByObjectType(Out, C.Outside, FQuat::Identity, Objects, FCollisionShape::MakeSphere(10))) << C.Name;
	// Out still held the earlier result, so this also shows that a query finding nothing empties
	// the array.
	EXPECT_EQ(Out.Num(), 0);
	// Other object types are not found.
	EXPECT_FALSE(Scene.OverlapMultiByObjectType(Out, C.Inside, FQuat::Identity, FCollisionObjectQueryParams(ECC_WorldStatic), FCollisionShape::MakeSphere(10)));
}

// Most pairs leave gaps of 8 and 12 around the sphere's radius of 10: a capsule of radius 42 is
// touched from x = 50 but not from 54. Others guard against a wrong shape or turn. The cone's
// outside point would lie within its bounding box, and BoxYawed swaps the same 108 from y to x,
// where the box only reaches 50.
INSTANTIATE_TEST_SUITE_P(Collision, OverlapEveryShape,
	::testing::Values(
		FOverlapCase{"Capsule", FBodyShape::MakeCapsule(42, 96), At(FVector(0, 0, 96)), false, {50, 0, 96}, {54, 0, 96}},
		FOverlapCase{"CapsuleTop", FBodyShape::MakeCapsule(42, 96), At(FVector(0, 0, 96)), false, {0, 0, 200}, {0, 0, 204}},
		FOverlapCase{"Box", FBodyShape::MakeBox(FVector(100, 50, 25)), At(FVector()), false, {108, 0, 0}, {112, 0, 0}},
		FOverlapCase{"BoxYawed", FBodyShape::MakeBox(FVector(100, 50, 25)), At(FVector(), 90.0), false, {0, 108, 0}, {108, 0, 0}},
		FOverlapCase{"Sphere", FBodyShape::MakeSphere(50), At(FVector(0, 0, 0)), false, {58, 0, 0}, {62, 0, 0}},
		FOverlapCase{"Ellipsoid", FBodyShape::MakeSphere(50), At(FVector(0, 0, 0), 0.0, FVector(4, 1, 1)), false, {208, 0, 0}, {0, 62, 0}},
		FOverlapCase{"Cylinder", FBodyShape::MakeCylinder(50, 50), At(FVector(0, 0, 0), 30.0, FVector(1, 1, 3)), false, {0, 0, 158}, {0, 0, 162}},
		FOverlapCase{"Cone", FBodyShape::MakeCone(50, 50), At(FVector(0, 0, 0)), false, {0, 0, 58}, {45, 0, 45}},
		FOverlapCase{"InstanceScaledYawed", FBodyShape::MakeBox(FVector(50)), At(FVector(1000, 0, 0), 90.0, FVector(6, 0.6, 5)), true, {1000, 308, 0}, {1308, 0, 0}},
		FOverlapCase{"Mesh", FBodyShape::MakeTriangleMesh(), FTransform(), false, {0, 0, 8}, {0, 0, 12}}),
	[](const ::testing::TestParamInfo<FOverlapCase>& Info) { return std::string(Info.param.Name); });

TEST(PhysicsScene, OverlapReturnsOneResultPerInstance)
{
	FPhysicsScene Scene;
	FBodyDesc D = Desc(FBodyShape::MakeSphere(50), FTransform(), ECC_Pawn, FakeActor(1));
	D.bInstanced = true;
	const FPhysicsBodyId Id = Scene.CreateBody(D);
	Scene.AddBodyInstance(Id, At(FVector(-60, 0, 0)));
	Scene.AddBodyInstance(Id, At(FVector(60, 0, 0)));
	Scene.AddBodyInstance(Id, At(FVector(600, 0, 0)));
	TArray<FOverlapResult> Out;
	ASSERT_TRUE(Scene.OverlapMultiByObjectType(Out, FVector(), FQuat::Identity, FCollisionObjectQueryParams(ECC_Pawn), FCollisionShape::MakeSphere(20)));
	// The query reaches 50 + 20 = 70 from an instance's centre, so those at -60 and 60 are found
	// and the one at 600 is not.
	ASSERT_EQ(Out.Num(), 2);
	EXPECT_EQ(Out[0].GetActor(), FakeActor(1));
	// The index is the order in which instances were added, and it tells apart two results that
	// share one actor.
	EXPECT_EQ(Out[0].ItemIndex, 0);
	EXPECT_EQ(Out[1].ItemIndex, 1);
}

TEST(PhysicsScene, ResponsesEnabledStateAndIgnoreLists)
{
	FPhysicsScene Scene;
	const FPhysicsBodyId Floor = AddQuad(Scene, 0, 0, 0, 500, FakeActor(1));
	FHitResult Hit;
	const FVector A(0, 0, 100), B(0, 0, -100);
	EXPECT_TRUE(Scene.LineTraceSingleByChannel(Hit, A, B, ECC_WorldStatic));

	// A body that ignores the channel is not hit on it, but still on others.
	EXPECT_TRUE(Scene.SetBodyResponseToChannel(Floor, ECC_WorldStatic, ECR_Ignore));
	EXPECT_FALSE(Scene.LineTraceSingleByChannel(Hit, A, B, ECC_WorldStatic));
	EXPECT_TRUE(Scene.LineTraceSingleByChannel(Hit, A, B, ECC_Visibility));

	// An ignored actor or component is passed through.
	FCollisionQueryParams IgnoreOwner(FName("Test"), false, FakeActor(1));
	EXPECT_FALSE(Scene.LineTraceSingleByChannel(Hit, A, B, ECC_Visibility, IgnoreOwner));
	FCollisionQueryParams IgnoreComponent;
	UPrimitiveComponent* Comp = reinterpret_cast<UPrimitiveComponent*>(&ActorTokens[6]);
	// The actor stays the same and a component is added. The next query ignores only that
	// component, so a miss can't be due to the actor.
	Scene.SetBodyOwner(Floor, FakeActor(1), Comp);
	IgnoreComponent.AddIgnoredComponent(Comp);
	EXPECT_FALSE(Scene.LineTraceSingleByChannel(Hit, A, B, ECC_Visibility, IgnoreComponent));

	// Switched off, nothing finds it; switched on again, it is back.
	EXPECT_TRUE(Scene.SetBodyCollisionEnabled(Floor, ECollisionEnabled::NoCollision));
	// From here the queries go by object type, so the world static response that was set to ignore
	// above can't account for a miss.
	EXPECT_FALSE(Scene.LineTraceSingleByObjectType(Hit, A, B, FCollisionObjectQueryParams(ECC_WorldDynamic)));
	// Physics alone is not enough for queries: a body in this state stays hidden from traces just
	// as with no collision.
	EXPECT_TRUE(Scene.SetBodyCollisionEnabled(Floor, ECollisionEnabled::PhysicsOnly));
	EXPECT_FALSE(Scene.LineTraceSingleByObjectType(Hit, A, B, FCollisionObjectQueryParams(ECC_WorldDynamic)));
	EXPECT_TRUE(Scene.SetBodyCollisionEnabled(Floor, ECollisionEnabled::QueryOnly));
	EXPECT_TRUE(Scene.LineTraceSingleByObjectType(Hit, A, B, FCollisionObjectQueryParams(ECC_WorldDynamic)));

	Scene.DestroyBody(Floor);
	// The id is kept after the body is gone; it must be reported as invalid and the body no longer
	// hit.
	EXPECT_FALSE(Scene.IsValidBody(Floor));
	EXPECT_FALSE(Scene.LineTraceSingleByObjectType(Hit, A, B, FCollisionObjectQueryParams(ECC_WorldDynamic)));
}

TEST(PhysicsScene, LineTraceMultiGivesTouchesThenTheBlock)
{
	FPhysicsScene Scene;
	for (int32 i = 0; i < 3; ++i)
	{
		// Created farthest first: actor 0 at x = 300, actor 1 at 200, actor 2 at 100. Creation
		// order is thus the reverse of the order along the trace.
		FBodyDesc D = Desc(FBodyShape::MakeBox(FVector(10, 100, 100)), At(FVector(100.0 * (3 - i), 0, 0)), ECC_WorldDynamic, FakeActor(i));
		// Only the farthest box keeps its blocking response, so the trace touches two boxes before
		// it is stopped.
		if (i != 0)
		{
			D.Responses.SetResponse(ECC_Visibility, ECR_Overlap);
		}
		Scene.CreateBody(D);
	}
	TArray<FHitResult> Hits;
	EXPECT_TRUE(Scene.LineTraceMultiByChannel(Hits, FVector(0, 0, 0), FVector(1000, 0, 0), ECC_Visibility));
	ASSERT_EQ(Hits.Num(), 3);
	EXPECT_EQ(Hits[0].GetActor(), FakeActor(2));
	EXPECT_EQ(Hits[1].GetActor(), FakeActor(1));
	EXPECT_EQ(Hits[2].GetActor(), FakeActor(0));
	EXPECT_TRUE(Hits[2].bBlockingHit);
	EXPECT_NEAR(Hits[0].ImpactPoint.X, 90.0, Tol);

	// By object type, all of them count.
	EXPECT_TRUE(Scene.LineTraceMultiByObjectType(Hits, FVector(1000, 0, 0), FVector(0, 0, 0), FCollisionObjectQueryParams(ECC_WorldDynamic)));
	ASSERT_EQ(Hits.Num(), 3);
	EXPECT_EQ(Hits[0].GetActor(), FakeActor(0));
}

TEST(PhysicsScene, MovedBodiesAreFoundWhereTheyAreNow)
{
	FPhysicsScene Scene;
	const FPhysicsBodyId Id = Scene.CreateBody(Desc(FBodyShape::MakeCapsule(42, 96), At(FVector(0, 0, 96)), ECC_Pawn, FakeActor(1)));
	TArray<FOverlapResult> Out;
	const FCollisionObjectQueryParams Pawns(ECC_Pawn);
	EXPECT_TRUE(Scene.OverlapMultiByObjectType(Out, FVector(0, 0, 96), FQuat::Identity, Pawns, FCollisionShape::MakeSphere(10)));
	EXPECT_TRUE(Scene.SetBodyTransform(Id, At(FVector(5000, 0, 96))));
	// The old place must be empty as well as the new one filled, so a move can't leave a stale
	// entry behind.
	EXPECT_FALSE(Scene.OverlapMultiByObjectType(Out, FVector(0, 0, 96), FQuat::Identity, Pawns, FCollisionShape::MakeSphere(10)));
	EXPECT_TRUE(Scene.OverlapMultiByObjectType(Out, FVector(5000, 0, 96), FQuat::Identity, Pawns, FCollisionShape::MakeSphere(10)));
	// Moved while switched off (a character's meshes follow it that way), it is where it went once on.
	EXPECT_TRUE(Scene.SetBodyCollisionEnabled(Id, ECollisionEnabled::NoCollision));
	EXPECT_TRUE(Scene.SetBodyTransform(Id, At(FVector(-3000, 0, 96))));
	// The move was accepted while the body was off, but it stays hidden until collision is enabled
	// again.
	EXPECT_FALSE(Scene.OverlapAnyTestByObjectType(FVector(-3000, 0, 96), FQuat::Identity, Pawns, FCollisionShape::MakeSphere(10)));
	EXPECT_TRUE(Scene.SetBodyCollisionEnabled(Id, ECollisionEnabled::QueryOnly));
	EXPECT_TRUE(Scene.OverlapAnyTestByObjectType(FVector(-3000, 0, 96), FQuat::Identity, Pawns, FCollisionShape::MakeSphere(10)));
	EXPECT_FALSE(Scene.OverlapAnyTestByObjectType(FVector(5000, 0, 96), FQuat::Identity, Pawns, FCollisionShape::MakeSphere(10)));
	EXPECT_TRUE(Scene.SetBodyTransform(Id, At(FVector(5000, 0, 96))));
	// Scaling the body rebuilds its shape: a capsule takes the smaller horizontal scale.
	EXPECT_TRUE(Scene.SetBodyTransform(Id, At(FVector(5000, 0, 96), 0.0, FVector(3, 2, 1))));
	// The smaller scale of 2 gives radius 42 * 2 = 84. A sphere of radius 10 touches across a gap
	// of 8 but not 12. Had the x scale of 3 been used, the radius would be 126 and the second
	// check would also find it.
	EXPECT_TRUE(Scene.OverlapAnyTestByObjectType(FVector(5000 + 84 + 8, 0, 96), FQuat::Identity, Pawns, FCollisionShape::MakeSphere(10)));
	EXPECT_FALSE(Scene.OverlapAnyTestByObjectType(FVector(5000 + 84 + 12, 0, 96), FQuat::Identity, Pawns, FCollisionShape::MakeSphere(10)));
}

// Bodies are looked up by id through a small direct-mapped table: ids that share a slot, and a body
// destroyed after it was looked up, are never mistaken for one another.
TEST(PhysicsScene, BodiesAreFoundByTheirOwnIdOnly)
{
	FPhysicsScene Scene;
	std::vector<FPhysicsBodyId> Ids;
	// Positions 0 and 4096 are 4096 creations apart, so with consecutive ids they fall into the
	// same slot of any table whose size divides 4096.
	for (int32 i = 0; i < 4100; ++i)
	{
		// Each body's x is 100 times its position in the list, which lets a lookup prove which
		// body it returned: position 4096 must give 409600.
		Ids.push_back(Scene.CreateBody(Desc(FBodyShape::MakeSphere(10), At(FVector(100.0 * i, 0, 0)), ECC_Pawn, FakeActor(1))));
	}
	FBodyDesc Out;
	for (size_t i : {size_t(0), size_t(4096), size_t(4099)})
	{
		ASSERT_TRUE(Scene.GetBodyDesc(Ids[i], Out));
		EXPECT_EQ(Out.Transform.Translation.X, 100.0 * static_cast<double>(i));
	}
	// This body was looked up in the loop above, so a remembered entry for it would now point at
	// something destroyed.
	Scene.DestroyBody(Ids[4096]);
	EXPECT_FALSE(Scene.IsValidBody(Ids[4096]));
	EXPECT_FALSE(Scene.SetBodyTransform(Ids[4096], At(FVector(0, 0, 0))));
	// Destroying one body must not disturb another that shares its slot.
	for (size_t i : {size_t(0), size_t(4099)})
	{
		ASSERT_TRUE(Scene.GetBodyDesc(Ids[i], Out));
		EXPECT_EQ(Out.Transform.Translation.X, 100.0 * static_cast<double>(i));
	}
	EXPECT_FALSE(Scene.IsValidBody(INDEX_NONE));
	// 4100 bodies were created and one destroyed.
	EXPECT_EQ(Scene.GetNumBodies(), 4099);
}

TEST(PhysicsScene, PenetrationAdjustmentPushesOutOfBlockingBodies)
{
	FPhysicsScene Scene;
	AddQuad(Scene, 0, 0, 0, 1000);
	// The wall fills x from 50 to 150, far from the first capsule at x = -500, which therefore
	// meets only the floor.
	Scene.CreateBody(Desc(FBodyShape::MakeBox(FVector(50, 500, 500)), At(FVector(100, 0, 0))));
	const FCollisionShape Capsule = FCollisionShape::MakeCapsule(42, 96);

	FVector Adjust;
	// 10 units into the floor.
	ASSERT_TRUE(Scene.ComputePenetrationAdjustment(Adjust, FVector(-500, 0, 86), FQuat::Identity, ECC_Pawn, Capsule));
	EXPECT_NEAR(Adjust.Z, 10.0, 0.5);
	EXPECT_NEAR(Adjust.X, 0.0, 0.01);
	// The adjustment is meant to be added to the position, and one application must be enough to
	// end the blocking overlap.
	EXPECT_FALSE(Scene.OverlapBlockingTestByChannel(FVector(-500, 0, 86) + Adjust, FQuat::Identity, ECC_Pawn, Capsule));

	// Into the wall and the floor at once.
	ASSERT_TRUE(Scene.ComputePenetrationAdjustment(Adjust, FVector(20, 0, 90), FQuat::Identity, ECC_Pawn, Capsule));
	EXPECT_NEAR(Adjust.X, -12.1, 0.5);
	EXPECT_NEAR(Adjust.Z, 6.1, 0.5);
	EXPECT_FALSE(Scene.OverlapBlockingTestByChannel(FVector(20, 0, 90) + Adjust, FQuat::Identity, ECC_Pawn, Capsule));

	// Clear of everything: no adjustment.
	EXPECT_FALSE(Scene.ComputePenetrationAdjustment(Adjust, FVector(-500, 0, 120), FQuat::Identity, ECC_Pawn, Capsule));
	EXPECT_TRUE(Adjust.IsZero());
}

TEST(PhysicsScene, ProfilesAndBasicShapes)
{
	// One row holds what a named profile must give: its enabled state, its object type and its
	// responses to two channels.
	struct FCase
	{
		const char* Name;
		ECollisionEnabled::Type Enabled;
		ECollisionChannel Type;
		ECollisionResponse ToPawn;
		ECollisionResponse ToVisibility;
	};
	// The lower-case "blockall" shows that profile names are matched without regard to case. The
	// Pawn row is the one whose two responses differ: it blocks pawns but lets visibility traces
	// through.
	const FCase Cases[] = {
		{"NoCollision", ECollisionEnabled::NoCollision, ECC_WorldStatic, ECR_Ignore, ECR_Ignore},
		{"blockall", ECollisionEnabled::QueryAndPhysics, ECC_WorldStatic, ECR_Block, ECR_Block},
		{"BlockAllDynamic", ECollisionEnabled::QueryAndPhysics, ECC_WorldDynamic, ECR_Block, ECR_Block},
		{"OverlapAll", ECollisionEnabled::QueryOnly, ECC_WorldStatic, ECR_Overlap, ECR_Overlap},
		{"Pawn", ECollisionEnabled::QueryAndPhysics, ECC_Pawn, ECR_Block, ECR_Ignore},
	};
	for (const FCase& C : Cases)
	{
		FCollisionResponseTemplate T;
		ASSERT_TRUE(UCollisionProfile::GetProfileTemplate(FName(C.Name), T)) << C.Name;
		EXPECT_EQ(T.CollisionEnabled, C.Enabled) << C.Name;
		EXPECT_EQ(T.ObjectType, C.Type) << C.Name;
		EXPECT_EQ(T.ResponseToChannels.GetResponse(ECC_Pawn), C.ToPawn) << C.Name;
		EXPECT_EQ(T.ResponseToChannels.GetResponse(ECC_Visibility), C.ToVisibility) << C.Name;
	}
	FCollisionResponseTemplate T;
	// An unknown name must be reported as a failure, so a caller can't take a leftover template
	// for a real profile.
	EXPECT_FALSE(UCollisionProfile::GetProfileTemplate(FName("NoSuchProfile"), T));

	FBodyShape S;
	// Basic shape names are accepted in lower case too. The extent is a half size, so the cube
	// measures 100 along each side.
	ASSERT_TRUE(FBodyShape::MakeBasicShape("cube", S));
	EXPECT_EQ(S.Kind, EBodyShapeKind::Box);
	EXPECT_EQ(S.BoxExtent, FVector(50.0));
	ASSERT_TRUE(FBodyShape::MakeBasicShape("Cone", S));
	EXPECT_EQ(S.Kind, EBodyShapeKind::Cone);
	EXPECT_FALSE(FBodyShape::MakeBasicShape("Teapot", S));
}
