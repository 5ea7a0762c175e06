/*
 * Tests the rules of URpgCombatComponent directly, without going through abilities: damage, death,
 * timed effects, speed, stats, regeneration, cooldowns, the cast bar and hostility. A test sets
 * public fields or calls a method on a spawned component, then reads the result; where a rule
 * works over time, World.Tick moves the clock first. Expected values build on a fresh component's
 * 100 health and 100 resource unless SetStats changes them. FRpgCombatTestAccess opens the
 * replicated copies, and UDeathWatcher, bound to OnDeath, records deaths as they are announced.
 */
#include "CombatTestWorld.h"
#include "RpgVocabulary.h"

#include <cmath>
#include <limits>
#include <memory>

namespace
{
// Records each death the component announces.
class UDeathWatcher : public UObject
{
	GENERATED_BODY(UDeathWatcher, UObject)

public:
	// The parameters must match those of OnDeath, to which AddDynamic binds it. Each call
	// overwrites the last victim and killer, while the count shows whether one death was announced
	// twice.
	void HandleDeath(URpgCombatComponent* Victim, URpgCombatComponent* Killer)
	{
		++Deaths;
		LastVictim = Victim;
		LastKiller = Killer;
	}
	int32 Deaths = 0;
	URpgCombatComponent* LastVictim = nullptr;
	// Null before the first death and also after a death without a killer, so a null here means
	// something only together with Deaths.
	URpgCombatComponent* LastKiller = nullptr;
};
} // namespace

TEST(CombatDamageTest, ArmourAgainstTheAttackersLevel)
{
	struct FCase
	{
		const char* Label;
		float Armor;
		int32 AttackerLevel; // 0: no attacker
		int32 OwnLevel;
		float Amount;
		float Expected;
	};
	// The share that gets through is K / (K + armour), where K grows with the attacker's level: 60
	// at level 1 and 100 at level 5. Armour 60 thus lets 60 / 120 = 50% through at level 1 and 100
	// / 160 = 62.5% at level 5. Negative armour counts as 0; otherwise -60 at level 1 would divide
	// by zero.
	const FCase Cases[] = {
		{"no armour", 0.0f, 1, 1, 100.0f, 100.0f},
		{"armour 60 against level 1 halves", 60.0f, 1, 1, 100.0f, 50.0f},
		{"a higher attacker gets through more", 60.0f, 5, 1, 100.0f, 62.5f},
		{"no attacker: own level", 60.0f, 0, 5, 100.0f, 62.5f},
		{"negative armour adds nothing", -1000.0f, 1, 1, 100.0f, 100.0f},
		{"armour near the divide-by-zero point", -60.0f, 1, 1, 100.0f, 100.0f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Label);
		FCombatWorld World;
		URpgCombatComponent* Victim = World.Spawn(URpgCombatComponent::TeamEnemies);
		// 1000 health keeps a 100 damage hit from killing, and the refill raises Health to the new
		// maximum.
		Victim->SetStats(Case.OwnLevel, 1000.0f, 100.0f, Case.Armor, 0.0f, 0.0f, true);
		URpgCombatComponent* Attacker = nullptr;
		if (Case.AttackerLevel > 0)
		{
			Attacker = World.Spawn(URpgCombatComponent::TeamHeroes);
			// Set directly, since the attacker's level is the one value of its that this test
			// depends on.
			Attacker->Level = Case.AttackerLevel;
		}
		EXPECT_FLOAT_EQ(Victim->ApplyDamage(Case.Amount, Attacker), Case.Expected);
		EXPECT_FLOAT_EQ(Victim->Health, 1000.0f - Case.Expected);
	}
}

