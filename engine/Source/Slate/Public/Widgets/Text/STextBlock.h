#pragma once

#include "Fonts/SlateFontInfo.h"
#include "Internationalization/Text.h"
#include "Styling/CoreStyle.h"
#include "Styling/SlateColor.h"
#include "Widgets/SLeafWidget.h"

// Text: its line breaks start new lines; with AutoWrapText the lines also wrap at the width the text is
// given, and with WrapTextAt at that width. An empty text is one empty line high.
class STextBlock : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(STextBlock)
		: _Font(FCoreStyle::GetDefaultFontStyle("Regular", 10)), _AutoWrapText(false), _Justification(ETextJustify::Left)
	{
		_ColorAndOpacity = FSlateColor(FLinearColor::White);
		_WrapTextAt = 0.0f;
	}
		SLATE_ATTRIBUTE(FText, Text)
		SLATE_ARGUMENT(FSlateFontInfo, Font)
		SLATE_ATTRIBUTE(FSlateColor, ColorAndOpacity)
		SLATE_ARGUMENT(bool, AutoWrapText)
		SLATE_ATTRIBUTE(float, WrapTextAt)
		SLATE_ARGUMENT(ETextJustify::Type, Justification)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	// The text as it reads now (a bound getter is called).
	FText GetText() const { return BoundText.Get(); }
	void SetText(const TAttribute<FText>& InText) { BoundText = InText; }
	const FSlateFontInfo& GetFont() const { return Font; }
	void SetFont(const FSlateFontInfo& InFont) { Font = InFont; }
	FSlateColor GetColorAndOpacity() const { return ColorAndOpacity.Get(); }
	void SetColorAndOpacity(const TAttribute<FSlateColor>& InColor) { ColorAndOpacity = InColor; }
	bool GetAutoWrapText() const { return bAutoWrapText; }
	void SetAutoWrapText(bool bInAutoWrap) { bAutoWrapText = bInAutoWrap; }
	void SetWrapTextAt(const TAttribute<float>& InWrap) { WrapTextAt = InWrap; }

protected:
	FVector2D ComputeDesiredSize(float MaxWidth) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& CullingRect, FSlateWindowElementList& OutDrawElements, int32 LayerId) const override;

private:
	// The width lines wrap at when the text may be Width wide (0: no wrapping).
	float GetWrapWidth(float Width) const;

	TAttribute<FText> BoundText;
	FSlateFontInfo Font;
	TAttribute<FSlateColor> ColorAndOpacity;
	TAttribute<float> WrapTextAt;
	bool bAutoWrapText = false;
	ETextJustify::Type Justification = ETextJustify::Left;
};
