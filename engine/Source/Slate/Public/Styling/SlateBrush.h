#pragma once

#include "Styling/SlateColor.h"

namespace ESlateBrushDrawType
{
enum Type : uint8
{
	NoDrawType,
	// A filled rectangle in the brush's tint.
	Image,
};
}

// How a widget fills its area. Only plain colours are drawn.
struct FSlateBrush
{
	ESlateBrushDrawType::Type DrawAs = ESlateBrushDrawType::Image;
	FSlateColor TintColor = FSlateColor(FLinearColor::White);
	FVector2D ImageSize = FVector2D(32.0, 32.0);
};

// A brush of one plain colour.
struct FSlateColorBrush : FSlateBrush
{
	explicit FSlateColorBrush(const FLinearColor& InColor) { TintColor = FSlateColor(InColor); }
};

// A brush that draws nothing.
struct FSlateNoResource : FSlateBrush
{
	FSlateNoResource() { DrawAs = ESlateBrushDrawType::NoDrawType; }
};
