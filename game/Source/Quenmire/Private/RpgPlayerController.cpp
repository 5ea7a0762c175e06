/*
 * Runs the player's side of the game: joining, messages, chat, targeting, panels, music and test
 * commands. A full page (Screen), the chat line (ChatLine) and the HUD's panels share the input
 * mode; the first two set their own, and closing them hands control back through UpdateInputMode.
 * Widget events are put off to the next tick, because their actions may remove the widget that
 * raised them. Chat and test commands run on the server, and its answers return through
 * ShowMessage, which writes locally or sends a Client call.
 */
#include "RpgPlayerController.h"

#include "Engine/GameViewportClient.h"
#include "Engine/Player.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "GameFramework/PlayerState.h"
#include "Internationalization/Text.h"
#include "Kismet/GameplayStatics.h"
#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Net/UnrealNetwork.h"
#include "Quenmire.h"
#include "RpgBuild.h"
#include "RpgCombatComponent.h"
#include "RpgEnemyCharacter.h"
#include "RpgGameMode.h"
#include "RpgGameState.h"
#include "RpgHUD.h"
#include "RpgLiveCamera.h"
#include "RpgPackSubsystem.h"
#include "RpgPlayerCharacter.h"
#include "RpgQuestComponent.h"
#include "RpgScreens.h"
#include "RpgSound.h"
#include "TimerManager.h"
#include "Widgets/Input/SEditableTextBox.h"

#include <algorithm>

namespace
{
// A null actor or one without a root counts as being at the origin, so distance code needs no
// checks of its own.
FVector LocationOf(const AActor* Actor)
{
	return Actor && Actor->GetRootComponent() ? Actor->GetActorLocation() : FVector::ZeroVector;
}

// Character itself must not be null. One without a combat component counts as dead, which keeps it
// out of targeting.
bool IsDeadOrHidden(const ARpgCombatCharacter* Character)
{
	return !Character->Combat || Character->Combat->bDead || Character->IsHidden();
}

// Characters that would break a message log line or change how the text around them reads.
bool IsControlCharacter(uint32 Code)
{
	// Besides the ASCII and C1 controls, these ranges hold Unicode's line and paragraph
	// separators, its direction embeddings and isolates, zero-width characters and the byte order
	// mark.
	return Code < 32 || (Code >= 0x7F && Code <= 0x9F) || Code == 0x2028 || Code == 0x2029 || (Code >= 0x202A && Code <= 0x202E) || (Code >= 0x2066 && Code <= 0x2069) || (Code >= 0x200B && Code <= 0x200F) || Code == 0xFEFF;
}

} // namespace

ARpgPlayerController::ARpgPlayerController()
{
	Controls.Reset();
}

// Writes to the list on this machine. Server code that addresses a player should call ShowMessage,
// or a remote player won't see the text.
void ARpgPlayerController::AddMessage(const FString& Text)
{
	Messages.Add(Text);
	if (Messages.Num() > MaxMessages)
	{
		Messages.RemoveAt(0, Messages.Num() - MaxMessages);
	}
	UE_LOG(LogTemp, Log, "%s", *Text);
}

void ARpgPlayerController::ShowMessage(const FString& Text)
{
	if (Text.IsEmpty())
	{
		return;
	}
	if (IsLocalController())
	{
		AddMessage(Text);
		return;
	}
	ClientShowMessage(Text);
}

void ShowOwnerMessage(AHUD* HUD, const FString& Text)
{
	ARpgPlayerController* PC = HUD ? Cast<ARpgPlayerController>(HUD->GetOwningPlayerController()) : nullptr;
	if (PC && !Text.IsEmpty())
	{
		PC->AddMessage(Text);
	}
}

ARpgCombatCharacter* ARpgPlayerController::GetTarget() const
{
	return Target.Get();
}

// Falls back to the player's own hero, so a caller gets a usable target before a friend is picked.
// It is null when the pawn isn't a hero.
ARpgPlayerCharacter* ARpgPlayerController::GetDefensiveTarget() const
{
	if (ARpgPlayerCharacter* Friend = DefensiveTarget.Get())
	{
		return Friend;
	}
	return Cast<ARpgPlayerCharacter>(GetPawn());
}

ARpgHUD* ARpgPlayerController::GetRpgHUD() const
{
	return GetHUD<ARpgHUD>();
}

