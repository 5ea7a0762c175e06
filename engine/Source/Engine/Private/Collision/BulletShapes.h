#pragma once

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>

// A unit sphere, cylinder or cone stretched per axis. Bullet's own cylinder and cone are round only,
// and a basic-shape instance may be scaled unevenly (an ellipsoidal mound, an oval pillar). The support
// of the stretched shape S*K along v is S * support_K(S * v), exact and cheap.
class FBtScaledUnitShape : public btConvexInternalShape
{
public:
	enum EKind
	{
		Sphere,
		Cylinder, // radius 1, z from -1 to 1
		Cone,	  // base of radius 1 at z = -1, apex at z = 1
	};

	FBtScaledUnitShape(EKind InKind, const btVector3& SemiAxes, btScalar InMargin) : Kind(InKind)
	{
		m_shapeType = CUSTOM_CONVEX_SHAPE_TYPE;
		const btScalar MinAxis = std::min(SemiAxes.x(), std::min(SemiAxes.y(), SemiAxes.z()));
		const btScalar M = std::min(InMargin, MinAxis * btScalar(0.25));
		btConvexInternalShape::setMargin(M);
		Inner = SemiAxes - btVector3(M, M, M);
	}

	btVector3 localGetSupportingVertexWithoutMargin(const btVector3& V) const override
	{
		return Inner * UnitSupport(Inner * V);
	}

	void batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3* Vectors, btVector3* Out, int Count) const override
	{
		for (int i = 0; i < Count; ++i)
		{
			Out[i] = localGetSupportingVertexWithoutMargin(Vectors[i]);
		}
	}

	void calculateLocalInertia(btScalar Mass, btVector3& Inertia) const override
	{
		const btVector3 E = Inner * btScalar(2);
		Inertia = btVector3(E.y() * E.y() + E.z() * E.z(), E.x() * E.x() + E.z() * E.z(), E.x() * E.x() + E.y() * E.y()) * (Mass / btScalar(12));
	}

	// Margins are fixed at construction: the inner shape was shrunk by them.
	void setMargin(btScalar) override {}
	const char* getName() const override { return "ScaledUnitShape"; }

private:
	btVector3 UnitSupport(const btVector3& D) const
	{
		switch (Kind)
		{
		case Sphere:
		{
			const btScalar L = D.length();
			return L > btScalar(0) ? D / L : btVector3(1, 0, 0);
		}
		case Cylinder:
		{
			const btScalar L = std::sqrt(D.x() * D.x() + D.y() * D.y());
			const btScalar Z = D.z() >= 0 ? btScalar(1) : btScalar(-1);
			return L > btScalar(0) ? btVector3(D.x() / L, D.y() / L, Z) : btVector3(0, 0, Z);
		}
		case Cone:
		default:
		{
			const btScalar L = std::sqrt(D.x() * D.x() + D.y() * D.y());
			// The apex scores D.z; the best rim point scores L - D.z.
			if (D.z() >= L - D.z())
			{
				return btVector3(0, 0, 1);
			}
			return L > btScalar(0) ? btVector3(D.x() / L, D.y() / L, -1) : btVector3(0, 0, -1);
		}
		}
	}

	EKind Kind;
	btVector3 Inner;
};
