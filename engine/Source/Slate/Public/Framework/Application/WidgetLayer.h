#pragma once

#include "CoreMinimal.h"
#include "Input/Events.h"
#include "Rendering/DrawElements.h"
#include "Widgets/SWidget.h"

// Where copy and paste go. The layer starts with a clipboard of its own (text kept in memory); the
// engine gives it the system clipboard when there is a window.
class ISlateClipboard
{
public:
	virtual ~ISlateClipboard() = default;
	virtual void SetText(const FString& Text) = 0;
	virtual FString GetText() const = 0;
};

class FSlateMemoryClipboard : public ISlateClipboard
{
public:
	void SetText(const FString& InText) override { Text = InText; }
	FString GetText() const override { return Text; }

private:
	FString Text;
};

// The widgets shown over one game viewport, for one user. Each widget added covers the whole viewport
// and is painted in z-order (higher on top; equal z-orders in the order added). The layer holds the
// keyboard focus (at most one widget) and the mouse state, and routes input:
// - keys and typed characters go to the focused widget first and bubble up its parents until one
//   handles them; without a focused widget nothing handles them;
// - mouse buttons, movement and the wheel go to the topmost widget under the pointer that takes the
//   mouse (as the last Paint placed them) and bubble up; a button press also moves the focus to the
//   deepest focusable widget under the pointer, or clears it when there is none.
// Every Process* call returns true when a widget handled the event (the game should then ignore it).
// Headless, nothing draws: Paint still lays the widgets out into an element list.
class FWidgetLayer
{
public:
	FWidgetLayer();
	~FWidgetLayer();
	FWidgetLayer(const FWidgetLayer&) = delete;
	FWidgetLayer& operator=(const FWidgetLayer&) = delete;

	// ---- content
	void AddWidget(const TSharedRef<SWidget>& Widget, int32 ZOrder = 0);
	// Removes the widget; when it or one of its children had the focus, the focus is cleared (cause Cleared).
	bool RemoveWidget(const TSharedRef<SWidget>& Widget);
	void RemoveAllWidgets();
	bool HasWidget(const TSharedRef<SWidget>& Widget) const;
	// The widgets in painting order (lowest z-order first).
	TArray<TSharedRef<SWidget>> GetWidgets() const;
	int32 GetNumWidgets() const { return Entries.Num(); }

	// ---- keyboard focus
	// Focuses Widget when it is shown in this layer, visible and supports keyboard focus; the previous
	// widget loses the focus first. False (focus unchanged) otherwise.
	bool SetKeyboardFocus(const TSharedPtr<SWidget>& Widget, EFocusCause Cause = EFocusCause::SetDirectly);
	void ClearKeyboardFocus(EFocusCause Cause = EFocusCause::Cleared);
	TSharedPtr<SWidget> GetKeyboardFocusedWidget() const;

	// ---- input
	bool ProcessKeyDown(const FKey& Key, bool bIsRepeat = false);
	bool ProcessKeyUp(const FKey& Key);
	bool ProcessKeyChar(char32_t Character);
	// A piece of typed text in UTF-8, as the platform's text input gives it: each code point is one
	// character event; invalid bytes arrive as U+FFFD.
	bool ProcessTextInput(const FString& Utf8Text);
	bool ProcessMouseMove(const FVector2D& Position);
	bool ProcessMouseButtonDown(const FVector2D& Position, const FKey& Button);
	bool ProcessMouseButtonUp(const FVector2D& Position, const FKey& Button);
	bool ProcessMouseWheel(const FVector2D& Position, float WheelDelta);
	// The window lost the keyboard: held modifiers are released and the focused widget loses the focus
	// (cause WindowActivate) until ProcessWindowFocusGained gives it back.
	void ProcessWindowFocusLost();
	void ProcessWindowFocusGained();
	const FModifierKeysState& GetModifierKeys() const { return Modifiers; }

	// ---- paint
	// Lays every widget out over a viewport of ViewportSize and paints them into OutElements (emptied
	// first); remembers where each widget went for mouse routing.
	void Paint(const FVector2D& ViewportSize, FSlateWindowElementList& OutElements) const;
	// The widgets under Position that take the mouse, deepest first (as the last Paint placed them).
	TArray<TSharedPtr<SWidget>> GetWidgetPathUnder(const FVector2D& Position) const;

	// ---- clipboard
	ISlateClipboard& GetClipboard() const { return *Clipboard; }
	void SetClipboard(const TSharedRef<ISlateClipboard>& InClipboard) { Clipboard = InClipboard; }

private:
	struct FEntry
	{
		TSharedRef<SWidget> Widget;
		int32 ZOrder = 0;
		uint64 Sequence = 0;
	};

	// Widget, then its parents up to the layer's own widget; empty when the widget is not shown in this
	// layer (removed, or a parent no longer holds it) or something on the way is hidden or collapsed.
	TArray<TSharedPtr<SWidget>> GetVisiblePath(const TSharedPtr<SWidget>& Widget) const;
	// The focus path; drops the focus (cause Cleared) when the focused widget is no longer shown.
	TArray<TSharedPtr<SWidget>> GetFocusPath();
	void ApplyReply(const FReply& Reply);
	void ChangeFocus(const TSharedPtr<SWidget>& NewFocus, EFocusCause Cause);
	template <typename F>
	bool BubbleKey(F&& Deliver);
	template <typename F>
	bool BubbleMouse(const FVector2D& Position, F&& Deliver);
	// Offers the event to each widget of the path in turn until one handles it.
	template <typename F>
	bool DeliverAlong(const TArray<TSharedPtr<SWidget>>& Path, F&& Deliver);
	void UpdateHover(const FVector2D& Position);
	void UpdateModifier(const FKey& Key, bool bDown);

	TArray<FEntry> Entries;
	uint64 NextSequence = 1;
	TWeakPtr<SWidget> Focused;
	TWeakPtr<SWidget> FocusBeforeWindowLost;
	TWeakPtr<SWidget> MouseCaptor;
	TArray<TWeakPtr<SWidget>> Hovered;
	FModifierKeysState Modifiers;
	TSharedRef<ISlateClipboard> Clipboard;
	mutable TArray<FWidgetHitEntry> HitTestList;
};
