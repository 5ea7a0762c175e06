/*
 * Layout containers: a border, a size box, a row or column panel, an overlay and a scroll box.
 * Each one reports a desired size for a width limit and later places its children inside the
 * geometry it is given, leaving out collapsed ones. Children are measured again during
 * arrangement, since the final width can change their height. The scroll box puts its slots in an
 * inner vertical panel, shifts that panel by the offset, and keeps the scroll range found during
 * arrangement for its painting and wheel handling.
 */
#include "Rendering/DrawElements.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SScrollBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SOverlay.h"

#include <cmath>

// ---- SBorder

void SBorder::Construct(const FArguments& InArgs)
{
	BorderImage = InArgs._BorderImage;
	BorderBackgroundColor = InArgs._BorderBackgroundColor;
	ChildSlot.Padding(InArgs._Padding).HAlign(InArgs._HAlign).VAlign(InArgs._VAlign)[InArgs._Content.Widget];
}

void SBorder::SetContent(const TSharedRef<SWidget>& InContent)
{
	ChildSlot[InContent];
	// Linked at once, so that FindLayer works from the new child before the next paint.
	AdoptChild(InContent);
}

int32 SBorder::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& CullingRect, FSlateWindowElementList& OutDrawElements, int32 LayerId) const
{
	// The background uses LayerId itself and the base class paints the child from LayerId + 1, so
	// the child lies on top.
	FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry, BorderImage, CullingRect, BorderBackgroundColor.Get().GetSpecifiedColor());
	return SWidget::OnPaint(Args, AllottedGeometry, CullingRect, OutDrawElements, LayerId);
}

// ---- SBox

void SBox::Construct(const FArguments& InArgs)
{
	WidthOverride = InArgs._WidthOverride;
	HeightOverride = InArgs._HeightOverride;
	ChildSlot.Padding(InArgs._Padding).HAlign(InArgs._HAlign).VAlign(InArgs._VAlign)[InArgs._Content.Widget];
}

void SBox::SetContent(const TSharedRef<SWidget>& InContent)
{
	ChildSlot[InContent];
	AdoptChild(InContent);
}

FVector2D SBox::ComputeDesiredSize(float MaxWidth) const
{
	const FOptionalSize Width = WidthOverride.Get();
	const FOptionalSize Height = HeightOverride.Get();
	// A fixed width also limits the child, so text wraps to the box and not to the wider space
	// offered by the parent.
	const float InnerLimit = Width.IsSet() ? Width.Get() : MaxWidth;
	FVector2D Size = ChildSlot.GetDesiredSize(InnerLimit);
	if (Width.IsSet())
	{
		// The override replaces the whole size, padding included. With a width of 200 and 10 of
		// padding on each side, the child is measured at 180 and the box still reports 200.
		Size.X = FMath::Max(0.0f, Width.Get());
	}
	if (Height.IsSet())
	{
		Size.Y = FMath::Max(0.0f, Height.Get());
	}
	return Size;
}

// ---- SBoxPanel

namespace
{
// The panel's main axis as (along, across) and back.
double Along(const FVector2D& V, EOrientation O) { return O == Orient_Vertical ? V.Y : V.X; }
double Across(const FVector2D& V, EOrientation O) { return O == Orient_Vertical ? V.X : V.Y; }
FVector2D Make(double AlongValue, double AcrossValue, EOrientation O) { return O == Orient_Vertical ? FVector2D(AcrossValue, AlongValue) : FVector2D(AlongValue, AcrossValue); }
} // namespace

SBoxPanel::FSlot& SBoxPanel::AddSlot()
{
	// Fill the returned slot before adding another: growing the array can move the slots and leave
	// the reference dangling.
	return Slots.AddDefaulted_GetRef();
}

int32 SBoxPanel::RemoveSlot(const TSharedRef<SWidget>& Widget)
{
	// Removes every slot that holds this widget and returns how many there were; zero means it
	// wasn't in the panel.
	return Slots.RemoveAll([&Widget](const FSlot& S) { return S.GetWidget() == Widget; });
}

void SBoxPanel::GetChildren(TArray<TSharedPtr<SWidget>>& OutChildren) const
{
	for (const FSlot& S : Slots)
	{
		OutChildren.Add(S.GetWidget());
	}
}

