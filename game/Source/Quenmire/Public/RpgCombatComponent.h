#pragma once

#include "Components/ActorComponent.h"
#include "CoreMinimal.h"
#include "RpgPackTypes.h"
#include "RpgTypes.h"
#include "Templates/Optional.h"
#include "UObject/WeakObjectPtr.h"

class ARpgPlayerCharacter;
class ARpgTelegraph;

// One burning, poison, slow, stun, haste or armour bonus on a combatant.
struct FRpgTimedEffect
{
	FName Effect;
	// burn/poison: damage per tick; slow/haste: percent; armor_up: armour points; unread for stun.
	float Magnitude = 0.0f;
	double EndTime = 0.0;
	double NextTickTime = 0.0;
	// The attacker of burn and poison ticks; none once it is gone.
	TWeakObjectPtr<URpgCombatComponent> Instigator;
};

// The cast in progress, held only on the authority.
struct FRpgPendingCast
{
	FRpgAbilityDef Ability;
	double StartTime = 0.0;
	double EndTime = 0.0;
	// False only for a placed area (area_circle with a range): it stays where it was aimed.
	bool bFollowCaster = true;
	FVector Origin = FVector::ZeroVector;
	FVector Forward = FVector::ForwardVector;
	bool bHadAimPoint = false;
	FVector AimPointAtStart = FVector::ZeroVector;
	TWeakObjectPtr<ARpgTelegraph> Telegraph;
};

// What makes an actor a combatant: team, level, health, resource, shield, armour, timed effects,
// cooldowns and the cast in progress. Every rule runs on the authority; clients read the replicated
// state and the mirrors of speed, armour and stun.
UCLASS()
class URpgCombatComponent : public UActorComponent
{
	GENERATED_BODY(URpgCombatComponent, UActorComponent)

public:
	URpgCombatComponent();

	FRpgDeathSignature OnDeath;

	// 0 heroes, 1 enemies, 2 townspeople; set by each character's constructor, so equal on every copy.
	int32 Team = 0;
	int32 Level = 1;
	float Health = 100.0f;
	float MaxHealth = 100.0f;
	float Resource = 100.0f;
	float MaxResource = 100.0f;
	float Armor = 0.0f;
	// +1% ability power per point.
	float PrimaryStat = 0.0f;
	float WeaponDamage = 0.0f;
	float Shield = 0.0f;
	float ResourceRegenPerSecond = 8.0f;

	// Ability id → time its cooldown ends (combat time).
	TMap<FName, double> Cooldowns;
	double GlobalCooldownEnd = 0.0;
	double ShieldEnd = 0.0;
	TArray<FRpgTimedEffect> TimedEffects;

	bool bDead = false;
	FRpgCastInfo CastInfo;

	TOptional<FRpgPendingCast> PendingCast;
	bool bHasAimPoint = false;
	FVector AimPoint = FVector::ZeroVector;

	static constexpr int32 TeamHeroes = 0;
	static constexpr int32 TeamEnemies = 1;
	static constexpr int32 TeamTownspeople = 2;

	void SetStats(int32 InLevel, float InMaxHealth, float InMaxResource, float InArmor, float InPrimaryStat, float InWeaponDamage, bool bRefill);
	// The damage that reached health, after armour (with the attacker's level) and shield.
	float ApplyDamage(float Amount, URpgCombatComponent* Attacker);
	void Die(URpgCombatComponent* Killer);
	void Heal(float Amount);
	void AddShield(float Amount, float Seconds);
	void AddTimedEffect(FName Effect, float Magnitude, float Duration, URpgCombatComponent* Instigator);
	void Revive();
	void RebuildNetCooldowns();

	float GetSpeedMultiplier() const;
	bool IsStunned() const;
	float GetEffectiveArmor() const;
	float GetCooldownRemaining(FName AbilityId, bool bIncludeGlobal) const;
	float GetCastProgress() const;
	bool IsHostile(const URpgCombatComponent* Other) const;
	// The owner when it is a hero, else null.
	ARpgPlayerCharacter* GetOwnerPlayer() const;
	bool IsCasting() const { return PendingCast.IsSet() || CastInfo.End > 0.0; }

	// The combat time base: the game state's server time when there is a game state, else the world's
	// time, 0 without a world.
	double GetNow() const;
	static double GetCombatTime(const UObject* WorldContext);

	// Ability use.
	bool CanUseAbility(const FRpgAbilityDef& Ability) const;
	bool StartAbility(const FRpgAbilityDef& Ability);
	void CancelCast();
	void FinishCast();
	void GetCastAim(const FRpgPendingCast& Pending, FVector& OutOrigin, FVector& OutForward) const;
	void ExecuteAbility(const FRpgAbilityDef& Ability, FVector Origin, FVector Forward);
	void ApplyAbilityHit(URpgCombatComponent* Target, const FRpgAbilityDef& Ability, float Power);
	TArray<URpgCombatComponent*> FindHostilesInRadius(FVector Centre, float Radius) const;
	FVector GetTargetPoint(const FRpgAbilityDef& Ability, FVector Origin, FVector Forward) const;
	void PlayAbilityArea(const FRpgAbilityDef& Ability, FVector Origin, FVector Forward);
	void SetAimPoint(const TOptional<FVector>& Point);
	float GetAbilityReach(const FRpgAbilityDef& Ability) const;
	static double CastTime(FName Shape, double CooldownSeconds, double CastTimeSeconds);

	void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

private:
	void OnRep_Cooldowns();
	// Moves the cast's telegraph with its caster while the cast runs.
	void FollowCastTelegraph();

	TArray<FRpgNetCooldown> NetCooldowns;
	float NetSpeedMultiplier = 1.0f;
	float NetArmorBonus = 0.0f;
	bool bNetStunned = false;

	friend struct FRpgCombatTestAccess;
};
