#pragma once

#include "GameFramework/Info.h"

class AGameModeBase;
class APlayerState;

// The match state every copy has.
class AGameStateBase : public AInfo
{
	GENERATED_BODY(AGameStateBase, AInfo)

public:
	AGameStateBase();

	TArray<APlayerState*> PlayerArray;
	AGameModeBase* AuthorityGameMode = nullptr;

	virtual void AddPlayerState(APlayerState* PlayerState);
	virtual void RemovePlayerState(APlayerState* PlayerState);
	// The server's world time: the world's own on the authority; a client adds the offset the server
	// sends it.
	virtual double GetServerWorldTimeSeconds() const;
	void SetServerWorldTimeSecondsDelta(double Delta) { ServerWorldTimeSecondsDelta = Delta; }
	double GetServerWorldTimeSecondsDelta() const { return ServerWorldTimeSecondsDelta; }
	// Begins play for every actor of the world.
	virtual void HandleBeginPlay();
	bool HasBegunPlay() const;
	bool HasMatchStarted() const { return HasBegunPlay(); }

	void PostInitializeComponents() override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

protected:
	double ServerWorldTimeSecondsDelta = 0.0;
	// Replicated start flag; the server sets it.
	bool bReplicatedHasBegunPlay = false;
};
