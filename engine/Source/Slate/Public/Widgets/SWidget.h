#pragma once

#include "CoreMinimal.h"
#include "Input/Events.h"
#include "Input/Reply.h"
#include "Layout/Geometry.h"
#include "Layout/Visibility.h"
#include "Misc/Attribute.h"

#include <limits>
#include <memory>

class FSlateWindowElementList;
class FWidgetLayer;
class SWidget;

// A child placed by its parent for this frame.
struct FArrangedWidget
{
	TSharedPtr<SWidget> Widget;
	FGeometry Geometry;
};

// One widget that takes the mouse, as the last paint placed it (clipped to what was visible).
struct FWidgetHitEntry
{
	TWeakPtr<SWidget> Widget;
	FSlateRect Rect;
};

// What a paint pass carries down the tree besides geometry.
struct FPaintArgs
{
	// Where widgets that take the mouse are recorded, in paint order; null when nobody listens.
	TArray<FWidgetHitEntry>* HitTestList = nullptr;
	// False inside a widget whose children take no mouse.
	bool bChildrenHitTestable = true;
};

// No width limit for a desired size.
inline constexpr float SlateUnlimitedWidth = std::numeric_limits<float>::infinity();

// The base of every widget. Widgets form a retained tree that a layer lays out, paints and routes
// input through every frame. Layout is top-down: a parent asks each child for its desired size within
// the width it can offer (so wrapped text knows its height), then places the children.
class SWidget : public std::enable_shared_from_this<SWidget>
{
public:
	SWidget() = default;
	virtual ~SWidget() = default;
	SWidget(const SWidget&) = delete;
	SWidget& operator=(const SWidget&) = delete;

	// ---- layout and paint
	// The size the widget would like when it may be at most MaxWidth wide; zero when collapsed.
	FVector2D GetDesiredSize(float MaxWidth = SlateUnlimitedWidth) const;
	// Every child, visible or not.
	virtual void GetChildren(TArray<TSharedPtr<SWidget>>& OutChildren) const {}
	// Places the visible children inside AllottedGeometry.
	virtual void ArrangeChildren(const FGeometry& AllottedGeometry, TArray<FArrangedWidget>& OutArranged) const {}
	// Paints the widget when visible: remembers its geometry, records it for mouse hit tests, then
	// OnPaint. Returns the highest layer used.
	int32 Paint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& CullingRect, FSlateWindowElementList& OutDrawElements, int32 LayerId) const;

	// ---- keyboard and mouse (the layer delivers them; unhandled key events bubble to the parent)
	virtual bool SupportsKeyboardFocus() const { return false; }
	virtual FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) { return FReply::Unhandled(); }
	virtual FReply OnKeyUp(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) { return FReply::Unhandled(); }
	virtual FReply OnKeyChar(const FGeometry& MyGeometry, const FCharacterEvent& InCharacterEvent) { return FReply::Unhandled(); }
	virtual FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) { return FReply::Unhandled(); }
	virtual FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) { return FReply::Unhandled(); }
	virtual FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) { return FReply::Unhandled(); }
	virtual FReply OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) { return FReply::Unhandled(); }
	virtual void OnMouseEnter(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) {}
	virtual void OnMouseLeave(const FPointerEvent& MouseEvent) {}
	virtual FReply OnFocusReceived(const FGeometry& MyGeometry, const FFocusEvent& InFocusEvent) { return FReply::Unhandled(); }
	virtual void OnFocusLost(const FFocusEvent& InFocusEvent) {}

	// ---- state
	EVisibility GetVisibility() const { return Visibility.Get(); }
	void SetVisibility(TAttribute<EVisibility> InVisibility) { Visibility = std::move(InVisibility); }
	bool HasKeyboardFocus() const { return bHasKeyboardFocus; }
	bool IsHovered() const { return bIsHovered; }
	// Where the last paint placed the widget (zero before the first paint).
	const FGeometry& GetCachedGeometry() const { return CachedGeometry; }
	const FGeometry& GetTickSpaceGeometry() const { return CachedGeometry; }
	// The widget this one was last placed in; null for a layer's own widgets.
	TSharedPtr<SWidget> GetParentWidget() const { return ParentWidget.Pin(); }
	// The layer showing this widget (through its parents), or null.
	FWidgetLayer* FindLayer() const;
	// Makes this widget the parent of each current child.
	void AssignParentToChildren();
	// Places a child of DesiredSize inside SlotGeometry (HAlign/VAlign are the alignment enums).
	static FGeometry AlignChild(const FGeometry& SlotGeometry, const FVector2D& DesiredSize, uint8 HAlign, uint8 VAlign);

	// Called by SNew / SAssignNew with the arguments every widget takes.
	template <typename ArgsType>
	void SWidgetConstruct(const ArgsType& Args)
	{
		if (Args._Visibility.IsSet())
		{
			Visibility = Args._Visibility;
		}
	}

protected:
	// The desired size for an uncollapsed widget.
	virtual FVector2D ComputeDesiredSize(float MaxWidth) const = 0;
	// Draws the widget; by default the arranged children, each on the layer above.
	virtual int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& CullingRect, FSlateWindowElementList& OutDrawElements, int32 LayerId) const;
	// Paints the visible arranged children within CullingRect.
	int32 PaintArrangedChildren(const FPaintArgs& Args, const TArray<FArrangedWidget>& Children, const FSlateRect& CullingRect, FSlateWindowElementList& OutDrawElements, int32 LayerId) const;
	// Adopts Child (sets its parent to this widget).
	void AdoptChild(const TSharedPtr<SWidget>& Child) const;

private:
	friend class FWidgetLayer;

	TAttribute<EVisibility> Visibility = EVisibility::Visible;
	mutable FGeometry CachedGeometry;
	mutable TWeakPtr<SWidget> ParentWidget;
	// Set on a layer's own widgets only.
	FWidgetLayer* OwningLayer = nullptr;
	bool bHasKeyboardFocus = false;
	bool bIsHovered = false;
};

template <typename T>
TSharedRef<T> SharedThis(T* This)
{
	return TSharedRef<T>(std::static_pointer_cast<T>(This->shared_from_this()));
}

template <typename T>
TSharedRef<const T> SharedThis(const T* This)
{
	return TSharedRef<const T>(std::static_pointer_cast<const T>(This->shared_from_this()));
}

// A placeholder child: takes no space, paints nothing, never takes focus or the mouse.
class SNullWidget
{
public:
	static const TSharedRef<SWidget> NullWidget;
};