TEST(CombatDamageTest, ShieldAbsorbsFirst)
{
	struct FCase
	{
		float Shield;
		float ExpectedResult;
		float ExpectedShield;
		float ExpectedHealth;
	};
	// Each hit is 50. A shield of 30 absorbs its part and lets 20 through, 80 keeps 30 and lets
	// nothing through, and 50 is used up exactly. ApplyDamage returns what got past the shield.
	const FCase Cases[] = {
		{30.0f, 20.0f, 0.0f, 80.0f},
		{80.0f, 0.0f, 30.0f, 100.0f},
		{50.0f, 0.0f, 0.0f, 100.0f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Shield);
		FCombatWorld World;
		URpgCombatComponent* Victim = World.Spawn(URpgCombatComponent::TeamHeroes);
		Victim->Shield = Case.Shield;
		EXPECT_FLOAT_EQ(Victim->ApplyDamage(50.0f, nullptr), Case.ExpectedResult);
		EXPECT_FLOAT_EQ(Victim->Shield, Case.ExpectedShield);
		EXPECT_FLOAT_EQ(Victim->Health, Case.ExpectedHealth);
	}
}

TEST(CombatDamageTest, IgnoredDamageChangesNothing)
{
	struct FCase
	{
		const char* Label;
		int32 Team;
		bool bDead;
		float Amount;
	};
	const FCase Cases[] = {
		{"a townsperson", URpgCombatComponent::TeamTownspeople, false, 50.0f},
		{"the dead", URpgCombatComponent::TeamEnemies, true, 50.0f},
		{"zero", URpgCombatComponent::TeamEnemies, false, 0.0f},
		{"negative", URpgCombatComponent::TeamEnemies, false, -50.0f},
		{"not a number", URpgCombatComponent::TeamEnemies, false, std::numeric_limits<float>::quiet_NaN()},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Label);
		FCombatWorld World;
		URpgCombatComponent* Victim = World.Spawn(Case.Team);
		// Sets the flag without going through a death, so health stays at 100 and any damage that
		// slipped through would show.
		Victim->bDead = Case.bDead;
		// Shows that ignored damage doesn't wear down the shield either.
		Victim->Shield = 10.0f;
		EXPECT_EQ(Victim->ApplyDamage(Case.Amount, nullptr), 0.0f);
		EXPECT_EQ(Victim->Health, 100.0f);
		EXPECT_EQ(Victim->Shield, 10.0f);
	}
}

TEST(CombatDeathTest, DiesOnceAndStaysDead)
{
	FCombatWorld World;
	URpgCombatComponent* Victim = World.Spawn(URpgCombatComponent::TeamEnemies);
	URpgCombatComponent* Hero = World.Spawn(URpgCombatComponent::TeamHeroes);
	// The game instance is the outer, so the watcher has an owner and the test need not free it.
	UDeathWatcher* Watcher = NewObject<UDeathWatcher>(World.GameInstance.get());
	Victim->OnDeath.AddDynamic(Watcher, &UDeathWatcher::HandleDeath);
	// Gives the death below an entry to clear.
	Victim->AddTimedEffect(RpgVocabulary::Slow, 50.0f, 10.0f, Hero);

	EXPECT_FLOAT_EQ(Victim->ApplyDamage(250.0f, Hero), 250.0f) << "the result is what the hit took from health before the floor";
	EXPECT_TRUE(Victim->bDead);
	EXPECT_EQ(Victim->Health, 0.0f);
	EXPECT_TRUE(Victim->TimedEffects.IsEmpty());
	EXPECT_EQ(Watcher->Deaths, 1);
	EXPECT_EQ(Watcher->LastVictim, Victim);
	EXPECT_EQ(Watcher->LastKiller, Hero);

	// The dead take no damage, healing or new effects, and OnDeath is not sent again.
	EXPECT_EQ(Victim->ApplyDamage(10.0f, Hero), 0.0f);
	Victim->Heal(50.0f);
	Victim->AddTimedEffect(RpgVocabulary::Burn, 5.0f, 3.0f, Hero);
	EXPECT_EQ(Victim->Health, 0.0f);
	EXPECT_TRUE(Victim->TimedEffects.IsEmpty());
	EXPECT_EQ(Watcher->Deaths, 1);
	EXPECT_EQ(Victim->GetSpeedMultiplier(), 0.0f);

	Victim->Revive();
	EXPECT_FALSE(Victim->bDead);
	EXPECT_EQ(Victim->Health, Victim->MaxHealth);
	EXPECT_EQ(Victim->Resource, Victim->MaxResource);
	EXPECT_EQ(Victim->Shield, 0.0f);
	// A death without an attacker names no killer.
	Victim->ApplyDamage(1000.0f, nullptr);
	EXPECT_EQ(Watcher->Deaths, 2);
	EXPECT_EQ(Watcher->LastKiller, nullptr);
}

