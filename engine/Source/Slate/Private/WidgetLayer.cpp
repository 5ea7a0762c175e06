/*
 * Routes the key, mouse and focus events of one viewport through a z-ordered list of widget trees,
 * and paints them. Keys follow the path from the focused widget up to its root; mouse events go to
 * the captor or, without one, to the path found in the hit-test list that Paint fills. Both routes
 * end in DeliverAlong, which stops at the first handled reply and lets ApplyReply change focus or
 * capture. Focus and captor are weak pointers, so GetVisiblePath checks that the widget is still
 * shown before events are routed to it.
 */
#include "Framework/Application/WidgetLayer.h"

#include "SlateUtf8.h"

FWidgetLayer::FWidgetLayer() : Clipboard(MakeShared<FSlateMemoryClipboard>())
{
}

FWidgetLayer::~FWidgetLayer()
{
	// Widgets are shared and can outlive the layer, so their back pointers must not keep pointing
	// at it.
	for (FEntry& E : Entries)
	{
		E.Widget->OwningLayer = nullptr;
	}
}

// ---- content

void FWidgetLayer::AddWidget(const TSharedRef<SWidget>& Widget, int32 ZOrder)
{
	// Adding a widget again moves it: it takes the new z-order and a fresh sequence number, and
	// focus inside it is cleared by the removal.
	if (HasWidget(Widget))
	{
		RemoveWidget(Widget);
	}
	Widget->ParentWidget.Reset();
	Widget->OwningLayer = this;
	Widget->AssignParentToChildren();
	Entries.Add({Widget, ZOrder, NextSequence++});
	// Entries stay in painting order. Z-orders 0, 5, 0 added with sequences 1, 2, 3 end up as
	// sequences 1, 3, 2.
	Entries.StableSort([](const FEntry& A, const FEntry& B) { return A.ZOrder != B.ZOrder ? A.ZOrder < B.ZOrder : A.Sequence < B.Sequence; });
}

bool FWidgetLayer::RemoveWidget(const TSharedRef<SWidget>& Widget)
{
	const int32 Index = Entries.IndexOfByPredicate([&Widget](const FEntry& E) { return E.Widget == Widget; });
	if (Index == INDEX_NONE)
	{
		return false;
	}
	Entries.RemoveAt(Index);
	// This has to be cleared before the focus and captor checks below, because GetVisiblePath
	// accepts a path as soon as it meets a widget owned by this layer.
	Widget->OwningLayer = nullptr;
	// A focused widget inside it is no longer shown: GetFocusPath drops the focus.
	GetFocusPath();
	if (TSharedPtr<SWidget> Captor = MouseCaptor.Pin(); Captor && GetVisiblePath(Captor).IsEmpty())
	{
		MouseCaptor.Reset();
	}
	return true;
}

void FWidgetLayer::RemoveAllWidgets()
{
	while (!Entries.IsEmpty())
	{
		// The temporary reference keeps the widget alive and apart from the array; a plain
		// reference to the entry would be left dangling once RemoveWidget erases it.
		RemoveWidget(TSharedRef<SWidget>(Entries.Last().Widget));
	}
}

bool FWidgetLayer::HasWidget(const TSharedRef<SWidget>& Widget) const
{
	return Entries.ContainsByPredicate([&Widget](const FEntry& E) { return E.Widget == Widget; });
}

TArray<TSharedRef<SWidget>> FWidgetLayer::GetWidgets() const
{
	TArray<TSharedRef<SWidget>> Out;
	for (const FEntry& E : Entries)
	{
		Out.Add(E.Widget);
	}
	return Out;
}

// ---- focus

TArray<TSharedPtr<SWidget>> FWidgetLayer::GetVisiblePath(const TSharedPtr<SWidget>& Widget) const
{
	TArray<TSharedPtr<SWidget>> Path;
	TSharedPtr<SWidget> Node = Widget;
	while (Node)
	{
		if (!Node->GetVisibility().IsVisible())
		{
			return {};
		}
		Path.Add(Node);
		if (Node->OwningLayer == this)
		{
			return Path;
		}
		TSharedPtr<SWidget> Parent = Node->GetParentWidget();
		// A root that belongs to another layer, or to none, has no parent to climb to and gives an
		// empty path. The limit of 4096 ends the walk if parent links form a loop.
		if (!Parent || Path.Num() > 4096)
		{
			return {};
		}
		// A parent that no longer holds the widget (it was replaced) does not count.
		TArray<TSharedPtr<SWidget>> Siblings;
		Parent->GetChildren(Siblings);
		if (!Siblings.Contains(Node))
		{
			return {};
		}
		Node = Parent;
	}
	return {};
}

