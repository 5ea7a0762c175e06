#pragma once

#include "CoreMinimal.h"
#include "GameFramework/PlayerController.h"
#include "InputActionValue.h"
#include "RpgControls.h"
#include "Templates/SharedPointer.h"
#include "UObject/WeakObjectPtr.h"

#include <functional>

class AHUD;
class ARpgCombatCharacter;
class ARpgHUD;
class ARpgLiveCamera;
class ARpgPlayerCharacter;
class FText;
class SRpgChatLine;
class SRpgScreen;
class SWidget;
class UInputAction;
class UInputMappingContext;
struct FInputActionInstance;

// The player's seat: the input actions and key mapping made from the player's control settings, the
// message log of the last six lines, chat, the enemy and defensive targets, the HUD panels with their
// input modes, the test commands, and the calls that carry one player's messages and sounds between
// the host and that player's copy.
UCLASS(Config = Game)
class ARpgPlayerController : public APlayerController
{
	GENERATED_BODY(ARpgPlayerController, APlayerController)

public:
	ARpgPlayerController();

	UInputMappingContext* MappingContext = nullptr;
	UInputAction* MoveAction = nullptr;
	UInputAction* LookAction = nullptr;
	UInputAction* JumpAction = nullptr;
	UInputAction* PotionAction = nullptr;
	TArray<UInputAction*> AbilityActions;
	UInputAction* NextClassAction = nullptr;
	UInputAction* TargetAction = nullptr;
	UInputAction* FriendTargetAction = nullptr;
	UInputAction* OptionsAction = nullptr;
	UInputAction* MenuAction = nullptr;
	UInputAction* ChatAction = nullptr;
	UInputAction* TalkAction = nullptr;
	UInputAction* JournalAction = nullptr;
	UInputAction* InventoryAction = nullptr;
	UInputAction* PrimaryClickAction = nullptr;
	UInputAction* SecondaryClickAction = nullptr;
	UInputAction* TestQuestAction = nullptr;
	UInputAction* TestStartOverAction = nullptr;
	UInputAction* TestLevelUpAction = nullptr;
	UInputAction* TestWaveAction = nullptr;
	UInputAction* TestTeleportAction = nullptr;
	UInputAction* TestArenaAction = nullptr;
	// Set when this window shows the live camera instead of a hero.
	ARpgLiveCamera* LiveCamera = nullptr;

	// Oldest first, at most six lines.
	TArray<FString> Messages;
	bool bWelcomeShown = false;
	FRpgControls Controls;
	bool bControlsLoaded = false;
	bool bMappingContextAdded = false;
	// The action whose new key the options panel waits for.
	FName RebindingAction;
	// The frame that opened the menu or options panel (or chose a line): its key is not taken again.
	uint64 OptionsOpenedFrame = 0;
	// The enemy target; the hero's abilities aim at it.
	TWeakObjectPtr<ARpgCombatCharacter> Target;
	TWeakObjectPtr<ARpgPlayerCharacter> DefensiveTarget;
	// The full-screen page in the viewport, and the open chat line.
	TSharedPtr<SRpgScreen> Screen;
	TSharedPtr<SRpgChatLine> ChatLine;
	bool bJoining = false;
	FString StatusText;
	// Host side: the world time of this player's last accepted chat line.
	double LastChatTime = -10.0;

	static constexpr int32 MaxMessages = 6;
	static constexpr int32 MaxChatCharacters = 200;
	static constexpr double TargetRangeSquared = 16000000.0;
	static constexpr double TargetDropRangeSquared = 36000000.0;

	// A line in this copy's log (and the engine log).
	void AddMessage(const FString& Text);
	// A line for this controller's player, on whichever copy that player plays.
	void ShowMessage(const FString& Text);
	ARpgCombatCharacter* GetTarget() const;
	ARpgPlayerCharacter* GetDefensiveTarget() const;

	// 0 level up, 1 wave, 2 teleport, 3 arena, 4 finish a quest step, 5 start over.
	void RunTest(uint8 Test);

