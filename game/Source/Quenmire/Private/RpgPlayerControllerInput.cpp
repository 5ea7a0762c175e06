/*
 * Turns key and mouse input into actions of the player controller and its hero, and lets the
 * player change keys and mouse settings while the game runs. SetupInputComponent creates the input
 * actions and binds each to a handler, and a mapping context built from Controls decides which key
 * fires which action. Changing a key therefore only needs a new context; the actions and their
 * bindings stay as they are. RebindFromOptions reads raw key presses for the options panel and
 * passes clicked buttons to OptionClicked, which changes Controls, saves them and rebuilds the
 * context where keys are affected.
 */
#include "EnhancedInputComponent.h"
#include "EnhancedInputSubsystems.h"
#include "Engine/Player.h"
#include "Engine/World.h"
#include "GameFramework/Character.h"
#include "InputAction.h"
#include "InputMappingContext.h"
#include "InputModifiers.h"
#include "Kismet/GameplayStatics.h"
#include "RpgCombatComponent.h"
#include "RpgHUD.h"
#include "RpgPlayerCharacter.h"
#include "RpgPlayerController.h"
#include "RpgLiveCamera.h"
#include "RpgSound.h"

namespace
{
UInputAction* MakeInputAction(UObject* Controller, const char* Name, EInputActionValueType ValueType)
{
	UInputAction* Action = NewObject<UInputAction>(Controller, FName(Name));
	Action->ValueType = ValueType;
	return Action;
}

// A key reports its value on X, so the modifiers turn four keys into one 2D move. Swizzling moves
// the value to Y and negating flips its sign: forward gives (0, 1), back (0, -1), right (1, 0) and
// left (-1, 0).
void MapKeyWithModifiers(UInputMappingContext* Mapping, const UInputAction* Action, const FKey& Key, bool bSwizzle, bool bNegate)
{
	FEnhancedActionKeyMapping& KeyMapping = Mapping->MapKey(Action, Key);
	if (bSwizzle)
	{
		KeyMapping.Modifiers.Add(NewObject<UInputModifierSwizzleAxis>(Mapping));
	}
	if (bNegate)
	{
		KeyMapping.Modifiers.Add(NewObject<UInputModifierNegate>(Mapping));
	}
}

// OptionClicked compares button names with these. Any other name it receives is taken as the
// action whose key should change, so a new button needs its own name here and its own branch
// there.
const FName OptionInvert("Option.Invert");
const FName OptionSlower("Option.Slower");
const FName OptionFaster("Option.Faster");
const FName OptionReset("Option.Reset");
const FName OptionCredits("Option.Credits");
const FName OptionOptions("Option.Options");
const FName OptionQuit("Option.Quit");
const FName OptionClose("Option.Close");
} // namespace

// Slots count from 0 but action names from 1, so slot 0 looks up "Ability1". Without a controller
// the label is just the slot number plus one.
FString AbilityKeyLabel(const ARpgPlayerController* Controller, int32 Slot)
{
	if (!Controller)
	{
		return FString::Printf("%d", Slot + 1);
	}
	return Controller->Controls.KeyLabel(FName(*FString::Printf("Ability%d", Slot + 1)));
}

