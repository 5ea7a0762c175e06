/*
 * Axis-aligned boxes in three and two dimensions, each kept as a low corner, a high corner and a
 * validity flag. A default box is empty, and adding points with += grows it to the smallest box
 * that holds them. The queries read the corners without consulting the flag, so a caller that may
 * hold an empty box checks it first.
 */
#pragma once

#include "Math/Vector.h"

struct FBox
{
	FVector Min;
	FVector Max;
	bool IsValid = false;

	FBox() = default;
	/* The corners are stored as given, not sorted: InMin must not exceed InMax on any axis. */
	FBox(const FVector& InMin, const FVector& InMax) : Min(InMin), Max(InMax), IsValid(true) {}
	/* Extent is half the size: origin 0 with extent 50 runs from -50 to 50. */
	static FBox BuildAABB(const FVector& Origin, const FVector& Extent) { return FBox(Origin - Extent, Origin + Extent); }

	FBox& operator+=(const FVector& P)
	{
		if (IsValid)
		{
			Min = {FMath::Min(Min.X, P.X), FMath::Min(Min.Y, P.Y), FMath::Min(Min.Z, P.Z)};
			Max = {FMath::Max(Max.X, P.X), FMath::Max(Max.Y, P.Y), FMath::Max(Max.Z, P.Z)};
		}
		else
		{
			/* The first point replaces both corners; merging it would count the empty box's
			   corners as a point. */
			Min = Max = P;
			IsValid = true;
		}
		return *this;
	}
	FVector GetCenter() const { return (Min + Max) * 0.5; }
	FVector GetExtent() const { return (Max - Min) * 0.5; }
	FVector GetSize() const { return Max - Min; }
	/* A point exactly on a face is outside here, and inside for IsInsideOrOn. */
	bool IsInside(const FVector& P) const { return P.X > Min.X && P.X < Max.X && P.Y > Min.Y && P.Y < Max.Y && P.Z > Min.Z && P.Z < Max.Z; }
	bool IsInsideOrOn(const FVector& P) const { return P.X >= Min.X && P.X <= Max.X && P.Y >= Min.Y && P.Y <= Max.Y && P.Z >= Min.Z && P.Z <= Max.Z; }
	bool Intersect(const FBox& B) const
	{
		/* Two boxes are apart if a gap separates them on some axis. The comparisons are strict, so
		   boxes that merely touch, such as 0 to 1 and 1 to 2, do intersect. */
		return !(Min.X > B.Max.X || B.Min.X > Max.X || Min.Y > B.Max.Y || B.Min.Y > Max.Y || Min.Z > B.Max.Z || B.Min.Z > Max.Z);
	}
	/* Each face moves by W, so the size grows by 2 * W. A negative W shrinks the box, and beyond
	   half its size the corners cross. */
	FBox ExpandBy(double W) const { return FBox(Min - FVector(W), Max + FVector(W)); }
};

struct FBox2D
{
	FVector2D Min;
	FVector2D Max;
	bool bIsValid = false;

	FBox2D() = default;
	FBox2D(const FVector2D& InMin, const FVector2D& InMax) : Min(InMin), Max(InMax), bIsValid(true) {}

	FBox2D& operator+=(const FVector2D& P)
	{
		if (bIsValid)
		{
			Min = {FMath::Min(Min.X, P.X), FMath::Min(Min.Y, P.Y)};
			Max = {FMath::Max(Max.X, P.X), FMath::Max(Max.Y, P.Y)};
		}
		else
		{
			Min = Max = P;
			bIsValid = true;
		}
		return *this;
	}
	FVector2D GetCenter() const { return (Min + Max) * 0.5; }
	FVector2D GetExtent() const { return (Max - Min) * 0.5; }
	FVector2D GetSize() const { return Max - Min; }
	double GetArea() const { return (Max.X - Min.X) * (Max.Y - Min.Y); }
	bool IsInside(const FVector2D& P) const { return P.X > Min.X && P.X < Max.X && P.Y > Min.Y && P.Y < Max.Y; }
	bool IsInsideOrOn(const FVector2D& P) const { return P.X >= Min.X && P.X <= Max.X && P.Y >= Min.Y && P.Y <= Max.Y; }
	bool Intersect(const FBox2D& B) const { return !(Min.X > B.Max.X || B.Min.X > Max.X || Min.Y > B.Max.Y || B.Min.Y > Max.Y); }
	FBox2D ExpandBy(double W) const { return FBox2D(Min - FVector2D(W), Max + FVector2D(W)); }
};
