#pragma once

#include "Engine/Canvas.h"
#include "EnhancedPlayerInput.h"
#include "MatchTestWorld.h"
#include "RpgHUD.h"

#include <filesystem>

// A project folder of its own (the real config and maps, an empty saved folder), so control settings
// written by a test never touch the tree's own.
struct FTempProject
{
	std::filesystem::path Top;
	std::filesystem::path Root;

	FTempProject()
	{
		const std::filesystem::path Real(*FPaths::ProjectDir());
		Top = std::filesystem::temp_directory_path() / ("bm-controls-" + std::to_string(getpid()));
		Root = Top / "game";
		std::filesystem::remove_all(Top);
		std::filesystem::create_directories(Root / "Saved");
		// The sample pack lies beside the project folder.
		std::filesystem::create_directory_symlink(std::filesystem::canonical(Real / ".." / "packs"), Top / "packs");
		std::filesystem::create_directory_symlink(Real / "Config", Root / "Config");
		std::filesystem::create_directory_symlink(Real / "Content", Root / "Content");
		std::filesystem::create_directory_symlink(Real / "Packs", Root / "Packs");
		FPaths::SetProjectDirOverride(FString(Root.string().c_str()));
	}
	~FTempProject()
	{
		FPaths::SetProjectDirOverride(FString());
		std::filesystem::remove_all(Top);
	}
	FString ControlsFile() const { return FRpgControls::GetFilePath(); }
};

// A standalone game with keys and the mouse injected into the local player's input.
struct FControlsGame : FMatchCopy
{
	FControlsGame()
	{
		// The project's own input classes, as Config/DefaultInput.json names them.
		FProjectSettings Settings;
		Settings.GameDefaultMap = "/Game/Maps/Template";
		Settings.ServerDefaultMap = Settings.GameDefaultMap;
		Settings.GlobalDefaultGameMode = "RpgGameMode";
		Settings.DefaultInputComponentClass = "EnhancedInputComponent";
		Settings.DefaultPlayerInputClass = "EnhancedPlayerInput";
		GameInstance->SetProjectSettings(Settings);
	}
	UEnhancedPlayerInput* Input() const { return Cast<UEnhancedPlayerInput>(Controller()->PlayerInput); }
	ARpgHUD* HUD() const { return Controller()->GetHUD<ARpgHUD>(); }
	void Press(const FKey& Key) { Input()->InputKey(Key, IE_Pressed); }
	void Release(const FKey& Key) { Input()->InputKey(Key, IE_Released); }
	void Tap(const FKey& Key)
	{
		Press(Key);
		Frame();
		Release(Key);
		Frame();
	}
	void Frame() { GameInstance->Tick(1.0f / 60.0f); }
	void MoveMouse(double X, double Y) { Input()->SetMousePosition(FVector2D(X, Y)); }
	// One HUD frame on a canvas that keeps what was drawn (the fixed 8-pixel text measure).
	TArray<FCanvasItem> DrawHudFrame(int32 Width = 1280, int32 Height = 720)
	{
		// Kept like the engine loop's canvas: the HUD holds on to the last one it drew on.
		HudCanvas.reset(NewObject<UCanvas>());
		HudCanvas->Init(Width, Height);
		GameInstance->DrawHUD(*HudCanvas);
		return HudCanvas->GetItems();
	}
	std::unique_ptr<UCanvas> HudCanvas;
};