TEST(CombatTimedEffectTest, BurnsFromTwoSourcesStackAndEachTicks)
{
	FCombatWorld World;
	URpgCombatComponent* Victim = World.Spawn(URpgCombatComponent::TeamHeroes);
	Victim->SetStats(1, 1000.0f, 100.0f, 0.0f, 0.0f, 0.0f, true);
	URpgCombatComponent* Imp = World.Spawn(URpgCombatComponent::TeamEnemies);
	URpgCombatComponent* Witch = World.Spawn(URpgCombatComponent::TeamEnemies);
	// Entries are told apart by effect and source, so the same burn from two enemies makes two
	// entries.
	Victim->AddTimedEffect(RpgVocabulary::Burn, 5.0f, 3.0f, Imp);
	Victim->AddTimedEffect(RpgVocabulary::Burn, 7.0f, 3.0f, Witch);
	ASSERT_EQ(Victim->TimedEffects.Num(), 2);

	// Frames of 0.25 s for 3.5 s: each entry of 3 s ticks three times (the last in the frame that ends it).
	World.Tick(0.25f, 14);
	EXPECT_FLOAT_EQ(Victim->Health, 1000.0f - 3 * 5.0f - 3 * 7.0f);
	EXPECT_TRUE(Victim->TimedEffects.IsEmpty());
}

TEST(CombatTimedEffectTest, TheSameSourceRefreshesAndRestartsTheTickClock)
{
	FCombatWorld World;
	URpgCombatComponent* Victim = World.Spawn(URpgCombatComponent::TeamHeroes);
	URpgCombatComponent* Imp = World.Spawn(URpgCombatComponent::TeamEnemies);
	// Re-applied every half second, the burn never reaches its first tick.
	for (int32 i = 0; i < 8; ++i)
	{
		Victim->AddTimedEffect(RpgVocabulary::Burn, 5.0f, 3.0f, Imp);
		World.Tick(0.25f, 2);
	}
	EXPECT_EQ(Victim->TimedEffects.Num(), 1);
	EXPECT_EQ(Victim->Health, 100.0f);

	Victim->AddTimedEffect(RpgVocabulary::Burn, 9.0f, 1.5f, Imp);
	ASSERT_EQ(Victim->TimedEffects.Num(), 1);
	EXPECT_EQ(Victim->TimedEffects[0].Magnitude, 9.0f) << "the new magnitude replaces the old";
	// 2 s of ticks hold one burn tick, at 1 s: 100 - 9 = 91. The next would be due at 2 s, after
	// the burn ended at 1.5 s.
	World.Tick(0.25f, 8);
	EXPECT_FLOAT_EQ(Victim->Health, 91.0f);
	EXPECT_TRUE(Victim->TimedEffects.IsEmpty());

	// Effects with no time to run are not added.
	Victim->AddTimedEffect(RpgVocabulary::Stun, 0.0f, 0.0f, Imp);
	Victim->AddTimedEffect(RpgVocabulary::Stun, 0.0f, -1.0f, Imp);
	EXPECT_TRUE(Victim->TimedEffects.IsEmpty());
}

TEST(CombatTimedEffectTest, ABurnThatKillsStopsTheWalk)
{
	FCombatWorld World;
	URpgCombatComponent* Victim = World.Spawn(URpgCombatComponent::TeamHeroes);
	// Low enough that one tick of 3 leaves 1 health and the second kills, so the order of the two
	// entries decides who the killer is.
	Victim->Health = 4.0f;
	URpgCombatComponent* Imp = World.Spawn(URpgCombatComponent::TeamEnemies);
	URpgCombatComponent* Witch = World.Spawn(URpgCombatComponent::TeamEnemies);
	Victim->AddTimedEffect(RpgVocabulary::Poison, 3.0f, 5.0f, Imp);
	Victim->AddTimedEffect(RpgVocabulary::Burn, 3.0f, 5.0f, Witch);
	UDeathWatcher* Watcher = NewObject<UDeathWatcher>(World.GameInstance.get());
	Victim->OnDeath.AddDynamic(Watcher, &UDeathWatcher::HandleDeath);
	// Both effects tick at 1 s, newest first: the Witch's burn takes 4 to 1, then the Imp's poison
	// kills. Death empties TimedEffects during that same walk, so the walk must not touch the list
	// afterwards.
	World.Tick(0.5f, 3);
	EXPECT_TRUE(Victim->bDead);
	EXPECT_EQ(Watcher->Deaths, 1);
	EXPECT_EQ(Watcher->LastKiller, Imp) << "the older entry ticks second and deals the killing tick";
	EXPECT_TRUE(Victim->TimedEffects.IsEmpty());
}

