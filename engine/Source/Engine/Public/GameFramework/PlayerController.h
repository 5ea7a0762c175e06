#pragma once

#include "GameFramework/Controller.h"
#include "Templates/SubclassOf.h"

class AHUD;
class APlayerCameraManager;
class UInputComponent;
class ULocalPlayer;
class UPlayer;
class UPlayerInput;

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
	void AddYawInput(float Val) { RotationInput.Yaw += Val; }
	void AddPitchInput(float Val) { RotationInput.Pitch += Val; }
	void AddRollInput(float Val) { RotationInput.Roll += Val; }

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
};
