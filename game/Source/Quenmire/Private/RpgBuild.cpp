/*
 * Builds the title line and legal texts, finds the default server, starts joins and keeps the last
 * network error. A join goes through JoinAddress, which sets the default port before it opens the
 * address and sends the build id along. Failures come back through the subsystem's handlers to
 * RecordNetworkError, which stores one line in the subsystem; TakeNetworkError hands that line out
 * and clears it. Without a game instance an error reaches just the log.
 */
#include "RpgBuild.h"

#include "Dom/JsonObject.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "Kismet/GameplayStatics.h"
#include "Misc/CommandLine.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Net/NetDriver.h"
#include "Quenmire.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

namespace
{
URpgNetworkErrorSubsystem* FindErrors(const UObject* WorldContext)
{
	UGameInstance* GameInstance = UGameplayStatics::GetGameInstance(WorldContext);
	return GameInstance ? GameInstance->GetSubsystem<URpgNetworkErrorSubsystem>() : nullptr;
}
} // namespace

namespace RpgBuild
{
FString TitleLine()
{
	return FString::Printf("%s, %s", DisplayTitle, DisplayVersion);
}

// Reads the file anew on each call. A missing file falls back silently; one that is malformed or
// names no server also logs a warning. The result may carry a port, which DefaultServerAddress
// then keeps.
FString DefaultServerHost()
{
	static const FString Fallback = "localhost";
	FString Text;
	if (!FFileHelper::LoadFileToString(Text, FPaths::Combine(FPaths::ProjectConfigDir(), "DefaultGame.json")))
	{
		return Fallback;
	}
	TSharedPtr<FJsonObject> Root;
	FString Host;
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Root) || !Root || !Root->TryGetStringField("DefaultServer", Host) || Host.TrimStartAndEnd().IsEmpty())
	{
		UE_LOG(LogQuenmire, Warning, "Config/DefaultGame.json names no DefaultServer; joining %s", *Fallback);
		return Fallback;
	}
	return Host.TrimStartAndEnd();
}

FString DefaultServerAddress()
{
	const FString Server = DefaultServerHost();
	// A colon means the port is already there: play:7000 stays as it is, while localhost gets
	// DefaultGamePort appended.
	return Server.Contains(":") ? Server : FString::Printf("%s:%d", *Server, DefaultGamePort);
}

void SetDefaultGamePort(const UObject* WorldContext)
{
	if (UGameInstance* GameInstance = UGameplayStatics::GetGameInstance(WorldContext))
	{
		GameInstance->SetDefaultURLPort(DefaultGamePort);
	}
}

void JoinAddress(const UObject* WorldContext, const FString& Address)
{
	SetDefaultGamePort(WorldContext);
	UE_LOG(LogQuenmire, Log, "Joining %s (%s %s)", *Address, DisplayTitle, DisplayVersion);
	UGameplayStatics::OpenLevel(WorldContext, FName(Address), true, FString::Printf("%s=%s", "RpgVersion", BuildId));
}

void RecordNetworkError(const UObject* WorldContext, const FString& Kind, const FString& Detail)
{
	// Trimming first matters: a detail that starts with a line break would otherwise be cut to
	// nothing at the loop's first step. Just the first line is kept.
	FString Line = Detail.TrimStartAndEnd();
	for (int32 i = 0; i < Line.Len(); ++i)
	{
		if (Line[i] == '\n' || Line[i] == '\r')
		{
			Line = Line.Left(i);
			break;
		}
	}
	const FString Error = Line.IsEmpty() ? Kind : FString::Printf("%s: %s", *Kind, *Line);
	if (URpgNetworkErrorSubsystem* Errors = FindErrors(WorldContext))
	{
		Errors->LastNetworkError = Error;
	}
	UE_LOG(LogQuenmire, Warning, "%s", *Error);
}

// Gives the error once; a second call returns an empty string until a new one is recorded.
FString TakeNetworkError(const UObject* WorldContext)
{
	URpgNetworkErrorSubsystem* Errors = FindErrors(WorldContext);
	if (!Errors)
	{
		return FString();
	}
	FString Error = Errors->LastNetworkError;
	Errors->LastNetworkError.Empty();
	return Error;
}

FString LoadLegalText(const FString& FileName)
{
	FString Path;
	FString Text;
	// CombineChecked comes first, so a name it rejects is never opened. Either failure gives an
	// empty string.
	if (!FPaths::CombineChecked(FPaths::ProjectContentDir(), {"Legal", FileName}, Path) || !FFileHelper::LoadFileToString(Text, Path))
	{
		return FString();
	}
	Text.ReplaceInline("\r\n", "\n");
	Text.ReplaceInline("{game}", DisplayTitle);
	Text.ReplaceInline("{version}", DisplayVersion);
	Text.ReplaceInline("{server}", *DefaultServerHost());
	return Text;
}

// Matches whole words, ignoring case, quotes and leading dashes or slashes: for the name Foo,
// -foo, --Foo and /RpgFoo match, but -Foo=1 and -Food do not.
bool HasSwitchIn(const FString& CommandLine, const FString& Name)
{
	TArray<FString> Tokens;
	CommandLine.Replace("\t", " ").ParseIntoArray(Tokens, " ", true);
	const FString Prefixed = FString("Rpg") + Name;
	for (const FString& Token : Tokens)
	{
		FString Piece = Token.TrimQuotes();
		while (!Piece.IsEmpty() && (Piece[0] == '-' || Piece[0] == '/'))
		{
			Piece = Piece.RightChop(1);
		}
		if (Piece.Equals(Name, ESearchCase::IgnoreCase) || Piece.Equals(Prefixed, ESearchCase::IgnoreCase))
		{
			return true;
		}
	}
	return false;
}

bool HasCommandLineSwitch(const FString& Name)
{
	return HasSwitchIn(FCommandLine::Get(), Name);
}
} // namespace RpgBuild

void URpgNetworkErrorSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
	Super::Initialize(Collection);
	if (UGameInstance* GameInstance = GetGameInstance())
	{
		// Every join carries the build id, also one the command line asks for; a join that names a
		// version itself keeps it.
		GameInstance->SetDefaultJoinOptions(FString::Printf("%s=%s", "RpgVersion", RpgBuild::BuildId));
		GameInstance->OnNetworkFailure().AddUObject(this, &URpgNetworkErrorSubsystem::HandleNetworkFailure);
		GameInstance->OnTravelFailure().AddUObject(this, &URpgNetworkErrorSubsystem::HandleTravelFailure);
	}
}

void URpgNetworkErrorSubsystem::HandleNetworkFailure(UWorld* World, UNetDriver* NetDriver, ENetworkFailure::Type FailureType, const FString& ErrorString)
{
	// A host does not keep its clients' failures.
	if (NetDriver && NetDriver->IsServer())
	{
		return;
	}
	// A failure while still connecting differs from losing a server already joined, and the text
	// says which.
	const char* Kind = FailureType == ENetworkFailure::PendingConnectionFailure ? "Couldn't join the server" : "Lost the server";
	RpgBuild::RecordNetworkError(GetGameInstance(), Kind, ErrorString);
}

void URpgNetworkErrorSubsystem::HandleTravelFailure(UWorld* World, ETravelFailure::Type FailureType, const FString& ErrorString)
{
	RpgBuild::RecordNetworkError(GetGameInstance(), "Couldn't join the server", ErrorString);
}
