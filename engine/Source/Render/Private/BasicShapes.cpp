/*
 * Builds the vertex and index lists of a few basic shapes by appending to an FBuilder, whose
 * geometry is then moved out to the caller. Each shape routine first adds its corners through
 * Vertex, which returns the index that Triangle expects, so a corner must exist before a triangle
 * names it. Positions stay within 50 units of the origin on each axis, and corners are repeated
 * wherever two surfaces need different normals or texture coordinates.
 */
#include "BasicShapes.h"

#include <cmath>

namespace
{
constexpr int32 RoundSegments = 32;
constexpr int32 SphereRings = 16;

struct FBuilder
{
	FShapeGeometry Geometry;

	// Appends eight floats in the order position, normal, texture coordinate; NumVertices divides
	// by that same eight. The normal is brought to unit length here, so callers may pass a longer
	// one, as BuildCone does with (2 cos, 2 sin, 1).
	uint32 Vertex(const FVector& P, const FVector& N, double U, double V)
	{
		const FVector Unit = N.GetSafeNormal();
		for (const double Value : {P.X, P.Y, P.Z, Unit.X, Unit.Y, Unit.Z, U, V})
		{
			Geometry.Vertices.push_back(static_cast<float>(Value));
		}
		return static_cast<uint32>(Geometry.NumVertices() - 1);
	}

	// A, B, C are given with (B - A) x (C - A) pointing out of the shape. The frame is left-handed, so
	// seen from outside that order runs clockwise; stored reversed, a face the viewer sees is
	// counter-clockwise on screen, the same rule the procedural meshes follow (BL, BR, TR is front).
	void Triangle(uint32 A, uint32 B, uint32 C)
	{
		Geometry.Indices.push_back(A);
		Geometry.Indices.push_back(C);
		Geometry.Indices.push_back(B);
	}
};

FVector Ring(double Angle, double Radius, double Z)
{
	return FVector(std::cos(Angle) * Radius, std::sin(Angle) * Radius, Z);
}

void BuildCube(FBuilder& B)
{
	// Each face: its normal and two tangents with U x V = N.
	const FVector Faces[6][3] = {
		{FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1)},
		{FVector(-1, 0, 0), FVector(0, 0, 1), FVector(0, 1, 0)},
		{FVector(0, 1, 0), FVector(0, 0, 1), FVector(1, 0, 0)},
		{FVector(0, -1, 0), FVector(1, 0, 0), FVector(0, 0, 1)},
		{FVector(0, 0, 1), FVector(1, 0, 0), FVector(0, 1, 0)},
		{FVector(0, 0, -1), FVector(0, 1, 0), FVector(1, 0, 0)},
	};
	// Each face gets four corners of its own, 24 in all, because a corner shared by three faces
	// could not hold three normals. P0 to P1 runs along U and P1 to P2 along V, so the cross
	// product Triangle asks for points along U x V = N, outward.
	for (const auto& Face : Faces)
	{
		const FVector& N = Face[0];
		const FVector& U = Face[1];
		const FVector& V = Face[2];
		const FVector C = N * 50.0;
		const uint32 P0 = B.Vertex(C - U * 50.0 - V * 50.0, N, 0.0, 1.0);
		const uint32 P1 = B.Vertex(C + U * 50.0 - V * 50.0, N, 1.0, 1.0);
		const uint32 P2 = B.Vertex(C + U * 50.0 + V * 50.0, N, 1.0, 0.0);
		const uint32 P3 = B.Vertex(C - U * 50.0 + V * 50.0, N, 0.0, 0.0);
		B.Triangle(P0, P1, P2);
		B.Triangle(P0, P2, P3);
	}
}

void BuildSphere(FBuilder& B, int32 Segments, int32 Rings)
{
	// One column more than there are segments: the last lies on the first but carries u = 1
	// instead of 0, so the texture does not run backwards across the seam.
	const int32 Columns = Segments + 1;
	for (int32 Ring = 0; Ring <= Rings; ++Ring)
	{
		const double Theta = UE_PI * Ring / Rings;
		for (int32 Seg = 0; Seg <= Segments; ++Seg)
		{
			const double Phi = 2.0 * UE_PI * Seg / Segments;
			const FVector N(std::sin(Theta) * std::cos(Phi), std::sin(Theta) * std::sin(Phi), std::cos(Theta));
			B.Vertex(N * 50.0, N, static_cast<double>(Seg) / Segments, static_cast<double>(Ring) / Rings);
		}
	}
	for (int32 Ring = 0; Ring < Rings; ++Ring)
	{
		for (int32 Seg = 0; Seg < Segments; ++Seg)
		{
			const uint32 A = static_cast<uint32>(Ring * Columns + Seg);
			const uint32 Bv = A + Columns;
			const uint32 C = Bv + 1;
			const uint32 D = A + 1;
			if (Ring > 0)
			{
				B.Triangle(A, Bv, C);
			}
			if (Ring < Rings - 1)
			{
				B.Triangle(A, C, D);
			}
		}
	}
}

