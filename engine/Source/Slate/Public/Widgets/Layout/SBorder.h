/*
 * Wraps one child in padding and a coloured background. FArguments carries the defaults into
 * Construct; afterwards the setters change the brush, colour or padding in place, while the child
 * and its padding live in the inherited ChildSlot. The colour is an attribute, so a bound getter
 * can change it without a setter call.
 */
#pragma once

#include "Styling/CoreStyle.h"
#include "Styling/SlateBrush.h"
#include "Widgets/SCompoundWidget.h"

// A brush behind one padded child. The brush is drawn in its tint times BorderBackgroundColor.
class SBorder : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SBorder)
		: _BorderImage(FCoreStyle::GetDefaultBorderBrush()), _Padding(FMargin(2.0f)), _HAlign(HAlign_Fill), _VAlign(VAlign_Fill)
	{
		_BorderBackgroundColor = FSlateColor(FLinearColor::White);
	}
		SLATE_ARGUMENT(const FSlateBrush*, BorderImage)
		SLATE_ATTRIBUTE(FSlateColor, BorderBackgroundColor)
		SLATE_ARGUMENT(FMargin, Padding)
		SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
		SLATE_ARGUMENT(EVerticalAlignment, VAlign)
		SLATE_DEFAULT_SLOT(FArguments, Content)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	void SetContent(const TSharedRef<SWidget>& InContent);
	const TSharedRef<SWidget>& GetContent() const { return ChildSlot.GetWidget(); }
	void SetBorderImage(const FSlateBrush* InBrush) { BorderImage = InBrush; }
	void SetBorderBackgroundColor(const TAttribute<FSlateColor>& InColor) { BorderBackgroundColor = InColor; }
	void SetPadding(const FMargin& InPadding) { ChildSlot.SlotPadding = InPadding; }
	const FSlateBrush* GetBorderImage() const { return BorderImage; }
	// Asks a bound getter anew on each call.
	FSlateColor GetBorderBackgroundColor() const { return BorderBackgroundColor.Get(); }

protected:
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& CullingRect, FSlateWindowElementList& OutDrawElements, int32 LayerId) const override;

private:
	// Not owned: whoever supplies the brush must keep it alive as long as the border uses it.
	const FSlateBrush* BorderImage = nullptr;
	TAttribute<FSlateColor> BorderBackgroundColor;
};
