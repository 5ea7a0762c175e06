#pragma once

#include "Widgets/DeclarativeSyntaxSupport.h"

// One child of a panel with its padding and alignment; "[ widget ]" fills it.
template <typename SlotType>
class TSlotBase
{
public:
	SlotType& Padding(const FMargin& InPadding) { SlotPadding = InPadding; return Me(); }
	SlotType& Padding(float Uniform) { SlotPadding = FMargin(Uniform); return Me(); }
	SlotType& Padding(float Horizontal, float Vertical) { SlotPadding = FMargin(Horizontal, Vertical); return Me(); }
	SlotType& Padding(float Left, float Top, float Right, float Bottom) { SlotPadding = FMargin(Left, Top, Right, Bottom); return Me(); }
	SlotType& HAlign(EHorizontalAlignment InAlign) { HAlignment = InAlign; return Me(); }
	SlotType& VAlign(EVerticalAlignment InAlign) { VAlignment = InAlign; return Me(); }
	SlotType& operator[](const TSharedRef<SWidget>& InWidget) { Widget = InWidget; return Me(); }

	const TSharedRef<SWidget>& GetWidget() const { return Widget; }
	void AttachWidget(const TSharedRef<SWidget>& InWidget) { Widget = InWidget; }
	const FMargin& GetPadding() const { return SlotPadding; }

	TSharedRef<SWidget> Widget = SNullWidget::NullWidget;
	FMargin SlotPadding;
	EHorizontalAlignment HAlignment = HAlign_Fill;
	EVerticalAlignment VAlignment = VAlign_Fill;

private:
	SlotType& Me() { return static_cast<SlotType&>(*this); }
};

// The single child of a compound widget, a border or a box.
class FSingleWidgetSlot : public TSlotBase<FSingleWidgetSlot>
{
public:
	// The child's desired size within MaxWidth, with the padding.
	FVector2D GetDesiredSize(float MaxWidth) const;
	// The child placed inside Allotted (after the padding); nothing when it is collapsed.
	void Arrange(const FGeometry& Allotted, TArray<FArrangedWidget>& OutArranged) const;
};
