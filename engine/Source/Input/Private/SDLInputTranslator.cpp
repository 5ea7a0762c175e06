/*
 * Turns SDL events into raw input events and hands them to a player's input. Translate does the
 * conversion, appending one or more events and returning true, or adding nothing and returning
 * false. Both Feed overloads run it on a fresh array and send the results on in order, one
 * straight to a UEnhancedPlayerInput, the other through FInputRouting, which may refuse them.
 * Keyboard keys are looked up in a table built once, first by the character they produce and then
 * by their position.
 */
#include "SDLInputTranslator.h"

#include "EnhancedPlayerInput.h"
#include "InputRouting.h"

#include <SDL.h>

#include <unordered_map>

namespace
{
const std::unordered_map<int32, FKey>& KeycodeTable()
{
	// Built on first use rather than during static initialisation, when the EKeys constants may
	// not be constructed yet. Later calls share the same table.
	static const std::unordered_map<int32, FKey> Table = [] {
		// Return and keypad Enter both map to Enter, so bindings cannot tell them apart.
		std::unordered_map<int32, FKey> T = {
			{SDLK_BACKSPACE, EKeys::BackSpace}, {SDLK_TAB, EKeys::Tab}, {SDLK_RETURN, EKeys::Enter}, {SDLK_KP_ENTER, EKeys::Enter},
			{SDLK_PAUSE, EKeys::Pause}, {SDLK_CAPSLOCK, EKeys::CapsLock}, {SDLK_ESCAPE, EKeys::Escape}, {SDLK_SPACE, EKeys::SpaceBar},
			{SDLK_PAGEUP, EKeys::PageUp}, {SDLK_PAGEDOWN, EKeys::PageDown}, {SDLK_END, EKeys::End}, {SDLK_HOME, EKeys::Home},
			{SDLK_LEFT, EKeys::Left}, {SDLK_UP, EKeys::Up}, {SDLK_RIGHT, EKeys::Right}, {SDLK_DOWN, EKeys::Down},
			{SDLK_INSERT, EKeys::Insert}, {SDLK_DELETE, EKeys::Delete},
			{SDLK_KP_MULTIPLY, EKeys::Multiply}, {SDLK_KP_PLUS, EKeys::Add}, {SDLK_KP_MINUS, EKeys::Subtract},
			{SDLK_KP_PERIOD, EKeys::Decimal}, {SDLK_KP_DIVIDE, EKeys::Divide},
			{SDLK_NUMLOCKCLEAR, EKeys::NumLock}, {SDLK_SCROLLLOCK, EKeys::ScrollLock},
			{SDLK_LSHIFT, EKeys::LeftShift}, {SDLK_RSHIFT, EKeys::RightShift}, {SDLK_LCTRL, EKeys::LeftControl},
			{SDLK_RCTRL, EKeys::RightControl}, {SDLK_LALT, EKeys::LeftAlt}, {SDLK_RALT, EKeys::RightAlt},
			{SDLK_LGUI, EKeys::LeftCommand}, {SDLK_RGUI, EKeys::RightCommand},
			{SDLK_SEMICOLON, EKeys::Semicolon}, {SDLK_EQUALS, EKeys::Equals}, {SDLK_COMMA, EKeys::Comma},
			{SDLK_UNDERSCORE, EKeys::Underscore}, {SDLK_MINUS, EKeys::Hyphen}, {SDLK_PERIOD, EKeys::Period},
			{SDLK_SLASH, EKeys::Slash}, {SDLK_BACKQUOTE, EKeys::Tilde}, {SDLK_LEFTBRACKET, EKeys::LeftBracket},
			{SDLK_BACKSLASH, EKeys::Backslash}, {SDLK_RIGHTBRACKET, EKeys::RightBracket}, {SDLK_QUOTE, EKeys::Apostrophe},
			{SDLK_QUOTEDBL, EKeys::Quote},
		};
		const FKey Digits[] = {EKeys::Zero, EKeys::One, EKeys::Two, EKeys::Three, EKeys::Four, EKeys::Five, EKeys::Six, EKeys::Seven, EKeys::Eight, EKeys::Nine};
		const FKey PadDigits[] = {EKeys::NumPadZero, EKeys::NumPadOne, EKeys::NumPadTwo, EKeys::NumPadThree, EKeys::NumPadFour,
			EKeys::NumPadFive, EKeys::NumPadSix, EKeys::NumPadSeven, EKeys::NumPadEight, EKeys::NumPadNine};
		for (int32 i = 0; i < 10; ++i)
		{
			T.emplace(SDLK_0 + i, Digits[i]);
		}
		// SDL orders the keypad codes 1 to 9 and then 0, so zero cannot share the loop: there, i =
		// 1 gives SDLK_KP_1 and i = 9 gives SDLK_KP_9.
		T.emplace(SDLK_KP_0, PadDigits[0]);
		for (int32 i = 1; i < 10; ++i)
		{
			T.emplace(SDLK_KP_1 + i - 1, PadDigits[i]);
		}
		const FKey Functions[] = {EKeys::F1, EKeys::F2, EKeys::F3, EKeys::F4, EKeys::F5, EKeys::F6, EKeys::F7, EKeys::F8, EKeys::F9, EKeys::F10, EKeys::F11, EKeys::F12};
		for (int32 i = 0; i < 12; ++i)
		{
			T.emplace(SDLK_F1 + i, Functions[i]);
		}
		for (char C = 'a'; C <= 'z'; ++C)
		{
			// SDL's letter keycodes are lowercase ASCII while the key names are capitals: 'c' is
			// stored under its own code with the key named "C".
			const char Name[2] = {static_cast<char>(C - 'a' + 'A'), 0};
			T.emplace(static_cast<int32>(C), FKey(Name));
		}
		return T;
	}();
	return Table;
}

// The key's place on a US keyboard, for layouts whose keys produce characters we have no key for.
SDL_Keycode UsKeycodeForScancode(int32 Scancode)
{
	// Letters are consecutive in both numberings, so the offset carries over: SDL_SCANCODE_D is 3
	// past A and gives SDLK_a + 3, which is 'd'.
	if (Scancode >= SDL_SCANCODE_A && Scancode <= SDL_SCANCODE_Z)
	{
		return SDLK_a + (Scancode - SDL_SCANCODE_A);
	}
	// Zero follows 9 among scancodes but precedes 1 among keycodes, so it needs its own case
	// below.
	if (Scancode >= SDL_SCANCODE_1 && Scancode <= SDL_SCANCODE_9)
	{
		return SDLK_1 + (Scancode - SDL_SCANCODE_1);
	}
	switch (Scancode)
	{
	case SDL_SCANCODE_0: return SDLK_0;
	case SDL_SCANCODE_MINUS: return SDLK_MINUS;
	case SDL_SCANCODE_EQUALS: return SDLK_EQUALS;
	case SDL_SCANCODE_LEFTBRACKET: return SDLK_LEFTBRACKET;
	case SDL_SCANCODE_RIGHTBRACKET: return SDLK_RIGHTBRACKET;
	case SDL_SCANCODE_BACKSLASH: return SDLK_BACKSLASH;
	case SDL_SCANCODE_SEMICOLON: return SDLK_SEMICOLON;
	case SDL_SCANCODE_APOSTROPHE: return SDLK_QUOTE;
	case SDL_SCANCODE_GRAVE: return SDLK_BACKQUOTE;
	case SDL_SCANCODE_COMMA: return SDLK_COMMA;
	case SDL_SCANCODE_PERIOD: return SDLK_PERIOD;
	case SDL_SCANCODE_SLASH: return SDLK_SLASH;
	default: break;
	}
	// Keys without a character have keycodes made from their scancodes.
	return SDL_SCANCODE_TO_KEYCODE(Scancode);
}

FKey MouseButtonKey(uint8 Button)
{
	switch (Button)
	{
	case SDL_BUTTON_LEFT: return EKeys::LeftMouseButton;
	case SDL_BUTTON_RIGHT: return EKeys::RightMouseButton;
	case SDL_BUTTON_MIDDLE: return EKeys::MiddleMouseButton;
	case SDL_BUTTON_X1: return EKeys::ThumbMouseButton;
	case SDL_BUTTON_X2: return EKeys::ThumbMouseButton2;
	// Further buttons get the invalid key, which makes Translate drop the event.
	default: return FKey();
	}
}

FRawInputEvent WithPosition(FRawInputEvent Event, int32 X, int32 Y)
{
	Event.Position = FVector2D(X, Y);
	Event.bHasPosition = true;
	return Event;
}
} // namespace

