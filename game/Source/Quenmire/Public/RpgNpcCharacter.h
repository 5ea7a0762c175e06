#pragma once

#include "CoreMinimal.h"
#include "RpgCombatCharacter.h"
#include "RpgPackTypes.h"

// A townsperson made from a pack record: stands in its town with its name and role, and never moves,
// fights or takes damage. The host sets it up; clients dress it when its id arrives.
UCLASS(Config = Game)
class ARpgNpcCharacter : public ARpgCombatCharacter
{
	GENERATED_BODY(ARpgNpcCharacter, ARpgCombatCharacter)

public:
	ARpgNpcCharacter();

	FString DisplayName;
	FString RoleText;

	// Host side, right after spawning: the record, its look, and a place on the ground.
	void InitFromDef(const FRpgNpcDef& Def);
	// The look of a record, the same on every copy; the result of the standee (callers ignore it).
	bool ApplyNpcDef(const FRpgNpcDef& Def);
	FName GetNpcId() const { return NpcId; }

	FString GetDisplayName() const override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

private:
	UFUNCTION()
	void OnRep_NpcId();

	FName NpcId;
};