TEST(CombatTimedEffectTest, AVanishedInstigatorStillBurnsWithoutAKiller)
{
	FCombatWorld World;
	URpgCombatComponent* Victim = World.Spawn(URpgCombatComponent::TeamHeroes);
	Victim->Health = 5.0f;
	URpgCombatComponent* Imp = World.Spawn(URpgCombatComponent::TeamEnemies);
	Victim->AddTimedEffect(RpgVocabulary::Burn, 10.0f, 3.0f, Imp);
	UDeathWatcher* Watcher = NewObject<UDeathWatcher>(World.GameInstance.get());
	Victim->OnDeath.AddDynamic(Watcher, &UDeathWatcher::HandleDeath);
	// The source goes before the first tick. Its entry stays and still deals the 10 damage that
	// kills, but the death is reported with no killer.
	Imp->GetOwner()->Destroy();
	World.Tick(0.5f, 3);
	EXPECT_EQ(Watcher->Deaths, 1);
	EXPECT_EQ(Watcher->LastKiller, nullptr);
}

TEST(CombatSpeedTest, SlowsHasteCastingAndStuns)
{
	struct FEffect
	{
		FName Type;
		float Magnitude;
	};
	struct FCase
	{
		const char* Label;
		int32 Team;
		bool bCasting;
		TArray<FEffect> Effects;
		float Expected;
	};
	// Slows multiply: 0.6 * 0.5 = 0.3, not 1 - 0.9 = 0.1. A 95% slow would leave 0.05 and is
	// raised to 0.1. Casting slows a hero to 0.3 of the speed, so haste 50 gives 1.5 * 0.3 = 0.45,
	// but it stops an enemy completely. A stun gives 0 whatever the haste, past the 0.1 floor for
	// slows.
	const FCase Cases[] = {
		{"nothing", URpgCombatComponent::TeamHeroes, false, {}, 1.0f},
		{"40% and 50% slows", URpgCombatComponent::TeamHeroes, false, {{RpgVocabulary::Slow, 40.0f}, {RpgVocabulary::Slow, 50.0f}}, 0.3f},
		{"a 95% slow is held at 0.1", URpgCombatComponent::TeamHeroes, false, {{RpgVocabulary::Slow, 95.0f}}, 0.1f},
		{"haste 50", URpgCombatComponent::TeamHeroes, false, {{RpgVocabulary::Haste, 50.0f}}, 1.5f},
		{"a casting hero with haste 50", URpgCombatComponent::TeamHeroes, true, {{RpgVocabulary::Haste, 50.0f}}, 0.45f},
		{"a casting enemy", URpgCombatComponent::TeamEnemies, true, {{RpgVocabulary::Haste, 50.0f}}, 0.0f},
		{"stunned", URpgCombatComponent::TeamHeroes, false, {{RpgVocabulary::Haste, 50.0f}, {RpgVocabulary::Stun, 0.0f}}, 0.0f},
		{"a word no rule reads", URpgCombatComponent::TeamHeroes, false, {{FName("frostbite"), 80.0f}}, 1.0f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Label);
		FCombatWorld World;
		URpgCombatComponent* Combatant = World.Spawn(Case.Team);
		URpgCombatComponent* Source = World.Spawn(URpgCombatComponent::TeamEnemies);
		for (const FEffect& Effect : Case.Effects)
		{
			// Distinct sources, so equal kinds stack.
			Combatant->AddTimedEffect(Effect.Type, Effect.Magnitude, 10.0f, World.Spawn(URpgCombatComponent::TeamEnemies));
		}
		(void)Source;
		if (Case.bCasting)
		{
			// An end time ahead of the clock is enough to count as casting; no PendingCast is
			// needed.
			Combatant->CastInfo.End = World.Now() + 5.0;
		}
		EXPECT_FLOAT_EQ(Combatant->GetSpeedMultiplier(), Case.Expected);
	}
}

