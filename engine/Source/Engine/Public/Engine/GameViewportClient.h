#pragma once

#include "CoreMinimal.h"
#include "Templates/SharedPointer.h"
#include "UObject/Object.h"

class SWidget;

// The game's view of one copy: what the player sees and where widgets over the game go. A copy without
// a widget layer (a dedicated server never has a viewport) keeps this base, which shows nothing and
// takes no keyboard focus; the widget module gives the window's copy the real one.
class UGameViewportClient : public UObject
{
	GENERATED_BODY(UGameViewportClient, UObject)

public:
	// A widget over the whole view; a higher z-order lies on top.
	virtual void AddViewportWidgetContent(const TSharedRef<SWidget>& Widget, int32 ZOrder = 0) {}
	virtual void RemoveViewportWidgetContent(const TSharedRef<SWidget>& Widget) {}
	virtual bool HasViewportWidgetContent(const TSharedRef<SWidget>& Widget) const { return false; }
	virtual void SetKeyboardFocus(const TSharedPtr<SWidget>& Widget) {}
	virtual void ClearKeyboardFocus() {}
};