void ARpgPlayerController::CreateInputActions()
{
	// The context is assigned last, so its presence means all the actions exist. A second call
	// would otherwise append six more entries to AbilityActions.
	if (MappingContext)
	{
		return;
	}
	if (!bControlsLoaded)
	{
		Controls.Load();
		bControlsLoaded = true;
	}
	const EInputActionValueType Axes = EInputActionValueType::Axis2D;
	const EInputActionValueType YesNo = EInputActionValueType::Boolean;
	MoveAction = MakeInputAction(this, "Move", Axes);
	LookAction = MakeInputAction(this, "Look", Axes);
	JumpAction = MakeInputAction(this, "Jump", YesNo);
	PotionAction = MakeInputAction(this, "Potion", YesNo);
	// The order matters: OnAbility uses an action's index in this array as the slot, so "Ability1"
	// must sit at index 0.
	for (int32 i = 1; i <= 6; ++i)
	{
		AbilityActions.Add(MakeInputAction(this, *FString::Printf("Ability%d", i), YesNo));
	}
	PrimaryClickAction = MakeInputAction(this, "PrimaryClick", YesNo);
	SecondaryClickAction = MakeInputAction(this, "SecondaryClick", YesNo);
	NextClassAction = MakeInputAction(this, "NextClass", YesNo);
	TargetAction = MakeInputAction(this, "Target", YesNo);
	FriendTargetAction = MakeInputAction(this, "FriendTarget", YesNo);
	TalkAction = MakeInputAction(this, "Talk", YesNo);
	JournalAction = MakeInputAction(this, "Journal", YesNo);
	InventoryAction = MakeInputAction(this, "Inventory", YesNo);
	OptionsAction = MakeInputAction(this, "Options", YesNo);
	MenuAction = MakeInputAction(this, "Menu", YesNo);
	ChatAction = MakeInputAction(this, "Chat", YesNo);
	TestLevelUpAction = MakeInputAction(this, "TestLevelUp", YesNo);
	TestWaveAction = MakeInputAction(this, "TestWave", YesNo);
	TestTeleportAction = MakeInputAction(this, "TestTeleport", YesNo);
	TestArenaAction = MakeInputAction(this, "TestArena", YesNo);
	TestQuestAction = MakeInputAction(this, "TestQuest", YesNo);
	TestStartOverAction = MakeInputAction(this, "TestStartOver", YesNo);
	MappingContext = MakeMappingContext();
}

// Reads the current keys from Controls, so the controls must be loaded and the actions created
// first. Mouse look, the two mouse buttons, Escape and the test keys are fixed here and ignore
// Controls.
UInputMappingContext* ARpgPlayerController::MakeMappingContext()
{
	UInputMappingContext* Mapping = NewObject<UInputMappingContext>(this);
	auto Key = [this](const char* Action) { return Controls.GetKey(FName(Action)); };
	MapKeyWithModifiers(Mapping, MoveAction, Key("MoveForward"), true, false);
	MapKeyWithModifiers(Mapping, MoveAction, Key("MoveBack"), true, true);
	MapKeyWithModifiers(Mapping, MoveAction, Key("MoveRight"), false, false);
	MapKeyWithModifiers(Mapping, MoveAction, Key("MoveLeft"), false, true);
	Mapping->MapKey(LookAction, EKeys::Mouse2D);
	Mapping->MapKey(JumpAction, Key("Jump"));
	Mapping->MapKey(PotionAction, Key("Potion"));
	for (int32 i = 0; i < AbilityActions.Num(); ++i)
	{
		Mapping->MapKey(AbilityActions[i], Controls.GetKey(FName(*FString::Printf("Ability%d", i + 1))));
	}
	Mapping->MapKey(PrimaryClickAction, EKeys::LeftMouseButton);
	Mapping->MapKey(SecondaryClickAction, EKeys::RightMouseButton);
	Mapping->MapKey(NextClassAction, Key("NextClass"));
	Mapping->MapKey(TargetAction, Key("Target"));
	Mapping->MapKey(FriendTargetAction, Key("FriendTarget"));
	Mapping->MapKey(TalkAction, Key("Talk"));
	Mapping->MapKey(JournalAction, Key("Journal"));
	Mapping->MapKey(InventoryAction, Key("Inventory"));
	Mapping->MapKey(OptionsAction, Key("Options"));
	Mapping->MapKey(MenuAction, EKeys::Escape);
	Mapping->MapKey(ChatAction, Key("Chat"));
	Mapping->MapKey(TestLevelUpAction, EKeys::L);
	Mapping->MapKey(TestWaveAction, EKeys::PageUp);
	Mapping->MapKey(TestTeleportAction, EKeys::Home);
	Mapping->MapKey(TestArenaAction, EKeys::End);
	Mapping->MapKey(TestQuestAction, EKeys::PageDown);
	Mapping->MapKey(TestStartOverAction, EKeys::Delete);
	return Mapping;
}

// Adds or removes the context only when the state really changes. If there is no subsystem yet,
// the flag keeps its old value, so a later call can still do the work.
void ARpgPlayerController::SetMappingContextActive(bool bActive)
{
	UEnhancedInputLocalPlayerSubsystem* Subsystem = ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(GetLocalPlayer());
	if (!Subsystem || !MappingContext || bActive == bMappingContextAdded)
	{
		return;
	}
	if (bActive)
	{
		Subsystem->AddMappingContext(MappingContext, 0);
	}
	else
	{
		Subsystem->RemoveMappingContext(MappingContext);
	}
	bMappingContextAdded = bActive;
}

