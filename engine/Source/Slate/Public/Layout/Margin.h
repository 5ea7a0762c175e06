/*
 * Stores four side widths and sums opposite sides, so layout code can read how much width and
 * height a margin adds. Nothing here clamps the values, so negative sides go straight into the
 * sums.
 */
#pragma once

#include "CoreMinimal.h"

// Space around a widget, in Slate units (one unit is one pixel at the layer's scale of 1).
struct FMargin
{
	float Left = 0.0f;
	float Top = 0.0f;
	float Right = 0.0f;
	float Bottom = 0.0f;

	constexpr FMargin() = default;
	constexpr FMargin(float Uniform) : Left(Uniform), Top(Uniform), Right(Uniform), Bottom(Uniform) {}
	// FMargin(4, 2) gives 4 left and right, 2 top and bottom: 8 across, 4 down.
	constexpr FMargin(float Horizontal, float Vertical) : Left(Horizontal), Top(Vertical), Right(Horizontal), Bottom(Vertical) {}
	constexpr FMargin(float InLeft, float InTop, float InRight, float InBottom) : Left(InLeft), Top(InTop), Right(InRight), Bottom(InBottom) {}

	constexpr float GetTotalSpaceAlongX() const { return Left + Right; }
	constexpr float GetTotalSpaceAlongY() const { return Top + Bottom; }
	FVector2D GetDesiredSize() const { return FVector2D(Left + Right, Top + Bottom); }
	constexpr bool operator==(const FMargin& O) const { return Left == O.Left && Top == O.Top && Right == O.Right && Bottom == O.Bottom; }
};