ARpgPlayerCharacter* ARpgPlayerController::GetHero() const
{
	return Cast<ARpgPlayerCharacter>(GetPawn());
}

void ARpgPlayerController::PlayClick()
{
	if (URpgSound* Sound = URpgSound::Get(this))
	{
		Sound->PlaySoundById(FName("click"), TOptional<FVector>(), "sfx");
	}
}

void ARpgPlayerController::BeginPlay()
{
	Super::BeginPlay();
	CreateInputActions();
	SetMappingContextActive(true);
	// The server also runs this for remote players' controllers, which have no screen or mouse
	// here.
	if (IsLocalController())
	{
		SetInputMode(FInputModeGameOnly());
		bShowMouseCursor = false;
		ShowFirstScreen();
	}
}

void ARpgPlayerController::EndPlay(const EEndPlayReason::Type EndPlayReason)
{
	// The empty text closes the chat line without sending what was being typed.
	CloseChat(FString());
	SetScreen(nullptr);
	// Has to follow the two calls above, since closing chat or a page can switch the key mappings
	// back on.
	SetMappingContextActive(false);
	Super::EndPlay(EndPlayReason);
}

namespace
{
URpgNetworkErrorSubsystem* ErrorsOf(const AActor* Actor)
{
	UGameInstance* GameInstance = Actor->GetGameInstance();
	return GameInstance ? GameInstance->GetSubsystem<URpgNetworkErrorSubsystem>() : nullptr;
}

FString Paragraphs(std::initializer_list<FString> Parts)
{
	FString Out;
	for (const FString& Part : Parts)
	{
		Out += Out.IsEmpty() ? Part : "\n\n" + Part;
	}
	return Out;
}

void Quit(ARpgPlayerController& PC)
{
	UKismetSystemLibrary::QuitGame(&PC, &PC, EQuitPreference::Quit, false);
}
} // namespace

// Runs Work on the next tick if the controller still exists then, and drops it otherwise. Work
// gets the live controller as its argument, so it shouldn't capture a raw pointer to it.
void ARpgPlayerController::DeferToNextTick(std::function<void(ARpgPlayerController&)> Work)
{
	UWorld* World = GetWorld();
	if (!World)
	{
		return;
	}
	TWeakObjectPtr<ARpgPlayerController> Weak(this);
	World->GetTimerManager().SetTimerForNextTick([Weak, Work = std::move(Work)]() {
		if (ARpgPlayerController* PC = Weak.Get())
		{
			Work(*PC);
		}
	});
}

namespace
{
// A widget event's action: through a weak reference, on the next tick.
FSimpleDelegate Deferred(ARpgPlayerController* PC, void (*Work)(ARpgPlayerController&))
{
	// The controller is checked twice, when the widget fires and again on the next tick, as it may
	// go away before either.
	TWeakObjectPtr<ARpgPlayerController> Weak(PC);
	return FSimpleDelegate::CreateLambda([Weak, Work]() {
		if (ARpgPlayerController* Live = Weak.Get())
		{
			Live->DeferToNextTick(Work);
		}
	});
}
} // namespace

// Decides what a starting copy shows: a failed join gets the error page, a plain standalone copy
// joins the default server, and other copies get at most a message line.
void ARpgPlayerController::ShowFirstScreen()
{
	if (!IsLocalController())
	{
		return;
	}
	FString Error = RpgBuild::TakeNetworkError(this);
	UWorld* World = GetWorld();
	// A copy without a game viewport has no one to show a page to (an in-process test copy), so it
	// does not join by itself either; nor does a copy already on its way to a server it was given.
	const bool bPlainStandalone = World && GetNetMode() == NM_Standalone && !World->IsPlayInEditor() && World->GetGameViewport() && !GetGameInstance()->HasPendingTravel() && !FParse::Param(FCommandLine::Get(), "RpgHost") && !RpgBuild::HasCommandLineSwitch("LiveCam");
	if (!bPlainStandalone)
	{
		if (!Error.IsEmpty())
		{
			AddMessage(Error);
		}
		return;
	}
	// The failure is kept in a game instance subsystem, so it outlives the controller when the map
	// changes. Without it, a copy sent back to the start map would join again by itself and hide
	// the reason.
	if (Error.IsEmpty())
	{
		const URpgNetworkErrorSubsystem* Errors = ErrorsOf(this);
		Error = Errors ? Errors->RememberedJoinFailure : FString();
	}
	if (!Error.IsEmpty())
	{
		ShowJoinFailed(Error);
	}
	else
	{
		JoinDefaultServer();
	}
}