void Cap(FBuilder& B, double Z, bool bTop)
{
	const FVector N(0.0, 0.0, bTop ? 1.0 : -1.0);
	const uint32 Centre = B.Vertex(FVector(0.0, 0.0, Z), N, 0.5, 0.5);
	const uint32 First = static_cast<uint32>(B.Geometry.NumVertices());
	for (int32 Seg = 0; Seg <= RoundSegments; ++Seg)
	{
		const double Phi = 2.0 * UE_PI * Seg / RoundSegments;
		B.Vertex(Ring(Phi, 50.0, Z), N, 0.5 + 0.5 * std::cos(Phi), 0.5 - 0.5 * std::sin(Phi));
	}
	for (int32 Seg = 0; Seg < RoundSegments; ++Seg)
	{
		const uint32 P = First + Seg;
		if (bTop)
		{
			B.Triangle(Centre, P, P + 1);
		}
		else
		{
			// Seen from below the rim runs the other way, so the bottom swaps two corners to keep
			// (B - A) x (C - A) along -Z.
			B.Triangle(Centre, P + 1, P);
		}
	}
}

void BuildCylinder(FBuilder& B)
{
	const uint32 First = static_cast<uint32>(B.Geometry.NumVertices());
	for (int32 Seg = 0; Seg <= RoundSegments; ++Seg)
	{
		const double Phi = 2.0 * UE_PI * Seg / RoundSegments;
		const FVector N = Ring(Phi, 1.0, 0.0);
		const double U = static_cast<double>(Seg) / RoundSegments;
		B.Vertex(Ring(Phi, 50.0, -50.0), N, U, 1.0);
		B.Vertex(Ring(Phi, 50.0, 50.0), N, U, 0.0);
	}
	for (int32 Seg = 0; Seg < RoundSegments; ++Seg)
	{
		// Side vertices alternate bottom and top, so segment 3 starts at First + 6 and its next
		// column at First + 8.
		const uint32 Bottom = First + Seg * 2;
		const uint32 Top = Bottom + 1;
		B.Triangle(Bottom, Bottom + 2, Top + 2);
		B.Triangle(Bottom, Top + 2, Top);
	}
	Cap(B, 50.0, true);
	Cap(B, -50.0, false);
}

void BuildCone(FBuilder& B)
{
	// The side leans in by half its height: its normal is (2 cos, 2 sin, 1) normalised.
	for (int32 Seg = 0; Seg < RoundSegments; ++Seg)
	{
		const double Phi0 = 2.0 * UE_PI * Seg / RoundSegments;
		const double Phi1 = 2.0 * UE_PI * (Seg + 1) / RoundSegments;
		// The apex is stored once per segment with the normal halfway between its edges: segment 0
		// spans 0 to 11.25 degrees and takes 5.625.
		const double Mid = (Phi0 + Phi1) * 0.5;
		const uint32 A = B.Vertex(Ring(Phi0, 50.0, -50.0), Ring(Phi0, 2.0, 1.0), static_cast<double>(Seg) / RoundSegments, 1.0);
		const uint32 Bv = B.Vertex(Ring(Phi1, 50.0, -50.0), Ring(Phi1, 2.0, 1.0), static_cast<double>(Seg + 1) / RoundSegments, 1.0);
		const uint32 Apex = B.Vertex(FVector(0.0, 0.0, 50.0), Ring(Mid, 2.0, 1.0), (Seg + 0.5) / RoundSegments, 0.0);
		B.Triangle(A, Bv, Apex);
	}
	Cap(B, -50.0, false);
}

void BuildPlane(FBuilder& B)
{
	const FVector N(0.0, 0.0, 1.0);
	const uint32 P0 = B.Vertex(FVector(-50.0, -50.0, 0.0), N, 0.0, 1.0);
	const uint32 P1 = B.Vertex(FVector(50.0, -50.0, 0.0), N, 1.0, 1.0);
	const uint32 P2 = B.Vertex(FVector(50.0, 50.0, 0.0), N, 1.0, 0.0);
	const uint32 P3 = B.Vertex(FVector(-50.0, 50.0, 0.0), N, 0.0, 0.0);
	B.Triangle(P0, P1, P2);
	B.Triangle(P0, P2, P3);
}
} // namespace

FShapeGeometry BuildBasicShape(EBasicShape Shape)
{
	FBuilder B;
	switch (Shape)
	{
	case EBasicShape::Cube:
		BuildCube(B);
		break;
	case EBasicShape::Sphere:
		BuildSphere(B, RoundSegments, SphereRings);
		break;
	case EBasicShape::Cylinder:
		BuildCylinder(B);
		break;
	case EBasicShape::Cone:
		BuildCone(B);
		break;
	case EBasicShape::Plane:
		BuildPlane(B);
		break;
	}
	// B.Geometry is a member, not a whole local, so without the move its vectors would be copied.
	return std::move(B.Geometry);
}

FShapeGeometry BuildSphereShape(int32 Segments, int32 Rings)
{
	FBuilder B;
	// BuildSphere divides by both counts; 3 and 2 are the least it is given here, so zero or
	// negative requests are raised.
	BuildSphere(B, FMath::Max(Segments, 3), FMath::Max(Rings, 2));
	return std::move(B.Geometry);
}
