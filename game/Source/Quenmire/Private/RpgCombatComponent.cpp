/*
 * Keeps one combatant's health, resource, shield, timed effects and cooldowns, and decides what
 * damage does to them. The authority runs the rules in TickComponent; clients get replicated
 * values, and where a result depends on the timed effects, which are not replicated, the getters
 * return a mirror the tick has written. Damage passes from ApplyDamage to Die, which raises
 * OnDeath. End times are absolute and come from GetCombatTime, so both sides can compare them with
 * the same clock.
 */
#include "RpgCombatComponent.h"

#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "GameFramework/GameStateBase.h"
#include "Net/UnrealNetwork.h"
#include "RpgFormulas.h"
#include "RpgPlayerCharacter.h"
#include "RpgVocabulary.h"

#include <cmath>

URpgCombatComponent::URpgCombatComponent()
{
	PrimaryComponentTick.bCanEverTick = true;
	SetIsReplicatedByDefault(true);
}

void URpgCombatComponent::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(URpgCombatComponent, Level);
	DOREPLIFETIME(URpgCombatComponent, Health);
	DOREPLIFETIME(URpgCombatComponent, MaxHealth);
	DOREPLIFETIME(URpgCombatComponent, Resource);
	DOREPLIFETIME(URpgCombatComponent, MaxResource);
	DOREPLIFETIME(URpgCombatComponent, Armor);
	DOREPLIFETIME(URpgCombatComponent, PrimaryStat);
	DOREPLIFETIME(URpgCombatComponent, WeaponDamage);
	DOREPLIFETIME(URpgCombatComponent, Shield);
	DOREPLIFETIME_CONDITION(URpgCombatComponent, GlobalCooldownEnd, COND_OwnerOnly);
	DOREPLIFETIME(URpgCombatComponent, bDead);
	DOREPLIFETIME(URpgCombatComponent, CastInfo);
	DOREPLIFETIME_CONDITION_WITH_NOTIFY(URpgCombatComponent, NetCooldowns, COND_OwnerOnly, OnRep_Cooldowns);
	DOREPLIFETIME(URpgCombatComponent, NetSpeedMultiplier);
	DOREPLIFETIME(URpgCombatComponent, NetArmorBonus);
	DOREPLIFETIME(URpgCombatComponent, bNetStunned);
}

// Prefers the server's time, because replicated end times would mean nothing against a client's
// own world clock.
double URpgCombatComponent::GetCombatTime(const UObject* WorldContext)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	if (!World)
	{
		return 0.0;
	}
	if (const AGameStateBase* GameState = World->GetGameState())
	{
		return GameState->GetServerWorldTimeSeconds();
	}
	return World->GetTimeSeconds();
}

double URpgCombatComponent::GetNow() const
{
	return GetCombatTime(this);
}

void URpgCombatComponent::SetStats(int32 InLevel, float InMaxHealth, float InMaxResource, float InArmor, float InPrimaryStat, float InWeaponDamage, bool bRefill)
{
	// Taken before the maxima change: 50 of 100 becomes 100 of 200. An old maximum of 0 counts as
	// full, which also avoids dividing by zero.
	const float HealthFraction = MaxHealth > 0.0f ? Health / MaxHealth : 1.0f;
	const float ResourceFraction = MaxResource > 0.0f ? Resource / MaxResource : 1.0f;
	Armor = InArmor;
	MaxResource = FMath::Max(InMaxResource, 0.0f);
	MaxHealth = FMath::Max(InMaxHealth, 1.0f);
	PrimaryStat = InPrimaryStat;
	WeaponDamage = InWeaponDamage;
	Level = InLevel;
	if (bRefill)
	{
		Health = MaxHealth;
		Resource = MaxResource;
	}
	else
	{
		Resource = MaxResource * ResourceFraction;
		// A stat change keeps the bars in proportion and never leaves a living combatant at 0.
		Health = FMath::Max(FMath::Min(MaxHealth * HealthFraction, MaxHealth), 1.0f);
	}
}

