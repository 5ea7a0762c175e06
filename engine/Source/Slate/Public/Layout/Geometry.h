#pragma once

#include "CoreMinimal.h"
#include "Layout/Margin.h"

// An axis-aligned rectangle in layer space (pixels from the top left).
struct FSlateRect
{
	float Left = 0.0f;
	float Top = 0.0f;
	float Right = 0.0f;
	float Bottom = 0.0f;

	constexpr FSlateRect() = default;
	constexpr FSlateRect(float InLeft, float InTop, float InRight, float InBottom) : Left(InLeft), Top(InTop), Right(InRight), Bottom(InBottom) {}

	float GetWidth() const { return Right - Left; }
	float GetHeight() const { return Bottom - Top; }
	bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
	bool ContainsPoint(const FVector2D& P) const { return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom; }
	FSlateRect IntersectionWith(const FSlateRect& O) const
	{
		FSlateRect R(FMath::Max(Left, O.Left), FMath::Max(Top, O.Top), FMath::Min(Right, O.Right), FMath::Min(Bottom, O.Bottom));
		if (R.Right < R.Left) R.Right = R.Left;
		if (R.Bottom < R.Top) R.Bottom = R.Top;
		return R;
	}
	bool operator==(const FSlateRect& O) const { return Left == O.Left && Top == O.Top && Right == O.Right && Bottom == O.Bottom; }
};

// Where a widget was placed: its top-left corner in layer space and its size. The layer works at a
// scale of 1, so local and absolute units are the same pixels.
struct FGeometry
{
	FVector2D Position = FVector2D(0.0, 0.0);
	FVector2D Size = FVector2D(0.0, 0.0);

	FGeometry() = default;
	FGeometry(const FVector2D& InPosition, const FVector2D& InSize) : Position(InPosition), Size(InSize) {}

	const FVector2D& GetLocalSize() const { return Size; }
	const FVector2D& GetAbsolutePosition() const { return Position; }
	FVector2D GetAbsoluteSize() const { return Size; }
	FVector2D AbsoluteToLocal(const FVector2D& P) const { return P - Position; }
	FVector2D LocalToAbsolute(const FVector2D& P) const { return P + Position; }
	bool IsUnderLocation(const FVector2D& P) const { return GetLayoutRect().ContainsPoint(P); }
	FSlateRect GetLayoutRect() const { return FSlateRect(float(Position.X), float(Position.Y), float(Position.X + Size.X), float(Position.Y + Size.Y)); }
	// A child at Offset (local) of the given size.
	FGeometry MakeChild(const FVector2D& Offset, const FVector2D& ChildSize) const { return FGeometry(Position + Offset, ChildSize); }
	// The space left inside a margin.
	FGeometry Inset(const FMargin& M) const
	{
		return FGeometry(Position + FVector2D(M.Left, M.Top), FVector2D(FMath::Max(0.0, Size.X - M.GetTotalSpaceAlongX()), FMath::Max(0.0, Size.Y - M.GetTotalSpaceAlongY())));
	}
};