FVector2D SBoxPanel::ComputeDesiredSize(float MaxWidth) const
{
	double SumAlong = 0.0, MaxAcross = 0.0;
	for (const FSlot& S : Slots)
	{
		// A collapsed child takes its padding out of the sum as well, so it leaves no gap.
		if (S.GetWidget()->GetVisibility() == EVisibility::Collapsed)
		{
			continue;
		}
		// A row cannot know its children's widths before it has them, so they are measured unlimited.
		const float Limit = Orientation == Orient_Vertical ? MaxWidth - S.SlotPadding.GetTotalSpaceAlongX() : SlateUnlimitedWidth;
		const FVector2D Child = S.GetWidget()->GetDesiredSize(Limit) + S.SlotPadding.GetDesiredSize();
		// Sizes add up along the main axis and the largest counts across it. In a column, children
		// of 100 by 20 and 60 by 30 give 100 by 50. Fill slots count here with their full desired
		// size.
		SumAlong += Along(Child, Orientation);
		MaxAcross = FMath::Max(MaxAcross, Across(Child, Orientation));
	}
	return Make(SumAlong, MaxAcross, Orientation);
}

// Works in two passes: the first adds up the fixed space, the second shares out the rest and
// places the slots. In a column 100 high with an auto child of 30 and fill slots of 1 and 2, 70
// remains and the shares are 23 and 46. Rounding down leaves one pixel unused at the end and keeps
// the slots from overrunning the panel.
void SBoxPanel::ArrangeChildren(const FGeometry& AllottedGeometry, TArray<FArrangedWidget>& OutArranged) const
{
	const EOrientation O = Orientation;
	const double Total = Along(AllottedGeometry.Size, O);
	const double Cross = Across(AllottedGeometry.Size, O);
	TArray<double> Sizes;
	double Fixed = 0.0;
	double FillSum = 0.0;
	for (const FSlot& S : Slots)
	{
		double Size = 0.0;
		if (S.GetWidget()->GetVisibility() != EVisibility::Collapsed)
		{
			const FVector2D Pad = S.SlotPadding.GetDesiredSize();
			if (S.bAuto)
			{
				const float Limit = O == Orient_Vertical ? float(Cross - Pad.X) : SlateUnlimitedWidth;
				Size = Along(S.GetWidget()->GetDesiredSize(Limit), O) + Along(Pad, O);
			}
			else
			{
				// A fill slot reserves just its padding; its child's desired size plays no part in
				// the share along the main axis.
				Size = Along(Pad, O);
				FillSum += FMath::Max(0.0f, S.FillCoefficient);
			}
			Fixed += Size;
		}
		// Collapsed slots store a zero, so that Sizes and Slots have matching indices in the
		// second pass.
		Sizes.Add(Size);
	}
	// When the fixed sizes exceed the panel, fill slots get no extra space, and auto slots keep
	// their size and run past the end.
	const double Remaining = FMath::Max(0.0, Total - Fixed);
	double Offset = 0.0;
	for (int32 I = 0; I < Slots.Num(); ++I)
	{
		const FSlot& S = Slots[I];
		if (S.GetWidget()->GetVisibility() == EVisibility::Collapsed)
		{
			continue;
		}
		double Size = Sizes[I];
		// The test on FillSum prevents a division by zero when all the coefficients are zero or
		// negative.
		if (!S.bAuto && FillSum > 0.0)
		{
			Size += std::floor(Remaining * FMath::Max(0.0f, S.FillCoefficient) / FillSum);
		}
		const FGeometry SlotGeometry = AllottedGeometry.MakeChild(Make(Offset, 0.0, O), Make(Size, Cross, O));
		const FGeometry Inner = SlotGeometry.Inset(S.SlotPadding);
		const FVector2D Desired = S.GetWidget()->GetDesiredSize(float(Inner.Size.X));
		OutArranged.Add({S.GetWidget(), AlignChild(Inner, Desired, S.HAlignment, S.VAlignment)});
		Offset += Size;
	}
}

// ---- SOverlay

SOverlay::FOverlaySlot& SOverlay::AddSlot()
{
	return Slots.AddDefaulted_GetRef();
}

int32 SOverlay::RemoveSlot(const TSharedRef<SWidget>& Widget)
{
	return Slots.RemoveAll([&Widget](const FOverlaySlot& S) { return S.GetWidget() == Widget; });
}