TEST(CombatStatsTest, StatChangesKeepTheBarsInProportion)
{
	struct FCase
	{
		const char* Label;
		float Health, MaxHealth, NewMaxHealth;
		bool bRefill;
		float ExpectedHealth;
	};
	// Health keeps its share of the maximum: 50 of 100 becomes 100 of 200. The result is never
	// below 1, so 0.4 of 1 becomes 1. A new maximum of -20 is raised to 1, and half of that is
	// raised to 1 too. An old maximum of 0 has no share to keep, so health becomes full.
	const FCase Cases[] = {
		{"half health, max doubled", 50.0f, 100.0f, 200.0f, false, 100.0f},
		{"never left at 0", 0.4f, 1.0f, 1.0f, false, 1.0f},
		{"refill", 10.0f, 100.0f, 150.0f, true, 150.0f},
		{"max below 1 is 1", 50.0f, 100.0f, -20.0f, false, 1.0f},
		{"max was 0", 0.0f, 0.0f, 80.0f, false, 80.0f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Label);
		FCombatWorld World;
		URpgCombatComponent* Combatant = World.Spawn(URpgCombatComponent::TeamHeroes);
		Combatant->Health = Case.Health;
		Combatant->MaxHealth = Case.MaxHealth;
		// A quarter of the 100 resource, so without a refill it becomes a quarter of the new 200,
		// which is 50.
		Combatant->Resource = 25.0f;
		Combatant->SetStats(4, Case.NewMaxHealth, 200.0f, 12.0f, 30.0f, 7.0f, Case.bRefill);
		EXPECT_FLOAT_EQ(Combatant->Health, Case.ExpectedHealth);
		EXPECT_FLOAT_EQ(Combatant->Resource, Case.bRefill ? 200.0f : 50.0f);
		EXPECT_EQ(Combatant->Level, 4);
		EXPECT_EQ(Combatant->Armor, 12.0f);
	}
	FCombatWorld World;
	URpgCombatComponent* Combatant = World.Spawn(URpgCombatComponent::TeamHeroes);
	// The maximum resource may go down to 0, unlike the maximum health, which stops at 1.
	Combatant->SetStats(1, 100.0f, -5.0f, 0.0f, 0.0f, 0.0f, true);
	EXPECT_EQ(Combatant->MaxResource, 0.0f);
}

TEST(CombatTickTest, RegenerationShieldExpiryAndArmourBonus)
{
	FCombatWorld World;
	URpgCombatComponent* Combatant = World.Spawn(URpgCombatComponent::TeamHeroes);
	URpgCombatComponent* Source = World.Spawn(URpgCombatComponent::TeamEnemies);
	Combatant->Resource = 10.0f;
	Combatant->AddTimedEffect(RpgVocabulary::Stun, 0.0f, 10.0f, Source);
	World.Tick(0.5f, 2);
	// 1 s of ticks adds 8 resource.
	EXPECT_FLOAT_EQ(Combatant->Resource, 18.0f) << "regeneration goes on while stunned";
	// 20 s at 8 per second would add 160, so this also shows that regeneration stops at the
	// maximum. The 10 s stun runs out on the way.
	World.Tick(0.5f, 40);
	EXPECT_EQ(Combatant->Resource, Combatant->MaxResource);

	Combatant->AddShield(50.0f, 2.0f);
	Combatant->AddShield(20.0f, 3.0f);
	EXPECT_EQ(Combatant->Shield, 50.0f) << "a weaker shield never lowers a stronger one";
	// 2.5 s in, past the 2 s of the first shield but before the 3 s of the second. The two ticks
	// after it pass 3 s and the shield goes.
	World.Tick(0.5f, 5);
	EXPECT_EQ(Combatant->Shield, 50.0f) << "but it moved the expiry to 3 s";
	World.Tick(0.5f, 2);
	EXPECT_EQ(Combatant->Shield, 0.0f);

	Combatant->Armor = 10.0f;
	Combatant->AddTimedEffect(RpgVocabulary::ArmorUp, 25.0f, 5.0f, Combatant);
	Combatant->AddTimedEffect(RpgVocabulary::ArmorUp, 15.0f, 5.0f, Source);
	// 10 + 25 + 15: the bonuses of the two sources add up, and they count at once, without a tick.
	EXPECT_EQ(Combatant->GetEffectiveArmor(), 50.0f);
	World.Tick(0.1f);
	// The tick fills the replicated copy, which holds the bonus of 40 without the base armour of
	// 10.
	EXPECT_EQ(FRpgCombatTestAccess::NetArmorBonus(*Combatant), 40.0f);
}