	// Targets and panels (the key handlers).
	void OnTarget();
	void OnFriendTarget();
	void OnInventory();
	void OnJournal();
	void OpenOptions();
	void OpenMenu();
	void ClosePanels();
	bool IsMenuOpen() const;
	bool IsInventoryOpen() const;
	void UpdateInputMode();

	// Chat: the line closes and a non-empty text goes to the host.
	void OnChat();
	void CloseChat(const FString& Text);
	// What the host does to a chat line before anyone sees it: valid UTF-8, no control characters,
	// at most 200 characters, no white space around it.
	static FString CleanChatText(const FString& Text);

	// The start-up step: the joining page in a plain standalone start, or the server-unreachable page
	// when a join failed before.
	void ShowFirstScreen();
	// This window watches the match by itself instead of playing a hero.
	void StartLiveCamera();
	void ShowWelcome();
	// The welcome's line for a listen host, naming the port it listens on.
	FString HostingLine() const;
	// Shows a page (replacing the open one) or, with none, closes it.
	void SetScreen(const TSharedPtr<SWidget>& Widget);
	void JoinDefaultServer();
	void ShowJoinFailed(const FString& Error);
	void ShowCredits();
	FText JoiningStatusText() const;
	FText UnreachableStatusText() const;
	// Widget events never change the game inside the event: Work runs on the next tick, and not at all
	// when this controller is gone by then.
	void DeferToNextTick(std::function<void(ARpgPlayerController&)> Work);

	// Input (the mapping made from Controls and the handlers bound to it).
	void CreateInputActions();
	UInputMappingContext* MakeMappingContext();
	void RebuildMappingContext();
	void SetMappingContextActive(bool bActive);
	void RebindFromOptions();
	void OptionClicked(FName Name);
	void OnMove(const FInputActionValue& Value);
	void OnLook(const FInputActionValue& Value);
	void OnJump();
	void OnPotion();
	void OnAbility(const FInputActionInstance& Instance);
	void OnPrimaryClick();
	void OnPrimaryPressed();
	void OnPrimaryReleased();
	void OnSecondaryClick();
	void OnNextClass();
	void OnTalk();

	// A remote player's save: the host asks for it, the player's copy answers, and the host writes it
	// back or deletes it, always on the player's own PC.
	void ClientSendSave(FName PackId);
	void ServerReceiveSave(const FString& Json);
	void ClientWriteSave(FName PackId, const FString& Json);
	void ClientDeleteSave(FName PackId);
	virtual void ClientDeleteSave_Implementation(FName PackId);
	virtual void ClientWriteSave_Implementation(FName PackId, const FString& Json);
	virtual void ServerReceiveSave_Implementation(const FString& Json);
	virtual void ClientSendSave_Implementation(FName PackId);

	void ClientShowMessage(const FString& Text);
	void ClientPlayRpgSound(FName Id);
	void ServerChat(const FString& Text);
	virtual void ServerRunTest_Implementation(uint8 Test);
	virtual void ServerChat_Implementation(const FString& Text);
	virtual void ClientPlayRpgSound_Implementation(FName Id);
	virtual void ClientShowMessage_Implementation(const FString& Text);

	void BeginPlay() override;
	void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
	void PlayerTick(float DeltaTime) override;
	void SetupInputComponent() override;

private:
	void ServerRunTest(uint8 Test);
	ARpgHUD* GetRpgHUD() const;
	ARpgPlayerCharacter* GetHero() const;
	void PlayClick();
	void OpenMenuPanel(uint8 Panel);

	// A refused test command is logged for the first one only: a client may send them in a stream.
	bool bTestRefusalLogged = false;
};

// The key label of hotbar slot 0..5: the controller's key for "Ability<n>", or just n without one.
FString AbilityKeyLabel(const ARpgPlayerController* Controller, int32 Slot);
// A message for the HUD's own player, on this copy only.
void ShowOwnerMessage(AHUD* HUD, const FString& Text);