TArray<TSharedPtr<SWidget>> FWidgetLayer::GetFocusPath()
{
	TSharedPtr<SWidget> Current = Focused.Pin();
	if (!Current)
	{
		return {};
	}
	TArray<TSharedPtr<SWidget>> Path = GetVisiblePath(Current);
	if (Path.IsEmpty())
	{
		ChangeFocus(nullptr, EFocusCause::Cleared);
	}
	return Path;
}

void FWidgetLayer::ChangeFocus(const TSharedPtr<SWidget>& NewFocus, EFocusCause Cause)
{
	TSharedPtr<SWidget> Old = Focused.Pin();
	if (Old == NewFocus)
	{
		return;
	}
	// The new focus is stored before any handler runs, so a handler that asks for the focused
	// widget, or changes it through a nested call, works on the current state.
	Focused = NewFocus;
	if (Old)
	{
		Old->bHasKeyboardFocus = false;
		Old->OnFocusLost(FFocusEvent(Cause));
	}
	// The old widget's handler may have moved the focus again.
	if (NewFocus && Focused.Pin() == NewFocus)
	{
		NewFocus->bHasKeyboardFocus = true;
		const FReply Reply = NewFocus->OnFocusReceived(NewFocus->GetCachedGeometry(), FFocusEvent(Cause));
		// Only a reply with a focus request is applied here; unlike in DeliverAlong, it need not
		// be marked as handled.
		if (Reply.ShouldSetFocus() || Reply.ShouldClearFocus())
		{
			ApplyReply(Reply);
		}
	}
}

bool FWidgetLayer::SetKeyboardFocus(const TSharedPtr<SWidget>& Widget, EFocusCause Cause)
{
	if (!Widget || !Widget->SupportsKeyboardFocus() || GetVisiblePath(Widget).IsEmpty())
	{
		return false;
	}
	// An explicit choice of focus, here or in ClearKeyboardFocus, cancels the widget remembered
	// for when the window returns.
	FocusBeforeWindowLost.Reset();
	ChangeFocus(Widget, Cause);
	return true;
}

void FWidgetLayer::ClearKeyboardFocus(EFocusCause Cause)
{
	FocusBeforeWindowLost.Reset();
	ChangeFocus(nullptr, Cause);
}

TSharedPtr<SWidget> FWidgetLayer::GetKeyboardFocusedWidget() const
{
	return Focused.Pin();
}

void FWidgetLayer::ApplyReply(const FReply& Reply)
{
	if (Reply.ShouldSetFocus())
	{
		SetKeyboardFocus(Reply.GetFocusRecipient(), Reply.GetFocusCause());
	}
	else if (Reply.ShouldClearFocus())
	{
		ClearKeyboardFocus(Reply.GetFocusCause());
	}
	if (Reply.GetMouseCaptor())
	{
		MouseCaptor = Reply.GetMouseCaptor();
	}
	else if (Reply.ShouldReleaseMouse())
	{
		MouseCaptor.Reset();
	}
}

void FWidgetLayer::ProcessWindowFocusLost()
{
	// Key releases may go to another window from now on, so modifiers held at this moment would
	// otherwise seem stuck down.
	Modifiers = FModifierKeysState();
	MouseCaptor.Reset();
	TSharedPtr<SWidget> Current = Focused.Pin();
	if (Current)
	{
		ChangeFocus(nullptr, EFocusCause::WindowActivate);
		// Stored after ChangeFocus, since a focus-lost handler that sets or clears the focus would
		// reset it.
		FocusBeforeWindowLost = Current;
	}
}

void FWidgetLayer::ProcessWindowFocusGained()
{
	TSharedPtr<SWidget> Previous = FocusBeforeWindowLost.Pin();
	FocusBeforeWindowLost.Reset();
	// The old widget gets the focus back only if nothing took it in the meantime and it is still
	// shown and focusable.
	if (Previous && !Focused.Pin() && Previous->SupportsKeyboardFocus() && !GetVisiblePath(Previous).IsEmpty())
	{
		ChangeFocus(Previous, EFocusCause::WindowActivate);
	}
}