TEST(CombatTickTest, ClientsReadTheMirrors)
{
	FCombatWorld World;
	URpgCombatComponent* Combatant = World.Spawn(URpgCombatComponent::TeamHeroes);
	URpgCombatComponent* Source = World.Spawn(URpgCombatComponent::TeamEnemies);
	Combatant->AddTimedEffect(RpgVocabulary::Slow, 50.0f, 10.0f, Source);
	Combatant->AddTimedEffect(RpgVocabulary::Stun, 0.0f, 10.0f, Source);
	// The mirrors are filled during a tick, so they are read after one.
	World.Tick(0.1f);
	EXPECT_EQ(FRpgCombatTestAccess::NetSpeedMultiplier(*Combatant), 0.0f);
	EXPECT_TRUE(FRpgCombatTestAccess::NetStunned(*Combatant));

	// The same component as a client sees it: no timed effects, only the replicated mirrors.
	Combatant->GetOwner()->SetRole(ROLE_SimulatedProxy);
	// With the list empty, the rules would give a speed of 1, no bonus and no stun, so the values
	// below can come only from the mirrors.
	Combatant->TimedEffects.Empty();
	FRpgCombatTestAccess::NetSpeedMultiplier(*Combatant) = 0.25f;
	FRpgCombatTestAccess::NetArmorBonus(*Combatant) = 7.0f;
	FRpgCombatTestAccess::NetStunned(*Combatant) = true;
	Combatant->Armor = 3.0f;
	// 0.25 comes back although the stunned mirror is set: the client takes the speed as sent and
	// doesn't work it out again.
	EXPECT_EQ(Combatant->GetSpeedMultiplier(), 0.25f);
	EXPECT_EQ(Combatant->GetEffectiveArmor(), 10.0f);
	EXPECT_TRUE(Combatant->IsStunned());
	// Below the maximum, so regeneration would show: 0.5 s of it would add 4.
	const float Resource = Combatant->Resource = 20.0f;
	World.Tick(0.5f);
	EXPECT_EQ(Combatant->Resource, Resource) << "a client runs no rules";
}

