#pragma once

#include "Widgets/SPanel.h"

// A row or column of slots. An auto slot is as large as its child wants along the panel's direction;
// fill slots share what is left by their coefficients. Collapsed children take no space, their slot
// padding included.
class SBoxPanel : public SPanel
{
public:
	class FSlot : public TSlotBase<FSlot>
	{
	public:
		FSlot& AutoHeight() { bAuto = true; return *this; }
		FSlot& AutoWidth() { bAuto = true; return *this; }
		FSlot& FillHeight(float Coefficient) { bAuto = false; FillCoefficient = Coefficient; return *this; }
		FSlot& FillWidth(float Coefficient) { bAuto = false; FillCoefficient = Coefficient; return *this; }

		bool bAuto = false;
		float FillCoefficient = 1.0f;
	};

	explicit SBoxPanel(EOrientation InOrientation) : Orientation(InOrientation) {}

	void GetChildren(TArray<TSharedPtr<SWidget>>& OutChildren) const override;
	void ArrangeChildren(const FGeometry& AllottedGeometry, TArray<FArrangedWidget>& OutArranged) const override;

	int32 NumSlots() const { return Slots.Num(); }
	const FSlot& GetSlot(int32 Index) const { return Slots[Index]; }
	// Adds a slot at the end; fill it with "[ widget ]" on the returned slot.
	FSlot& AddSlot();
	int32 RemoveSlot(const TSharedRef<SWidget>& Widget);
	void ClearChildren() { Slots.Empty(); }

protected:
	FVector2D ComputeDesiredSize(float MaxWidth) const override;

	EOrientation Orientation;
	TArray<FSlot> Slots;
};

class SVerticalBox : public SBoxPanel
{
public:
	using FSlot = SBoxPanel::FSlot;
	static FSlot Slot() { return FSlot(); }

	SLATE_BEGIN_ARGS(SVerticalBox) {}
		SLATE_SLOT_ARGUMENT(FSlot, Slots)
	SLATE_END_ARGS()

	SVerticalBox() : SBoxPanel(Orient_Vertical) {}
	void Construct(const FArguments& InArgs) { Slots = InArgs._Slots; }
};

class SHorizontalBox : public SBoxPanel
{
public:
	using FSlot = SBoxPanel::FSlot;
	static FSlot Slot() { return FSlot(); }

	SLATE_BEGIN_ARGS(SHorizontalBox) {}
		SLATE_SLOT_ARGUMENT(FSlot, Slots)
	SLATE_END_ARGS()

	SHorizontalBox() : SBoxPanel(Orient_Horizontal) {}
	void Construct(const FArguments& InArgs) { Slots = InArgs._Slots; }
};
