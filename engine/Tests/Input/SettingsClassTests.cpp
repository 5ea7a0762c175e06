/*
 * Checks that Enhanced Input works behind the plain input classes that a player controller uses.
 * The tests go from the inside out: first the classes are found by name, then an enhanced player
 * input and component are driven through base pointers, and last a whole game instance is started
 * from the project's settings. In that last test the key goes in at the player input and is read
 * back at the controller, which shows that both share one state.
 */
#include "InputTestFixture.h"

#include "Engine/GameInstance.h"
#include "Engine/Player.h"
#include "Engine/ProjectSettings.h"
#include "GameFramework/PlayerController.h"
#include "Misc/Paths.h"

#include <memory>

namespace
{
// The project settings name these classes; the controller makes them by name and, on its side, knows
// only UInputComponent and UPlayerInput.
TEST(InputClasses, TheSettingsNamesFindTheEnhancedInputClasses)
{
	// Class names are looked up without the U prefix of the C++ type, and must give the very same
	// class object as StaticClass.
	UClass* Component = UClass::FindClass(FString("EnhancedInputComponent"));
	ASSERT_NE(Component, nullptr);
	EXPECT_EQ(Component, UEnhancedInputComponent::StaticClass());
	EXPECT_TRUE(Component->IsChildOf(UInputComponent::StaticClass()));

	UClass* PlayerInput = UClass::FindClass(FString("EnhancedPlayerInput"));
	ASSERT_NE(PlayerInput, nullptr);
	EXPECT_EQ(PlayerInput, UEnhancedPlayerInput::StaticClass());
	EXPECT_TRUE(PlayerInput->IsChildOf(UPlayerInput::StaticClass()));
	EXPECT_FALSE(PlayerInput->IsAbstract());
}

TEST_F(InputFixture, TheControllerSideWorksThroughTheBaseClasses)
{
	UInputAction* Menu = MakeAction("Menu", EInputActionValueType::Boolean);
	Context->MapKey(Menu, EKeys::Escape);
	Component->BindAction(Menu, ETriggerEvent::Started, Listener, &UInputTestListener::OnStarted);
	PlayerInput->AddMappingContext(Context, 0);

	// From here the frame is run through base pointers, so the bound handler is reached only if
	// the call is dispatched to the enhanced classes.
	UPlayerInput* Base = PlayerInput;
	UInputComponent* BaseComponent = Component;
	Press(EKeys::Escape);
	Base->ProcessInputStack({BaseComponent}, 1.0f / 60.0f, false);
	EXPECT_EQ(Listener->TakeCalls(), FString("Started"));
	EXPECT_TRUE(Base->WasJustPressed(EKeys::Escape));
	EXPECT_TRUE(Base->IsPressed(FName("escape")));

	// A paused game keeps the key state but calls no handler.
	Release(EKeys::Escape);
	// This unpaused frame takes in the release, so that the next press counts as a new one. It
	// logs nothing, because the action is bound to Started alone.
	Frame();
	Press(EKeys::Escape);
	// The last argument marks the game as paused.
	Base->ProcessInputStack({BaseComponent}, 1.0f / 60.0f, true);
	EXPECT_EQ(Listener->TakeCalls(), FString(""));
	EXPECT_TRUE(Base->WasJustPressed(EKeys::Escape));
}
} // namespace

// The project's own settings give a local player Enhanced Input, and the controller's raw key queries
// answer from it.
TEST(InputClasses, ALocalPlayersControllerReadsTheKeysThroughItsPlayerInput)
{
	FProjectSettings Settings;
	FString Error;
	ASSERT_TRUE(FProjectSettings::Load(FPaths::ProjectConfigDir(), Settings, Error)) << *Error;
	std::unique_ptr<UGameInstance> GameInstance(NewObject<UGameInstance>());
	GameInstance->SetProjectSettings(Settings);
	GameInstance->Init();
	ASSERT_TRUE(GameInstance->LoadDefaultMap(Error)) << *Error;
	APlayerController* Controller = GameInstance->GetFirstLocalPlayerController();
	ASSERT_NE(Controller, nullptr);
	UEnhancedPlayerInput* Input = Cast<UEnhancedPlayerInput>(Controller->PlayerInput);
	ASSERT_NE(Input, nullptr);
	EXPECT_NE(Cast<UEnhancedInputComponent>(Controller->InputComponent), nullptr);

	Input->InputKey(EKeys::Escape, IE_Pressed);
	// The key was only queued by InputKey; the controller's tick processes it and makes the
	// queries below answer.
	Controller->PlayerTick(1.0f / 60.0f);
	EXPECT_TRUE(Controller->WasInputKeyJustPressed(EKeys::Escape));
	EXPECT_TRUE(Controller->IsInputKeyDown(FName("Escape")));
	EXPECT_FALSE(Controller->WasInputKeyJustPressed(EKeys::Enter));
	// A second tick with no new event ends the just-pressed state, although the key was never
	// released.
	Controller->PlayerTick(1.0f / 60.0f);
	EXPECT_FALSE(Controller->WasInputKeyJustPressed(EKeys::Escape)) << "only in the frame it went down";

	// Mapping contexts go on through the local player's subsystem.
	UEnhancedInputLocalPlayerSubsystem* Subsystem = ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(Controller->GetLocalPlayer());
	ASSERT_NE(Subsystem, nullptr);
	// Being the same object is what lets a context added through the subsystem show up in Input
	// below.
	EXPECT_EQ(Subsystem->GetPlayerInput(), Input);
	UInputMappingContext* Context = NewObject<UInputMappingContext>(Controller, FName("Play"));
	Subsystem->AddMappingContext(Context, 0);
	EXPECT_TRUE(Input->HasMappingContext(Context));
	Subsystem->RemoveMappingContext(Context);
	EXPECT_FALSE(Input->HasMappingContext(Context));
	GameInstance->Shutdown();
}
