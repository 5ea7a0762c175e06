/*
 * Ties a player to its camera, input objects, HUD and pawn. SetPlayer attaches the player and, on
 * a local controller, creates the camera manager and input objects; later calls check that these
 * exist before using them. PlayerTick runs the input handlers and then folds RotationInput into
 * the control rotation, which the pawn is made to face. Possessing a pawn can move the view target
 * to it, and Destroyed takes down the HUD and the camera manager.
 */
#include "GameFramework/PlayerController.h"


#include "Camera/PlayerCameraManager.h"
#include "Components/InputComponent.h"
#include "Engine/GameInstance.h"
#include "Engine/GameViewportClient.h"
#include "Engine/Player.h"
#include "Engine/World.h"
#include "GameFramework/HUD.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerInput.h"
#include "Net/UnrealNetwork.h"

DEFINE_LOG_CATEGORY_STATIC(LogPlayerController, Log, All);

APlayerController::APlayerController()
{
	PrimaryActorTick.bCanEverTick = true;
	bWantsPlayerState = true;
	bReplicates = true;
	bOnlyRelevantToOwner = true;
}

bool APlayerController::IsLocalController() const
{
	// A local player settles the answer in any net mode. On a listening host, a remote player's
	// controller holds a net connection instead, so it falls through to the last return and gets
	// false.
	if (Cast<ULocalPlayer>(Player))
	{
		return true;
	}
	const ENetMode Mode = GetNetMode();
	if (Mode == NM_DedicatedServer)
	{
		return false;
	}
	// On a client the only controller it has is its own.
	return Mode == NM_Client && GetLocalRole() == ROLE_AutonomousProxy;
}

void APlayerController::SetPlayer(UPlayer* InPlayer)
{
	Player = InPlayer;
	if (InPlayer)
	{
		// Links the player back to this controller. Destroyed clears the link again.
		InPlayer->PlayerController = this;
	}
	// Player must already be set here, because IsLocalController reads it.
	if (IsLocalController())
	{
		SpawnPlayerCameraManager();
		InitInputSystem();
	}
}

void APlayerController::PostInitializeComponents()
{
	Super::PostInitializeComponents();
	// Only the authority creates a player state here. A client's controller gets its PlayerState
	// from the header of a replication update.
	if (bWantsPlayerState && HasAuthority())
	{
		InitPlayerState();
	}
}

void APlayerController::SpawnPlayerCameraManager()
{
	UWorld* World = GetWorld();
	// Both SetPlayer and SetViewTarget may call this, so an existing manager is kept rather than
	// spawned twice.
	if (PlayerCameraManager || !World)
	{
		return;
	}
	FActorSpawnParameters Params;
	Params.Owner = this;
	PlayerCameraManager = World->SpawnActor<APlayerCameraManager>(Params);
	if (PlayerCameraManager)
	{
		PlayerCameraManager->InitializeFor(this);
	}
}

void APlayerController::InitInputSystem()
{
	// Each object is created only when missing, so attaching a player again keeps the existing key
	// state and bindings.
	if (!PlayerInput)
	{
		const UGameInstance* GameInstance = GetGameInstance();
		PlayerInput = NewObject<UPlayerInput>(this, GameInstance ? GameInstance->GetDefaultPlayerInputClass() : UPlayerInput::StaticClass(), FName("PlayerInput"));
	}
	if (!InputComponent)
	{
		SetupInputComponent();
	}
}

void APlayerController::SetupInputComponent()
{
	if (InputComponent)
	{
		return;
	}
	UClass* InputClass = nullptr;
	if (const UGameInstance* GameInstance = GetGameInstance())
	{
		InputClass = GameInstance->GetDefaultInputComponentClass();
	}
	// A missing, unrelated or abstract class can't give a usable component, so the plain
	// UInputComponent takes its place.
	if (!InputClass || !InputClass->IsChildOf(UInputComponent::StaticClass()) || InputClass->IsAbstract())
	{
		InputClass = UInputComponent::StaticClass();
	}
	InputComponent = NewObject<UInputComponent>(this, InputClass, FName("PC_InputComponent0"));
	if (InputComponent)
	{
		InputComponent->RegisterComponent();
	}
}

void APlayerController::ClientSetHUD(TSubclassOf<AHUD> NewHUDClass)
{
	BM_REMOTE_CALL(Client, Reliable, ClientSetHUD, NewHUDClass);
}

// Replaces the HUD, destroying the old one before the new one is spawned. A null class gives a
// plain AHUD rather than no HUD, and a controller that isn't local changes nothing.
void APlayerController::ClientSetHUD_Implementation(TSubclassOf<AHUD> NewHUDClass)
{
	UWorld* World = GetWorld();
	if (!World || !IsLocalController())
	{
		return;
	}
	if (MyHUD)
	{
		MyHUD->Destroy();
		MyHUD = nullptr;
	}
	UClass* HUDClass = NewHUDClass ? NewHUDClass.Get() : AHUD::StaticClass();
	FActorSpawnParameters Params;
	Params.Owner = this;
	MyHUD = World->SpawnActor<AHUD>(HUDClass, Params);
}

// Creates the camera manager on demand, so a target set before SetPlayer isn't lost when there is
// a world to spawn in. A null target means the controller itself.
void APlayerController::SetViewTarget(AActor* NewViewTarget)
{
	if (!PlayerCameraManager)
	{
		SpawnPlayerCameraManager();
	}
	if (PlayerCameraManager)
	{
		PlayerCameraManager->SetViewTarget(NewViewTarget ? NewViewTarget : static_cast<AActor*>(this));
	}
}