// Armour is applied first, then the shield, then health: 100 at a mitigation of 0.25 leaves 75, a
// shield of 30 takes its share and health loses 45. The return value is those 45; it is not capped
// by the health left, so 50 against 20 health returns 50.
float URpgCombatComponent::ApplyDamage(float Amount, URpgCombatComponent* Attacker)
{
	if (bDead || !(Amount > 0.0f) || Team == TeamTownspeople)
	{
		return 0.0f;
	}
	// Damage without an attacker is mitigated as if by one of the victim's own level.
	const int32 AttackerLevel = Attacker ? Attacker->Level : Level;
	// Negative armour never adds damage, and no armour removes all of it.
	const double Removed = FMath::Clamp(RpgFormulas::Mitigation(GetEffectiveArmor(), AttackerLevel), 0.0, std::nextafter(1.0, 0.0));
	float Damage = static_cast<float>(1.0 - Removed) * Amount;
	if (Shield > 0.0f)
	{
		const float Absorbed = FMath::Min(Shield, Damage);
		Shield -= Absorbed;
		Damage -= Absorbed;
	}
	Health = FMath::Max(Health - Damage, 0.0f);
	if (!(Health > 0.0f) && !bDead)
	{
		Die(Attacker);
	}
	return Damage;
}

void URpgCombatComponent::Die(URpgCombatComponent* Killer)
{
	if (bDead)
	{
		return;
	}
	// Set before anything else, so damage or effects arriving from here on are refused. OnDeath
	// comes last, when the cast and effects are already gone.
	bDead = true;
	CancelCast();
	TimedEffects.Empty();
	OnDeath.Broadcast(this, Killer);
}

void URpgCombatComponent::Heal(float Amount)
{
	// A heal never lowers health.
	if (bDead || !(Amount > 0.0f))
	{
		return;
	}
	Health = FMath::Min(Health + Amount, MaxHealth);
}

// Shields do not add up: 30 on top of 50 leaves 50, and 80 makes it 80. The end time is replaced
// in both cases.
void URpgCombatComponent::AddShield(float Amount, float Seconds)
{
	if (Amount > Shield)
	{
		Shield = Amount;
	}
	ShieldEnd = GetNow() + Seconds;
}

void URpgCombatComponent::AddTimedEffect(FName Effect, float Magnitude, float Duration, URpgCombatComponent* Instigator)
{
	if (bDead || !(Duration > 0.0f))
	{
		return;
	}
	// The same effect from the same source refreshes; from another source it stacks.
	TimedEffects.RemoveAll([Effect, Instigator](const FRpgTimedEffect& Entry) { return Entry.Effect == Effect && Entry.Instigator.Get() == Instigator; });
	const double Now = GetNow();
	FRpgTimedEffect Entry;
	Entry.Effect = Effect;
	Entry.Magnitude = Magnitude;
	Entry.EndTime = Now + Duration;
	// The first burn or poison tick comes a second after the effect lands; a refresh restarts that
	// wait.
	Entry.NextTickTime = Now + 1.0;
	Entry.Instigator = Instigator;
	TimedEffects.Add(Entry);
}

void URpgCombatComponent::Revive()
{
	bDead = false;
	CancelCast();
	TimedEffects.Empty();
	Cooldowns.Empty();
	RebuildNetCooldowns();
	Health = MaxHealth;
	Resource = MaxResource;
	Shield = 0.0f;
}

// Must follow each change to Cooldowns: the engine replicates arrays but not maps, and
// OnRep_Cooldowns turns the array back into a map on the owning client.
void URpgCombatComponent::RebuildNetCooldowns()
{
	NetCooldowns.Empty();
	for (const auto& Pair : Cooldowns)
	{
		NetCooldowns.Add(FRpgNetCooldown{Pair.Key, Pair.Value});
	}
}

void URpgCombatComponent::OnRep_Cooldowns()
{
	Cooldowns.Empty();
	for (const FRpgNetCooldown& Entry : NetCooldowns)
	{
		Cooldowns.Add(Entry.AbilityId, Entry.End);
	}
}

// Factors multiply: Slow 40 gives 0.6 and Haste 20 gives 1.2, together 0.72, and a casting hero
// ends at 0.216. The floor of 0.1 holds for a single slow, not for the product.
float URpgCombatComponent::GetSpeedMultiplier() const
{
	if (GetOwnerRole() != ROLE_Authority)
	{
		return NetSpeedMultiplier;
	}
	if (bDead || IsStunned())
	{
		return 0.0f;
	}
	float Multiplier = 1.0f;
	if (IsCasting())
	{
		// Enemies stand still while casting; everyone else walks at 0.3.
		Multiplier = Team == TeamEnemies ? 0.0f : 0.3f;
	}
	for (const FRpgTimedEffect& Entry : TimedEffects)
	{
		if (Entry.Effect == RpgVocabulary::Slow)
		{
			Multiplier *= FMath::Clamp(1.0f - 0.01f * Entry.Magnitude, 0.1f, 1.0f);
		}
		else if (Entry.Effect == RpgVocabulary::Haste)
		{
			Multiplier *= 1.0f + 0.01f * Entry.Magnitude;
		}
	}
	return Multiplier;
}