// ---- keys

void FWidgetLayer::UpdateModifier(const FKey& Key, bool bDown)
{
	if (Key == EKeys::LeftShift || Key == EKeys::RightShift)
	{
		Modifiers.bShiftDown = bDown;
	}
	else if (Key == EKeys::LeftControl || Key == EKeys::RightControl)
	{
		Modifiers.bControlDown = bDown;
	}
	else if (Key == EKeys::LeftAlt || Key == EKeys::RightAlt)
	{
		Modifiers.bAltDown = bDown;
	}
}

// The path holds strong pointers, so a handler may remove widgets without destroying the ones
// still to be visited. Focus and capture requests in an unhandled reply are ignored.
template <typename F>
bool FWidgetLayer::DeliverAlong(const TArray<TSharedPtr<SWidget>>& Path, F&& Deliver)
{
	for (const TSharedPtr<SWidget>& Widget : Path)
	{
		const FReply Reply = Deliver(*Widget);
		if (Reply.IsEventHandled())
		{
			ApplyReply(Reply);
			return true;
		}
	}
	return false;
}

template <typename F>
bool FWidgetLayer::BubbleKey(F&& Deliver)
{
	// The path is taken before delivery: a handler may change the tree or the focus.
	const TArray<TSharedPtr<SWidget>> Path = GetFocusPath();
	return DeliverAlong(Path, Deliver);
}

bool FWidgetLayer::ProcessKeyDown(const FKey& Key, bool bIsRepeat)
{
	// The modifier changes before the event is built, so the press of Shift itself already reports
	// Shift as down, and its release reports it as up.
	UpdateModifier(Key, true);
	const FKeyEvent Event(Key, Modifiers, bIsRepeat);
	return BubbleKey([&Event](SWidget& W) { return W.OnKeyDown(W.GetCachedGeometry(), Event); });
}

bool FWidgetLayer::ProcessKeyUp(const FKey& Key)
{
	UpdateModifier(Key, false);
	const FKeyEvent Event(Key, Modifiers, false);
	return BubbleKey([&Event](SWidget& W) { return W.OnKeyUp(W.GetCachedGeometry(), Event); });
}

bool FWidgetLayer::ProcessKeyChar(char32_t Character)
{
	const FCharacterEvent Event(Character, Modifiers, false);
	return BubbleKey([&Event](SWidget& W) { return W.OnKeyChar(W.GetCachedGeometry(), Event); });
}

bool FWidgetLayer::ProcessTextInput(const FString& Utf8Text)
{
	bool bHandled = false;
	// The focus path is looked up again for each character: if the first one moves the focus, the
	// rest go to the new widget. The result is true when at least one was handled.
	for (char32_t C : SlateUtf8::Decode(Utf8Text.View()))
	{
		bHandled |= ProcessKeyChar(C);
	}
	return bHandled;
}

// ---- mouse

TArray<TSharedPtr<SWidget>> FWidgetLayer::GetWidgetPathUnder(const FVector2D& Position) const
{
	// The list is searched from the end because later entries were painted on top. An expired or
	// hidden widget is skipped and the search goes on below it.
	for (int32 I = HitTestList.Num() - 1; I >= 0; --I)
	{
		if (!HitTestList[I].Rect.ContainsPoint(Position))
		{
			continue;
		}
		TSharedPtr<SWidget> Widget = HitTestList[I].Widget.Pin();
		TArray<TSharedPtr<SWidget>> Path = GetVisiblePath(Widget);
		if (Path.IsEmpty())
		{
			continue;
		}
		// Only the parents that take the mouse themselves hear about it.
		return Path.FilterByPredicate([](const TSharedPtr<SWidget>& W) { return W->GetVisibility().IsHitTestVisible(); });
	}
	return {};
}

template <typename F>
bool FWidgetLayer::BubbleMouse(const FVector2D& Position, F&& Deliver)
{
	// A captor receives the event alone, wherever the pointer is, and its parents do not hear of
	// it. A captor that is no longer shown loses the capture, and the event goes by position
	// instead.
	TArray<TSharedPtr<SWidget>> Path;
	if (TSharedPtr<SWidget> Captor = MouseCaptor.Pin())
	{
		if (!GetVisiblePath(Captor).IsEmpty())
		{
			Path.Add(Captor);
		}
		else
		{
			MouseCaptor.Reset();
		}
	}
	if (Path.IsEmpty())
	{
		Path = GetWidgetPathUnder(Position);
	}
	return DeliverAlong(Path, Deliver);
}

