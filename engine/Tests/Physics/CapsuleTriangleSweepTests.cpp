// The analytic capsule/triangle sweep against Bullet's general convex cast, on many random cases.

#include "Collision/BulletShapes.h"
#include "Collision/CapsuleTriangleSweep.h"

#include "CoreTypes.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// One random sweep, given in the same form to both methods. The capsule's axis is its local z
// turned by Rotation, and Motion is the whole path, so time 1 means Center + Motion.
struct FCase
{
	btVector3 Tri[3];
	btVector3 Center;
	btQuaternion Rotation;
	btScalar Radius;
	btScalar HalfLength; // of the straight part
	btVector3 Motion;
};

// On a miss it returns false and leaves both outputs as they were.
bool BulletSweep(const FCase& C, btScalar& OutTime, btVector3& OutNormal)
{
	// Bullet takes the full length of the straight part, hence twice the half length.
	btCapsuleShapeZ Capsule(C.Radius, 2 * C.HalfLength);
	btTriangleShape Tri(C.Tri[0], C.Tri[1], C.Tri[2]);
	// With Bullet's default margin the triangle would be thicker and be hit too early.
	Tri.setMargin(0);
	btVoronoiSimplexSolver Simplex;
	btGjkEpaPenetrationDepthSolver Epa;
	btContinuousConvexCollision Caster(&Capsule, &Tri, &Simplex, &Epa);
	btConvexCast::CastResult Result;
	Result.m_fraction = 1;
	btTransform From(C.Rotation, C.Center), To(C.Rotation, C.Center + C.Motion), Identity;
	Identity.setIdentity();
	// The length test keeps a near-zero normal from being normalized below, and a contact at
	// fraction 1 counts as a miss.
	if (Caster.calcTimeOfImpact(From, To, Identity, Identity, Result) && Result.m_normal.length2() > 0.0001 && Result.m_fraction < 1)
	{
		OutTime = Result.m_fraction;
		OutNormal = Result.m_normal.normalized();
		return true;
	}
	return false;
}

// Distance between the capsule's axis and the triangle at time T, minus the radius.
btScalar Gap(const FCase& C, btScalar T)
{
	const btVector3 Axis = btMatrix3x3(C.Rotation).getColumn(2) * C.HalfLength;
	const btVector3 Mid = C.Center + C.Motion * T;
	btVector3 N = (C.Tri[1] - C.Tri[0]).cross(C.Tri[2] - C.Tri[0]).normalized();
	btVector3 S, Q;
	return std::sqrt(CapsuleTriangleSweep::SegmentTriangleClosest(Mid + Axis, Mid - Axis, C.Tri, N, S, Q)) - C.Radius;
}
} // namespace

