/*
 * Hands a raw event to the controller's enhanced input, returning true only when it was passed on.
 */
#include "InputRouting.h"

#include "EnhancedPlayerInput.h"
#include "GameFramework/PlayerController.h"

bool FInputRouting::Deliver(APlayerController& Controller, const FRawInputEvent& Event)
{
	UEnhancedPlayerInput* Input = Cast<UEnhancedPlayerInput>(Controller.PlayerInput);
	if (!Input)
	{
		return false;
	}
	// UI-only mode holds back everything except loss of focus.
	if (Controller.GetInputMode().Kind == EInputModeKind::UIOnly && Event.Kind != FRawInputEvent::EKind::FocusLost)
	{
		return false;
	}
	Input->ReceiveEvent(Event);
	return true;
}