void ARpgPlayerController::RebuildMappingContext()
{
	const bool bWasAdded = bMappingContextAdded;
	// The old context has to be removed before the pointer is replaced, since removal goes by that
	// pointer. Otherwise the old keys would stay active beside the new ones. The context is added
	// again only if it was active before.
	SetMappingContextActive(false);
	MappingContext = MakeMappingContext();
	SetMappingContextActive(bWasAdded);
}

void ARpgPlayerController::SetupInputComponent()
{
	Super::SetupInputComponent();
	// Must come before the bindings below, which need the action objects.
	CreateInputActions();
	UEnhancedInputComponent* Input = Cast<UEnhancedInputComponent>(InputComponent);
	if (!Input)
	{
		UE_LOG(LogTemp, Error, "Enhanced Input is not the default input component. Check Config/DefaultInput.ini.");
		return;
	}
	// Triggered repeats for as long as the input is held, which suits moving and looking. Started
	// fires once per press, so holding the jump key does not jump again and again.
	Input->BindAction(MoveAction, ETriggerEvent::Triggered, this, &ARpgPlayerController::OnMove);
	Input->BindAction(LookAction, ETriggerEvent::Triggered, this, &ARpgPlayerController::OnLook);
	Input->BindAction(JumpAction, ETriggerEvent::Started, this, &ARpgPlayerController::OnJump);
	Input->BindAction(PotionAction, ETriggerEvent::Started, this, &ARpgPlayerController::OnPotion);
	for (UInputAction* Ability : AbilityActions)
	{
		Input->BindAction(Ability, ETriggerEvent::Started, this, &ARpgPlayerController::OnAbility);
	}
	// The primary button uses three events: press and release serve the inventory, while the
	// repeating one attacks for as long as the button is held.
	Input->BindAction(PrimaryClickAction, ETriggerEvent::Started, this, &ARpgPlayerController::OnPrimaryPressed);
	Input->BindAction(PrimaryClickAction, ETriggerEvent::Triggered, this, &ARpgPlayerController::OnPrimaryClick);
	Input->BindAction(PrimaryClickAction, ETriggerEvent::Completed, this, &ARpgPlayerController::OnPrimaryReleased);
	Input->BindAction(SecondaryClickAction, ETriggerEvent::Started, this, &ARpgPlayerController::OnSecondaryClick);
	Input->BindAction(NextClassAction, ETriggerEvent::Started, this, &ARpgPlayerController::OnNextClass);
	Input->BindAction(TargetAction, ETriggerEvent::Started, this, &ARpgPlayerController::OnTarget);
	Input->BindAction(FriendTargetAction, ETriggerEvent::Started, this, &ARpgPlayerController::OnFriendTarget);
	Input->BindAction(OptionsAction, ETriggerEvent::Started, this, &ARpgPlayerController::OpenOptions);
	Input->BindAction(MenuAction, ETriggerEvent::Started, this, &ARpgPlayerController::OpenMenu);
	Input->BindAction(TalkAction, ETriggerEvent::Started, this, &ARpgPlayerController::OnTalk);
	Input->BindAction(JournalAction, ETriggerEvent::Started, this, &ARpgPlayerController::OnJournal);
	Input->BindAction(InventoryAction, ETriggerEvent::Started, this, &ARpgPlayerController::OnInventory);
	Input->BindAction(ChatAction, ETriggerEvent::Started, this, &ARpgPlayerController::OnChat);
	// The number beside each action is handed to RunTest as an extra argument and selects the
	// test, so it has to match what RunTest expects; the order of the rows does not matter.
	const std::pair<UInputAction*, uint8> Tests[] = {{TestQuestAction, 4}, {TestStartOverAction, 5}, {TestLevelUpAction, 0}, {TestWaveAction, 1}, {TestTeleportAction, 2}, {TestArenaAction, 3}};
	for (const auto& [Action, Test] : Tests)
	{
		if (Action)
		{
			Input->BindAction(Action, ETriggerEvent::Started, this, &ARpgPlayerController::RunTest, Test);
		}
	}
}