void SOverlay::GetChildren(TArray<TSharedPtr<SWidget>>& OutChildren) const
{
	for (const FOverlaySlot& S : Slots)
	{
		OutChildren.Add(S.GetWidget());
	}
}

FVector2D SOverlay::ComputeDesiredSize(float MaxWidth) const
{
	FVector2D Size(0.0, 0.0);
	for (const FOverlaySlot& S : Slots)
	{
		const FVector2D Child = S.GetWidget()->GetDesiredSize(MaxWidth - S.SlotPadding.GetTotalSpaceAlongX()) + S.SlotPadding.GetDesiredSize();
		// The slots share one area, so each axis takes its own maximum: 100 by 20 and 40 by 50
		// give 100 by 50.
		Size = FVector2D(FMath::Max(Size.X, Child.X), FMath::Max(Size.Y, Child.Y));
	}
	return Size;
}

void SOverlay::ArrangeChildren(const FGeometry& AllottedGeometry, TArray<FArrangedWidget>& OutArranged) const
{
	// Slot order is also paint order, so a later slot is painted after the earlier ones.
	for (const FOverlaySlot& S : Slots)
	{
		if (S.GetWidget()->GetVisibility() == EVisibility::Collapsed)
		{
			continue;
		}
		const FGeometry Inner = AllottedGeometry.Inset(S.SlotPadding);
		OutArranged.Add({S.GetWidget(), AlignChild(Inner, S.GetWidget()->GetDesiredSize(float(Inner.Size.X)), S.HAlignment, S.VAlignment)});
	}
}

// ---- SScrollBox

SScrollBox::SScrollBox() : Panel(MakeShared<SVerticalBox>())
{
}

void SScrollBox::Construct(const FArguments& InArgs)
{
	Slots = InArgs._Slots;
	ScrollBarVisibility = InArgs._ScrollBarVisibility;
	ScrollBarThickness = FMath::Max(0.0f, InArgs._ScrollBarThickness);
	WheelScrollMultiplier = InArgs._WheelScrollMultiplier;
	RebuildPanel();
}

// Slots is the source and Panel a copy made for layout. Each slot gets automatic height, so the
// panel takes its natural height however small the view is. Adoption needs a widget already held
// by a shared pointer, so this cannot be called from the constructor.
void SScrollBox::RebuildPanel()
{
	Panel->ClearChildren();
	for (const FSlot& S : Slots)
	{
		Panel->AddSlot().AutoHeight().Padding(S.SlotPadding).HAlign(S.HAlignment).VAlign(S.VAlignment)[S.GetWidget()];
	}
	Panel->AssignParentToChildren();
	AdoptChild(Panel);
}

SScrollBox::FSlot& SScrollBox::AddSlot()
{
	// The panel is rebuilt at the next layout, once the caller has filled the slot.
	FSlot& S = Slots.AddDefaulted_GetRef();
	return S;
}

void SScrollBox::ClearChildren()
{
	Slots.Empty();
	RebuildPanel();
}

void SScrollBox::SetScrollOffset(float NewOffset)
{
	// A non-finite offset becomes zero. The upper end is left to ArrangeChildren, which knows the
	// content height.
	ScrollOffset = std::isfinite(NewOffset) ? FMath::Max(0.0f, NewOffset) : 0.0f;
	bScrollToEndPending = false;
}

void SScrollBox::ScrollToEnd()
{
	// Only noted here, because the end is not known until the content has been measured in
	// ArrangeChildren.
	bScrollToEndPending = true;
}

void SScrollBox::GetChildren(TArray<TSharedPtr<SWidget>>& OutChildren) const
{
	OutChildren.Add(Panel);
}

FVector2D SScrollBox::ComputeDesiredSize(float MaxWidth) const
{
	// Only the number of slots is compared. A change that keeps the number the same must call
	// RebuildPanel itself, as Construct does.
	if (Panel->NumSlots() != Slots.Num())
	{
		const_cast<SScrollBox*>(this)->RebuildPanel();
	}
	return Panel->GetDesiredSize(MaxWidth);
}

void SScrollBox::MeasureContent(const FVector2D& Size, float& OutWidth, float& OutHeight, bool& bOutBar) const
{
	OutWidth = float(Size.X);
	OutHeight = float(Panel->GetDesiredSize(OutWidth).Y);
	bOutBar = false;
	// Content that is too tall loses the width of the bar and is measured again, since narrower
	// text may wrap onto more lines. A view 200 wide with a bar of 8 leaves 192.
	if (OutHeight > Size.Y && ScrollBarVisibility.IsVisible() && ScrollBarThickness > 0.0f)
	{
		bOutBar = true;
		OutWidth = FMath::Max(0.0f, float(Size.X) - ScrollBarThickness);
		OutHeight = float(Panel->GetDesiredSize(OutWidth).Y);
	}
}

