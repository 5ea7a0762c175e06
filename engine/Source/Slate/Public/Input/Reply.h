/*
 * Collects a widget's requests in a value that the layer carries out after the handler returns. A
 * handler starts from Handled or Unhandled and chains the other calls, which return the same
 * object.
 */
#pragma once

#include "CoreMinimal.h"
#include "Types/SlateEnums.h"

class SWidget;

// A widget's answer to an event: whether it handled it, and what the layer should do next (move the
// keyboard focus, capture or release the mouse).
class FReply
{
public:
	static FReply Handled() { FReply R; R.bHandled = true; return R; }
	static FReply Unhandled() { return FReply(); }

	bool IsEventHandled() const { return bHandled; }

	// Setting and clearing the focus exclude each other, so the later call wins. The reply holds a
	// strong pointer, which keeps the recipient alive until the request is applied.
	FReply& SetUserFocus(TSharedRef<SWidget> Widget, EFocusCause Cause = EFocusCause::SetDirectly)
	{
		FocusRecipient = Widget;
		FocusCause = Cause;
		bSetFocus = true;
		bClearFocus = false;
		return *this;
	}
	FReply& ClearUserFocus(EFocusCause Cause = EFocusCause::Cleared)
	{
		FocusRecipient.Reset();
		FocusCause = Cause;
		bClearFocus = true;
		bSetFocus = false;
		return *this;
	}
	// Capture and release follow the same rule: each undoes the other. Neither marks the event as
	// handled.
	FReply& CaptureMouse(TSharedRef<SWidget> Widget) { MouseCaptor = Widget; bReleaseMouse = false; return *this; }
	FReply& ReleaseMouseCapture() { MouseCaptor.Reset(); bReleaseMouse = true; return *this; }

	bool ShouldSetFocus() const { return bSetFocus; }
	bool ShouldClearFocus() const { return bClearFocus; }
	const TSharedPtr<SWidget>& GetFocusRecipient() const { return FocusRecipient; }
	EFocusCause GetFocusCause() const { return FocusCause; }
	const TSharedPtr<SWidget>& GetMouseCaptor() const { return MouseCaptor; }
	bool ShouldReleaseMouse() const { return bReleaseMouse; }

private:
	bool bHandled = false;
	bool bSetFocus = false;
	bool bClearFocus = false;
	bool bReleaseMouse = false;
	EFocusCause FocusCause = EFocusCause::SetDirectly;
	TSharedPtr<SWidget> FocusRecipient;
	TSharedPtr<SWidget> MouseCaptor;
};
