/*
 * Checks how key and mouse input turns into action values and handler calls. Most tests make an
 * action, map a key to it in Context, bind a Listener handler on Component and add Context to
 * PlayerInput. Press and Release then feed raw input, which takes effect in the next Frame(), so
 * expectations come after that call. TakeCalls() hands back the handler names logged since it was
 * last asked, which lets a test check frame by frame both what ran and that nothing else did.
 */
#include "InputTestFixture.h"

namespace
{
// One row of the direction table: the keys go down together before a single frame and come up
// together after the checks.
struct FMoveCase
{
	TArray<FKey> Held;
	FVector2D Expected;
	// False where the held keys cancel out: a zero value must not reach the Triggered handler.
	bool bFires;
};

// The move mapping the game builds: forward swizzled, back swizzled and negated, right plain, left negated.
TEST_F(InputFixture, MoveKeysWithSwizzleAndNegateGiveTheFourDirections)
{
	UInputAction* Move = MakeAction("Move", EInputActionValueType::Axis2D);
	// The two flags are swizzle, then negate. A key gives 1 on X, so W becomes (0, 1), S becomes
	// (0, -1), D stays (1, 0) and A becomes (-1, 0).
	MapKeyWithModifiers(Move, EKeys::W, true, false);
	MapKeyWithModifiers(Move, EKeys::S, true, true);
	MapKeyWithModifiers(Move, EKeys::D, false, false);
	MapKeyWithModifiers(Move, EKeys::A, false, true);
	Component->BindAction(Move, ETriggerEvent::Triggered, Listener, &UInputTestListener::OnAxis);
	PlayerInput->AddMappingContext(Context, 0);

	// Several keys on one action add up axis by axis.
	const FMoveCase Cases[] = {
		{{EKeys::W}, FVector2D(0, 1), true},
		{{EKeys::S}, FVector2D(0, -1), true},
		{{EKeys::D}, FVector2D(1, 0), true},
		{{EKeys::A}, FVector2D(-1, 0), true},
		{{EKeys::W, EKeys::D}, FVector2D(1, 1), true},
		{{EKeys::W, EKeys::S}, FVector2D(0, 0), false},
		{{EKeys::W, EKeys::S, EKeys::A}, FVector2D(-1, 0), true},
	};
	// The rows share one PlayerInput, so each has to leave its keys up for the next.
	for (const FMoveCase& Case : Cases)
	{
		for (const FKey& Key : Case.Held)
		{
			Press(Key);
		}
		Frame();
		// Joins the held keys into a label such as W+D, so that a failure names its row.
		const FString Keys = FString::Join([&] {
			TArray<FString> Names;
			for (const FKey& Key : Case.Held)
			{
				Names.Add(Key.ToString());
			}
			return Names;
		}(), "+");
		// For W+S+A the sum is (0, 1) + (0, -1) + (-1, 0) = (-1, 0): the opposite pair cancels and
		// A remains.
		EXPECT_EQ(PlayerInput->GetActionValue(Move).Get<FVector2D>(), Case.Expected) << *Keys;
		EXPECT_EQ(Listener->TakeCalls(), FString(Case.bFires ? "Axis" : "")) << *Keys;
		// Without a call LastAxis still holds an earlier row's value, (1, 1) from W+D when W+S
		// runs, so it is compared just for rows that fire.
		if (Case.bFires)
		{
			EXPECT_EQ(Listener->LastAxis, Case.Expected) << *Keys;
		}
		for (const FKey& Key : Case.Held)
		{
			Release(Key);
		}
		// Lets the releases take effect. A Triggered call in this frame would stay in the log and
		// show up as an extra Axis in the next row.
		Frame();
	}
}

// Calls the modifiers directly, with no keys or frames. Swizzle exchanges X and Y, so (0.5, -2)
// becomes (-2, 0.5).
TEST_F(InputFixture, SwizzleAndNegateModifiers)
{
	UInputModifierSwizzleAxis* Swizzle = NewObject<UInputModifierSwizzleAxis>(Root);
	UInputModifierNegate* Negate = NewObject<UInputModifierNegate>(Root);
	EXPECT_EQ(Swizzle->ModifyRaw(FInputActionValue(FVector2D(1, 0)), 0.0f).Get<FVector2D>(), FVector2D(0, 1));
	EXPECT_EQ(Swizzle->ModifyRaw(FInputActionValue(FVector2D(0.5, -2)), 0.0f).Get<FVector2D>(), FVector2D(-2, 0.5));
	EXPECT_EQ(Negate->ModifyRaw(FInputActionValue(FVector(1, -2, 3)), 0.0f).Get<FVector>(), FVector(-1, 2, -3));
	// Negation is switched per axis and starts out on for all three. With Y off, (1, -2, 3) keeps
	// its -2 and gives (-1, -2, -3).
	Negate->bY = false;
	EXPECT_EQ(Negate->ModifyRaw(FInputActionValue(FVector(1, -2, 3)), 0.0f).Get<FVector>(), FVector(-1, -2, -3));
}

// One row is one Frame() call, and the state of the button carries over from row to row.
struct FFrameStep
{
	const char* Input; // "down", "up", "tap" (down and up within the frame) or "" (nothing)
	const char* Calls; // handlers called in this frame, in order
};

TEST_F(InputFixture, DefaultTriggerStartsTriggersAndCompletesOverFrames)
{
	UInputAction* Click = MakeAction("PrimaryClick", EInputActionValueType::Boolean);
	Context->MapKey(Click, EKeys::LeftMouseButton);
	Component->BindAction(Click, ETriggerEvent::Started, Listener, &UInputTestListener::OnStarted);
	Component->BindAction(Click, ETriggerEvent::Triggered, Listener, &UInputTestListener::OnTriggered);
	Component->BindAction(Click, ETriggerEvent::Completed, Listener, &UInputTestListener::OnCompleted);
	PlayerInput->AddMappingContext(Context, 0);

	// The order of the rows matters. A tap starts and triggers in its own frame although the
	// button is already up again, and its Completed comes one frame later, in a row with no input.
	// The next press must then start afresh.
	const FFrameStep Steps[] = {
		{"", ""},
		{"down", "Started,Triggered"},
		{"", "Triggered"},
		{"", "Triggered"},
		{"up", "Completed"},
		{"", ""},
		{"tap", "Started,Triggered"},
		{"", "Completed"},
		{"down", "Started,Triggered"},
		{"up", "Completed"},
	};
	int32 FrameNumber = 0;
	for (const FFrameStep& Step : Steps)
	{
		// As an FString the input is compared by its text; comparing the const char* with a
		// literal would compare addresses.
		const FString Input(Step.Input);
		if (Input == "down" || Input == "tap")
		{
			Press(EKeys::LeftMouseButton);
		}
		// Comes after the press, so a tap reaches the player input as down and then up ahead of
		// the same frame.
		if (Input == "up" || Input == "tap")
		{
			Release(EKeys::LeftMouseButton);
		}
		Frame();
		EXPECT_EQ(Listener->TakeCalls(), FString(Step.Calls)) << "frame " << FrameNumber << " (" << Step.Input << ")";
		++FrameNumber;
	}
	EXPECT_TRUE(Listener->bLastBool);
}

// The two ways a key can already be down when its context arrives.
struct FHeldCase
{
	const char* Name;
	bool bAddedBeforePress; // the context is on when the key goes down, and is removed and added back while held
};

// The key that opened or closed something must not fire again in the mapping that comes back.
TEST_F(InputFixture, KeysHeldWhenAContextIsAddedOrRemovedAreIgnoredUntilReleased)
{
	UInputAction* Chat = MakeAction("Chat", EInputActionValueType::Boolean);
	UInputAction* Look = MakeAction("Look", EInputActionValueType::Axis2D);
	Context->MapKey(Chat, EKeys::Enter);
	Context->MapKey(Look, EKeys::Mouse2D);
	Component->BindAction(Chat, ETriggerEvent::Started, Listener, &UInputTestListener::OnStarted);
	Component->BindAction(Look, ETriggerEvent::Triggered, Listener, &UInputTestListener::OnAxis);

	for (const FHeldCase Case : {FHeldCase{"add while held", false}, FHeldCase{"remove and re-add while held", true}})
	{
		// The previous case ends with the context still added, which would let the press below
		// start Chat in a case that expects silence.
		PlayerInput->ClearAllMappings();
		if (Case.bAddedBeforePress)
		{
			PlayerInput->AddMappingContext(Context, 0);
			// As the chat key does: its handler takes the mapping away in the frame it starts.
			Listener->OnStartedExtra = [this] { PlayerInput->RemoveMappingContext(Context); };
		}
		Press(EKeys::Enter);
		Frame();
		EXPECT_EQ(Listener->TakeCalls(), FString(Case.bAddedBeforePress ? "Started" : "")) << Case.Name;
		// Chat starts once more at the end of the case; with the hook still set, that call would
		// remove the context again.
		Listener->OnStartedExtra = {};

		// Default options are used here, and they mark the held Enter as ignored at once, before a
		// frame has run.
		PlayerInput->AddMappingContext(Context, 0);
		EXPECT_TRUE(PlayerInput->IsKeyIgnoredUntilReleased(EKeys::Enter)) << Case.Name;
		Frame();
		Frame();
		EXPECT_EQ(Listener->TakeCalls(), FString("")) << Case.Name;

		// Held keys are ignored, the mouse is not.
		PlayerInput->InputMouseMotion(2.0, 0.0);
		Frame();
		EXPECT_EQ(Listener->TakeCalls(), FString("Axis")) << Case.Name;

		// The release ends the ignoring without calling a handler; it takes a new press to start
		// Chat.
		Release(EKeys::Enter);
		Frame();
		EXPECT_EQ(Listener->TakeCalls(), FString("")) << Case.Name;
		EXPECT_FALSE(PlayerInput->IsKeyIgnoredUntilReleased(EKeys::Enter)) << Case.Name;

		Press(EKeys::Enter);
		Frame();
		EXPECT_EQ(Listener->TakeCalls(), FString("Started")) << Case.Name;
		// Leaves Enter up, so that the next case begins with a real press and not a repeat of a
		// held key.
		Release(EKeys::Enter);
		Frame();
	}
}

// The counterpart of the test above: with the option off, a key that went down before the context
// was added starts its action in the first frame after it, with no new press.
TEST_F(InputFixture, NothingFiresWithoutTheContextAndOptionsCanKeepHeldKeys)
{
	UInputAction* Jump = MakeAction("Jump", EInputActionValueType::Boolean);
	Context->MapKey(Jump, EKeys::SpaceBar);
	Component->BindAction(Jump, ETriggerEvent::Started, Listener, &UInputTestListener::OnStarted);

	Press(EKeys::SpaceBar);
	Frame();
	EXPECT_EQ(Listener->TakeCalls(), FString(""));

	FModifyContextOptions KeepHeld;
	KeepHeld.bIgnoreAllPressedKeysUntilRelease = false;
	PlayerInput->AddMappingContext(Context, 0, KeepHeld);
	Frame();
	EXPECT_EQ(Listener->TakeCalls(), FString("Started"));
}

// Key state is read straight from PlayerInput, with no action or binding. The "just" queries hold
// for a single frame, while IsPressed lasts until the frame that takes the release.
TEST_F(InputFixture, RawKeyStateWorksWithoutAnyMappingContext)
{
	EXPECT_FALSE(PlayerInput->HasMappingContext(Context));

	Press(EKeys::Escape);
	EXPECT_FALSE(PlayerInput->WasJustPressed(EKeys::Escape)) << "a press counts from the frame that takes it";
	Frame();
	EXPECT_TRUE(PlayerInput->WasJustPressed(EKeys::Escape));
	EXPECT_TRUE(PlayerInput->IsPressed(EKeys::Escape));
	EXPECT_FALSE(PlayerInput->WasJustPressed(EKeys::O));
	Frame();
	EXPECT_FALSE(PlayerInput->WasJustPressed(EKeys::Escape));
	EXPECT_TRUE(PlayerInput->IsPressed(EKeys::Escape));
	Press(EKeys::Escape); // auto-repeat of a held key
	Frame();
	EXPECT_FALSE(PlayerInput->WasJustPressed(EKeys::Escape));
	Release(EKeys::Escape);
	Frame();
	EXPECT_TRUE(PlayerInput->WasJustReleased(EKeys::Escape));
	EXPECT_FALSE(PlayerInput->IsPressed(EKeys::Escape));

	// A tap between two frames is still a press of the frame.
	Press(EKeys::LeftMouseButton);
	Release(EKeys::LeftMouseButton);
	Frame();
	EXPECT_TRUE(PlayerInput->WasJustPressed(EKeys::LeftMouseButton));
	EXPECT_FALSE(PlayerInput->IsPressed(EKeys::LeftMouseButton));

	// The empty key and unknown keys are never pressed; axes are not keys that go down.
	EXPECT_FALSE(PlayerInput->InputKey(FKey(), IE_Pressed));
	EXPECT_FALSE(PlayerInput->InputKey(FKey("NoSuchKey"), IE_Pressed));
	EXPECT_FALSE(PlayerInput->InputKey(EKeys::Mouse2D, IE_Pressed));
	Frame();
	EXPECT_FALSE(PlayerInput->WasJustPressed(FKey()));

	// Focus loss releases what is held.
	Press(EKeys::W);
	Frame();
	// Focus loss arrives as a raw event and, like a key release, takes effect in the next frame,
	// where W counts as just released.
	FRawInputEvent FocusLost;
	FocusLost.Kind = FRawInputEvent::EKind::FocusLost;
	PlayerInput->ReceiveEvent(FocusLost);
	Frame();
	EXPECT_FALSE(PlayerInput->IsPressed(EKeys::W));
	EXPECT_TRUE(PlayerInput->WasJustReleased(EKeys::W));
}

// Motions within a frame add up: (3, 1) + (-1, 2) = (2, 3). The position is kept apart from them,
// so setting it to (40, 30) does not change the delta, and reading it fails until one has been
// set.
TEST_F(InputFixture, MouseDeltaIsPerFrameAndFeedsMouse2D)
{
	UInputAction* Look = MakeAction("Look", EInputActionValueType::Axis2D);
	Context->MapKey(Look, EKeys::Mouse2D);
	Component->BindAction(Look, ETriggerEvent::Triggered, Listener, &UInputTestListener::OnAxis);
	PlayerInput->AddMappingContext(Context, 0);

	float X = 0.0f;
	float Y = 0.0f;
	EXPECT_FALSE(PlayerInput->GetMousePosition(X, Y));
	PlayerInput->InputMouseMotion(3.0, 1.0);
	PlayerInput->InputMouseMotion(-1.0, 2.0);
	PlayerInput->SetMousePosition(FVector2D(40, 30));
	Frame();
	EXPECT_EQ(PlayerInput->GetMouseDelta(), FVector2D(2, 3));
	EXPECT_EQ(Listener->LastAxis, FVector2D(2, 3));
	EXPECT_EQ(Listener->TakeCalls(), FString("Axis"));
	// Asserted, since X and Y are worth comparing only when a position was returned.
	ASSERT_TRUE(PlayerInput->GetMousePosition(X, Y));
	EXPECT_EQ(X, 40.0f);
	EXPECT_EQ(Y, 30.0f);
	// With no new motion the delta falls back to zero and Look does not trigger.
	Frame();
	EXPECT_EQ(PlayerInput->GetMouseDelta(), FVector2D(0, 0));
	EXPECT_EQ(Listener->TakeCalls(), FString(""));
}

TEST_F(InputFixture, HandlersReceiveTheirSourceActionOrBoundValue)
{
	UInputAction* Ability1 = MakeAction("Ability1", EInputActionValueType::Boolean);
	UInputAction* Ability2 = MakeAction("Ability2", EInputActionValueType::Boolean);
	Context->MapKey(Ability1, EKeys::One);
	Context->MapKey(Ability2, EKeys::Two);
	Component->BindAction(Ability1, ETriggerEvent::Started, Listener, &UInputTestListener::OnInstance);
	Component->BindAction(Ability2, ETriggerEvent::Started, Listener, &UInputTestListener::OnInstance);
	PlayerInput->AddMappingContext(Context, 0);

	Press(EKeys::Two);
	Frame();
	EXPECT_EQ(Listener->LastSource, Ability2);
	EXPECT_EQ(Listener->TakeCalls(), FString("Ability2"));
	// Two is still held here. Its binding is for Started, so holding it adds nothing to the log.
	Press(EKeys::One);
	Frame();
	EXPECT_EQ(Listener->LastSource, Ability1);
	EXPECT_EQ(Listener->TakeCalls(), FString("Ability1"));

	// One handler for several actions, told apart by a bound value.
	UInputAction* TestWave = MakeAction("TestWave", EInputActionValueType::Boolean);
	UInputAction* TestArena = MakeAction("TestArena", EInputActionValueType::Boolean);
	// Context is already on the player input, so these mappings must take effect without adding it
	// again.
	Context->MapKey(TestWave, EKeys::PageUp);
	Context->MapKey(TestArena, EKeys::End);
	// The cast makes the bound value a uint8 instead of an int. The handler logs it, giving Test1
	// here and Test3 for the other action.
	Component->BindAction(TestWave, ETriggerEvent::Started, Listener, &UInputTestListener::OnTest, static_cast<uint8>(1));
	Component->BindAction(TestArena, ETriggerEvent::Started, Listener, &UInputTestListener::OnTest, static_cast<uint8>(3));
	Press(EKeys::End);
	Frame();
	EXPECT_EQ(Listener->TakeCalls(), FString("Test3"));
	Press(EKeys::PageUp);
	Frame();
	EXPECT_EQ(Listener->TakeCalls(), FString("Test1"));
}

// Both listeners bind Triggered, which repeats while the key is held, so the second frame needs no
// new press to show which of them is still called.
TEST_F(InputFixture, ABindingThroughADestroyedObjectDoesNotFire)
{
	UInputAction* Jump = MakeAction("Jump", EInputActionValueType::Boolean);
	Context->MapKey(Jump, EKeys::SpaceBar);
	UInputTestListener* Doomed = NewObject<UInputTestListener>(Root, FName("Doomed"));
	Component->BindAction(Jump, ETriggerEvent::Triggered, Doomed, &UInputTestListener::OnTriggered);
	Component->BindAction(Jump, ETriggerEvent::Triggered, Listener, &UInputTestListener::OnTriggered);
	PlayerInput->AddMappingContext(Context, 0);

	Press(EKeys::SpaceBar);
	Frame();
	EXPECT_EQ(Doomed->TakeCalls(), FString("Triggered"));
	EXPECT_EQ(Listener->TakeCalls(), FString("Triggered"));

	// The object is still read after the next frame, so it has to stay allocated until then; being
	// marked is enough to silence its binding.
	Doomed->MarkAsGarbage();
	Frame();
	EXPECT_EQ(Doomed->TakeCalls(), FString(""));
	EXPECT_EQ(Listener->TakeCalls(), FString("Triggered"));
}

// Both actions share a handler that logs the action's name, so a lone High shows that priority 1
// took E and that Low at priority 0 did not start.
TEST_F(InputFixture, AHigherPriorityContextTakesTheKey)
{
	UInputAction* Low = MakeAction("Low", EInputActionValueType::Boolean);
	UInputAction* High = MakeAction("High", EInputActionValueType::Boolean);
	UInputMappingContext* Other = NewObject<UInputMappingContext>(Root, FName("Other"));
	Context->MapKey(Low, EKeys::E);
	Other->MapKey(High, EKeys::E);
	Component->BindAction(Low, ETriggerEvent::Started, Listener, &UInputTestListener::OnInstance);
	Component->BindAction(High, ETriggerEvent::Started, Listener, &UInputTestListener::OnInstance);
	PlayerInput->AddMappingContext(Context, 0);
	PlayerInput->AddMappingContext(Other, 1);

	Press(EKeys::E);
	Frame();
	EXPECT_EQ(Listener->TakeCalls(), FString("High"));
}

TEST_F(InputFixture, LocalPlayerSubsystemAddsToItsPlayerInput)
{
	UEnhancedInputLocalPlayerSubsystem* Subsystem = NewObject<UEnhancedInputLocalPlayerSubsystem>(Root);
	Subsystem->AddMappingContext(Context, 0); // no player input yet: a warning, nothing added
	EXPECT_FALSE(Subsystem->HasMappingContext(Context));
	Subsystem->SetPlayerInput(PlayerInput);
	// The add made before there was a player input is not relied on; the context is added again.
	// The checks ask PlayerInput itself, to show that the subsystem passes both the add and the
	// removal on.
	Subsystem->AddMappingContext(Context, 0, FModifyContextOptions());
	EXPECT_TRUE(PlayerInput->HasMappingContext(Context));
	Subsystem->RemoveMappingContext(Context, FModifyContextOptions());
	EXPECT_FALSE(PlayerInput->HasMappingContext(Context));
}
} // namespace
