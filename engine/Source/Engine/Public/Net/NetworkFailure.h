#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"

class UNetDriver;
class UWorld;

namespace ENetworkFailure
{
enum Type
{
	NetDriverAlreadyExists,
	NetDriverCreateFailure,
	// The host could not open its port.
	NetDriverListenFailure,
	// An established connection went away.
	ConnectionLost,
	ConnectionTimeout,
	FailureReceived,
	OutdatedClient,
	OutdatedServer,
	// Any failure of a join: no answer in time, refused by the host, a broken handshake.
	PendingConnectionFailure,
};
const char* ToString(Type FailureType);
} // namespace ENetworkFailure

namespace ETravelFailure
{
enum Type
{
	NoLevel,
	LoadMapFailure,
	InvalidURL,
	PackageMissing,
	PackageVersion,
	NoDownload,
	TravelFailure,
	PendingNetGameCreateFailure,
	ClientTravelFailure,
};
const char* ToString(Type FailureType);
} // namespace ETravelFailure

// Raised by a copy's game instance (one copy's failures never reach another copy in the process).
DECLARE_MULTICAST_DELEGATE_FourParams(FOnNetworkFailure, UWorld*, UNetDriver*, ENetworkFailure::Type, const FString&);
DECLARE_MULTICAST_DELEGATE_ThreeParams(FOnTravelFailure, UWorld*, ETravelFailure::Type, const FString&);