TEST(CapsuleTriangleSweep, AgreesWithTheGeneralConvexCast)
{
	// The seed is fixed so that a failing case number can be run again; adding or removing a draw
	// changes all the cases after it.
	std::mt19937 Rng(20261219);
	std::uniform_real_distribution<double> Unit(-1.0, 1.0);
	auto RandVec = [&](double Scale) { return btVector3(Unit(Rng), Unit(Rng), Unit(Rng)) * Scale; };
	int32 Compared = 0, Hits = 0;
	for (int32 i = 0; i < 4000; ++i)
	{
		FCase C;
		for (btVector3& V : C.Tri)
		{
			V = RandVec(150.0);
		}
		// Maps -1..1 to 0..1, so the radius runs from 5 to 50; a draw of 0 gives 27.5.
		C.Radius = 5.0 + 45.0 * (Unit(Rng) + 1.0) * 0.5;
		// Every fifth case has no straight part and is a sphere.
		C.HalfLength = (i % 5 == 0) ? 0.0 : 60.0 * (Unit(Rng) + 1.0) * 0.5;
		C.Center = RandVec(250.0);
		btVector3 Axis = RandVec(1.0);
		if (Axis.length2() < 1e-6)
		{
			continue;
		}
		C.Rotation = btQuaternion(Axis.normalized(), Unit(Rng) * SIMD_PI);
		// Aim roughly at the triangle so that a good share of cases hit.
		const btVector3 Target = (C.Tri[0] + C.Tri[1] + C.Tri[2]) / 3 + RandVec(80.0);
		// The factor runs from 0.4 to 1.6, so some paths stop short of the target and others go
		// through it.
		C.Motion = (Target - C.Center) * (1.0 + Unit(Rng) * 0.6);
		// The cross product is twice the area, so triangles under 50 square units are skipped.
		// That test comes first because Gap needs a usable normal. Cases that start in contact, or
		// within 0.05 of it, are skipped as well.
		if ((C.Tri[1] - C.Tri[0]).cross(C.Tri[2] - C.Tri[0]).length() < 100.0 || Gap(C, 0) <= 0.05)
		{
			continue;
		}

		const btVector3 A = C.Center + btMatrix3x3(C.Rotation).getColumn(2) * C.HalfLength;
		const btVector3 B = C.Center - btMatrix3x3(C.Rotation).getColumn(2) * C.HalfLength;
		CapsuleTriangleSweep::FResult Ours;
		const bool bOurs = CapsuleTriangleSweep::Sweep(A, B, C.Radius, C.Motion, C.Tri, Ours);
		btScalar BulletTime = 1;
		btVector3 BulletNormal;
		const bool bBullet = BulletSweep(C, BulletTime, BulletNormal);
		++Compared;
		if (bOurs)
		{
			++Hits;
			// At the reported time the capsule touches, and a little earlier it does not.
			EXPECT_NEAR(Gap(C, Ours.Time), 0.0, 1e-6) << "case " << i;
			// Clamped so that a hit in the first 1e-4 of the path is checked at the start, not
			// before it.
			const btScalar Before = std::max<btScalar>(0.0, Ours.Time - 1e-4);
			EXPECT_GT(Gap(C, Before), -1e-6) << "case " << i;
			EXPECT_NEAR(Ours.Normal.length(), 1.0, 1e-6) << "case " << i;
			EXPECT_LT(Ours.Normal.dot(C.Motion), 1e-9) << "case " << i;
		}
		if (bOurs != bBullet)
		{
			// Only grazing contacts may disagree.
			const btScalar T = bOurs ? Ours.Time : BulletTime;
			EXPECT_LT(std::fabs(Gap(C, T)), 0.05) << "case " << i << (bOurs ? " only ours hit" : " only Bullet hit");
			continue;
		}
		if (bOurs)
		{
			// The second term turns 0.05 units into a fraction of the path: a motion of 100 units
			// allows 0.002 + 0.0005 = 0.0025.
			EXPECT_NEAR(Ours.Time, BulletTime, 2e-3 + 0.05 / C.Motion.length()) << "case " << i;
		}
	}
	// Without these floors the test could pass after skipping nearly every case.
	EXPECT_GT(Compared, 2000);
	EXPECT_GT(Hits, 500);
}

TEST(CapsuleTriangleSweep, MovingAwayFromATouchedTriangleIsFreeAndMovingInIsBlockedAtOnce)
{
	const btVector3 Tri[3] = {{-100, -100, 0}, {100, -100, 0}, {0, 100, 0}};
	CapsuleTriangleSweep::FResult R;
	// Resting 1 unit into the face.
	const btVector3 A(0, 0, 49), B(0, 0, 149);
	// The lower end is at z 49 with radius 50, so the capsule reaches down to -1. Moving up or
	// along the face is free despite the overlap; moving down is stopped at time 0 with the normal
	// pointing up.
	EXPECT_FALSE(CapsuleTriangleSweep::Sweep(A, B, 50, btVector3(0, 0, 10), Tri, R));
	EXPECT_FALSE(CapsuleTriangleSweep::Sweep(A, B, 50, btVector3(10, 0, 0), Tri, R));
	ASSERT_TRUE(CapsuleTriangleSweep::Sweep(A, B, 50, btVector3(0, 0, -10), Tri, R));
	EXPECT_EQ(R.Time, 0);
	EXPECT_NEAR(R.Normal.z(), 1.0, 1e-9);
}
