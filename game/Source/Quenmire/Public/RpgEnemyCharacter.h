#pragma once

#include "CoreMinimal.h"
#include "RpgCombatCharacter.h"
#include "RpgPackTypes.h"

class URpgCombatComponent;

// A monster of the pack brought to life. The host sets it up from its record at a level; from then on
// it acts by itself on the authority: it seeks the nearest living hero in sight, keeps to its home,
// closes in or keeps its distance by behaviour, and uses its abilities or a basic attack. Clients only
// receive its id and dress it from their own copy of the pack.
UCLASS(Config = Game)
class ARpgEnemyCharacter : public ARpgCombatCharacter
{
	GENERATED_BODY(ARpgEnemyCharacter, ARpgCombatCharacter)

public:
	ARpgEnemyCharacter();

	UPROPERTY(ReplicatedUsing = OnRep_EnemyId)
	FName EnemyId;
	FString DisplayName;
	FName Behaviour;
	bool bIsBoss = false;
	// Before the target's armour.
	float AttackDamage = 0.0f;
	// World time before which no basic attack happens.
	double NextAttackTime = 0.0;
	FVector HomeLocation = FVector::ZeroVector;
	// Arena enemies have no home.
	bool bHasHome = false;
	// Horizontal distance within which heroes are noticed.
	float SightRange = 4000.0f;
	// Walking home, deaf to heroes, until close to home again.
	bool bReturningHome = false;
	TArray<FName> Abilities;
	bool bHadTarget = false;
	// 0 until the first idle voice chance is scheduled.
	double NextIdleVoiceTime = 0.0;

	// The look, the same on every copy; true when the standee pictures are shown.
	bool ApplyEnemyDef(const FRpgEnemyDef& Def);
	// Host side, right after spawning: the record at a level within its range, stats and a place on
	// the ground.
	void ApplyEnemyDefAtLevel(const FRpgEnemyDef& Def, int32 Level);

	void Tick(float DeltaSeconds) override;
	FString GetDisplayName() const override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

	// The living hero at the smallest horizontal distance below SightRange; null when none.
	ARpgCombatCharacter* FindNearestPlayer() const;
	// The first pack ability that can start now and reaches Gap, else a basic attack when in range.
	void TryUseAbility(ARpgCombatCharacter* Target, float Gap);
	// Plays "<EnemyId>_<Suffix>" from the enemies' sounds at the enemy, for everyone who can hear it.
	bool PlayVoice(const FString& Suffix);
	bool IsRangedBehaviour() const;

protected:
	void HandleDeath(URpgCombatComponent* Victim, URpgCombatComponent* Killer) override;

private:
	UFUNCTION()
	void OnRep_EnemyId();

	// Movement input along the horizontal direction towards Point (away from it when bAway).
	void MoveTowards(const FVector& Point, bool bAway = false);
	void FaceTowards(const AActor* Target);
};
