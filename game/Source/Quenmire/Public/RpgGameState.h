#pragma once

#include "CoreMinimal.h"
#include "RpgTypes.h"
#include "Subsystems/WorldSubsystem.h"
#include "UObject/WeakObjectPtr.h"

// Effects and debug drawings reach every copy through the game state's multicasts when the copy that
// raises them is a server with the game's own game state; otherwise they show only on that copy.

// True when the effect went out to every copy (which then plays it); false when the caller plays it
// locally.
bool SendFx(const UObject* Context, const FRpgFx& Fx);
// Sends the drawing to every copy, or draws it in the context's world. Nothing without a context.
void SendDebugShape(const UObject* Context, const FRpgDebugShape& Shape);

// The rule both senders follow: no multicast body is running on this copy, the world is a dedicated or
// listen server, and its game state can carry the multicast.
bool CanSendMulticast(const UObject* Context);

// The replay depth belongs to one copy of the game, so a host and its clients in one process keep
// their own.
UCLASS()
class URpgReplayDepthSubsystem : public UWorldSubsystem
{
	GENERATED_BODY(URpgReplayDepthSubsystem, UWorldSubsystem)

public:
	int32 Depth = 0;
};

// How many multicast bodies are running on the copy that Context belongs to. Code inside one plays
// locally rather than sending again.
int32 GetMulticastReplayDepth(const UObject* Context);

// Raises the replay depth of Context's copy while it lives.
class FRpgMulticastReplayScope
{
public:
	explicit FRpgMulticastReplayScope(const UObject* Context);
	~FRpgMulticastReplayScope();
	FRpgMulticastReplayScope(const FRpgMulticastReplayScope&) = delete;
	FRpgMulticastReplayScope& operator=(const FRpgMulticastReplayScope&) = delete;

private:
	TWeakObjectPtr<URpgReplayDepthSubsystem> Counter;
};