// Replaces the open page, or closes it when given null. A copy that isn't local or has no viewport
// takes the closing path even when it is given a widget.
void ARpgPlayerController::SetScreen(const TSharedPtr<SWidget>& Widget)
{
	if (!Screen && !Widget)
	{
		return;
	}
	UGameViewportClient* Viewport = GetWorld() ? GetWorld()->GetGameViewport() : nullptr;
	if (Screen && Viewport)
	{
		Viewport->RemoveViewportWidgetContent(Screen.ToSharedRef());
	}
	// The cast isn't checked at run time, so callers must pass an SRpgScreen or null.
	Screen = std::static_pointer_cast<SRpgScreen>(Widget);
	if (!Screen || !Viewport || !IsLocalController())
	{
		Screen.reset();
		StatusText.Empty();
		// An open chat line keeps the input it took; CloseChat restores the mode later. The
		// mappings also stay off while an options or menu panel is open underneath.
		if (!ChatLine)
		{
			SetMappingContextActive(!IsMenuOpen());
			UpdateInputMode();
		}
		return;
	}
	// The chat line is added at 50, so a page at 100 is drawn above it.
	Viewport->AddViewportWidgetContent(Screen.ToSharedRef(), 100);
	SetMappingContextActive(false);
	SetInputMode(FInputModeUIOnly().SetWidgetToFocus(Screen).SetLockMouseToViewportBehavior(EMouseLockMode::DoNotLock));
	bShowMouseCursor = true;
}

FText ARpgPlayerController::JoiningStatusText() const
{
	return FText::FromString(StatusText);
}

FText ARpgPlayerController::UnreachableStatusText() const
{
	return FText::FromString(StatusText);
}

namespace
{
template <typename Getter>
TAttribute<FText> StatusOf(ARpgPlayerController* PC, Getter Get)
{
	// The page asks for its text through this attribute, so a change to StatusText shows without
	// building a new page. The weak pointer covers a widget that outlives the controller, which
	// then shows empty text.
	TWeakObjectPtr<ARpgPlayerController> Weak(PC);
	return TAttribute<FText>::CreateLambda([Weak, Get]() {
		const ARpgPlayerController* Live = Weak.Get();
		return Live ? (Live->*Get)() : FText();
	});
}
} // namespace

void ARpgPlayerController::JoinDefaultServer()
{
	const FString Server = RpgBuild::DefaultServerHost();
	// Makes PlayerTick watch for a network error until ShowJoinFailed clears the flag.
	bJoining = true;
	if (URpgNetworkErrorSubsystem* Errors = ErrorsOf(this))
	{
		// A new attempt drops the old reason, or a later start screen would show a failure that no
		// longer applies.
		Errors->RememberedJoinFailure.Empty();
	}
	StatusText = FString::Printf("Joining %s...", *Server);
	SetScreen(SNew(SRpgScreen)
			.Title(RpgBuild::TitleLine())
			.Body(Paragraphs({"Your hero is saved on this PC.", "The first time you join a world, the server sends it to you (its pictures, music and voices), which can take a few minutes. The game then joins again by itself.", "Escape closes the game."}))
			.Status(StatusOf(this, &ARpgPlayerController::JoiningStatusText))
			.OnEscape(Deferred(this, &Quit)));
	const FString Address = RpgBuild::DefaultServerAddress();
	// Joining waits a tick so that the page is in place first. The address is captured by value
	// because the lambda runs after this function has returned.
	DeferToNextTick([Address](ARpgPlayerController& PC) { RpgBuild::JoinAddress(&PC, Address); });
}