FKey FSDLInputTranslator::KeyFromSDL(int32 Keycode, int32 Scancode)
{
	// The character comes first so that bindings follow the player's layout. The position is only
	// a fallback: a key that types é where a US keyboard has 2 is not in the table, so its
	// scancode yields Two. If both lookups miss, the result is an invalid key.
	const std::unordered_map<int32, FKey>& Table = KeycodeTable();
	auto It = Table.find(Keycode);
	if (It == Table.end())
	{
		It = Table.find(UsKeycodeForScancode(Scancode));
	}
	return It == Table.end() ? FKey() : It->second;
}

bool FSDLInputTranslator::Translate(const SDL_Event& Event, TArray<FRawInputEvent>& OutEvents)
{
	switch (Event.type)
	{
	case SDL_KEYDOWN:
	case SDL_KEYUP:
	{
		// Holding a key down makes SDL repeat the event; only the first press goes through.
		if (Event.type == SDL_KEYDOWN && Event.key.repeat != 0)
		{
			return false;
		}
		const FKey Key = KeyFromSDL(Event.key.keysym.sym, Event.key.keysym.scancode);
		if (!Key.IsValid())
		{
			return false;
		}
		OutEvents.Add(Event.type == SDL_KEYDOWN ? FRawInputEvent::KeyDown(Key) : FRawInputEvent::KeyUp(Key));
		return true;
	}
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
	{
		const FKey Key = MouseButtonKey(Event.button.button);
		// SDL can synthesise mouse events from touches, marked with this id. They are ignored
		// here, as in the motion and wheel cases.
		if (Event.button.which == SDL_TOUCH_MOUSEID || !Key.IsValid())
		{
			return false;
		}
		const FRawInputEvent Raw = Event.type == SDL_MOUSEBUTTONDOWN ? FRawInputEvent::KeyDown(Key) : FRawInputEvent::KeyUp(Key);
		OutEvents.Add(WithPosition(Raw, Event.button.x, Event.button.y));
		return true;
	}
	case SDL_MOUSEMOTION:
	{
		if (Event.motion.which == SDL_TOUCH_MOUSEID)
		{
			return false;
		}
		FRawInputEvent Raw;
		// Moving 5 right and 3 down arrives as xrel 5, yrel 3 and leaves as a delta of (5, -3).
		Raw.Kind = FRawInputEvent::EKind::MouseMotion;
		// SDL's y grows downwards; input axes are positive upwards.
		Raw.Delta = FVector2D(Event.motion.xrel, -static_cast<double>(Event.motion.yrel));
		OutEvents.Add(WithPosition(Raw, Event.motion.x, Event.motion.y));
		return true;
	}
	case SDL_MOUSEWHEEL:
	{
		if (Event.wheel.which == SDL_TOUCH_MOUSEID)
		{
			return false;
		}
		// The precise amount keeps fractions that the whole-number field loses: with preciseY 0.25
		// and y 0, the amount is 0.25.
		double Amount = Event.wheel.preciseY != 0.0f ? static_cast<double>(Event.wheel.preciseY) : static_cast<double>(Event.wheel.y);
		// A flipped direction means SDL reports the values with opposite sign, so negating them
		// makes positive mean up again.
		if (Event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
		{
			Amount = -Amount;
		}
		// A purely horizontal scroll has no vertical amount and produces nothing.
		if (Amount == 0.0)
		{
			return false;
		}
		const FKey Key = Amount > 0.0 ? EKeys::MouseScrollUp : EKeys::MouseScrollDown;
		// A wheel is never held, so the press is followed at once by its release. An amount of 3
		// still makes one press; the size travels in the MouseWheel event added afterwards.
		OutEvents.Add(FRawInputEvent::KeyDown(Key));
		OutEvents.Add(FRawInputEvent::KeyUp(Key));
		FRawInputEvent Raw;
		Raw.Kind = FRawInputEvent::EKind::MouseWheel;
		Raw.Delta = FVector2D(0.0, Amount);
		OutEvents.Add(Raw);
		return true;
	}
	case SDL_WINDOWEVENT:
	{
		FRawInputEvent Raw;
		if (Event.window.event == SDL_WINDOWEVENT_LEAVE)
		{
			Raw.Kind = FRawInputEvent::EKind::MouseLeave;
		}
		else if (Event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
		{
			Raw.Kind = FRawInputEvent::EKind::FocusLost;
		}
		else
		{
			// Other window events, such as resizing, are not input.
			return false;
		}
		OutEvents.Add(Raw);
		return true;
	}
	default:
		return false;
	}
}

bool FSDLInputTranslator::Feed(const SDL_Event& Event, UEnhancedPlayerInput& PlayerInput)
{
	TArray<FRawInputEvent> Events;
	if (!Translate(Event, Events))
	{
		return false;
	}
	// Order matters: a wheel step's press must arrive before its release.
	for (const FRawInputEvent& Raw : Events)
	{
		PlayerInput.ReceiveEvent(Raw);
	}
	return true;
}

bool FSDLInputTranslator::Feed(const SDL_Event& Event, APlayerController& Controller)
{
	TArray<FRawInputEvent> Events;
	if (!Translate(Event, Events))
	{
		return false;
	}
	bool bTaken = false;
	for (const FRawInputEvent& Raw : Events)
	{
		// Unlike ||, this operator does not short-circuit, so later events are still delivered
		// after one has been taken. The result is true if at least one was accepted.
		bTaken |= FInputRouting::Deliver(Controller, Raw);
	}
	return bTaken;
}
