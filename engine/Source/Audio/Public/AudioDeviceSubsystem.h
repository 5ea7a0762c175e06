#pragma once

#include "AudioDevice.h"
#include "Subsystems/GameInstanceSubsystem.h"

// Holds the audio device of one game instance, so that every copy in a process has its own and the
// device outlives level changes. The engine loop pumps it once per frame after the game instance's
// tick: GameInstance->GetSubsystem<UAudioDeviceSubsystem>()->Tick(DeltaSeconds).
class UAudioDeviceSubsystem : public UGameInstanceSubsystem
{
	GENERATED_BODY(UAudioDeviceSubsystem, UGameInstanceSubsystem)

public:
	void Initialize(FSubsystemCollectionBase& Collection) override;
	void Deinitialize() override;

	// Moves the listener to the first local player's view, then advances the device by a frame.
	void Tick(float DeltaSeconds);

	// Null before Initialize and after Deinitialize, and always on a dedicated server.
	FAudioDevice* GetAudioDevice() const { return Device.get(); }
	// The device of the copy the object belongs to (through its world's game instance), or null.
	static UAudioDeviceSubsystem* Get(const UObject* WorldContextObject);

private:
	std::unique_ptr<FAudioDevice> Device;
};