void ARpgPlayerController::ShowJoinFailed(const FString& Error)
{
	bJoining = false;
	if (URpgNetworkErrorSubsystem* Errors = ErrorsOf(this))
	{
		// Kept for the next controller as well; ShowFirstScreen reads it if the map is loaded
		// again.
		Errors->RememberedJoinFailure = Error;
	}
	StatusText = Error;
	SetScreen(SNew(SRpgScreen)
			.Title(RpgBuild::TitleLine())
			.Body(Paragraphs({FString::Printf("The game couldn't reach its server, %s, or the server sent it away.", *RpgBuild::DefaultServerHost()), "The server may be off for now: it is a test, and it is switched off now and then. Try again later.", "Escape closes the game."}))
			.ButtonText("Try again")
			.Status(StatusOf(this, &ARpgPlayerController::UnreachableStatusText))
			.OnButton(Deferred(this, [](ARpgPlayerController& PC) { PC.JoinDefaultServer(); }))
			.OnEscape(Deferred(this, &Quit)));
}

void ARpgPlayerController::ShowCredits()
{
	FString Text = RpgBuild::LoadLegalText("CREDITS.txt");
	// A file holding nothing but white space counts as missing, so the page isn't blank.
	if (Text.TrimStartAndEnd().IsEmpty())
	{
		UE_LOG(LogQuenmire, Warning, "Content/Legal/CREDITS.txt is missing, unreadable or empty; showing the built-in credits");
		Text = FString::Printf("%s\n\nMade with its own small engine on SDL2, OpenAL Soft, ENet, Bullet Physics, cpp-httplib, Dear ImGui, nlohmann/json, stb_image and the DejaVu fonts, each under its own licence.", RpgBuild::DisplayTitle);
	}
	const FSimpleDelegate Close = Deferred(this, [](ARpgPlayerController& PC) { PC.SetScreen(nullptr); });
	SetScreen(SNew(SRpgScreen).Title("Credits").Body(Text).ButtonText("Close").OnButton(Close).OnEscape(Close));
}

FString ARpgPlayerController::HostingLine() const
{
	// The port players must use: the one this host listens on (a host started with -port= is not on 8008).
	const UWorld* World = GetWorld();
	// A world URL without a positive port means the default one is in use.
	const int32 Port = World && World->URL.Port > 0 ? World->URL.Port : RpgBuild::DefaultGamePort;
	return FString::Printf("You are hosting %s %s: other players can join on port %d.", RpgBuild::DisplayTitle, RpgBuild::DisplayVersion, Port);
}

void ARpgPlayerController::ShowWelcome()
{
	ARpgGameState* GS = GetWorld() ? GetWorld()->GetGameState<ARpgGameState>() : nullptr;
	const UGameInstance* GameInstance = GetGameInstance();
	const URpgPackSubsystem* Packs = GameInstance ? GameInstance->GetSubsystem<URpgPackSubsystem>() : nullptr;
	// PlayerTick calls this until bWelcomeShown is set, so returning here just tries again on the
	// next tick. The messages need the pack's text and either a built world or the arena.
	if (!GS || !Packs || !Packs->IsPackLoaded() || !(GS->bWorldBuilt || GS->bArena))
	{
		return;
	}
	bWelcomeShown = true;
	const FRpgPack& Pack = Packs->Pack;
	AddMessage(FString::Printf("%s: %s", *Pack.World.Title, *Pack.World.Tagline));
	if (LiveCamera)
	{
		AddMessage("Live camera: it tours the world by itself. Space cuts to the next shot.");
		if (GetNetMode() == NM_ListenServer)
		{
			AddMessage(HostingLine());
		}
		return;
	}
	// Reads the current bindings, so the help line names the keys the player has really set.
	auto K = [this](const char* Action) { return Controls.KeyLabel(FName(Action)); };
	// The strings returned by K live until the end of this whole call. Taking *K(...) into a
	// variable beforehand would leave a dangling pointer.
	AddMessage(FString::Printf("%s%s%s%s move, mouse aim, %s-%s or left click abilities, %s target the next enemy, %s defensive target, %s potion, %s jump, %s change class, %s talk, %s quest journal, %s inventory, %s options (change keys, invert the mouse), Escape menu (credits, quit), %s chat.",
		*K("MoveForward"), *K("MoveLeft"), *K("MoveBack"), *K("MoveRight"), *K("Ability1"), *K("Ability6"), *K("Target"), *K("FriendTarget"),
		*K("Potion"), *K("Jump"), *K("NextClass"), *K("Talk"), *K("Journal"), *K("Inventory"), *K("Options"), *K("Chat")));
	if (GS->bWorldBuilt && !GS->bArena && GS->Layout.Towns.Num() > 0)
	{
		AddMessage(FString::Printf("You start in %s. Follow the road east: each region is tougher than the last, and the final boss waits at the end.", *GS->Layout.Towns[0].Name));
	}
	if (GetNetMode() == NM_ListenServer)
	{
		AddMessage(HostingLine());
	}
	else if (GetNetMode() == NM_Client)
	{
		AddMessage(FString::Printf("Joined the server. Your hero is saved on this PC. %s chats with everyone here.", *K("Chat")));
	}
}

