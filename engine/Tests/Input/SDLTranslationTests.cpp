/*
 * Checks how SDL events turn into the engine's raw input events, and that those events reach a
 * player's bound actions. Small builders make SDL events by hand, so no window or device is
 * needed. The table test translates each one and compares a text form of the result, which covers
 * kind, key, movement, position and order in a single string. The last test feeds events straight
 * into a player input and runs a frame, joining translation with mapping and handler calls.
 */
#include "InputTestFixture.h"
#include "SDLInputTranslator.h"

#include <SDL.h>

namespace
{
// SDL_Event is a union whose members all begin with the type, so both assignments write the same
// field. The pressed state is derived from the type to keep the two from disagreeing.
SDL_Event KeyEvent(Uint32 Type, SDL_Keycode Sym, SDL_Scancode Scancode, Uint8 Repeat = 0)
{
	SDL_Event E{};
	E.type = Type;
	E.key.type = Type;
	E.key.state = Type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
	E.key.repeat = Repeat;
	E.key.keysym.sym = Sym;
	E.key.keysym.scancode = Scancode;
	return E;
}

// Which names the mouse the event comes from; SDL_TOUCH_MOUSEID marks a click that SDL made out of
// a touch.
SDL_Event ButtonEvent(Uint32 Type, Uint8 Button, Sint32 X, Sint32 Y, Uint32 Which = 0)
{
	SDL_Event E{};
	E.type = Type;
	E.button.type = Type;
	E.button.button = Button;
	E.button.which = Which;
	E.button.x = X;
	E.button.y = Y;
	return E;
}

// X and Y are the cursor's place in the window, XRel and YRel the movement since the last event,
// both with y growing downwards as in SDL.
SDL_Event MotionEvent(Sint32 X, Sint32 Y, Sint32 XRel, Sint32 YRel, Uint32 Which = 0)
{
	SDL_Event E{};
	E.type = SDL_MOUSEMOTION;
	E.motion.type = SDL_MOUSEMOTION;
	E.motion.which = Which;
	E.motion.x = X;
	E.motion.y = Y;
	E.motion.xrel = XRel;
	E.motion.yrel = YRel;
	return E;
}

SDL_Event WheelEvent(Sint32 Y, Uint32 Direction = SDL_MOUSEWHEEL_NORMAL)
{
	SDL_Event E{};
	E.type = SDL_MOUSEWHEEL;
	E.wheel.type = SDL_MOUSEWHEEL;
	E.wheel.y = Y;
	// Filled along with the whole-number y, so the event is consistent whichever of the two is
	// read.
	E.wheel.preciseY = static_cast<float>(Y);
	E.wheel.direction = Direction;
	return E;
}

SDL_Event WindowEvent(Uint8 What)
{
	SDL_Event E{};
	E.type = SDL_WINDOWEVENT;
	E.window.type = SDL_WINDOWEVENT;
	E.window.event = What;
	return E;
}

// Writes the translated events in a short form: "down W", "up LeftMouseButton@10,20",
// "move 3,4@100,50", "wheel 1", "leave", "focus".
FString Describe(const TArray<FRawInputEvent>& Events)
{
	TArray<FString> Parts;
	for (const FRawInputEvent& E : Events)
	{
		FString Part;
		switch (E.Kind)
		{
		case FRawInputEvent::EKind::KeyDown: Part = FString("down ") + E.Key.ToString(); break;
		case FRawInputEvent::EKind::KeyUp: Part = FString("up ") + E.Key.ToString(); break;
		case FRawInputEvent::EKind::MouseMotion: Part = FString::Printf("move %g,%g", E.Delta.X, E.Delta.Y); break;
		case FRawInputEvent::EKind::MouseWheel: Part = FString::Printf("wheel %g", E.Delta.Y); break;
		case FRawInputEvent::EKind::MouseLeave: Part = FString("leave"); break;
		case FRawInputEvent::EKind::FocusLost: Part = FString("focus"); break;
		}
		// Written for any kind of event that carries a position, so the expected text also proves
		// its absence: key, wheel, leave and focus events must show no "@".
		if (E.bHasPosition)
		{
			Part = Part + FString::Printf("@%g,%g", E.Position.X, E.Position.Y);
		}
		Parts.Add(Part);
	}
	return FString::Join(Parts, "; ");
}

// An empty Expected means that the event must be dropped: no output and a false result.
struct FTranslateCase
{
	const char* Name;
	SDL_Event Event;
	const char* Expected;
};

TEST(SDLTranslation, EventsBecomeKeyAndMouseEvents)
{
	// A wheel event gives a press and release of a scroll key followed by the amount. The pair
	// comes once however far the wheel turned: -2 gives one MouseScrollDown pair and then "wheel
	// -2". A flipped direction reverses the sign before the key is chosen, so 1 becomes -1 and
	// scrolls down.
	const FTranslateCase Cases[] = {
		{"letter down", KeyEvent(SDL_KEYDOWN, SDLK_w, SDL_SCANCODE_W), "down W"},
		{"letter up", KeyEvent(SDL_KEYUP, SDLK_w, SDL_SCANCODE_W), "up W"},
		{"auto-repeat", KeyEvent(SDL_KEYDOWN, SDLK_w, SDL_SCANCODE_W, 1), ""},
		// An AZERTY keyboard: the key in W's place types Z.
		{"layout letter", KeyEvent(SDL_KEYDOWN, SDLK_z, SDL_SCANCODE_W), "down Z"},
		// A Cyrillic layout: the character is unknown, the key's place decides.
		{"unknown character", KeyEvent(SDL_KEYDOWN, 0x446, SDL_SCANCODE_W), "down W"},
		{"number row", KeyEvent(SDL_KEYDOWN, SDLK_1, SDL_SCANCODE_1), "down One"},
		{"space", KeyEvent(SDL_KEYDOWN, SDLK_SPACE, SDL_SCANCODE_SPACE), "down SpaceBar"},
		{"backquote", KeyEvent(SDL_KEYDOWN, SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE), "down Tilde"},
		{"keypad enter", KeyEvent(SDL_KEYDOWN, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER), "down Enter"},
		{"function key", KeyEvent(SDL_KEYDOWN, SDLK_F10, SDL_SCANCODE_F10), "down F10"},
		{"page up", KeyEvent(SDL_KEYUP, SDLK_PAGEUP, SDL_SCANCODE_PAGEUP), "up PageUp"},
		{"keypad digit", KeyEvent(SDL_KEYDOWN, SDLK_KP_7, SDL_SCANCODE_KP_7), "down NumPadSeven"},
		{"unmapped key", KeyEvent(SDL_KEYDOWN, SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP), ""},
		{"left button", ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20), "down LeftMouseButton@10,20"},
		{"right button up", ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 5, 6), "up RightMouseButton@5,6"},
		{"thumb button", ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X2, 0, 0), "down ThumbMouseButton2@0,0"},
		{"touch-made click", ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1, SDL_TOUCH_MOUSEID), ""},
		// SDL's y grows downwards: a move up (yrel -4) is +4.
		{"mouse up and right", MotionEvent(100, 50, 3, -4), "move 3,4@100,50"},
		{"mouse down", MotionEvent(100, 60, 0, 7), "move 0,-7@100,60"},
		{"wheel up", WheelEvent(1), "down MouseScrollUp; up MouseScrollUp; wheel 1"},
		{"wheel down", WheelEvent(-2), "down MouseScrollDown; up MouseScrollDown; wheel -2"},
		{"flipped wheel", WheelEvent(1, SDL_MOUSEWHEEL_FLIPPED), "down MouseScrollDown; up MouseScrollDown; wheel -1"},
		{"cursor leaves", WindowEvent(SDL_WINDOWEVENT_LEAVE), "leave"},
		{"focus lost", WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), "focus"},
		{"window moved", WindowEvent(SDL_WINDOWEVENT_MOVED), ""},
	};
	for (const FTranslateCase& Case : Cases)
	{
		TArray<FRawInputEvent> Events;
		const bool bTranslated = FSDLInputTranslator::Translate(Case.Event, Events);
		// The return value has to agree with the output: true just when at least one event is
		// expected.
		EXPECT_EQ(bTranslated, FString(Case.Expected) != "") << Case.Name;
		EXPECT_TRUE(Describe(Events).Equals(FString(Case.Expected), ESearchCase::CaseSensitive)) << Case.Name << ": " << *Describe(Events);
	}

	// An event that has nothing to do with input is refused and leaves the array empty.
	SDL_Event Quit{};
	Quit.type = SDL_QUIT;
	TArray<FRawInputEvent> Events;
	EXPECT_FALSE(FSDLInputTranslator::Translate(Quit, Events));
	EXPECT_TRUE(Events.IsEmpty());
}