void ARpgPlayerController::OnMove(const FInputActionValue& Value)
{
	APawn* P = GetPawn();
	if (!P)
	{
		return;
	}
	const FVector2D Axes = Value.Get<FVector2D>();
	// Only yaw is used, so looking up or down neither slows the hero nor pushes it off the ground
	// plane. At yaw 0 forward is (1, 0, 0), and adding 90 degrees gives right, (0, 1, 0).
	const double Yaw = GetControlRotation().Yaw;
	P->AddMovementInput(FRotator(0.0, Yaw, 0.0).Vector(), static_cast<float>(Axes.Y));
	P->AddMovementInput(FRotator(0.0, Yaw + 90.0, 0.0).Vector(), static_cast<float>(Axes.X));
}

void ARpgPlayerController::OnLook(const FInputActionValue& Value)
{
	const ARpgHUD* HUD = GetRpgHUD();
	// While one of these panels is open, moving the mouse must not turn the view as well.
	if (HUD && (HUD->OpenPanel == 2 || HUD->OpenPanel == 3 || HUD->OpenPanel == 4))
	{
		return;
	}
	const FVector2D Axes = Value.Get<FVector2D>();
	AddYawInput(Controls.MouseSpeed * static_cast<float>(Axes.X));
	// Inverting only flips the sign of the pitch: with speed 0.5 and a mouse movement of 2, the
	// input is -1 normally and +1 inverted.
	AddPitchInput((Controls.bInvertMouse ? 1.0f : -1.0f) * Controls.MouseSpeed * static_cast<float>(Axes.Y));
}

void ARpgPlayerController::OnJump()
{
	// While a live camera is set, the jump key steps through its shots and the hero does not jump.
	if (LiveCamera)
	{
		LiveCamera->NextShot();
		return;
	}
	if (ACharacter* Character = Cast<ACharacter>(GetPawn()))
	{
		Character->Jump();
	}
}

void ARpgPlayerController::OnPotion()
{
	if (ARpgPlayerCharacter* Hero = GetHero())
	{
		// NAME_None asks for any consumable, so the first one that can be used is drunk.
		Hero->UseConsumable(NAME_None);
	}
}

void ARpgPlayerController::OnAbility(const FInputActionInstance& Instance)
{
	// All ability keys share this handler, so the action that fired is looked up to find its slot.
	// The cast is needed only because the array holds non-const pointers. An action not in the
	// array does nothing.
	const int32 Index = AbilityActions.IndexOfByKey(const_cast<UInputAction*>(Instance.GetSourceAction()));
	if (ARpgPlayerCharacter* Hero = GetHero(); Hero && Index != INDEX_NONE)
	{
		Hero->UseAbilitySlot(Index);
	}
}

// Runs repeatedly while the button is held, so slot 0 is tried again each time. With the inventory
// open the same button drags and clicks items, and must not attack.
void ARpgPlayerController::OnPrimaryClick()
{
	if (IsInventoryOpen())
	{
		return;
	}
	if (ARpgPlayerCharacter* Hero = GetHero())
	{
		Hero->UseAbilitySlot(0);
	}
}

void ARpgPlayerController::OnPrimaryPressed()
{
	if (IsInventoryOpen())
	{
		GetRpgHUD()->OnInventoryPressed();
	}
}

void ARpgPlayerController::OnPrimaryReleased()
{
	if (IsInventoryOpen())
	{
		GetRpgHUD()->OnInventoryReleased();
	}
}

void ARpgPlayerController::OnSecondaryClick()
{
	if (IsInventoryOpen())
	{
		GetRpgHUD()->OnInventorySecondaryClick();
	}
}

void ARpgPlayerController::OnNextClass()
{
	if (ARpgPlayerCharacter* Hero = GetHero())
	{
		Hero->ChooseNextClass();
	}
}

void ARpgPlayerController::OnTalk()
{
	ARpgPlayerCharacter* Hero = Cast<ARpgPlayerCharacter>(GetPawn());
	if (Hero && Hero->Combat && !Hero->Combat->bDead)
	{
		Hero->TalkToNearest();
	}
}

