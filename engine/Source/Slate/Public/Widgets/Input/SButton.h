#pragma once

#include "Fonts/SlateFontInfo.h"
#include "Internationalization/Text.h"
#include "Styling/CoreStyle.h"
#include "Styling/SlateColor.h"
#include "Widgets/SCompoundWidget.h"

using FOnClicked = TDelegate<FReply()>;

// A clickable area around its content. A left click (press and release over it) runs OnClicked, and
// so do Enter and SpaceBar while the button has the keyboard focus; the button's answer is OnClicked's.
// Held keys click once. A button without OnClicked lets those keys pass on to its parents.
class SButton : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SButton)
		: _ContentPadding(FMargin(4.0f, 2.0f)), _HAlign(HAlign_Fill), _VAlign(VAlign_Fill), _IsFocusable(true), _TextFont(FCoreStyle::GetDefaultFontStyle("Regular", 12))
	{
		_ButtonColorAndOpacity = FSlateColor(FLinearColor::White);
	}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		// A label, used when no content is given.
		SLATE_ATTRIBUTE(FText, Text)
		SLATE_ARGUMENT(FMargin, ContentPadding)
		SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
		SLATE_ARGUMENT(EVerticalAlignment, VAlign)
		SLATE_ATTRIBUTE(FSlateColor, ButtonColorAndOpacity)
		SLATE_ARGUMENT(bool, IsFocusable)
		SLATE_ARGUMENT(FSlateFontInfo, TextFont)
		SLATE_EVENT(FOnClicked, OnClicked)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	void SetContent(const TSharedRef<SWidget>& InContent);
	void SetOnClicked(const FOnClicked& InOnClicked) { OnClicked = InOnClicked; }
	bool IsPressed() const { return bIsPressed; }
	// Runs OnClicked as a click would.
	FReply Click();

	bool SupportsKeyboardFocus() const override { return bIsFocusable; }
	FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override;
	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;

protected:
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& CullingRect, FSlateWindowElementList& OutDrawElements, int32 LayerId) const override;

private:
	FOnClicked OnClicked;
	TAttribute<FSlateColor> ButtonColorAndOpacity;
	bool bIsFocusable = true;
	bool bIsPressed = false;
};