AActor* APlayerController::GetViewTarget() const
{
	if (PlayerCameraManager && PlayerCameraManager->GetViewTarget())
	{
		return PlayerCameraManager->GetViewTarget();
	}
	// The controller stands in as its own view target, so callers never get null. The cast is
	// needed because a const method hands out a mutable actor.
	return const_cast<APlayerController*>(this);
}

void APlayerController::GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const
{
	if (PlayerCameraManager)
	{
		// Updating with no elapsed time before reading means the answer doesn't wait for the
		// camera's next regular update.
		PlayerCameraManager->UpdateCamera(0.0f);
		OutLocation = PlayerCameraManager->GetCameraLocation();
		OutRotation = PlayerCameraManager->GetCameraRotation();
		return;
	}
	AController::GetPlayerViewPoint(OutLocation, OutRotation);
}

void APlayerController::AutoManageActiveCameraTarget(AActor* SuggestedTarget)
{
	if (bAutoManageActiveCameraTarget)
	{
		SetViewTarget(SuggestedTarget);
	}
}

void APlayerController::ClientSetRotation(FRotator NewRotation, bool bResetCamera)
{
	BM_REMOTE_CALL(Client, Reliable, ClientSetRotation, NewRotation, bResetCamera);
}

void APlayerController::ClientSetRotation_Implementation(FRotator NewRotation, bool bResetCamera)
{
	SetControlRotation(NewRotation);
	if (APawn* P = GetPawn())
	{
		P->FaceRotation(NewRotation, 0.0f);
	}
}

// Gives false without a PlayerInput, and the two outputs are then left untouched.
bool APlayerController::GetMousePosition(float& LocationX, float& LocationY) const
{
	return PlayerInput && PlayerInput->GetMousePosition(LocationX, LocationY);
}

ULocalPlayer* APlayerController::GetLocalPlayer() const
{
	return Cast<ULocalPlayer>(Player);
}

void APlayerController::SetInputMode(const FInputModeDataBase& InData)
{
	InputMode = InData;
	// Keys held during the switch could otherwise stay pressed here, since their release may go to
	// the UI.
	if (InData.Kind == EInputModeKind::UIOnly && PlayerInput)
	{
		PlayerInput->FlushPressedKeys();
	}
	// The keyboard goes to the widget the mode names; game-only play takes it back from every widget.
	UGameViewportClient* Viewport = IsLocalController() && GetWorld() ? GetWorld()->GetGameViewport() : nullptr;
	if (!Viewport)
	{
		return;
	}
	// The mode holds its widget weakly. If that widget is unset or already gone, only game-only
	// mode changes the focus; the other modes leave it where it is.
	if (TSharedPtr<SWidget> Focus = InData.WidgetToFocus.lock())
	{
		Viewport->SetKeyboardFocus(Focus);
	}
	else if (InData.Kind == EInputModeKind::GameOnly)
	{
		Viewport->ClearKeyboardFocus();
	}
}

bool APlayerController::WasInputKeyJustPressed(FName Key) const
{
	return PlayerInput && PlayerInput->WasJustPressed(Key);
}

bool APlayerController::WasInputKeyJustReleased(FName Key) const
{
	return PlayerInput && PlayerInput->WasJustReleased(Key);
}

bool APlayerController::IsInputKeyDown(FName Key) const
{
	return PlayerInput && PlayerInput->IsPressed(Key);
}

void APlayerController::PlayerTick(float DeltaTime)
{
	// The input handlers fire first, so the controller's own per-frame code sees this frame's input.
	if (PlayerInput && InputComponent)
	{
		PlayerInput->ProcessInputStack({InputComponent}, DeltaTime, false);
	}
	UpdateRotation(DeltaTime);
}

void APlayerController::UpdateRotation(float DeltaTime)
{
	if (!RotationInput.IsZero())
	{
		FRotator Rotation = GetControlRotation() + RotationInput;
		// The pitch is normalised before the clamp because angles may wrap: 350 plus an input of 5
		// is 355, which becomes -5 and stays. Clamped directly, 355 would jump to 89. A pitch of
		// 80 plus 20 stops at 89, just short of straight up.
		Rotation.Pitch = FMath::Clamp(FRotator::NormalizeAxis(Rotation.Pitch), -89.0, 89.0);
		// Cleared once applied, so the same input doesn't turn the view again next frame.
		RotationInput = FRotator::ZeroRotator;
		SetControlRotation(Rotation);
	}
	// The pawn turns with the control rotation on the axes it asks for.
	if (APawn* P = GetPawn())
	{
		// Runs without new input too, since the control rotation can also change elsewhere, as in
		// ClientSetRotation.
		P->FaceRotation(GetControlRotation(), DeltaTime);
	}
}

void APlayerController::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
}

void APlayerController::OnPossess(APawn* InPawn)
{
	Super::OnPossess(InPawn);
	if (InPawn)
	{
		AutoManageActiveCameraTarget(InPawn);
	}
}

void APlayerController::OnUnPossess()
{
	Super::OnUnPossess();
	if (bAutoManageActiveCameraTarget && PlayerCameraManager && PlayerCameraManager->GetViewTarget() == GetPawn())
	{
		PlayerCameraManager->SetViewTarget(this);
	}
}

void APlayerController::Destroyed()
{
	if (MyHUD)
	{
		MyHUD->Destroy();
		MyHUD = nullptr;
	}
	if (PlayerCameraManager)
	{
		PlayerCameraManager->Destroy();
		PlayerCameraManager = nullptr;
	}
	// The player may have been given another controller by now; its link is then left alone.
	if (Player && Player->PlayerController == this)
	{
		Player->PlayerController = nullptr;
	}
	Super::Destroyed();
}