void ARpgPlayerController::PlayerTick(float DeltaTime)
{
	Super::PlayerTick(DeltaTime);
	ARpgGameState* GS = GetWorld() ? GetWorld()->GetGameState<ARpgGameState>() : nullptr;
	// On a client the game state arrives by replication and can be missing for the first ticks.
	if (!IsLocalController() || !GS)
	{
		return;
	}
	if (!bWelcomeShown)
	{
		ShowWelcome();
	}
	if (bJoining)
	{
		const FString Error = RpgBuild::TakeNetworkError(this);
		if (!Error.IsEmpty())
		{
			ShowJoinFailed(Error);
		}
	}
	// The game's key mappings are off while a menu is open, so new key choices are picked up by
	// polling here.
	if (IsMenuOpen())
	{
		RebindFromOptions();
	}
	APawn* P = GetPawn();
	// A generic lambda, because the two weak pointers have different types. A target is dropped
	// when the player has no pawn, or when it is dead, hidden or beyond the drop range. A
	// destroyed one already reads as null.
	auto KeepOrDrop = [P](auto& Weak) {
		const ARpgCombatCharacter* Other = Weak.Get();
		if (Other && (!P || IsDeadOrHidden(Other) || FVector::DistSquared(LocationOf(P), LocationOf(Other)) > TargetDropRangeSquared))
		{
			Weak.Reset();
		}
	};
	KeepOrDrop(Target);
	KeepOrDrop(DefensiveTarget);
	if (GS->bWorldBuilt && !GS->bArena && (P || LiveCamera))
	{
		if (URpgSound* Sound = URpgSound::Get(this))
		{
			// The condition above guarantees a pawn or a live camera, so FocusPoint is read only
			// when the camera exists.
			Sound->SwitchMusic(GS->MusicIdAt(P ? LocationOf(P) : LiveCamera->FocusPoint));
		}
	}
}

void ARpgPlayerController::StartLiveCamera()
{
	UWorld* World = GetWorld();
	if (LiveCamera || !IsLocalController() || !World)
	{
		return;
	}
	// No save claim here: a camera window started first would push the player's own copy on this PC
	// onto a "_copy" save, and the camera has no hero to save.
	LiveCamera = World->SpawnActor<ARpgLiveCamera>(FVector::ZeroVector, FRotator::ZeroRotator);
	if (LiveCamera)
	{
		// Left on, this would let the engine move the view back to the pawn after SetViewTarget.
		bAutoManageActiveCameraTarget = false;
		SetViewTarget(LiveCamera);
		// Keeps the sound at full volume while another window has the focus.
		FApp::SetUnfocusedVolumeMultiplier(1.0f);
	}
}

void ARpgPlayerController::OnChat()
{
	const ARpgHUD* HUD = GetRpgHUD();
	UGameViewportClient* Viewport = GetWorld() ? GetWorld()->GetGameViewport() : nullptr;
	// The options and menu panels block chat because they hold the input; the journal and
	// inventory don't.
	if (Screen || ChatLine || (HUD && (HUD->OpenPanel == 3 || HUD->OpenPanel == 4)) || LiveCamera || !IsLocalController() || !Viewport)
	{
		return;
	}
	TWeakObjectPtr<ARpgPlayerController> Weak(this);
	ChatLine = SNew(SRpgChatLine).OnCommit(FOnRpgChatCommit::CreateLambda([Weak](const FString& Text) {
		if (ARpgPlayerController* PC = Weak.Get())
		{
			// CloseChat destroys the chat line, which is still raising this event, so it waits a
			// tick. The text is copied for the same reason.
			PC->DeferToNextTick([Text](ARpgPlayerController& Live) { Live.CloseChat(Text); });
		}
	}));
	Viewport->AddViewportWidgetContent(ChatLine.ToSharedRef(), 50);
	SetMappingContextActive(false);
	SetInputMode(FInputModeUIOnly().SetWidgetToFocus(ChatLine->TextBox).SetLockMouseToViewportBehavior(EMouseLockMode::LockAlways));
	bShowMouseCursor = false;
}

