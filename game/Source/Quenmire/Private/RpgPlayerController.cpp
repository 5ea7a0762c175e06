#include "RpgPlayerController.h"

#include "Engine/Player.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "GameFramework/PlayerState.h"
#include "Misc/CommandLine.h"
#include "Net/UnrealNetwork.h"
#include "Quenmire.h"
#include "RpgBuild.h"
#include "RpgCombatComponent.h"
#include "RpgEnemyCharacter.h"
#include "RpgGameMode.h"
#include "RpgGameState.h"
#include "RpgHUD.h"
#include "RpgPackSubsystem.h"
#include "RpgPlayerCharacter.h"
#include "RpgSound.h"

#include <algorithm>

namespace
{
FVector LocationOf(const AActor* Actor)
{
	return Actor && Actor->GetRootComponent() ? Actor->GetActorLocation() : FVector::ZeroVector;
}

bool IsDeadOrHidden(const ARpgCombatCharacter* Character)
{
	return !Character->Combat || Character->Combat->bDead || Character->IsHidden();
}

// Appends the UTF-8 bytes of one code point.
void AppendCodePoint(std::string& Out, uint32 Code)
{
	if (Code < 0x80)
	{
		Out += static_cast<char>(Code);
	}
	else if (Code < 0x800)
	{
		Out += static_cast<char>(0xC0 | (Code >> 6));
		Out += static_cast<char>(0x80 | (Code & 0x3F));
	}
	else if (Code < 0x10000)
	{
		Out += static_cast<char>(0xE0 | (Code >> 12));
		Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
		Out += static_cast<char>(0x80 | (Code & 0x3F));
	}
	else
	{
		Out += static_cast<char>(0xF0 | (Code >> 18));
		Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
		Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
		Out += static_cast<char>(0x80 | (Code & 0x3F));
	}
}

// The code points of UTF-8 text; a byte that starts no valid sequence (overlong forms and surrogates
// included) becomes U+FFFD.
TArray<uint32> CodePoints(const FString& Text)
{
	TArray<uint32> Out;
	const std::string Bytes = Text.ToStdString();
	const size_t Len = Bytes.size();
	for (size_t i = 0; i < Len;)
	{
		const uint8 C = static_cast<uint8>(Bytes[i]);
		const int32 Extra = C < 0x80 ? 0 : (C >> 5) == 0x6 ? 1 : (C >> 4) == 0xE ? 2 : (C >> 3) == 0x1E ? 3 : -1;
		uint32 Code = Extra == 0 ? C : Extra == 1 ? (C & 0x1F) : Extra == 2 ? (C & 0x0F) : (C & 0x07);
		bool bOk = Extra >= 0 && i + Extra < Len;
		for (int32 k = 1; bOk && k <= Extra; ++k)
		{
			const uint8 Next = static_cast<uint8>(Bytes[i + k]);
			bOk = (Next & 0xC0) == 0x80;
			Code = (Code << 6) | (Next & 0x3F);
		}
		static const uint32 Smallest[] = {0, 0x80, 0x800, 0x10000};
		if (bOk && (Code < Smallest[Extra] || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)))
		{
			bOk = false;
		}
		if (!bOk)
		{
			Out.Add(0xFFFD);
			++i;
			continue;
		}
		Out.Add(Code);
		i += static_cast<size_t>(Extra) + 1;
	}
	return Out;
}

FString FromCodePoints(const TArray<uint32>& Codes, int32 Count)
{
	std::string Out;
	for (int32 i = 0; i < FMath::Min(Count, Codes.Num()); ++i)
	{
		AppendCodePoint(Out, Codes[i]);
	}
	return FString(Out.c_str());
}