bool URpgCombatComponent::IsStunned() const
{
	if (GetOwnerRole() != ROLE_Authority)
	{
		return bNetStunned;
	}
	return TimedEffects.ContainsByPredicate([](const FRpgTimedEffect& Entry) { return Entry.Effect == RpgVocabulary::Stun; });
}

float URpgCombatComponent::GetEffectiveArmor() const
{
	if (GetOwnerRole() != ROLE_Authority)
	{
		return Armor + NetArmorBonus;
	}
	float Total = Armor;
	for (const FRpgTimedEffect& Entry : TimedEffects)
	{
		if (Entry.Effect == RpgVocabulary::ArmorUp)
		{
			Total += Entry.Magnitude;
		}
	}
	return Total;
}

float URpgCombatComponent::GetCooldownRemaining(FName AbilityId, bool bIncludeGlobal) const
{
	const double Now = GetNow();
	double Remaining = 0.0;
	if (const double* End = Cooldowns.Find(AbilityId))
	{
		Remaining = FMath::Max(Remaining, *End - Now);
	}
	if (bIncludeGlobal)
	{
		Remaining = FMath::Max(Remaining, GlobalCooldownEnd - Now);
	}
	return static_cast<float>(Remaining);
}

float URpgCombatComponent::GetCastProgress() const
{
	if (CastInfo.Start >= CastInfo.End)
	{
		return 0.0f;
	}
	return static_cast<float>(FMath::Clamp((GetNow() - CastInfo.Start) / (CastInfo.End - CastInfo.Start), 0.0, 1.0));
}

bool URpgCombatComponent::IsHostile(const URpgCombatComponent* Other) const
{
	return Other && Other != this && Team != Other->Team && Team != TeamTownspeople && Other->Team != TeamTownspeople;
}

void URpgCombatComponent::TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction)
{
	Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
	if (GetOwnerRole() != ROLE_Authority)
	{
		return;
	}
	// Written before the check for death, so clients also see a dead combatant's speed go to 0.
	NetSpeedMultiplier = GetSpeedMultiplier();
	NetArmorBonus = GetEffectiveArmor() - Armor;
	bNetStunned = IsStunned();
	if (bDead)
	{
		return;
	}
	// Regeneration goes on while stunned or casting.
	Resource = FMath::Min(Resource + DeltaTime * ResourceRegenPerSecond, MaxResource);

	const double Now = GetNow();
	if (PendingCast.IsSet())
	{
		// Stun is tested before the end time, so a cast due in the same tick is lost.
		if (IsStunned())
		{
			CancelCast();
		}
		else if (Now >= PendingCast.GetValue().EndTime)
		{
			FinishCast();
			if (bDead)
			{
				return;
			}
		}
		else
		{
			FollowCastTelegraph();
		}
	}

	if (Shield > 0.0f && Now >= ShieldEnd)
	{
		Shield = 0.0f;
	}

	// Newest first; a tick that kills has already emptied the list, so the walk stops there.
	for (int32 i = TimedEffects.Num() - 1; i >= 0 && !bDead; --i)
	{
		if (i >= TimedEffects.Num())
		{
			continue;
		}
		FRpgTimedEffect& Entry = TimedEffects[i];
		if ((Entry.Effect == RpgVocabulary::Burn || Entry.Effect == RpgVocabulary::Poison) && Now >= Entry.NextTickTime)
		{
			// Adding to the planned time, not to Now, keeps the rhythm when a frame is late. A
			// burn of 3 seconds begun at 10 ticks at 11, 12 and 13; the last still lands because
			// expiry is tested afterwards.
			Entry.NextTickTime += 1.0;
			// Copied out because ApplyDamage can empty the list, which leaves Entry dangling. For
			// the same reason the expiry test below looks the entry up again by index.
			const float Magnitude = Entry.Magnitude;
			URpgCombatComponent* Attacker = Entry.Instigator.Get();
			ApplyDamage(Magnitude, Attacker);
			if (bDead)
			{
				break;
			}
		}
		if (i < TimedEffects.Num() && Now >= TimedEffects[i].EndTime)
		{
			TimedEffects.RemoveAt(i);
		}
	}
}

ARpgPlayerCharacter* URpgCombatComponent::GetOwnerPlayer() const
{
	return Cast<ARpgPlayerCharacter>(GetOwner());
}