void ARpgPlayerController::CloseChat(const FString& Text)
{
	if (!ChatLine)
	{
		return;
	}
	const TSharedRef<SRpgChatLine> Line = ChatLine.ToSharedRef();
	// Cleared early because UpdateInputMode does nothing while ChatLine is set. It also makes a
	// second call, such as a commit that was still waiting, return at the top. Line keeps the
	// widget alive until it is off the viewport.
	ChatLine.reset();
	if (UGameViewportClient* Viewport = GetWorld() ? GetWorld()->GetGameViewport() : nullptr)
	{
		Viewport->RemoveViewportWidgetContent(Line);
	}
	const FString Trimmed = Text.TrimStartAndEnd();
	if (!Trimmed.IsEmpty())
	{
		// Cut here to keep the message small; the server cuts and cleans it again, since it can't
		// rely on what a client sends.
		ServerChat(RpgText::LeftCharacters(Trimmed, MaxChatCharacters));
	}
	if (!Screen)
	{
		SetMappingContextActive(!IsMenuOpen());
		UpdateInputMode();
	}
}

// Counts code points, so the cut can't split a character stored in several units. Trimming comes
// last because the replaced characters may leave spaces at the ends: "hi" with a line break
// becomes "hi " and then "hi". Text made of control characters alone ends up empty.
FString ARpgPlayerController::CleanChatText(const FString& Text)
{
	TArray<uint32> Codes = RpgText::CodePoints(Text);
	if (Codes.Num() > MaxChatCharacters)
	{
		Codes.SetNum(MaxChatCharacters);
	}
	for (uint32& Code : Codes)
	{
		Code = IsControlCharacter(Code) ? ' ' : Code;
	}
	return RpgText::FromCodePoints(Codes, Codes.Num()).TrimStartAndEnd();
}

void ARpgPlayerController::ServerChat(const FString& Text)
{
	BM_REMOTE_CALL(Server, Reliable, ServerChat, Text);
}

void ARpgPlayerController::ServerChat_Implementation(const FString& Text)
{
	UWorld* World = GetWorld();
	if (!World)
	{
		return;
	}
	const double Now = World->GetTimeSeconds();
	// Counts from the last accepted line, so refused or empty ones don't lengthen the wait. Lines
	// at 10.0, 10.6 and 11.1 seconds are accepted, refused and accepted.
	if (Now - LastChatTime < 1.0)
	{
		ShowMessage("One chat line a second, please.");
		return;
	}
	const FString Clean = CleanChatText(Text);
	if (Clean.IsEmpty())
	{
		return;
	}
	LastChatTime = Now;
	if (ARpgGameMode* GameMode = World->GetAuthGameMode<ARpgGameMode>())
	{
		const FString Name = PlayerState ? PlayerState->GetPlayerName() : FString("Someone");
		GameMode->BroadcastMessage(FString::Printf("%s: %s", *Name, *Clean));
	}
}