// Characters that would break a message log line or change how the text around them reads.
bool IsControlCharacter(uint32 Code)
{
	return Code < 32 || (Code >= 0x7F && Code <= 0x9F) || Code == 0x2028 || Code == 0x2029 || (Code >= 0x202A && Code <= 0x202E) || (Code >= 0x2066 && Code <= 0x2069) || (Code >= 0x200B && Code <= 0x200F) || Code == 0xFEFF;
}

// The first Count characters (code points), never cutting a character in two.
FString LeftCharacters(const FString& Text, int32 Count)
{
	return FromCodePoints(CodePoints(Text), Count);
}
} // namespace

ARpgPlayerController::ARpgPlayerController()
{
	Controls.Reset();
}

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
	if (IsLocalController())
	{
		SetInputMode(FInputModeGameOnly());
		bShowMouseCursor = false;
		ShowFirstScreen();
	}
}

void ARpgPlayerController::EndPlay(const EEndPlayReason::Type EndPlayReason)
{
	CloseChat(FString());
	SetMappingContextActive(false);
	Super::EndPlay(EndPlayReason);
}

void ARpgPlayerController::ShowFirstScreen()
{
	if (!IsLocalController())
	{
		return;
	}
	const FString Error = RpgBuild::TakeNetworkError(this);
	const bool bPlainStandalone = GetNetMode() == NM_Standalone && !FParse::Param(FCommandLine::Get(), "RpgHost") && !RpgBuild::HasCommandLineSwitch("LiveCam");
	// The joining and server-unreachable pages come with the screens; until then a plain standalone
	// start shows its error as a message too, and does not join by itself.
	if (!Error.IsEmpty())
	{
		AddMessage(Error);
	}
	(void)bPlainStandalone;
}

void ARpgPlayerController::ShowWelcome()
{
	ARpgGameState* GS = GetWorld() ? GetWorld()->GetGameState<ARpgGameState>() : nullptr;
	const UGameInstance* GameInstance = GetGameInstance();
	const URpgPackSubsystem* Packs = GameInstance ? GameInstance->GetSubsystem<URpgPackSubsystem>() : nullptr;
	if (!GS || !Packs || !Packs->IsPackLoaded() || !(GS->bWorldBuilt || GS->bArena))
	{
		return;
	}
	bWelcomeShown = true;
	const FRpgPack& Pack = Packs->Pack;
	AddMessage(FString::Printf("%s: %s", *Pack.World.Title, *Pack.World.Tagline));
	auto K = [this](const char* Action) { return Controls.KeyLabel(FName(Action)); };
	AddMessage(FString::Printf("%s%s%s%s move, mouse aim, %s-%s or left click abilities, %s target the next enemy, %s defensive target, %s potion, %s jump, %s change class, %s talk, %s quest journal, %s inventory, %s options (change keys, invert the mouse), Escape menu (credits, quit), %s chat.",
		*K("MoveForward"), *K("MoveLeft"), *K("MoveBack"), *K("MoveRight"), *K("Ability1"), *K("Ability6"), *K("Target"), *K("FriendTarget"),
		*K("Potion"), *K("Jump"), *K("NextClass"), *K("Talk"), *K("Journal"), *K("Inventory"), *K("Options"), *K("Chat")));
	if (GS->bWorldBuilt && !GS->bArena && GS->Layout.Towns.Num() > 0)
	{
		AddMessage(FString::Printf("You start in %s. Follow the road east: each region is tougher than the last, and the final boss waits at the end.", *GS->Layout.Towns[0].Name));
	}
	if (GetNetMode() == NM_ListenServer)
	{
		AddMessage(FString::Printf("You are hosting %s %s: other players can join on port %d.", RpgBuild::DisplayTitle, RpgBuild::DisplayVersion, RpgBuild::DefaultGamePort));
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
			bJoining = false;
			AddMessage(Error);
		}
	}
	if (IsMenuOpen())
	{
		RebindFromOptions();
	}
	APawn* P = GetPawn();
	auto KeepOrDrop = [P](auto& Weak) {
		const ARpgCombatCharacter* Other = Weak.Get();
		if (Other && (!P || IsDeadOrHidden(Other) || FVector::DistSquared(LocationOf(P), LocationOf(Other)) > TargetDropRangeSquared))
		{
			Weak.Reset();
		}
	};
	KeepOrDrop(Target);
	KeepOrDrop(DefensiveTarget);
	if (P && GS->bWorldBuilt && !GS->bArena)
	{
		if (URpgSound* Sound = URpgSound::Get(this))
		{
			Sound->SwitchMusic(GS->MusicIdAt(LocationOf(P)));
		}
	}
}

