/*
 * Collects raw input between frames and answers what the keys and mouse did in the current one.
 * Events pile up in the Pending members until BeginFrame moves them into the frame's own members,
 * which the queries and GetRawKeyValue then read unchanged for the whole frame. Held is the
 * exception: it follows each press and release at once.
 */
#include "EnhancedPlayerInput.h"

bool UEnhancedPlayerInput::InputKey(const FKey& Key, EInputEvent Event)
{
	if (!Key.IsValid() || Key.IsAnalog() || Key.IsAnyKey())
	{
		return false;
	}
	const FName Name = Key.GetFName();
	if (Event == IE_Pressed)
	{
		// A repeated press of a held key is refused, so key repeat doesn't count as a new press.
		if (!Held.insert(Name).second)
		{
			return false;
		}
		PendingPressed.insert(Name);
		return true;
	}
	if (Event == IE_Released)
	{
		// A release without a known press is dropped.
		if (Held.erase(Name) == 0)
		{
			return false;
		}
		// PendingPressed is left as it is, so a tap shorter than a frame shows up as both pressed
		// and released.
		PendingReleased.insert(Name);
		Ignored.erase(Name);
		return true;
	}
	return false;
}

void UEnhancedPlayerInput::InputMouseMotion(double DeltaX, double DeltaYUp)
{
	PendingMouseDelta += FVector2D(DeltaX, DeltaYUp);
}

void UEnhancedPlayerInput::InputMouseWheel(double Delta)
{
	PendingWheelDelta += Delta;
}

void UEnhancedPlayerInput::SetMousePosition(const FVector2D& Position)
{
	MousePosition = Position;
	bHasMousePosition = true;
}

void UEnhancedPlayerInput::ReceiveEvent(const FRawInputEvent& Event)
{
	switch (Event.Kind)
	{
	case FRawInputEvent::EKind::KeyDown:
		InputKey(Event.Key, IE_Pressed);
		break;
	case FRawInputEvent::EKind::KeyUp:
		InputKey(Event.Key, IE_Released);
		break;
	case FRawInputEvent::EKind::MouseMotion:
		InputMouseMotion(Event.Delta.X, Event.Delta.Y);
		break;
	case FRawInputEvent::EKind::MouseWheel:
		InputMouseWheel(Event.Delta.Y);
		break;
	case FRawInputEvent::EKind::MouseLeave:
		ClearMousePosition();
		break;
	case FRawInputEvent::EKind::FocusLost:
		FlushPressedKeys();
		break;
	}
	// Without the MouseLeave test, a position sent along with that event would undo the clearing
	// above.
	if (Event.bHasPosition && Event.Kind != FRawInputEvent::EKind::MouseLeave)
	{
		SetMousePosition(Event.Position);
	}
}

void UEnhancedPlayerInput::FlushPressedKeys()
{
	// Works on a copy because InputKey erases from Held during the loop. Going through InputKey
	// records ordinary releases.
	const std::unordered_set<FName> WasHeld = Held;
	for (const FName& Name : WasHeld)
	{
		InputKey(FKey(Name), IE_Released);
	}
}

void UEnhancedPlayerInput::BeginFrame()
{
	JustPressed = std::move(PendingPressed);
	JustReleased = std::move(PendingReleased);
	// A moved-from set has no guaranteed content, so it is emptied explicitly.
	PendingPressed.clear();
	PendingReleased.clear();
	FrameMouseDelta = PendingMouseDelta;
	PendingMouseDelta = FVector2D(0.0, 0.0);
	FrameWheelDelta = PendingWheelDelta;
	PendingWheelDelta = 0.0;
}

bool UEnhancedPlayerInput::WasJustPressed(FName KeyName) const
{
	return JustPressed.contains(KeyName);
}

bool UEnhancedPlayerInput::WasJustReleased(FName KeyName) const
{
	return JustReleased.contains(KeyName);
}

bool UEnhancedPlayerInput::IsPressed(FName KeyName) const
{
	return Held.contains(KeyName);
}

bool UEnhancedPlayerInput::GetMousePosition(float& OutX, float& OutY) const
{
	if (!bHasMousePosition)
	{
		return false;
	}
	OutX = static_cast<float>(MousePosition.X);
	OutY = static_cast<float>(MousePosition.Y);
	return true;
}

FVector UEnhancedPlayerInput::GetRawKeyValue(const FKey& Key) const
{
	if (!Key.IsValid())
	{
		return FVector(0.0, 0.0, 0.0);
	}
	if (Key == EKeys::Mouse2D)
	{
		return FVector(FrameMouseDelta.X, FrameMouseDelta.Y, 0.0);
	}
	if (Key == EKeys::MouseX)
	{
		return FVector(FrameMouseDelta.X, 0.0, 0.0);
	}
	if (Key == EKeys::MouseY)
	{
		return FVector(FrameMouseDelta.Y, 0.0, 0.0);
	}
	// The mouse axes must be handled before the analog test below, which gives zero for the other
	// analog keys.
	if (Key == EKeys::MouseWheelAxis)
	{
		return FVector(FrameWheelDelta, 0.0, 0.0);
	}
	if (Key.IsAnalog())
	{
		return FVector(0.0, 0.0, 0.0);
	}
	return FVector(IsDownThisFrame(Key.GetFName()) ? 1.0 : 0.0, 0.0, 0.0);
}
