#pragma once

#include "CoreMinimal.h"
#include "Net/NetworkFailure.h"
#include "Subsystems/GameInstanceSubsystem.h"

class UNetDriver;
class UWorld;

// Which copies of the game can play together, and how a failed connection reaches the player.
namespace RpgBuild
{
// Sent by a joining copy as the URL option "RpgVersion"; the host compares it ignoring case.
inline constexpr const char* BuildId = "alpha1";
inline constexpr const char* DisplayVersion = "Alpha 1";
inline constexpr const char* DisplayTitle = "Brackenmoor";
inline constexpr int32 DefaultGamePort = 8008;

// "Brackenmoor, Alpha 1": the heading of the joining, server-unreachable and credits screens.
FString TitleLine();

// The host name the joining screen joins and the credits name: "DefaultServer" in Config/DefaultGame.json.
FString DefaultServerHost();
// Where the joining screen joins: the default server on the game port, or on the port the setting
// itself names ("host:port", for a server on another port such as a test's own).
FString DefaultServerAddress();

// An address without a port means the game port, for every later travel of this copy.
void SetDefaultGamePort(const UObject* WorldContext);
// Travels to a server with the build id attached ("host[:port]").
void JoinAddress(const UObject* WorldContext, const FString& Address);

// Keeps the pending connection error of the copy that WorldContext belongs to. "Kind: detail", with
// the detail trimmed and cut at its first line break; a later error replaces an earlier one.
void RecordNetworkError(const UObject* WorldContext, const FString& Kind, const FString& Detail);
// The pending error, now cleared; empty when there is none.
FString TakeNetworkError(const UObject* WorldContext);

// The text of Content/Legal/<FileName> with {game}, {version} and {server} filled in and single
// line breaks; empty when the file can't be read.
FString LoadLegalText(const FString& FileName);

// True when the command line holds Name or RpgName as a plain switch, with any leading '-' or '/' and
// ignoring case: -LiveCam, --livecam and /RpgLiveCam all count; -LiveCam=1 does not.
bool HasCommandLineSwitch(const FString& Name);
bool HasSwitchIn(const FString& CommandLine, const FString& Name);
} // namespace RpgBuild

// Watches its game instance's network and travel failures from the start and keeps the pending
// connection error, which lives as long as the game instance, across failed joins and map loads.
UCLASS()
class URpgNetworkErrorSubsystem : public UGameInstanceSubsystem
{
	GENERATED_BODY(URpgNetworkErrorSubsystem, UGameInstanceSubsystem)

public:
	void Initialize(FSubsystemCollectionBase& Collection) override;

	void HandleNetworkFailure(UWorld* World, UNetDriver* NetDriver, ENetworkFailure::Type FailureType, const FString& ErrorString);
	void HandleTravelFailure(UWorld* World, ETravelFailure::Type FailureType, const FString& ErrorString);

	FString LastNetworkError;
	// The text of the last server-unreachable page: a controller made after the fall back to the default
	// map shows it again until the player tries again.
	FString RememberedJoinFailure;
};
