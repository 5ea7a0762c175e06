#pragma once

#include "CoreMinimal.h"
#include "GameFramework/PlayerController.h"
#include "UObject/WeakObjectPtr.h"

class ARpgCombatCharacter;

// The player's seat: the message log of the last six lines, the enemy target, the test commands,
// and the calls that bring one player's messages and sounds from the host to that player's copy.
UCLASS(Config = Game)
class ARpgPlayerController : public APlayerController
{
	GENERATED_BODY(ARpgPlayerController, APlayerController)

public:
	// Oldest first, at most six lines.
	TArray<FString> Messages;
	// The enemy target; the hero's abilities aim at it.
	TWeakObjectPtr<ARpgCombatCharacter> Target;

	static constexpr int32 MaxMessages = 6;

	// A line in this copy's log (and the engine log).
	void AddMessage(const FString& Text);
	// A line for this controller's player, on whichever copy that player plays.
	void ShowMessage(const FString& Text);
	ARpgCombatCharacter* GetTarget() const;

	// 0 level up, 1 wave, 2 teleport, 3 arena, 4 finish a quest step, 5 start over.
	void RunTest(uint8 Test);

	void ClientShowMessage(const FString& Text);
	void ClientPlayRpgSound(FName Id);
	virtual void ServerRunTest_Implementation(uint8 Test);
	virtual void ClientPlayRpgSound_Implementation(FName Id);
	virtual void ClientShowMessage_Implementation(const FString& Text);

private:
	void ServerRunTest(uint8 Test);

	// A refused test command is logged for the first one only: a client may send them in a stream.
	bool bTestRefusalLogged = false;
};
