#pragma once

#include <LinearMath/btVector3.h>

#include <algorithm>
#include <cmath>

// Exact first contact of a capsule (segment A..B inflated by Radius; A == B for a sphere) moving by D
// with a triangle, for t in [0, 1]. Walking characters sweep their capsules over ground meshes every
// tick, and the general convex cast costs several times more per triangle than this.
namespace CapsuleTriangleSweep
{
struct FResult
{
	btScalar Time = 1;
	btVector3 Normal{0, 0, 0}; // from the triangle toward the capsule
	btVector3 Point{0, 0, 0};  // on the triangle
};

inline btVector3 ClosestPointOnTriangle(const btVector3& P, const btVector3& A, const btVector3& B, const btVector3& C)
{
	const btVector3 AB = B - A, AC = C - A, AP = P - A;
	const btScalar D1 = AB.dot(AP), D2 = AC.dot(AP);
	if (D1 <= 0 && D2 <= 0)
	{
		return A;
	}
	const btVector3 BP = P - B;
	const btScalar D3 = AB.dot(BP), D4 = AC.dot(BP);
	if (D3 >= 0 && D4 <= D3)
	{
		return B;
	}
	const btScalar VC = D1 * D4 - D3 * D2;
	if (VC <= 0 && D1 >= 0 && D3 <= 0)
	{
		return A + AB * (D1 / (D1 - D3));
	}
	const btVector3 CP = P - C;
	const btScalar D5 = AB.dot(CP), D6 = AC.dot(CP);
	if (D6 >= 0 && D5 <= D6)
	{
		return C;
	}
	const btScalar VB = D5 * D2 - D1 * D6;
	if (VB <= 0 && D2 >= 0 && D6 <= 0)
	{
		return A + AC * (D2 / (D2 - D6));
	}
	const btScalar VA = D3 * D6 - D5 * D4;
	if (VA <= 0 && (D4 - D3) >= 0 && (D5 - D6) >= 0)
	{
		return B + (C - B) * ((D4 - D3) / ((D4 - D3) + (D5 - D6)));
	}
	const btScalar Denom = btScalar(1) / (VA + VB + VC);
	return A + AB * (VB * Denom) + AC * (VC * Denom);
}

// Closest points of segments P1..Q1 and P2..Q2.
inline void ClosestPointsSegmentSegment(const btVector3& P1, const btVector3& Q1, const btVector3& P2, const btVector3& Q2, btVector3& C1, btVector3& C2)
{
	const btVector3 D1 = Q1 - P1, D2 = Q2 - P2, R = P1 - P2;
	const btScalar A = D1.dot(D1), E = D2.dot(D2), F = D2.dot(R);
	const btScalar Eps = btScalar(1e-12);
	btScalar S = 0, T = 0;
	if (A <= Eps && E <= Eps)
	{
		C1 = P1;
		C2 = P2;
		return;
	}
	if (A <= Eps)
	{
		T = std::clamp(F / E, btScalar(0), btScalar(1));
	}
	else
	{
		const btScalar C = D1.dot(R);
		if (E <= Eps)
		{
			S = std::clamp(-C / A, btScalar(0), btScalar(1));
		}
		else
		{
			const btScalar B = D1.dot(D2);
			const btScalar Denom = A * E - B * B;
			S = Denom > Eps * A * E ? std::clamp((B * F - C * E) / Denom, btScalar(0), btScalar(1)) : btScalar(0);
			T = (B * S + F) / E;
			if (T < 0)
			{
				T = 0;
				S = std::clamp(-C / A, btScalar(0), btScalar(1));
			}
			else if (T > 1)
			{
				T = 1;
				S = std::clamp((B - C) / A, btScalar(0), btScalar(1));
			}
		}
	}
	C1 = P1 + D1 * S;
	C2 = P2 + D2 * T;
}

inline bool InsideTriangle(const btVector3& P, const btVector3& A, const btVector3& B, const btVector3& C, const btVector3& N)
{
	const btScalar Tol = btScalar(-1e-9);
	return N.dot((B - A).cross(P - A)) >= Tol && N.dot((C - B).cross(P - B)) >= Tol && N.dot((A - C).cross(P - C)) >= Tol;
}

// Closest points between segment A..B and the triangle; returns the squared distance.
inline btScalar SegmentTriangleClosest(const btVector3& A, const btVector3& B, const btVector3* V, const btVector3& N, btVector3& OnSegment, btVector3& OnTriangle)
{
	const btScalar SA = N.dot(A - V[0]), SB = N.dot(B - V[0]);
	if ((SA <= 0 && SB >= 0) || (SA >= 0 && SB <= 0))
	{
		const btScalar Den = SA - SB;
		const btVector3 I = Den != 0 ? A + (B - A) * (SA / Den) : A;
		if (InsideTriangle(I, V[0], V[1], V[2], N))
		{
			OnSegment = I;
			OnTriangle = I;
			return 0;
		}
	}
	btScalar Best = BT_LARGE_FLOAT;
	auto Consider = [&](const btVector3& S, const btVector3& T) {
		const btScalar D = (S - T).length2();
		if (D < Best)
		{
			Best = D;
			OnSegment = S;
			OnTriangle = T;
		}
	};
	Consider(A, ClosestPointOnTriangle(A, V[0], V[1], V[2]));
	Consider(B, ClosestPointOnTriangle(B, V[0], V[1], V[2]));
	for (int i = 0; i < 3; ++i)
	{
		btVector3 S, T;
		ClosestPointsSegmentSegment(A, B, V[i], V[(i + 1) % 3], S, T);
		Consider(S, T);
	}
	return Best;
}

// At most the distance between segment P..Q and the points that segment A..B passes over moving by D.
inline btScalar SweptSegmentDistanceBound(const btVector3& A, const btVector3& B, const btVector3& D, const btVector3& P, const btVector3& Q)
{
	const btVector3 Corners[4] = {A, B, B + D, A + D};
	const btVector3 N = (B - A).cross(D);
	const btScalar Area = N.length();
	const btScalar Longest = std::sqrt(std::max((B - A).length2(), D.length2()));
	btVector3 S, T;
	if (Area > btScalar(1e-6) * Longest * Longest)
	{
		const btVector3 Unit = N / Area;
		const btVector3 First[3] = {Corners[0], Corners[1], Corners[2]};
		const btVector3 Second[3] = {Corners[0], Corners[2], Corners[3]};
		return std::sqrt(std::min(SegmentTriangleClosest(P, Q, First, Unit, S, T), SegmentTriangleClosest(P, Q, Second, Unit, S, T)));
	}
	// A sliver (or a line): its rim, less its width.
	btScalar Best = BT_LARGE_FLOAT;
	for (int i = 0; i < 4; ++i)
	{
		ClosestPointsSegmentSegment(P, Q, Corners[i], Corners[(i + 1) % 4], S, T);
		Best = std::min(Best, (S - T).length2());
	}
	return std::sqrt(Best) - (Longest > 0 ? Area / Longest : btScalar(0));
}

// First t in [0, 1] where O + t*D enters the sphere (C, R); the start must be outside.
inline bool RaySphere(const btVector3& O, const btVector3& D, const btVector3& C, btScalar R, btScalar& T)
{
	const btVector3 W = O - C;
	const btScalar A = D.dot(D), B = W.dot(D), Cc = W.dot(W) - R * R;
	if (Cc <= 0 || B >= 0 || A <= 0)
	{
		return false;
	}
	const btScalar Disc = B * B - A * Cc;
	if (Disc < 0)
	{
		return false;
	}
	T = (-B - std::sqrt(Disc)) / A;
	return T >= 0 && T <= 1;
}

// First t in [0, 1] where O + t*D enters the finite cylinder round P..Q of radius R (sides only).
inline bool RayCylinder(const btVector3& O, const btVector3& D, const btVector3& P, const btVector3& Q, btScalar R, btScalar& T)
{
	const btVector3 Axis = Q - P;
	const btScalar Len2 = Axis.length2();
	if (Len2 <= btScalar(1e-12))
	{
		return false;
	}
	const btVector3 U = Axis / std::sqrt(Len2);
	const btVector3 W = O - P;
	const btVector3 DD = D - U * D.dot(U);
	const btVector3 WW = W - U * W.dot(U);
	const btScalar A = DD.dot(DD), B = DD.dot(WW), C = WW.dot(WW) - R * R;
	if (A <= btScalar(1e-12) || C <= 0 || B >= 0)
	{
		return false;
	}
	const btScalar Disc = B * B - A * C;
	if (Disc < 0)
	{
		return false;
	}
	T = (-B - std::sqrt(Disc)) / A;
	if (T < 0 || T > 1)
	{
		return false;
	}
	const btScalar Along = (O + D * T - P).dot(Axis) / Len2;
	return Along >= 0 && Along <= 1;
}

// False when the capsule never touches the triangle on the way, or moves away from a triangle it
// already touches. A capsule that starts touching and moves closer hits at Time 0.
inline bool Sweep(const btVector3& A, const btVector3& B, btScalar Radius, const btVector3& D, const btVector3* V, FResult& Out)
{
	btVector3 N = (V[1] - V[0]).cross(V[2] - V[0]);
	const btScalar NLen = N.length();
	if (NLen <= btScalar(1e-12))
	{
		return false;
	}
	N /= NLen;

	btVector3 OnSeg, OnTri;
	const btScalar Dist2 = SegmentTriangleClosest(A, B, V, N, OnSeg, OnTri);
	if (Dist2 <= Radius * Radius)
	{
		btVector3 Away = OnSeg - OnTri;
		const btScalar L = Away.length();
		Away = L > btScalar(1e-9) ? Away / L : (N.dot(D) > 0 ? -N : N);
		if (Away.dot(D) >= 0)
		{
			return false;
		}
		Out.Time = 0;
		Out.Normal = Away;
		Out.Point = OnTri;
		return true;
	}

	btScalar Best = 2;
	btVector3 BestNormal, BestPoint;
	auto Take = [&](btScalar T, const btVector3& Normal, const btVector3& Point) {
		if (T < Best)
		{
			Best = T;
			BestNormal = Normal;
			BestPoint = Point;
		}
	};

	const bool bSphere = (B - A).length2() <= btScalar(1e-12);
	const btVector3 Ends[2] = {A, B};
	for (int e = 0; e < (bSphere ? 1 : 2); ++e)
	{
		const btVector3& E = Ends[e];
		// The face.
		const btScalar S0 = N.dot(E - V[0]);
		const btScalar S1 = S0 + N.dot(D);
		if ((S0 > Radius && S1 < Radius) || (S0 < -Radius && S1 > -Radius))
		{
			const btScalar Side = S0 > 0 ? btScalar(1) : btScalar(-1);
			const btScalar T = (S0 - Side * Radius) / (S0 - S1);
			const btVector3 Q = E + D * T - N * (Side * Radius);
			if (InsideTriangle(Q, V[0], V[1], V[2], N))
			{
				Take(T, N * Side, Q);
			}
		}
		// Edges and corners.
		for (int i = 0; i < 3; ++i)
		{
			btScalar T;
			const btVector3& P = V[i];
			const btVector3& Q = V[(i + 1) % 3];
			if (RayCylinder(E, D, P, Q, Radius, T))
			{
				const btVector3 C = E + D * T;
				const btVector3 Axis = Q - P;
				const btVector3 OnEdge = P + Axis * ((C - P).dot(Axis) / Axis.length2());
				Take(T, (C - OnEdge) / Radius, OnEdge);
			}
			if (RaySphere(E, D, P, Radius, T))
			{
				Take(T, (E + D * T - P) / Radius, P);
			}
		}
	}
	if (!bSphere)
	{
		// The capsule's side against the triangle's corners: a corner moving by -D meets the cylinder.
		for (int i = 0; i < 3; ++i)
		{
			btScalar T;
			if (RayCylinder(V[i], -D, A, B, Radius, T))
			{
				const btVector3 Axis = B - A;
				const btVector3 C = V[i] - D * T;
				const btVector3 OnAxis = A + Axis * ((C - A).dot(Axis) / Axis.length2());
				Take(T, (OnAxis - C) / Radius, V[i]);
			}
		}
		// The capsule's side against the triangle's edges, both touching inside their lengths.
		const btVector3 Axis = B - A;
		for (int i = 0; i < 3; ++i)
		{
			const btVector3& P = V[i];
			const btVector3& Q = V[(i + 1) % 3];
			btVector3 M = Axis.cross(Q - P);
			const btScalar ML = M.length();
			if (ML <= btScalar(1e-9) * std::sqrt(Axis.length2() * (Q - P).length2()))
			{
				continue;
			}
			M /= ML;
			const btScalar C0 = M.dot(A - P);
			const btScalar Rate = M.dot(D);
			btScalar T;
			if (C0 > Radius && Rate < 0)
			{
				T = (C0 - Radius) / -Rate;
			}
			else if (C0 < -Radius && Rate > 0)
			{
				T = (-Radius - C0) / Rate;
			}
			else
			{
				continue;
			}
			if (T > 1)
			{
				continue;
			}
			// Where the two lines come closest at that moment.
			const btVector3 A1 = A + D * T;
			const btVector3 E1 = Q - P;
			const btVector3 R = A1 - P;
			const btScalar a = Axis.dot(Axis), b = Axis.dot(E1), c = E1.dot(E1), d = Axis.dot(R), f = E1.dot(R);
			const btScalar Den = a * c - b * b;
			if (Den <= btScalar(1e-12))
			{
				continue;
			}
			const btScalar S = (b * f - c * d) / Den;
			const btScalar U = (a * f - b * d) / Den;
			if (S < 0 || S > 1 || U < 0 || U > 1)
			{
				continue;
			}
			Take(T, M * (C0 > 0 ? btScalar(1) : btScalar(-1)), P + E1 * U);
		}
	}
	if (Best > 1)
	{
		return false;
	}
	Out.Time = Best;
	Out.Normal = BestNormal;
	Out.Point = BestPoint;
	return true;
}
} // namespace CapsuleTriangleSweep
