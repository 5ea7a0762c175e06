/*
 * Keeps one player's name, id, spectator and bot flags, and a weak link to the pawn. The inline
 * setters only store their value; they check nothing and notify nobody.
 */
#pragma once

#include "GameFramework/Info.h"

class APawn;

// What every copy knows about one player.
class APlayerState : public AInfo
{
	GENERATED_BODY(APlayerState, AInfo)

public:
	APlayerState();

	FString GetPlayerName() const { return PlayerNamePrivate; }
	virtual void SetPlayerName(const FString& S) { PlayerNamePrivate = S; }
	int32 GetPlayerId() const { return PlayerId; }
	void SetPlayerId(int32 NewId) { PlayerId = NewId; }
	void SetIsSpectator(bool bNewSpectator) { bIsSpectator = bNewSpectator; }
	bool IsSpectator() const { return bIsSpectator; }
	// Independent of bIsSpectator: setting one flag leaves the other as it was, so a caller that
	// wants both sets both.
	void SetIsOnlyASpectator(bool bNewSpectator) { bOnlyASpectator = bNewSpectator; }
	bool IsOnlyASpectator() const { return bOnlyASpectator; }
	bool IsABot() const { return bIsABot; }
	void SetIsABot(bool bInBot) { bIsABot = bInBot; }
	APawn* GetPawn() const { return PawnPrivate.Get(); }
	void SetPawnPrivate(APawn* InPawn);

	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
	void BeginPlay() override;
	void Destroyed() override;

private:
	FString PlayerNamePrivate;
	int32 PlayerId = 0;
	bool bIsSpectator = false;
	bool bOnlyASpectator = false;
	bool bIsABot = false;
	// Does not keep the pawn alive; GetPawn reads null once it is gone.
	TWeakObjectPtr<APawn> PawnPrivate;
};
