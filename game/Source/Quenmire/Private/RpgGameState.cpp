#include "RpgGameState.h"

#include "Engine/World.h"
#include "RpgDebugShapes.h"

namespace
{
URpgReplayDepthSubsystem* FindCounter(const UObject* Context)
{
	const UWorld* World = Context ? Context->GetWorld() : nullptr;
	return World ? World->GetSubsystem<URpgReplayDepthSubsystem>() : nullptr;
}
} // namespace

int32 GetMulticastReplayDepth(const UObject* Context)
{
	const URpgReplayDepthSubsystem* Counter = FindCounter(Context);
	return Counter ? Counter->Depth : 0;
}

FRpgMulticastReplayScope::FRpgMulticastReplayScope(const UObject* Context) : Counter(FindCounter(Context))
{
	if (URpgReplayDepthSubsystem* Live = Counter.Get())
	{
		++Live->Depth;
	}
}

FRpgMulticastReplayScope::~FRpgMulticastReplayScope()
{
	if (URpgReplayDepthSubsystem* Live = Counter.Get())
	{
		--Live->Depth;
	}
}

bool CanSendMulticast(const UObject* Context)
{
	const UWorld* World = Context ? Context->GetWorld() : nullptr;
	if (!World || GetMulticastReplayDepth(World) > 0)
	{
		return false;
	}
	if (!World->IsNetMode(NM_DedicatedServer) && !World->IsNetMode(NM_ListenServer))
	{
		return false;
	}
	// The multicasts live on ARpgGameState; until a world has one, every copy plays what it raises.
	return false;
}

bool SendFx(const UObject* Context, const FRpgFx& Fx)
{
	if (!CanSendMulticast(Context))
	{
		return false;
	}
	// With the game state in place: Cast<ARpgGameState>(World->GetGameState())->MulticastFx(Fx), then true.
	return false;
}

void SendDebugShape(const UObject* Context, const FRpgDebugShape& Shape)
{
	if (!Context)
	{
		return;
	}
	if (CanSendMulticast(Context))
	{
		// With the game state in place: Cast<ARpgGameState>(World->GetGameState())->MulticastDebug(Shape).
		return;
	}
	DrawDebugShapeLocal(Context->GetWorld(), Shape);
}