TEST(CombatCooldownTest, RemainingTimeAndTheOwnersCopy)
{
	FCombatWorld World;
	URpgCombatComponent* Combatant = World.Spawn(URpgCombatComponent::TeamHeroes);
	World.Tick(1.0f, 2);
	const double Now = World.Now();
	// The map holds the world time at which each cooldown ends, not the time left.
	Combatant->Cooldowns.Add(FName("fireball"), Now + 4.0);
	Combatant->Cooldowns.Add(FName("old"), Now - 4.0);
	Combatant->GlobalCooldownEnd = Now + 6.0;
	// FName comparison ignores case, so "Fireball" finds the entry added as "fireball".
	EXPECT_FLOAT_EQ(Combatant->GetCooldownRemaining("Fireball", false), 4.0f);
	// With true the global cooldown counts as well and the longer wait wins: 6 s against 4 s.
	EXPECT_FLOAT_EQ(Combatant->GetCooldownRemaining("fireball", true), 6.0f);
	EXPECT_EQ(Combatant->GetCooldownRemaining("old", false), 0.0f);
	EXPECT_EQ(Combatant->GetCooldownRemaining("unknown", false), 0.0f);

	Combatant->RebuildNetCooldowns();
	TArray<FRpgNetCooldown>& Sent = FRpgCombatTestAccess::NetCooldowns(*Combatant);
	ASSERT_EQ(Sent.Num(), 2) << "expired pairs are sent too";
	EXPECT_EQ(Sent[0].AbilityId, FName("fireball"));
	EXPECT_EQ(Sent[1].End, Now - 4.0);

	// The owning client rebuilds its map from what arrived.
	Combatant->Cooldowns.Empty();
	// Called by hand in place of the replication that would trigger it on a client.
	FRpgCombatTestAccess::OnRepCooldowns(*Combatant);
	EXPECT_EQ(Combatant->Cooldowns.Num(), 2);
	EXPECT_FLOAT_EQ(Combatant->GetCooldownRemaining("fireball", false), 4.0f);

	// Clears the map and the copy sent to the owner together, so that the owning client doesn't
	// keep old cooldowns.
	Combatant->Revive();
	EXPECT_TRUE(Combatant->Cooldowns.IsEmpty());
	EXPECT_TRUE(FRpgCombatTestAccess::NetCooldowns(*Combatant).IsEmpty());
	EXPECT_EQ(Combatant->GlobalCooldownEnd, Now + 6.0) << "revive leaves the global cooldown";
}

TEST(CombatCastBarTest, ProgressOnEveryCopy)
{
	FCombatWorld World;
	URpgCombatComponent* Combatant = World.Spawn(URpgCombatComponent::TeamHeroes);
	World.Tick(1.0f, 2);
	const double Now = World.Now();
	EXPECT_EQ(Combatant->GetCastProgress(), 0.0f);
	// Began 1 s ago and ends in 1 s: 1 of 2 s is 0.5.
	Combatant->CastInfo = FRpgCastInfo{"Fireball", Now - 1.0, Now + 1.0};
	EXPECT_FLOAT_EQ(Combatant->GetCastProgress(), 0.5f);
	// 3 s into a 2 s cast would be 1.5, which is held at 1.
	Combatant->CastInfo = FRpgCastInfo{"Fireball", Now - 3.0, Now - 1.0};
	EXPECT_EQ(Combatant->GetCastProgress(), 1.0f);
	// Start and end are equal, so there is no length to divide by; the result is 0.
	Combatant->CastInfo = FRpgCastInfo{"Fireball", Now, Now};
	EXPECT_EQ(Combatant->GetCastProgress(), 0.0f);
}

TEST(CombatHostilityTest, TeamsAndTownspeople)
{
	FCombatWorld World;
	URpgCombatComponent* Hero = World.Spawn(URpgCombatComponent::TeamHeroes);
	URpgCombatComponent* OtherHero = World.Spawn(URpgCombatComponent::TeamHeroes);
	URpgCombatComponent* Enemy = World.Spawn(URpgCombatComponent::TeamEnemies);
	URpgCombatComponent* Townsperson = World.Spawn(URpgCombatComponent::TeamTownspeople);
	EXPECT_TRUE(Hero->IsHostile(Enemy));
	EXPECT_TRUE(Enemy->IsHostile(Hero));
	EXPECT_FALSE(Hero->IsHostile(OtherHero));
	// Neither the component itself nor a null target is hostile.
	EXPECT_FALSE(Hero->IsHostile(Hero));
	EXPECT_FALSE(Hero->IsHostile(nullptr));
	// Townspeople are outside the fight in both directions: enemies don't count them as hostile,
	// and they count no enemy as hostile.
	EXPECT_FALSE(Enemy->IsHostile(Townsperson));
	EXPECT_FALSE(Townsperson->IsHostile(Enemy));
}

TEST(CombatTimeTest, NoWorldReadsZero)
{
	// Nothing owns an object made without an outer, so the test frees it.
	const std::unique_ptr<URpgCombatComponent> Loose(NewObject<URpgCombatComponent>());
	// Without an owner there is no world to take the time from, and the null argument below is the
	// same case for the static call.
	EXPECT_EQ(Loose->GetNow(), 0.0);
	EXPECT_EQ(URpgCombatComponent::GetCombatTime(nullptr), 0.0);
}