// Works in two modes: while RebindingAction is set, the next suitable key becomes its new key;
// otherwise presses close the panel or click its buttons.
void ARpgPlayerController::RebindFromOptions()
{
	const uint64 Frame = GetWorld() ? GetWorld()->GetFrameCounter() : 0;
	// The press that opened the panel or picked an action still counts as just pressed during that
	// frame. Without this check it could be read a second time, closing the panel or being taken
	// as the new key.
	if (Frame == OptionsOpenedFrame)
	{
		return;
	}
	if (!RebindingAction.IsNone())
	{
		// Escape cancels and keeps the old key. It is tested before the key loop so that it is
		// never offered as a new key.
		if (WasInputKeyJustPressed(EKeys::Escape))
		{
			RebindingAction = NAME_None;
			return;
		}
		TArray<FKey> AllKeys;
		EKeys::GetAllKeys(AllKeys);
		for (const FKey& Key : AllKeys)
		{
			if (!CanBindKey(Key) || !WasInputKeyJustPressed(Key.GetFName()))
			{
				continue;
			}
			if (!IsReservedKey(Key))
			{
				// Controls must hold the new key before the rebuild, because the new context reads
				// its keys from there. RebindingAction is cleared afterwards, since it names the
				// action being changed.
				Controls.Rebind(RebindingAction, Key);
				Controls.Save();
				RebuildMappingContext();
				RebindingAction = NAME_None;
				PlayClick();
				return;
			}
			// Reserved mouse buttons are passed over silently, others get a message. Either way
			// the rebinding keeps waiting, and another key pressed in the same frame can still be
			// accepted.
			if (Key != EKeys::LeftMouseButton && Key != EKeys::RightMouseButton)
			{
				AddMessage(FString::Printf("%s can't be changed to something else; pick another key.", *Key.GetDisplayName(true)));
			}
		}
		// While waiting for a key, clicks must not reach the panel's buttons.
		return;
	}
	if (WasInputKeyJustPressed(EKeys::Escape) || WasInputKeyJustPressed(Controls.GetKey(FName("Options")).GetFName()))
	{
		ClosePanels();
		return;
	}
	if (WasInputKeyJustPressed(EKeys::LeftMouseButton))
	{
		if (const ARpgHUD* HUD = GetRpgHUD())
		{
			OptionClicked(HUD->HitTestButtons());
		}
	}
}

// Branches that close or switch panels, or quit, return early. Those that change a setting or
// start a rebinding run on to the shared save and click sound at the end.
void ARpgPlayerController::OptionClicked(FName Name)
{
	if (Name.IsNone())
	{
		return;
	}
	const uint64 Frame = GetWorld() ? GetWorld()->GetFrameCounter() : 0;
	if (Name == OptionClose)
	{
		ClosePanels();
		return;
	}
	if (Name == OptionCredits)
	{
		ClosePanels();
		ShowCredits();
		return;
	}
	if (Name == OptionOptions)
	{
		if (ARpgHUD* HUD = GetRpgHUD())
		{
			HUD->SetPanel(3);
			// Makes RebindFromOptions skip the rest of this frame, so the click that opened the
			// panel does not also press a button in it.
			OptionsOpenedFrame = Frame;
			PlayClick();
		}
		return;
	}
	if (Name == OptionQuit)
	{
		UKismetSystemLibrary::QuitGame(this, this, EQuitPreference::Quit, false);
		return;
	}
	if (Name == OptionInvert)
	{
		Controls.bInvertMouse = !Controls.bInvertMouse;
	}
	else if (Name == OptionSlower || Name == OptionFaster)
	{
		const float Step = Name == OptionSlower ? -0.25f : 0.25f;
		// Each click moves the speed by 0.25, for example from 1.0 to 0.75, and stops at the
		// limits. Speed and inversion need no rebuild because OnLook reads them from Controls each
		// time.
		Controls.MouseSpeed = FMath::Clamp(Controls.MouseSpeed + Step, FRpgControls::MinMouseSpeed, FRpgControls::MaxMouseSpeed);
	}
	else if (Name == OptionReset)
	{
		Controls.Reset();
		// Resetting changes keys too, and the active context would keep the old ones until
		// rebuilt.
		RebuildMappingContext();
	}
	else
	{
		RebindingAction = Name;
		OptionsOpenedFrame = Frame;
	}
	Controls.Save();
	PlayClick();
}
