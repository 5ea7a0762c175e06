#pragma once

#include "Widgets/SPanel.h"

// Children on top of each other, each aligned in the whole area, painted in slot order.
class SOverlay : public SPanel
{
public:
	class FOverlaySlot : public TSlotBase<FOverlaySlot>
	{
	};
	static FOverlaySlot Slot() { return FOverlaySlot(); }

	SLATE_BEGIN_ARGS(SOverlay) {}
		SLATE_SLOT_ARGUMENT(FOverlaySlot, Slots)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs) { Slots = InArgs._Slots; }
	void GetChildren(TArray<TSharedPtr<SWidget>>& OutChildren) const override;
	void ArrangeChildren(const FGeometry& AllottedGeometry, TArray<FArrangedWidget>& OutArranged) const override;
	FOverlaySlot& AddSlot();
	int32 RemoveSlot(const TSharedRef<SWidget>& Widget);
	int32 GetNumWidgets() const { return Slots.Num(); }

protected:
	FVector2D ComputeDesiredSize(float MaxWidth) const override;

private:
	TArray<FOverlaySlot> Slots;
};