// Compares the path under the pointer with the last one. Moving from one button to another in the
// same panel sends a leave to the first and an enter to the second, while the panel, present in
// both paths, gets neither. Capture plays no part here.
void FWidgetLayer::UpdateHover(const FVector2D& Position)
{
	const TArray<TSharedPtr<SWidget>> Path = GetWidgetPathUnder(Position);
	const FPointerEvent Event(Position, FKey(), 0.0f, Modifiers);
	for (const TWeakPtr<SWidget>& Weak : Hovered)
	{
		TSharedPtr<SWidget> W = Weak.Pin();
		if (W && !Path.Contains(W))
		{
			W->bIsHovered = false;
			W->OnMouseLeave(Event);
		}
	}
	Hovered.Reset();
	for (const TSharedPtr<SWidget>& W : Path)
	{
		if (!W->bIsHovered)
		{
			W->bIsHovered = true;
			W->OnMouseEnter(W->GetCachedGeometry(), Event);
		}
		Hovered.Add(W);
	}
}

bool FWidgetLayer::ProcessMouseMove(const FVector2D& Position)
{
	UpdateHover(Position);
	const FPointerEvent Event(Position, FKey(), 0.0f, Modifiers);
	return BubbleMouse(Position, [&Event](SWidget& W) { return W.OnMouseMove(W.GetCachedGeometry(), Event); });
}

bool FWidgetLayer::ProcessMouseButtonDown(const FVector2D& Position, const FKey& Button)
{
	UpdateHover(Position);
	// The press moves the focus first (to the deepest focusable widget under it, or nowhere), so that the
	// widget pressed sees itself focused.
	TSharedPtr<SWidget> NewFocus;
	for (const TSharedPtr<SWidget>& W : GetWidgetPathUnder(Position))
	{
		if (W->SupportsKeyboardFocus())
		{
			NewFocus = W;
			break;
		}
	}
	if (NewFocus)
	{
		SetKeyboardFocus(NewFocus, EFocusCause::Mouse);
	}
	else if (Focused.Pin())
	{
		ClearKeyboardFocus(EFocusCause::Mouse);
	}
	const FPointerEvent Event(Position, Button, 0.0f, Modifiers);
	return BubbleMouse(Position, [&Event](SWidget& W) { return W.OnMouseButtonDown(W.GetCachedGeometry(), Event); });
}

bool FWidgetLayer::ProcessMouseButtonUp(const FVector2D& Position, const FKey& Button)
{
	const FPointerEvent Event(Position, Button, 0.0f, Modifiers);
	const bool bHandled = BubbleMouse(Position, [&Event](SWidget& W) { return W.OnMouseButtonUp(W.GetCachedGeometry(), Event); });
	// Released after delivery, so that the captor still receives this event. The release of any
	// button ends the capture, even one requested in the reply to it.
	MouseCaptor.Reset();
	return bHandled;
}

bool FWidgetLayer::ProcessMouseWheel(const FVector2D& Position, float WheelDelta)
{
	const FPointerEvent Event(Position, FKey(), WheelDelta, Modifiers);
	return BubbleMouse(Position, [&Event](SWidget& W) { return W.OnMouseWheel(W.GetCachedGeometry(), Event); });
}

// ---- paint

void FWidgetLayer::Paint(const FVector2D& ViewportSize, FSlateWindowElementList& OutElements) const
{
	OutElements.Reset(ViewportSize);
	HitTestList.Reset();
	const FGeometry Whole(FVector2D(0.0, 0.0), ViewportSize);
	const FSlateRect Clip = Whole.GetLayoutRect();
	FPaintArgs Args;
	Args.HitTestList = &HitTestList;
	int32 Layer = 0;
	for (const FEntry& E : Entries)
	{
		// Each widget starts one layer above the number the previous one returned: if the first
		// returns 4, the second is given 5.
		Layer = E.Widget->Paint(Args, Whole, Clip, OutElements, Layer + 1);
	}
}