TEST_F(InputFixture, SDLEventsDriveThePlayersActions)
{
	UInputAction* Look = MakeAction("Look", EInputActionValueType::Axis2D);
	UInputAction* Jump = MakeAction("Jump", EInputActionValueType::Boolean);
	Context->MapKey(Look, EKeys::Mouse2D);
	Context->MapKey(Jump, EKeys::SpaceBar);
	Component->BindAction(Look, ETriggerEvent::Triggered, Listener, &UInputTestListener::OnAxis);
	Component->BindAction(Jump, ETriggerEvent::Started, Listener, &UInputTestListener::OnStarted);
	PlayerInput->AddMappingContext(Context, 0);

	// Both events are fed before the single frame, so the movement and the key press are handled
	// together. The relative movement (5, -2) reaches the action as (5, 2), since up is positive
	// on the engine's side.
	FSDLInputTranslator::Feed(MotionEvent(10, 10, 5, -2), *PlayerInput);
	FSDLInputTranslator::Feed(KeyEvent(SDL_KEYDOWN, SDLK_SPACE, SDL_SCANCODE_SPACE), *PlayerInput);
	Frame();
	EXPECT_EQ(Listener->LastAxis, FVector2D(5, 2));
	// Pins the order of the handler calls as well as their number: Look first, then Jump, each
	// once.
	EXPECT_EQ(Listener->TakeCalls(), FString("Axis,Started"));
	EXPECT_TRUE(PlayerInput->WasJustPressed(EKeys::SpaceBar));
	float X = 0.0f;
	float Y = 0.0f;
	ASSERT_TRUE(PlayerInput->GetMousePosition(X, Y));
	EXPECT_EQ(X, 10.0f);

	// Once the cursor has left the window there is no position to report, so the query fails
	// instead of returning the last known place. This holds at once, without another frame.
	FSDLInputTranslator::Feed(WindowEvent(SDL_WINDOWEVENT_LEAVE), *PlayerInput);
	EXPECT_FALSE(PlayerInput->GetMousePosition(X, Y));
}
} // namespace