void ARpgPlayerController::OnChat()
{
	const ARpgHUD* HUD = GetRpgHUD();
	if (bChatOpen || (HUD && (HUD->OpenPanel == 3 || HUD->OpenPanel == 4)) || !IsLocalController())
	{
		return;
	}
	// The chat line's widget comes with the screens; without a game viewport it stays shut.
}

void ARpgPlayerController::CloseChat(const FString& Text)
{
	if (!bChatOpen)
	{
		return;
	}
	bChatOpen = false;
	const FString Trimmed = Text.TrimStartAndEnd();
	if (!Trimmed.IsEmpty())
	{
		ServerChat(LeftCharacters(Trimmed, MaxChatCharacters));
	}
	SetMappingContextActive(!IsMenuOpen());
	UpdateInputMode();
}

FString ARpgPlayerController::CleanChatText(const FString& Text)
{
	TArray<uint32> Codes = CodePoints(Text);
	if (Codes.Num() > MaxChatCharacters)
	{
		Codes.SetNum(MaxChatCharacters);
	}
	for (uint32& Code : Codes)
	{
		Code = IsControlCharacter(Code) ? ' ' : Code;
	}
	return FromCodePoints(Codes, Codes.Num()).TrimStartAndEnd();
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
		if (FVector::DistSquared(From, To) > TargetRangeSquared || FVector::DotProduct(Forward, (To - From).GetSafeNormal2D()) < 0.5)
		{
			continue;
		}
		FCollisionQueryParams Params(FName("RpgTarget"));
		Params.AddIgnoredActor(P);
		Params.AddIgnoredActor(Enemy);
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
	SetMappingContextActive(false);
	RebindingAction = NAME_None;
	OptionsOpenedFrame = GetWorld() ? GetWorld()->GetFrameCounter() : 0;
	PlayClick();
	UpdateInputMode();
}

void ARpgPlayerController::OpenOptions()
{
	// A live camera window has no options panel (the live camera comes with its own change).
	OpenMenuPanel(3);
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

void ARpgPlayerController::UpdateInputMode()
{
	const ARpgHUD* HUD = GetRpgHUD();
	if (!HUD || bChatOpen)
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

void ARpgPlayerController::RunTest(uint8 Test)
{
	if (GetLocalRole() != ROLE_Authority)
	{
		ServerRunTest(Test);
		return;
	}
	ARpgPlayerCharacter* Hero = GetHero();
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
		if (ARpgGameMode* GameMode = GetWorld() ? GetWorld()->GetAuthGameMode<ARpgGameMode>() : nullptr; GameMode && !Hero->Combat->bDead)
		{
			GameMode->TeleportTest(Hero);
		}
		break;
	case 5:
		Hero->TestStartOver();
		break;
	default:
		// 4 finishes a quest step once heroes carry a quest journal.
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
	AddMessage(Text);
}

void ARpgPlayerController::ClientPlayRpgSound(FName Id)
{
	BM_REMOTE_CALL(Client, Unreliable, ClientPlayRpgSound, Id);
}

void ARpgPlayerController::ClientPlayRpgSound_Implementation(FName Id)
{
	if (URpgSound* Sound = URpgSound::Get(this))
	{
		Sound->PlaySoundById(Id, TOptional<FVector>(), "sfx");
	}
}
