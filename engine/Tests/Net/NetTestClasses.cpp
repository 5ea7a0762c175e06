#include "NetTestHelpers.h"

ANetTestGameMode::ANetTestGameMode()
{
	DefaultPawnClass = ANetTestPawn::StaticClass();
}

void ANetTestGameMode::PreLogin(const FString& Options, const FString& Address, const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage)
{
	Super::PreLogin(Options, Address, UniqueId, ErrorMessage);
	LastOptions = Options;
	const FString Version = UGameplayStatics::ParseOption(Options, "RpgVersion");
	if (ErrorMessage.IsEmpty() && !Version.Equals("alpha1", ESearchCase::IgnoreCase))
	{
		ErrorMessage = FString::Printf("This server runs Brackenmoor Alpha 1, and your game is %s. Get the same version to join.", Version.IsEmpty() ? "an older build" : *Version);
	}
}

void ANetTestGameMode::PostLogin(APlayerController* NewPlayer)
{
	++PostLogins;
	Super::PostLogin(NewPlayer);
}

void ANetTestGameMode::Logout(AController* Exiting)
{
	++Logouts;
	Super::Logout(Exiting);
}

ANetTestPawn::ANetTestPawn()
{
	bReplicates = true;
	SetReplicateMovement(true);
	RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root"));
	Stats = CreateDefaultSubobject<UNetTestStats>(FName("Stats"));
	CreateDefaultSubobject<UNetTestMovement>(FName("Movement"));
}

void UNetTestStats::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME_CONDITION_WITH_NOTIFY(UNetTestStats, Charges, COND_OwnerOnly, OnRep_Charges);
	DOREPLIFETIME(UNetTestStats, Health);
}

void ANetTestPawn::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(ANetTestPawn, Level);
	DOREPLIFETIME_CONDITION(ANetTestPawn, Gold, COND_OwnerOnly);
	DOREPLIFETIME_WITH_NOTIFY(ANetTestPawn, Title, OnRep_Stats);
	DOREPLIFETIME_WITH_NOTIFY(ANetTestPawn, ClassIndex, OnRep_Stats);
	DOREPLIFETIME(ANetTestPawn, Since);
	DOREPLIFETIME(ANetTestPawn, Mood);
	DOREPLIFETIME_CONDITION_WITH_NOTIFY(ANetTestPawn, Items, COND_OwnerOnly, OnRep_Items);
}

void ANetTestPawn::OnRep_Stats()
{
	// What every handler must see: the whole update, never half of it.
	Notified.Add(FString::Printf("stats %s %d level %d", *Title, ClassIndex, Level));
}

void ANetTestPawn::OnRep_Items(const TArray<FNetTestItem>& Old)
{
	Notified.Add(FString::Printf("items %d -> %d", Old.Num(), Items.Num()));
}

void ANetTestPawn::ServerAdd(int32 Value)
{
	BM_REMOTE_CALL(Server, Reliable, ServerAdd, Value);
}

void ANetTestPawn::ServerMark(FName Tag, UNetTestStats* Where)
{
	BM_REMOTE_CALL(Server, Reliable, ServerMark, Tag, Where);
}

void ANetTestPawn::ClientTell(const FString& Text, FNetTestItem Item)
{
	BM_REMOTE_CALL(Client, Reliable, ClientTell, Text, Item);
}

ANetTestBeacon::ANetTestBeacon()
{
	bReplicates = true;
	bAlwaysRelevant = true;
	RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root"));
}

void ANetTestBeacon::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(ANetTestBeacon, Target);
	DOREPLIFETIME(ANetTestBeacon, Tint);
}

void ANetTestBeacon::MulticastPing(int32 Value, FName Tag, ANetTestPawn* About)
{
	BM_REMOTE_CALL(NetMulticast, Reliable, MulticastPing, Value, Tag, About);
}

void ANetTestBeacon::MulticastPing_Implementation(int32 Value, FName Tag, ANetTestPawn* About)
{
	Pings.Add(FString::Printf("%d %s %s", Value, *Tag.ToString(), About ? *About->GetName() : "none"));
}

void ANetTestBeacon::MulticastFlash(FVector Where)
{
	BM_REMOTE_CALL(NetMulticast, Unreliable, MulticastFlash, Where);
}
