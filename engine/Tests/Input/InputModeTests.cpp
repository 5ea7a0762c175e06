#include "InputTestFixture.h"

#include "Engine/GameInstance.h"
#include "Engine/ProjectSettings.h"
#include "GameFramework/PlayerController.h"
#include "InputRouting.h"
#include "Misc/Paths.h"

#include <memory>

namespace
{
// The project's own game on its default map, with the local player's controller.
struct FLocalGame
{
	std::unique_ptr<UGameInstance> GameInstance;
	APlayerController* Controller = nullptr;
	UEnhancedPlayerInput* Input = nullptr;

	FLocalGame()
	{
		FProjectSettings Settings;
		FString Error;
		EXPECT_TRUE(FProjectSettings::Load(FPaths::ProjectConfigDir(), Settings, Error)) << *Error;
		GameInstance.reset(NewObject<UGameInstance>());
		GameInstance->SetProjectSettings(Settings);
		GameInstance->Init();
		EXPECT_TRUE(GameInstance->LoadDefaultMap(Error)) << *Error;
		Controller = GameInstance->GetFirstLocalPlayerController();
		Input = Controller ? Cast<UEnhancedPlayerInput>(Controller->PlayerInput) : nullptr;
	}
	~FLocalGame() { GameInstance->Shutdown(); }
	void Send(const FRawInputEvent& Event) { FInputRouting::Deliver(*Controller, Event); }
	void Frame() { Controller->PlayerTick(1.0f / 60.0f); }
};

FRawInputEvent Motion(double X, double YUp)
{
	FRawInputEvent Event;
	Event.Kind = FRawInputEvent::EKind::MouseMotion;
	Event.Delta = FVector2D(X, YUp);
	return Event;
}
} // namespace

TEST(InputModeTest, EventsGoWhereTheInputModeSays)
{
	FLocalGame Game;
	ASSERT_TRUE(Game.Controller && Game.Input);
	EXPECT_EQ(Game.Controller->GetInputMode().Kind, EInputModeKind::GameOnly);
	EXPECT_TRUE(Game.Controller->ShouldCaptureMouse()) << "game-only play without a cursor holds the mouse";

	Game.Send(FRawInputEvent::KeyDown(EKeys::W));
	Game.Frame();
	EXPECT_TRUE(Game.Controller->IsInputKeyDown(EKeys::W));

	// Game and UI: the player input still has the keys; the cursor frees the mouse.
	Game.Controller->SetInputMode(FInputModeGameAndUI().SetLockMouseToViewportBehavior(EMouseLockMode::LockAlways).SetHideCursorDuringCapture(false));
	Game.Controller->bShowMouseCursor = true;
	EXPECT_FALSE(Game.Controller->ShouldCaptureMouse());
	Game.Send(FRawInputEvent::KeyDown(EKeys::I));
	Game.Frame();
	EXPECT_TRUE(Game.Controller->WasInputKeyJustPressed(EKeys::I));
	EXPECT_TRUE(Game.Controller->IsInputKeyDown(EKeys::W));

	// UI only: held keys are let go, and nothing more reaches the player input.
	Game.Controller->SetInputMode(FInputModeUIOnly());
	Game.Frame();
	EXPECT_FALSE(Game.Controller->IsInputKeyDown(EKeys::W)) << "a key held into a UI-only mode would walk on by itself";
	Game.Send(FRawInputEvent::KeyDown(EKeys::SpaceBar));
	Game.Send(Motion(5.0, 5.0));
	Game.Frame();
	EXPECT_FALSE(Game.Controller->WasInputKeyJustPressed(EKeys::SpaceBar));
	EXPECT_EQ(Game.Input->GetMouseDelta(), FVector2D(0.0, 0.0));

	Game.Controller->SetInputMode(FInputModeGameOnly());
	Game.Controller->bShowMouseCursor = false;
	Game.Send(FRawInputEvent::KeyDown(EKeys::SpaceBar));
	Game.Frame();
	EXPECT_TRUE(Game.Controller->WasInputKeyJustPressed(EKeys::SpaceBar));
}

// The look action's value is the mouse movement with up positive; the controller's look scales make a
// negative pitch input (what a game sends for the mouse moving up) raise the view.
TEST(InputModeTest, PitchInputIsNegatedSoTheMouseMovingUpLooksUp)
{
	FLocalGame Game;
	ASSERT_TRUE(Game.Controller);
	Game.Controller->SetControlRotation(FRotator(0, 0, 0));
	const double StartPitch = Game.Controller->GetControlRotation().Pitch;
	Game.Controller->AddPitchInput(-10.0f);
	Game.Controller->AddYawInput(10.0f);
	Game.Frame();
	EXPECT_GT(Game.Controller->GetControlRotation().Pitch, StartPitch) << "up";
	EXPECT_NEAR(Game.Controller->GetControlRotation().Pitch, 10.0 * 0.175, 1e-4);
	EXPECT_NEAR(Game.Controller->GetControlRotation().Yaw, 10.0 * 0.175, 1e-4) << "positive yaw turns right";
}