// Steps through living, visible enemies in front of the camera, nearest first. If none qualifies
// the current target is cleared.
void ARpgPlayerController::OnTarget()
{
	APawn* P = GetPawn();
	UWorld* World = GetWorld();
	if (!P || !World)
	{
		return;
	}
	FVector ViewLocation;
	FRotator ViewRotation;
	GetPlayerViewPoint(ViewLocation, ViewRotation);
	const FVector Forward = ViewRotation.Vector().GetSafeNormal2D();
	const FVector From = LocationOf(P);
	TArray<ARpgEnemyCharacter*> Candidates;
	for (TActorIterator<ARpgEnemyCharacter> It(World); It; ++It)
	{
		ARpgEnemyCharacter* Enemy = *It;
		if (IsDeadOrHidden(Enemy))
		{
			continue;
		}
		const FVector To = LocationOf(Enemy);
		// A dot product of 0.5 is 60 degrees, so the enemy must be within 60 degrees to either
		// side of the view. Both directions are flattened, so looking up or down makes no
		// difference. An enemy exactly above or below the hero has no flat direction, gives 0 and
		// is skipped.
		if (FVector::DistSquared(From, To) > TargetRangeSquared || FVector::DotProduct(Forward, (To - From).GetSafeNormal2D()) < 0.5)
		{
			continue;
		}
		FCollisionQueryParams Params(FName("RpgTarget"));
		Params.AddIgnoredActor(P);
		Params.AddIgnoredActor(Enemy);
		// Traced from the camera, so what counts is the player's view and not the hero's. The hero
		// and the enemy are ignored, or they could block their own line.
		if (World->LineTraceTestByObjectType(ViewLocation, To, FCollisionObjectQueryParams(ECC_WorldDynamic), Params))
		{
			continue;
		}
		Candidates.Add(Enemy);
	}
	if (Candidates.IsEmpty())
	{
		Target.Reset();
		return;
	}
	std::stable_sort(Candidates.begin(), Candidates.end(), [From](const ARpgEnemyCharacter* A, const ARpgEnemyCharacter* B) {
		return FVector::DistSquared(From, LocationOf(A)) < FVector::DistSquared(From, LocationOf(B));
	});
	// A target that isn't in the list gives -1, so the next index is 0, the nearest enemy. With
	// three candidates, index 2 leads back to 0.
	const int32 Current = Candidates.IndexOfByKey(Cast<ARpgEnemyCharacter>(Target.Get()));
	Target = Candidates[(Current + 1) % Candidates.Num()];
	PlayClick();
}

void ARpgPlayerController::OnFriendTarget()
{
	ARpgPlayerCharacter* Hero = GetHero();
	UWorld* World = GetWorld();
	if (!Hero || !World)
	{
		return;
	}
	const FVector From = LocationOf(Hero);
	TArray<ARpgPlayerCharacter*> Allies;
	for (TActorIterator<ARpgPlayerCharacter> It(World); It; ++It)
	{
		if (*It != Hero && !IsDeadOrHidden(*It) && FVector::DistSquared(From, LocationOf(*It)) <= TargetRangeSquared)
		{
			Allies.Add(*It);
		}
	}
	std::stable_sort(Allies.begin(), Allies.end(), [From](const ARpgPlayerCharacter* A, const ARpgPlayerCharacter* B) {
		return FVector::DistSquared(From, LocationOf(A)) < FVector::DistSquared(From, LocationOf(B));
	});
	// Added after sorting so that the hero is always at index 0. With two allies the presses go
	// hero, nearest, farther, hero; with none the hero stays selected. Unlike OnTarget, there is
	// no facing or line of sight test.
	Allies.Insert(Hero, 0);
	const int32 Current = Allies.IndexOfByKey(DefensiveTarget.Get());
	DefensiveTarget = Allies[(Current + 1) % Allies.Num()];
	PlayClick();
}

void ARpgPlayerController::OnInventory()
{
	if (ARpgHUD* HUD = GetRpgHUD())
	{
		HUD->TogglePanel(2);
		PlayClick();
		// Has to follow the toggle, since it reads the panel that is now open.
		UpdateInputMode();
	}
}

void ARpgPlayerController::OnJournal()
{
	if (ARpgHUD* HUD = GetRpgHUD())
	{
		HUD->TogglePanel(1);
		PlayClick();
		UpdateInputMode();
	}
}

void ARpgPlayerController::OpenMenuPanel(uint8 Panel)
{
	ARpgHUD* HUD = GetRpgHUD();
	if (!HUD)
	{
		return;
	}
	HUD->SetPanel(Panel);
	// Keeps a key pressed in the menu, such as one chosen for a new binding, from also moving the
	// hero.
	SetMappingContextActive(false);
	// Drops a key change left waiting, so the next key press isn't taken for it.
	RebindingAction = NAME_None;
	OptionsOpenedFrame = GetWorld() ? GetWorld()->GetFrameCounter() : 0;
	PlayClick();
	UpdateInputMode();
}

void ARpgPlayerController::OpenOptions()
{
	if (!LiveCamera)
	{
		OpenMenuPanel(3);
	}
}

void ARpgPlayerController::OpenMenu()
{
	OpenMenuPanel(4);
}

void ARpgPlayerController::ClosePanels()
{
	ARpgHUD* HUD = GetRpgHUD();
	if (!HUD)
	{
		return;
	}
	HUD->SetPanel(0);
	RebindingAction = NAME_None;
	SetMappingContextActive(true);
	PlayClick();
	UpdateInputMode();
}

