/*
 * Measures and paints text that can wrap over several lines. ComputeDesiredSize wraps to the width
 * it is offered and OnPaint to the width it was allotted, both through GetWrapWidth. Each reads
 * the bound text and wraps it afresh, so a changed binding shows at the next paint.
 */
#include "Widgets/Text/STextBlock.h"

#include "Fonts/FontMeasure.h"
#include "Rendering/DrawElements.h"

#include <cmath>

void STextBlock::Construct(const FArguments& InArgs)
{
	BoundText = InArgs._Text;
	Font = InArgs._Font;
	ColorAndOpacity = InArgs._ColorAndOpacity;
	WrapTextAt = InArgs._WrapTextAt;
	bAutoWrapText = InArgs._AutoWrapText;
	Justification = InArgs._Justification;
}

float STextBlock::GetWrapWidth(float Width) const
{
	// Zero means no wrapping. When both limits apply the smaller wins: a width of 300 with
	// WrapTextAt 200 gives 200.
	float Wrap = 0.0f;
	if (bAutoWrapText && std::isfinite(Width))
	{
		// A width of 0 would read as no wrapping, hence the minimum of 1.
		Wrap = FMath::Max(Width, 1.0f);
	}
	const float At = WrapTextAt.Get();
	if (std::isfinite(At) && At > 0.0f)
	{
		Wrap = Wrap > 0.0f ? FMath::Min(Wrap, At) : At;
	}
	return Wrap;
}

FVector2D STextBlock::ComputeDesiredSize(float MaxWidth) const
{
	const FString Text = BoundText.Get().ToString();
	TArray<FSlateTextLine> Lines;
	FSlateFontMeasure::WrapLines(Text, Font, GetWrapWidth(MaxWidth), Lines);
	float Widest = 0.0f;
	for (const FSlateTextLine& Line : Lines)
	{
		Widest = FMath::Max(Widest, Line.Width);
	}
	// Rounding up keeps the widest line from wrapping again at exactly this size; empty text still
	// takes one line's height.
	return FVector2D(std::ceil(Widest), FSlateFontMeasure::GetLineHeight(Font) * float(FMath::Max(1, Lines.Num())));
}

int32 STextBlock::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& CullingRect, FSlateWindowElementList& OutDrawElements, int32 LayerId) const
{
	const FString Text = BoundText.Get().ToString();
	const FLinearColor Color = ColorAndOpacity.Get().GetSpecifiedColor();
	TArray<FSlateTextLine> Lines;
	FSlateFontMeasure::WrapLines(Text, Font, GetWrapWidth(float(AllottedGeometry.Size.X)), Lines);
	const float LineHeight = FSlateFontMeasure::GetLineHeight(Font);
	const std::string& S = Text.ToStdString();
	for (int32 I = 0; I < Lines.Num(); ++I)
	{
		const FSlateTextLine& Line = Lines[I];
		double X = AllottedGeometry.Position.X;
		if (Justification == ETextJustify::Center)
		{
			// A line of 33.5 in a width of 100 starts at 33, a whole-pixel offset.
			X += std::floor((AllottedGeometry.Size.X - Line.Width) * 0.5);
		}
		else if (Justification == ETextJustify::Right)
		{
			X += std::floor(AllottedGeometry.Size.X - Line.Width);
		}
		const FVector2D Position(X, AllottedGeometry.Position.Y + LineHeight * I);
		// Begin and End are byte offsets into S, the same text that was wrapped above.
		FSlateDrawElement::MakeText(OutDrawElements, LayerId, Position, FString(S.substr(size_t(Line.Begin), size_t(Line.End - Line.Begin))), Font, CullingRect, Color);
	}
	return LayerId;
}
