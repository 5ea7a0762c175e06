#pragma once

#include "CoreMinimal.h"
#include "Fonts/SlateFontInfo.h"
#include "Layout/Geometry.h"
#include "Styling/SlateBrush.h"

class FSlateWindowElementList;

// One thing a paint pass asks to draw, in layer space, clipped to ClipRect.
struct FSlateDrawElement
{
	enum class EKind : uint8
	{
		// A filled rectangle.
		Box,
		// One line of text with its top-left corner at Rect's; Rect spans the measured line.
		Text,
	};

	EKind Kind = EKind::Box;
	int32 LayerId = 0;
	FSlateRect Rect;
	FSlateRect ClipRect;
	FLinearColor Color = FLinearColor::White;
	FString Text;
	FSlateFontInfo Font;

	static void MakeBox(FSlateWindowElementList& List, int32 LayerId, const FGeometry& Geometry, const FSlateBrush* Brush, const FSlateRect& ClipRect, const FLinearColor& Tint = FLinearColor::White);
	static void MakeRect(FSlateWindowElementList& List, int32 LayerId, const FSlateRect& Rect, const FSlateRect& ClipRect, const FLinearColor& Color);
	// A one-pixel frame just inside Rect.
	static void MakeOutline(FSlateWindowElementList& List, int32 LayerId, const FSlateRect& Rect, const FSlateRect& ClipRect, const FLinearColor& Color);
	static void MakeText(FSlateWindowElementList& List, int32 LayerId, const FVector2D& Position, const FString& Text, const FSlateFontInfo& Font, const FSlateRect& ClipRect, const FLinearColor& Color);
};

// What a paint pass produced, in drawing order. The null renderer keeps it as the frame's record.
class FSlateWindowElementList
{
public:
	void Reset(const FVector2D& InViewportSize)
	{
		Elements.Reset();
		ViewportSize = InViewportSize;
	}
	void Add(FSlateDrawElement&& Element);
	const TArray<FSlateDrawElement>& GetElements() const { return Elements; }
	const FVector2D& GetViewportSize() const { return ViewportSize; }

	// The text lines drawn, in order.
	TArray<FString> GetTexts() const;
	// The first text element whose text contains Part, or null.
	const FSlateDrawElement* FindText(const FString& Part) const;

private:
	TArray<FSlateDrawElement> Elements;
	FVector2D ViewportSize = FVector2D(0.0, 0.0);
};
