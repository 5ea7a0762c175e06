/*
 * Shared widget behaviour: measuring, painting, parent links and the layout of a single padded
 * child. Paint handles visibility, cached geometry and hit testing, then OnPaint arranges the
 * children and paints them one layer higher. Parent links are weak and are renewed whenever
 * children are painted, so FindLayer can climb from a widget to the layer that owns its root.
 */
#include "Widgets/SWidget.h"

#include "Framework/Application/WidgetLayer.h"
#include "Rendering/DrawElements.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/SLeafWidget.h"

#include <cmath>

namespace
{
class SNullWidgetContent : public SLeafWidget
{
public:
	SNullWidgetContent() { SetVisibility(EVisibility::Collapsed); }

protected:
	FVector2D ComputeDesiredSize(float) const override { return FVector2D(0.0, 0.0); }
};
} // namespace

// Immutable: always collapsed, so it is never painted, focused or adopted.
const TSharedRef<SWidget> SNullWidget::NullWidget = MakeShared<SNullWidgetContent>();

FVector2D SWidget::GetDesiredSize(float MaxWidth) const
{
	if (GetVisibility() == EVisibility::Collapsed)
	{
		return FVector2D(0.0, 0.0);
	}
	// Callers subtract padding from the limit, so it can arrive negative: 10 minus 16 of padding
	// gives -6, which is measured as 0.
	return ComputeDesiredSize(FMath::Max(MaxWidth, 0.0f));
}

int32 SWidget::Paint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& CullingRect, FSlateWindowElementList& OutDrawElements, int32 LayerId) const
{
	const EVisibility Vis = GetVisibility();
	if (!Vis.IsVisible())
	{
		return LayerId;
	}
	// Reached only by visible widgets, so one that is hidden later keeps the geometry of its last
	// paint.
	CachedGeometry = AllottedGeometry;
	if (Args.HitTestList && Args.bChildrenHitTestable && Vis.IsHitTestVisible())
	{
		// Only the part inside CullingRect can be hit. The entry is added before OnPaint runs, so
		// a parent precedes its children in the list.
		const FSlateRect Visible = AllottedGeometry.GetLayoutRect().IntersectionWith(CullingRect);
		if (!Visible.IsEmpty())
		{
			Args.HitTestList->Add({TWeakPtr<SWidget>(std::const_pointer_cast<SWidget>(shared_from_this())), Visible});
		}
	}
	FPaintArgs ChildArgs = Args;
	// The flag is combined on the way down, so a descendant cannot turn hit testing back on once
	// an ancestor has turned it off.
	ChildArgs.bChildrenHitTestable = Args.bChildrenHitTestable && Vis.AreChildrenHitTestVisible();
	return OnPaint(ChildArgs, AllottedGeometry, CullingRect, OutDrawElements, LayerId);
}

int32 SWidget::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& CullingRect, FSlateWindowElementList& OutDrawElements, int32 LayerId) const
{
	TArray<FArrangedWidget> Arranged;
	ArrangeChildren(AllottedGeometry, Arranged);
	return PaintArrangedChildren(Args, Arranged, CullingRect, OutDrawElements, LayerId);
}

int32 SWidget::PaintArrangedChildren(const FPaintArgs& Args, const TArray<FArrangedWidget>& Children, const FSlateRect& CullingRect, FSlateWindowElementList& OutDrawElements, int32 LayerId) const
{
	int32 MaxLayer = LayerId;
	for (const FArrangedWidget& Child : Children)
	{
		AdoptChild(Child.Widget);
		// Siblings all start at LayerId + 1. The highest layer used is returned so that a caller
		// can draw above the whole subtree.
		MaxLayer = FMath::Max(MaxLayer, Child.Widget->Paint(Args, Child.Geometry, CullingRect, OutDrawElements, LayerId + 1));
	}
	return MaxLayer;
}

void SWidget::AdoptChild(const TSharedPtr<SWidget>& Child) const
{
	if (Child && Child != SNullWidget::NullWidget)
	{
		// shared_from_this needs a widget that a shared pointer already owns, so adoption cannot
		// run inside a widget's constructor.
		Child->ParentWidget = TWeakPtr<SWidget>(std::const_pointer_cast<SWidget>(shared_from_this()));
	}
}

void SWidget::AssignParentToChildren()
{
	TArray<TSharedPtr<SWidget>> Children;
	GetChildren(Children);
	for (const TSharedPtr<SWidget>& Child : Children)
	{
		AdoptChild(Child);
	}
}

FWidgetLayer* SWidget::FindLayer() const
{
	const SWidget* Node = this;
	// The depth limit ends the climb even if the parent links form a loop.
	for (int32 Depth = 0; Node && Depth < 4096; ++Depth)
	{
		if (Node->OwningLayer)
		{
			return Node->OwningLayer;
		}
		TSharedPtr<SWidget> Parent = Node->ParentWidget.Pin();
		Node = Parent.Get();
	}
	return nullptr;
}

FGeometry SWidget::AlignChild(const FGeometry& SlotGeometry, const FVector2D& DesiredSize, uint8 HAlign, uint8 VAlign)
{
	const FVector2D Avail = SlotGeometry.Size;
	// A child that doesn't fill gets its desired size, cut to the space there is. Width 50 centred
	// in 101 starts at 25.5, which is floored to 25 below.
	const double W = HAlign == HAlign_Fill ? Avail.X : FMath::Min(DesiredSize.X, Avail.X);
	const double H = VAlign == VAlign_Fill ? Avail.Y : FMath::Min(DesiredSize.Y, Avail.Y);
	double X = 0.0, Y = 0.0;
	if (HAlign == HAlign_Center) X = (Avail.X - W) * 0.5;
	else if (HAlign == HAlign_Right) X = Avail.X - W;
	if (VAlign == VAlign_Center) Y = (Avail.Y - H) * 0.5;
	else if (VAlign == VAlign_Bottom) Y = Avail.Y - H;
	// Whole pixels keep text crisp.
	return SlotGeometry.MakeChild(FVector2D(std::floor(X), std::floor(Y)), FVector2D(W, H));
}

FVector2D FSingleWidgetSlot::GetDesiredSize(float MaxWidth) const
{
	const FVector2D Child = Widget->GetDesiredSize(MaxWidth - SlotPadding.GetTotalSpaceAlongX());
	return Child + SlotPadding.GetDesiredSize();
}

void FSingleWidgetSlot::Arrange(const FGeometry& Allotted, TArray<FArrangedWidget>& OutArranged) const
{
	if (Widget->GetVisibility() == EVisibility::Collapsed)
	{
		return;
	}
	const FGeometry Inner = Allotted.Inset(SlotPadding);
	// Measured against the padded width actually granted, because the height of wrapped text
	// depends on it.
	const FVector2D Desired = Widget->GetDesiredSize(float(Inner.Size.X));
	OutArranged.Add({Widget, SWidget::AlignChild(Inner, Desired, HAlignment, VAlignment)});
}

void SCompoundWidget::GetChildren(TArray<TSharedPtr<SWidget>>& OutChildren) const
{
	OutChildren.Add(ChildSlot.GetWidget());
}

void SCompoundWidget::ArrangeChildren(const FGeometry& AllottedGeometry, TArray<FArrangedWidget>& OutArranged) const
{
	ChildSlot.Arrange(AllottedGeometry, OutArranged);
}
