#pragma once

#include "Widgets/SlotBase.h"

// A widget made of other widgets: one child slot, filled in Construct ("ChildSlot [ ... ]").
class SCompoundWidget : public SWidget
{
public:
	void GetChildren(TArray<TSharedPtr<SWidget>>& OutChildren) const override;
	void ArrangeChildren(const FGeometry& AllottedGeometry, TArray<FArrangedWidget>& OutArranged) const override;

protected:
	FVector2D ComputeDesiredSize(float MaxWidth) const override { return ChildSlot.GetDesiredSize(MaxWidth); }

	FSingleWidgetSlot ChildSlot;
};
