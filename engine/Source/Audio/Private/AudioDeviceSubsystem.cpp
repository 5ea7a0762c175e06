/*
 * Owns the audio device of one game instance and ticks it with the first local player's camera as
 * the listener. A dedicated server instance gets no device, so code that reaches this subsystem
 * through Get must still check GetAudioDevice for null.
 */
#include "AudioDeviceSubsystem.h"

#include "AudioLog.h"
#include "Camera/PlayerCameraManager.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "Kismet/GameplayStatics.h"
#include "GameFramework/PlayerController.h"
#include "Misc/CommandLine.h"

void UAudioDeviceSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
	Super::Initialize(Collection);
	const UGameInstance* GameInstance = GetGameInstance();
	// A dedicated server has no ears: it plays nothing, so it keeps no device to pump every tick.
	if (GameInstance && GameInstance->IsDedicatedServerInstance())
	{
		return;
	}
	Device = FAudioDevice::Create(FAudioDevice::ChooseBackend(FCommandLine::Get(), false));
}

void UAudioDeviceSubsystem::Deinitialize()
{
	Device.reset();
	Super::Deinitialize();
}

void UAudioDeviceSubsystem::Tick(float DeltaSeconds)
{
	if (!Device)
	{
		return;
	}
	const UGameInstance* GameInstance = GetGameInstance();
	const APlayerController* PC = GameInstance ? GameInstance->GetFirstLocalPlayerController() : nullptr;
	if (PC && IsValid(PC->PlayerCameraManager))
	{
		const FMinimalViewInfo& View = PC->PlayerCameraManager->GetCameraCacheView();
		Device->Tick(DeltaSeconds, &View.Location, &View.Rotation);
	}
	else
	{
		// With no player or camera the device still ticks, so fades advance and finished sounds
		// end. The listener stays where it last was.
		Device->Tick(DeltaSeconds);
	}
}

UAudioDeviceSubsystem* UAudioDeviceSubsystem::Get(const UObject* WorldContextObject)
{
	const UGameInstance* GameInstance = UGameplayStatics::GetGameInstance(WorldContextObject);
	// Null when the context leads to no game instance.
	return GameInstance ? GameInstance->GetSubsystem<UAudioDeviceSubsystem>() : nullptr;
}
