#include "RpgPlayerController.h"

#include "Engine/World.h"
#include "GameFramework/PlayerState.h"
#include "Misc/CommandLine.h"
#include "Net/UnrealNetwork.h"
#include "Quenmire.h"
#include "RpgCombatComponent.h"
#include "RpgGameMode.h"
#include "RpgPlayerCharacter.h"
#include "RpgSound.h"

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

ARpgCombatCharacter* ARpgPlayerController::GetTarget() const
{
	return Target.Get();
}

void ARpgPlayerController::RunTest(uint8 Test)
{
	if (GetLocalRole() != ROLE_Authority)
	{
		ServerRunTest(Test);
		return;
	}
	ARpgPlayerCharacter* Hero = Cast<ARpgPlayerCharacter>(GetPawn());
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
