#pragma once

#include "GameFramework/Controller.h"
#include "Templates/SharedPointer.h"
#include "Templates/SubclassOf.h"

class AHUD;
class APlayerCameraManager;
class UInputComponent;
class ULocalPlayer;
class UPlayer;
class UPlayerInput;
class SWidget;

enum class EMouseLockMode : uint8
{
	DoNotLock,
	LockOnCapture,
	LockAlways,
	LockInFullscreen,
};

// Where a local player's keys and mouse go. Game only: to the player input, the mouse captured (moved
// relatively) while the cursor is hidden. Game and UI: widgets first, then the player input. UI only:
// widgets alone; the player input gets nothing and its held keys are released.
enum class EInputModeKind : uint8
{
	GameOnly,
	GameAndUI,
	UIOnly,
};

struct FInputModeDataBase
{
	EInputModeKind Kind = EInputModeKind::GameOnly;
	EMouseLockMode MouseLock = EMouseLockMode::LockOnCapture;
	bool bHideCursorDuringCapture = true;
	TWeakPtr<SWidget> WidgetToFocus;
};

struct FInputModeGameOnly : FInputModeDataBase
{
	FInputModeGameOnly() { Kind = EInputModeKind::GameOnly; }
};

struct FInputModeGameAndUI : FInputModeDataBase
{
	FInputModeGameAndUI() { Kind = EInputModeKind::GameAndUI; MouseLock = EMouseLockMode::DoNotLock; }
	FInputModeGameAndUI& SetLockMouseToViewportBehavior(EMouseLockMode Mode) { MouseLock = Mode; return *this; }
	FInputModeGameAndUI& SetHideCursorDuringCapture(bool bHide) { bHideCursorDuringCapture = bHide; return *this; }
	FInputModeGameAndUI& SetWidgetToFocus(TSharedPtr<SWidget> Widget) { WidgetToFocus = Widget; return *this; }
};

struct FInputModeUIOnly : FInputModeDataBase
{
	FInputModeUIOnly() { Kind = EInputModeKind::UIOnly; MouseLock = EMouseLockMode::DoNotLock; bHideCursorDuringCapture = false; }
	FInputModeUIOnly& SetLockMouseToViewportBehavior(EMouseLockMode Mode) { MouseLock = Mode; return *this; }
	FInputModeUIOnly& SetWidgetToFocus(TSharedPtr<SWidget> Widget) { WidgetToFocus = Widget; return *this; }
};

// A human player's controller.
class APlayerController : public AController
{
	GENERATED_BODY(APlayerController, AController)

public:
	APlayerController();

	UPlayer* Player = nullptr;
	UInputComponent* InputComponent = nullptr;
	// The keys and mouse of a local player; none for a remote player's controller on the host.
	UPlayerInput* PlayerInput = nullptr;
	APlayerCameraManager* PlayerCameraManager = nullptr;
	bool bAutoManageActiveCameraTarget = true;
	bool bShowMouseCursor = false;

	// Local when a player of this copy plays through it.
	bool IsLocalController() const override;
	bool IsLocalPlayerController() const { return IsLocalController(); }
	// The local player it plays for; none for a remote player's controller.
	ULocalPlayer* GetLocalPlayer() const;
	AHUD* GetHUD() const { return MyHUD; }
	template <typename T>
	T* GetHUD() const { return Cast<T>(reinterpret_cast<UObject*>(MyHUD)); }
	// Makes the HUD of the owning client's copy (a remote player's HUD is made over there).
	void ClientSetHUD(TSubclassOf<AHUD> NewHUDClass);
	void ClientSetHUD_Implementation(TSubclassOf<AHUD> NewHUDClass);

	// Camera.
	void SetViewTarget(AActor* NewViewTarget);
	void SetViewTargetWithBlend(AActor* NewViewTarget, float BlendTime = 0.0f) { SetViewTarget(NewViewTarget); }
	AActor* GetViewTarget() const;
	void GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const;
	virtual void AutoManageActiveCameraTarget(AActor* SuggestedTarget);

	// Turns the control rotation (the server's call reaches the owning client).
	void ClientSetRotation(FRotator NewRotation, bool bResetCamera = false);
	void ClientSetRotation_Implementation(FRotator NewRotation, bool bResetCamera = false);
	// Look input is scaled before it turns the view: a pixel of mouse movement turns 0.175 degrees,
	// and pitch input is negated, so a negative pitch input (the mouse moved up) looks up.
	float InputYawScale = 0.175f;
	float InputPitchScale = -0.175f;
	float InputRollScale = 1.0f;
	void AddYawInput(float Val) { RotationInput.Yaw += Val * InputYawScale; }
	void AddPitchInput(float Val) { RotationInput.Pitch += Val * InputPitchScale; }
	void AddRollInput(float Val) { RotationInput.Roll += Val * InputRollScale; }

	// The input mode; a UI-only mode releases the player input's held keys.
	void SetInputMode(const FInputModeDataBase& InData);
	const FInputModeDataBase& GetInputMode() const { return InputMode; }
	// Whether the window should hold the mouse and move it relatively: game-only play without a cursor.
	bool ShouldCaptureMouse() const { return InputMode.Kind == EInputModeKind::GameOnly && !bShowMouseCursor; }

	// The mouse in canvas pixels; false without a window.
	bool GetMousePosition(float& LocationX, float& LocationY) const;
	// Raw keys by name, whatever the mapping contexts say.
	bool WasInputKeyJustPressed(FName Key) const;
	bool WasInputKeyJustReleased(FName Key) const;
	bool IsInputKeyDown(FName Key) const;

	// Every frame on the local copy, before the world ticks.
	virtual void PlayerTick(float DeltaTime);
	virtual void SetupInputComponent();
	void InitInputSystem();
	void Tick(float DeltaSeconds) override;

	// Engine side.
	void SetPlayer(UPlayer* InPlayer);
	void SpawnPlayerCameraManager();
	void SetHUDInternal(AHUD* InHUD) { MyHUD = InHUD; }
	void PostInitializeComponents() override;
	void Destroyed() override;

protected:
	void OnPossess(APawn* InPawn) override;
	void OnUnPossess() override;
	// Applies gathered rotation input to the control rotation.
	virtual void UpdateRotation(float DeltaTime);

	AHUD* MyHUD = nullptr;
	FRotator RotationInput;
	FInputModeDataBase InputMode;
};