void SScrollBox::ArrangeChildren(const FGeometry& AllottedGeometry, TArray<FArrangedWidget>& OutArranged) const
{
	if (Panel->NumSlots() != Slots.Num())
	{
		const_cast<SScrollBox*>(this)->RebuildPanel();
	}
	float Width = 0.0f, Height = 0.0f;
	bool bBar = false;
	MeasureContent(AllottedGeometry.Size, Width, Height, bBar);
	// Content of 500 in a view of 200 can scroll by 300. This must be set before the pending jump
	// to the end and the clamp, which both use it.
	MaxScrollOffset = FMath::Max(0.0f, Height - float(AllottedGeometry.Size.Y));
	if (bScrollToEndPending)
	{
		ScrollOffset = MaxScrollOffset;
		bScrollToEndPending = false;
	}
	// Clamping at each layout also pulls the offset back when the content has shrunk or the view
	// has grown.
	ScrollOffset = FMath::Clamp(ScrollOffset, 0.0f, MaxScrollOffset);
	// The panel keeps its full height and moves up by whole pixels; OnPaint clips whatever lies
	// outside the view.
	OutArranged.Add({Panel, AllottedGeometry.MakeChild(FVector2D(0.0, -std::floor(ScrollOffset)), FVector2D(Width, Height))});
}

int32 SScrollBox::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& CullingRect, FSlateWindowElementList& OutDrawElements, int32 LayerId) const
{
	TArray<FArrangedWidget> Arranged;
	// Must come before the scroll bar code, which reads the ScrollOffset and MaxScrollOffset that
	// this call updates.
	ArrangeChildren(AllottedGeometry, Arranged);
	const FSlateRect Clip = AllottedGeometry.GetLayoutRect().IntersectionWith(CullingRect);
	int32 MaxLayer = PaintArrangedChildren(Args, Arranged, Clip, OutDrawElements, LayerId);
	if (MaxScrollOffset > 0.0f && ScrollBarVisibility.IsVisible() && ScrollBarThickness > 0.0f)
	{
		const FSlateRect Box = AllottedGeometry.GetLayoutRect();
		const float ViewH = Box.GetHeight();
		const float ContentH = ViewH + MaxScrollOffset;
		// The thumb takes the visible share of the content, but at least 16 pixels. A view of 200
		// over content of 500 gives 80, and an offset of 150 out of 300 puts it (200 - 80) * 0.5 =
		// 60 below the top.
		const float ThumbH = FMath::Max(16.0f, ViewH * ViewH / ContentH);
		const float ThumbTop = Box.Top + (ViewH - ThumbH) * (ScrollOffset / MaxScrollOffset);
		const FSlateRect Track(Box.Right - ScrollBarThickness, Box.Top, Box.Right, Box.Bottom);
		// One layer above the highest used by the content, so the bar is never covered by it.
		FSlateDrawElement::MakeRect(OutDrawElements, MaxLayer + 1, Track, Clip, FLinearColor(1.0f, 1.0f, 1.0f, 0.06f));
		FSlateDrawElement::MakeRect(OutDrawElements, MaxLayer + 1, FSlateRect(Track.Left + 1.0f, ThumbTop, Track.Right - 1.0f, ThumbTop + ThumbH), Clip, FLinearColor(1.0f, 1.0f, 1.0f, 0.35f));
		MaxLayer += 1;
	}
	return MaxLayer;
}

FReply SScrollBox::OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (MaxScrollOffset <= 0.0f || !std::isfinite(MouseEvent.GetWheelDelta()))
	{
		return FReply::Unhandled();
	}
	const float Before = ScrollOffset;
	// A positive wheel delta lowers the offset and so moves towards the top.
	ScrollOffset = FMath::Clamp(ScrollOffset - MouseEvent.GetWheelDelta() * WheelScrollMultiplier, 0.0f, MaxScrollOffset);
	// At either end the offset doesn't change, and the event is reported as unused.
	return ScrollOffset != Before ? FReply::Handled() : FReply::Unhandled();
}