bool ARpgPlayerController::IsMenuOpen() const
{
	const ARpgHUD* HUD = GetRpgHUD();
	return HUD && (HUD->OpenPanel == 3 || HUD->OpenPanel == 4);
}

bool ARpgPlayerController::IsInventoryOpen() const
{
	const ARpgHUD* HUD = GetRpgHUD();
	return HUD && HUD->OpenPanel == 2;
}

// Derives the mouse and input mode from the open panel, so call it after OpenPanel changes. The
// inventory and the two menus show the cursor; the journal leaves the mouse to the game.
void ARpgPlayerController::UpdateInputMode()
{
	const ARpgHUD* HUD = GetRpgHUD();
	if (!HUD || Screen || ChatLine)
	{
		return;
	}
	if (HUD->OpenPanel == 2 || HUD->OpenPanel == 3 || HUD->OpenPanel == 4)
	{
		SetInputMode(FInputModeGameAndUI().SetLockMouseToViewportBehavior(EMouseLockMode::LockAlways).SetHideCursorDuringCapture(false));
		bShowMouseCursor = true;
	}
	else
	{
		SetInputMode(FInputModeGameOnly());
		bShowMouseCursor = false;
	}
}

// Sends the command to the server when called on a client. The server's _Implementation checks
// permission and then comes back here, this time with authority.
void ARpgPlayerController::RunTest(uint8 Test)
{
	if (GetLocalRole() != ROLE_Authority)
	{
		ServerRunTest(Test);
		return;
	}
	ARpgPlayerCharacter* Hero = GetHero();
	// Answered before the hero check, so the player gets a reply even without a pawn.
	if (Test == 1 || Test == 3)
	{
		ShowMessage("Waves and the arena are off in Alpha 1.");
		return;
	}
	if (Test > 5 || !Hero)
	{
		return;
	}
	switch (Test)
	{
	case 0:
		Hero->TestLevelUp();
		break;
	case 2:
		// A dead hero isn't teleported, which leaves its move to the respawn.
		if (ARpgGameMode* GameMode = GetWorld() ? GetWorld()->GetAuthGameMode<ARpgGameMode>() : nullptr; GameMode && !Hero->Combat->bDead)
		{
			GameMode->TeleportTest(Hero);
		}
		break;
	case 5:
		Hero->TestStartOver();
		break;
	case 4:
		Hero->Quests->TestFinishQuest();
		break;
	default:
		break;
	}
}

void ARpgPlayerController::ServerRunTest(uint8 Test)
{
	BM_REMOTE_CALL(Server, Reliable, ServerRunTest, Test);
}

void ARpgPlayerController::ServerRunTest_Implementation(uint8 Test)
{
	// Test commands change a hero at will, so a remote player may use them only on a host started to
	// allow it.
	if (!IsLocalController() && !FParse::Param(FCommandLine::Get(), "RpgAllowTestCommands"))
	{
		// One log line per controller, however many commands are refused.
		if (!bTestRefusalLogged)
		{
			bTestRefusalLogged = true;
			const FString Name = PlayerState ? PlayerState->GetPlayerName() : FString("A player");
			UE_LOG(LogQuenmire, Warning, "%s sent a test command; refused (start the host with -RpgAllowTestCommands to allow them)", *Name);
		}
		return;
	}
	RunTest(Test);
}

void ARpgPlayerController::ClientShowMessage(const FString& Text)
{
	BM_REMOTE_CALL(Client, Reliable, ClientShowMessage, Text);
}

void ARpgPlayerController::ClientShowMessage_Implementation(const FString& Text)
{
	// Already on the owning player's machine, so it writes to the list directly.
	AddMessage(Text);
}

// Sent unreliably, unlike messages: a lost sound isn't worth sending again late.
void ARpgPlayerController::ClientPlayRpgSound(FName Id)
{
	BM_REMOTE_CALL(Client, Unreliable, ClientPlayRpgSound, Id);
}

void ARpgPlayerController::ClientPlayRpgSound_Implementation(FName Id)
{
	if (URpgSound* Sound = URpgSound::Get(this))
	{
		// The unset location plays the sound without a place in the world.
		Sound->PlaySoundById(Id, TOptional<FVector>(), "sfx");
	}
}
