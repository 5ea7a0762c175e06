#pragma once

#include "Widgets/SBoxPanel.h"

// A column of slots taller than the box can be: the part at the scroll offset shows, the rest is clipped.
// The mouse wheel scrolls it; a thin bar on the right shows where the view is when the content overflows.
class SScrollBox : public SPanel
{
public:
	class FSlot : public TSlotBase<FSlot>
	{
	};
	static FSlot Slot() { return FSlot(); }

	SLATE_BEGIN_ARGS(SScrollBox) : _ScrollBarVisibility(EVisibility::Visible), _ScrollBarThickness(8.0f), _WheelScrollMultiplier(48.0f) {}
		SLATE_SLOT_ARGUMENT(FSlot, Slots)
		SLATE_ARGUMENT(EVisibility, ScrollBarVisibility)
		SLATE_ARGUMENT(float, ScrollBarThickness)
		// Pixels per wheel notch.
		SLATE_ARGUMENT(float, WheelScrollMultiplier)
	SLATE_END_ARGS()

	SScrollBox();
	void Construct(const FArguments& InArgs);

	void GetChildren(TArray<TSharedPtr<SWidget>>& OutChildren) const override;
	void ArrangeChildren(const FGeometry& AllottedGeometry, TArray<FArrangedWidget>& OutArranged) const override;
	FReply OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;

	FSlot& AddSlot();
	void ClearChildren();
	float GetScrollOffset() const { return ScrollOffset; }
	// Clamped to the content at the next layout.
	void SetScrollOffset(float NewOffset);
	void ScrollToStart() { SetScrollOffset(0.0f); }
	void ScrollToEnd();
	// The largest offset as the last layout found it (0 when everything fits).
	float GetScrollOffsetOfEnd() const { return MaxScrollOffset; }

protected:
	FVector2D ComputeDesiredSize(float MaxWidth) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& CullingRect, FSlateWindowElementList& OutDrawElements, int32 LayerId) const override;

private:
	void RebuildPanel();
	// The content's width and height for a view of Size, and whether the bar is shown.
	void MeasureContent(const FVector2D& Size, float& OutWidth, float& OutHeight, bool& bOutBar) const;

	TArray<FSlot> Slots;
	TSharedRef<SVerticalBox> Panel;
	EVisibility ScrollBarVisibility = EVisibility::Visible;
	float ScrollBarThickness = 8.0f;
	float WheelScrollMultiplier = 48.0f;
	mutable float ScrollOffset = 0.0f;
	mutable float MaxScrollOffset = 0.0f;
	mutable bool bScrollToEndPending = false;
};
