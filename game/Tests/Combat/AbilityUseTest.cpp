/*
 * Runs abilities through StartAbility and checks what comes out: cast times, costs, cooldowns,
 * reach, aiming, hits, self effects and launches. The tests spawn combatants in an FCombatWorld,
 * build definitions with the helpers below and advance the clock when time matters. An ability
 * with a cast time of 0 has its effect inside StartAbility, so its results are read without a
 * tick. One with a cast leaves PendingCast and CastInfo set until the world has ticked past its
 * end.
 */
#include "CombatTestWorld.h"
#include "Engine/DebugDrawList.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "RpgTelegraph.h"
#include "RpgVocabulary.h"
#include "EngineUtils.h"

namespace
{
// The Id comes from the shape, so two abilities of one shape share a cooldown entry unless the
// test gives one of them another Id. The default CastTime of -1 leaves the cast time to the
// component, which derives it from cooldown, shape and team; 0 asks for no cast.
FRpgAbilityDef MakeAbility(FName Shape, float BasePower = 20.0f, float Cooldown = 2.0f, float CastTime = -1.0f)
{
	FRpgAbilityDef Ability;
	Ability.Id = FName(FString("test_") + Shape.ToString());
	Ability.Name = "Test " + Shape.ToString();
	Ability.Shape = Shape;
	Ability.DamageType = "fire";
	Ability.BasePower = BasePower;
	Ability.CooldownSeconds = Cooldown;
	Ability.CastTimeSeconds = CastTime;
	return Ability;
}

// Takes the definition by value and returns the changed copy, so calls can be nested around
// MakeAbility and a definition the caller keeps stays as it was.
FRpgAbilityDef WithEffect(FRpgAbilityDef Ability, FName Type, float Magnitude, float Duration = 3.0f)
{
	Ability.bHasEffect = true;
	Ability.Effect.Type = Type;
	Ability.Effect.Magnitude = Magnitude;
	Ability.Effect.DurationSeconds = Duration;
	return Ability;
}

int32 CountTelegraphs(UWorld* World)
{
	int32 Count = 0;
	for (TActorIterator<ARpgTelegraph> It(World); It; ++It)
	{
		++Count;
	}
	return Count;
}

// Counts every string in the debug draw list, whatever drew it. Tests therefore compare with a
// count taken just before the hit and don't expect an absolute number.
int32 CountNumbers(UWorld* World)
{
	return World->GetDebugDrawList().CountKind(EDebugDrawKind::String);
}

// The owner must be an ACharacter, as the cast result is used unchecked. Tests read this right
// after StartAbility, with no tick between, while the launch is still pending.
FVector LaunchOf(URpgCombatComponent* Combatant)
{
	return Cast<ACharacter>(Combatant->GetOwner())->GetCharacterMovement()->GetPendingLaunchVelocity();
}
} // namespace

TEST(AbilityCastTimeTest, HeroesAndEnemies)
{
	struct FCase
	{
		const char* Label;
		FName Shape;
		int32 Team;
		float Cooldown;
		float CastTime;
		double ExpectedCast; // 0: executes at once
	};
	// With no explicit cast time, a cooldown of 8 s gives a 1 s cast on both teams, while at 5 s a
	// hero's cone goes off at once. Enemy cones and arcs still get at least 0.75 s, which raises
	// even an explicit 0.2; enemy projectiles don't. For heroes an explicit value wins, including
	// 0 against a cooldown of 12 s.
	const FCase Cases[] = {
		{"a hero's long-cooldown cone", RpgVocabulary::Cone, URpgCombatComponent::TeamHeroes, 8.0f, -1.0f, 1.0},
		{"an enemy's long-cooldown cone", RpgVocabulary::Cone, URpgCombatComponent::TeamEnemies, 8.0f, -1.0f, 1.0},
		{"a hero's short-cooldown cone", RpgVocabulary::Cone, URpgCombatComponent::TeamHeroes, 5.0f, -1.0f, 0.0},
		{"an enemy's short-cooldown cone", RpgVocabulary::Cone, URpgCombatComponent::TeamEnemies, 5.0f, -1.0f, 0.75},
		{"an enemy's arc with a short cast", RpgVocabulary::MeleeArc, URpgCombatComponent::TeamEnemies, 5.0f, 0.2f, 0.75},
		{"an enemy's projectile has no minimum", RpgVocabulary::Projectile, URpgCombatComponent::TeamEnemies, 5.0f, -1.0f, 0.0},
		{"an explicit cast time", RpgVocabulary::Projectile, URpgCombatComponent::TeamHeroes, 1.0f, 2.5f, 2.5},
		{"an explicit zero", RpgVocabulary::AreaCircle, URpgCombatComponent::TeamHeroes, 12.0f, 0.0f, 0.0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Label);
		FCombatWorld World;
		URpgCombatComponent* Caster = World.Spawn(Case.Team);
		// Moves the clock to 1 s first. CastInfo.End is a point in world time, so a 1 s cast must
		// end at 2 s; at time zero a duration stored by mistake would look the same.
		World.Tick(0.5f, 2);
		const double Now = World.Now();
		ASSERT_TRUE(Caster->StartAbility(MakeAbility(Case.Shape, 20.0f, Case.Cooldown, Case.CastTime)));
		EXPECT_EQ(Caster->PendingCast.IsSet(), Case.ExpectedCast > 0.0);
		if (Case.ExpectedCast > 0.0)
		{
			EXPECT_NEAR(Caster->CastInfo.End - Now, Case.ExpectedCast, 1e-6);
			EXPECT_EQ(Caster->CastInfo.Name, FString("Test ") + Case.Shape.ToString());
			EXPECT_GE(Caster->GlobalCooldownEnd, Caster->CastInfo.End) << "nothing else starts before the cast ends";
		}
		else
		{
			EXPECT_FALSE(Caster->CastInfo.IsCasting());
		}
	}
}

TEST(AbilityCostTest, CostCooldownAndGlobalCooldown)
{
	FCombatWorld World;
	URpgCombatComponent* Caster = World.Spawn(URpgCombatComponent::TeamHeroes);
	// A cooldown of 0 is passed on purpose, to show the 1 s floor under it.
	FRpgAbilityDef Bolt = MakeAbility(RpgVocabulary::Projectile, 20.0f, 0.0f);
	Bolt.ResourceCost = 30.0f;
	FRpgAbilityDef Other = MakeAbility(RpgVocabulary::Cone, 20.0f, 0.0f);
	Other.Id = "other";
	ASSERT_TRUE(Caster->StartAbility(Bolt));
	// Resource starts at 100, and the cost of 30 is taken when the ability starts.
	EXPECT_FLOAT_EQ(Caster->Resource, 70.0f);
	EXPECT_FLOAT_EQ(Caster->GetCooldownRemaining(Bolt.Id, false), 1.0f) << "a cooldown of 0 is still 1 s";
	EXPECT_FALSE(Caster->CanUseAbility(Other)) << "the global cooldown holds every ability for 1 s";
	// 5 * 0.25 s = 1.25 s, enough to pass both the global cooldown and the Bolt's own 1 s.
	World.Tick(0.25f, 5);
	EXPECT_TRUE(Caster->CanUseAbility(Other));
	EXPECT_TRUE(Caster->CanUseAbility(Bolt));

	Caster->Resource = 10.0f;
	EXPECT_FALSE(Caster->CanUseAbility(Bolt)) << "not enough resource";
	FRpgAbilityDef Refund = Other;
	Refund.ResourceCost = -50.0f;
	ASSERT_TRUE(Caster->StartAbility(Refund));
	// Paying the cost back would give 10 + 50 = 60. No tick runs in between, so regeneration can't
	// blur the check.
	EXPECT_LE(Caster->Resource, 10.0f) << "a negative cost pays nothing back";
}

TEST(AbilityCastTest, StunCancelsTheCastAndKeepsTheCost)
{
	FCombatWorld World;
	URpgCombatComponent* Caster = World.Spawn(URpgCombatComponent::TeamEnemies);
	// The hero only serves as the source of the stun.
	URpgCombatComponent* Hero = World.Spawn(URpgCombatComponent::TeamHeroes, FVector(2000.0, 0.0, 0.0));
	// A cooldown of 8 s gives a cast long enough for the stun to land in the middle of it.
	FRpgAbilityDef Slam = MakeAbility(RpgVocabulary::AreaCircle, 20.0f, 8.0f);
	Slam.ResourceCost = 25.0f;
	Slam.Radius = 3.0f;
	ASSERT_TRUE(Caster->StartAbility(Slam));
	EXPECT_EQ(CountTelegraphs(World.World.get()), 1);
	World.Tick(0.1f);
	Caster->AddTimedEffect(RpgVocabulary::Stun, 0.0f, 2.0f, Hero);
	// The cast is checked a tick after the stun is added, and the telegraph one tick later still.
	World.Tick(0.1f);
	EXPECT_FALSE(Caster->PendingCast.IsSet());
	EXPECT_FALSE(Caster->CastInfo.IsCasting());
	World.Tick(0.1f);
	EXPECT_EQ(CountTelegraphs(World.World.get()), 0);
	// 100 - 25 leaves 75, and the 5 on top is room for regeneration during the 0.3 s of ticks. A
	// refund would bring the value back near 100 and fail.
	EXPECT_LT(Caster->Resource, 100.0f - 25.0f + 5.0f) << "the cost stays paid";
	EXPECT_GT(Caster->GetCooldownRemaining(Slam.Id, false), 0.0f);
}

TEST(AbilityCastTest, DeathDuringACastEndsItAtOnce)
{
	FCombatWorld World;
	URpgCombatComponent* Caster = World.Spawn(URpgCombatComponent::TeamHeroes);
	ASSERT_TRUE(Caster->StartAbility(MakeAbility(RpgVocabulary::Cone, 20.0f, 8.0f)));
	ASSERT_TRUE(Caster->CastInfo.IsCasting());
	// 1000 is far above the 100 health. PendingCast and CastInfo must be cleared inside
	// ApplyDamage, as no tick runs before they are read; the telegraph gets one tick to go.
	Caster->ApplyDamage(1000.0f, nullptr);
	EXPECT_FALSE(Caster->PendingCast.IsSet());
	EXPECT_FALSE(Caster->CastInfo.IsCasting());
	World.Tick(0.1f);
	EXPECT_EQ(CountTelegraphs(World.World.get()), 0);
}

TEST(AbilityCastTest, AFinishedCastHitsWhereItWasAimed)
{
	FCombatWorld World;
	URpgCombatComponent* Caster = World.Spawn(URpgCombatComponent::TeamHeroes);
	// One enemy stands on each of the two aim points, so their health shows which point the cast
	// used.
	URpgCombatComponent* Near = World.Spawn(URpgCombatComponent::TeamEnemies, FVector(600.0, 0.0, 0.0));
	URpgCombatComponent* Far = World.Spawn(URpgCombatComponent::TeamEnemies, FVector(0.0, 700.0, 0.0));
	FRpgAbilityDef Meteor = MakeAbility(RpgVocabulary::AreaCircle, 40.0f, 8.0f);
	// Range 8 reaches 800 units, so both points, at 600 and 700, are in reach. The second one is
	// passed over because of the running cast, not because of its distance.
	Meteor.Range = 8.0f;
	Meteor.Radius = 1.5f;
	Caster->SetAimPoint(FVector(600.0, 0.0, 0.0));
	ASSERT_TRUE(Caster->StartAbility(Meteor));
	// A new aim during the cast does not move it.
	Caster->SetAimPoint(FVector(0.0, 700.0, 0.0));
	// 1.25 s takes the world past the end of the 1 s cast.
	World.Tick(0.25f, 5);
	EXPECT_FALSE(Caster->PendingCast.IsSet());
	EXPECT_LT(Near->Health, 100.0f);
	EXPECT_EQ(Far->Health, 100.0f);
	// The component's own aim also reads as the one set before the cast, not the later one.
	EXPECT_TRUE(Caster->bHasAimPoint);
	EXPECT_EQ(Caster->AimPoint, FVector(600.0, 0.0, 0.0));
}

TEST(AbilityReachTest, ReachAndTargetPoint)
{
	struct FReach
	{
		FName Shape;
		float Range;
		float Radius;
		float Expected;
	};
	// Range and radius count 100 units each, then limits by shape apply. Arcs are held between 250
	// and 350, so 1 becomes 250 and 5 becomes 350. Cones have the lower limit of 250 but pass 350,
	// and projectiles start at 150. A circle without a range uses its radius, at least 300; with a
	// range of 8 it reaches 800 and the radius of 4 plays no part. An unknown shape simply gets 9
	// * 100 = 900.
	const FReach Reaches[] = {
		{RpgVocabulary::MeleeArc, 1.0f, 0.0f, 250.0f},
		{RpgVocabulary::MeleeArc, 5.0f, 0.0f, 350.0f},
		{RpgVocabulary::Cone, 1.0f, 0.0f, 250.0f},
		{RpgVocabulary::Cone, 6.0f, 0.0f, 600.0f},
		{RpgVocabulary::AreaCircle, 0.0f, 2.0f, 300.0f},
		{RpgVocabulary::AreaCircle, 0.0f, 4.0f, 400.0f},
		{RpgVocabulary::AreaCircle, 8.0f, 4.0f, 800.0f},
		{RpgVocabulary::Projectile, 1.0f, 0.0f, 150.0f},
		{FName("spiral"), 9.0f, 0.0f, 900.0f},
	};
	FCombatWorld World;
	URpgCombatComponent* Caster = World.Spawn(URpgCombatComponent::TeamHeroes);
	for (const FReach& Case : Reaches)
	{
		FRpgAbilityDef Ability = MakeAbility(Case.Shape);
		Ability.Range = Case.Range;
		Ability.Radius = Case.Radius;
		EXPECT_FLOAT_EQ(Caster->GetAbilityReach(Ability), Case.Expected) << *Case.Shape.ToString() << " range " << Case.Range;
	}

	FRpgAbilityDef Area = MakeAbility(RpgVocabulary::AreaCircle);
	Area.Range = 8.0f;
	const FVector Origin(100.0, 100.0, 50.0);
	const FVector Forward(0.0, 1.0, 0.0);
	// 600 units from the origin and within the reach of 800, so the point comes back unchanged,
	// including its own height of 90.
	Caster->SetAimPoint(FVector(700.0, 100.0, 90.0));
	EXPECT_EQ(Caster->GetTargetPoint(Area, Origin, Forward), FVector(700.0, 100.0, 90.0)) << "in reach: the aim point itself";
	// 1000 units away is too far. The result is the origin plus 800 along Forward, at the origin's
	// height of 50; the direction to the aim point is not used.
	Caster->SetAimPoint(FVector(1100.0, 100.0, 90.0));
	EXPECT_EQ(Caster->GetTargetPoint(Area, Origin, Forward), FVector(100.0, 900.0, 50.0)) << "out of reach: reach ahead";
	// An empty optional clears the aim, which leads to the same point ahead as an aim out of
	// reach.
	Caster->SetAimPoint(TOptional<FVector>());
	EXPECT_EQ(Caster->GetTargetPoint(Area, Origin, Forward), FVector(100.0, 900.0, 50.0));
	EXPECT_EQ(Caster->GetTargetPoint(Area, Origin, FVector(0.0, 0.0, 1.0)), Origin) << "no horizontal direction";
}

TEST(AbilityHitTest, ProjectilePassesFriendsAndStopsAtTheFirstHostile)
{
	// Radius 0 is a plain bolt; 2 adds a splash of 200 units around the point of impact.
	for (const float Radius : {0.0f, 2.0f})
	{
		SCOPED_TRACE(Radius);
		FCombatWorld World;
		URpgCombatComponent* Hero = World.Spawn(URpgCombatComponent::TeamHeroes);
		// The townsperson and the ally stand in the line of fire before the first enemy, so the
		// bolt has to pass through both.
		URpgCombatComponent* Townsperson = World.Spawn(URpgCombatComponent::TeamTownspeople, FVector(300.0, 0.0, 0.0));
		URpgCombatComponent* Ally = World.Spawn(URpgCombatComponent::TeamHeroes, FVector(400.0, 0.0, 0.0));
		URpgCombatComponent* First = World.Spawn(URpgCombatComponent::TeamEnemies, FVector(600.0, 0.0, 0.0));
		// 180 units off the line: missed by the bolt itself, but inside the splash.
		URpgCombatComponent* Beside = World.Spawn(URpgCombatComponent::TeamEnemies, FVector(600.0, 180.0, 0.0));
		URpgCombatComponent* Behind = World.Spawn(URpgCombatComponent::TeamEnemies, FVector(900.0, 0.0, 0.0));
		FRpgAbilityDef Bolt = MakeAbility(RpgVocabulary::Projectile, 30.0f, 1.0f, 0.0f);
		// Reaches 1200 units, so the enemy at 900 is spared because the bolt stopped, not because
		// it fell short. It is also 300 units from the impact, outside the splash.
		Bolt.Range = 12.0f;
		Bolt.Radius = Radius;
		ASSERT_TRUE(Hero->StartAbility(Bolt));
		EXPECT_EQ(Townsperson->Health, 100.0f);
		EXPECT_EQ(Ally->Health, 100.0f);
		EXPECT_FLOAT_EQ(First->Health, 70.0f);
		EXPECT_FLOAT_EQ(Beside->Health, Radius > 0.0f ? 70.0f : 100.0f) << "the splash reaches 200 around the impact";
		EXPECT_EQ(Behind->Health, 100.0f);
	}
}

TEST(AbilityHitTest, ArcsAndConesHitInFrontWithinTheirHalfAngle)
{
	struct FCase
	{
		FName Shape;
		double AngleDegrees;
		bool bHit;
	};
	// The angles close in on each shape's limit: an arc's edge lies between 60 and 80 degrees to
	// the side, a cone's between 40 and 60. The unknown shape hits at 60, where a cone misses.
	const FCase Cases[] = {
		{RpgVocabulary::MeleeArc, 0.0, true},
		{RpgVocabulary::MeleeArc, 60.0, true},
		{RpgVocabulary::MeleeArc, 80.0, false},
		{RpgVocabulary::Cone, 40.0, true},
		{RpgVocabulary::Cone, 60.0, false},
		{RpgVocabulary::Cone, 180.0, false},
		{FName("whirl"), 60.0, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(*FString::Printf("%s at %.0f", *Case.Shape.ToString(), Case.AngleDegrees));
		FCombatWorld World;
		URpgCombatComponent* Hero = World.Spawn(URpgCombatComponent::TeamHeroes);
		const double A = FMath::DegreesToRadians(Case.AngleDegrees);
		// Angles are measured from +X, the way the hero faces after spawning. At 200 units the
		// enemy is inside the reach of 250, so the angle alone decides.
		URpgCombatComponent* Enemy = World.Spawn(URpgCombatComponent::TeamEnemies, FVector(200.0 * std::cos(A), 200.0 * std::sin(A), 0.0));
		FRpgAbilityDef Swing = MakeAbility(Case.Shape, 25.0f, 1.0f, 0.0f);
		// Every one of these shapes reaches 250 at this range.
		Swing.Range = 2.5f;
		ASSERT_TRUE(Hero->StartAbility(Swing));
		EXPECT_EQ(Enemy->Health < 100.0f, Case.bHit);
	}
}

TEST(AbilitySelfEffectTest, SelfBuffsHealShieldAndHaste)
{
	struct FCase
	{
		const char* Label;
		FName Shape;
		float BasePower;
		FName Effect;
		float Magnitude;
		float ExpectedHealth;
		float ExpectedShield;
		float ExpectedSpeed;
	};
	// Starting at 50 health, a self buff of power 40 heals to 90 and its magnitude of 10 is
	// ignored. Without power the magnitude counts, giving 60. A shield also takes the power, while
	// haste 30 stays a factor of 1.3. An arc keeps its power for the hit and heals its user by the
	// effect's 10, even with nobody to hit.
	const FCase Cases[] = {
		{"power replaces a self buff's heal", RpgVocabulary::SelfBuff, 40.0f, RpgVocabulary::Heal, 10.0f, 90.0f, 0.0f, 1.0f},
		{"no power: the heal's magnitude", RpgVocabulary::SelfBuff, 0.0f, RpgVocabulary::Heal, 10.0f, 60.0f, 0.0f, 1.0f},
		{"a shield of the power", RpgVocabulary::SelfBuff, 40.0f, RpgVocabulary::Shield, 10.0f, 50.0f, 40.0f, 1.0f},
		{"haste keeps its own magnitude", RpgVocabulary::SelfBuff, 40.0f, RpgVocabulary::Haste, 30.0f, 50.0f, 0.0f, 1.3f},
		{"an arc with a heal heals by the effect", RpgVocabulary::MeleeArc, 40.0f, RpgVocabulary::Heal, 10.0f, 60.0f, 0.0f, 1.0f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Label);
		FCombatWorld World;
		URpgCombatComponent* Hero = World.Spawn(URpgCombatComponent::TeamHeroes);
		// Half health leaves room for the largest heal, 40, below the maximum of 100.
		Hero->Health = 50.0f;
		ASSERT_TRUE(Hero->StartAbility(WithEffect(MakeAbility(Case.Shape, Case.BasePower, 1.0f, 0.0f), Case.Effect, Case.Magnitude)));
		EXPECT_FLOAT_EQ(Hero->Health, Case.ExpectedHealth);
		EXPECT_FLOAT_EQ(Hero->Shield, Case.ExpectedShield);
		EXPECT_FLOAT_EQ(Hero->GetSpeedMultiplier(), Case.ExpectedSpeed);
	}
}

TEST(AbilityMovementTest, DashAndKnockbackLaunch)
{
	FCombatWorld World;
	URpgCombatComponent* Hero = World.Spawn(URpgCombatComponent::TeamHeroes);
	FRpgAbilityDef Dash = MakeAbility(RpgVocabulary::Dash, 0.0f, 1.0f, 0.0f);
	Dash.Range = 3.0f;
	ASSERT_TRUE(Hero->StartAbility(Dash));
	// Range 3 gives 1500 forward along the hero's facing and 150 up.
	EXPECT_EQ(LaunchOf(Hero), FVector(1500.0, 0.0, 150.0));

	FCombatWorld Other;
	// A hero's arc lands at once (an enemy's would cast first).
	URpgCombatComponent* Brute = Other.Spawn(URpgCombatComponent::TeamHeroes);
	URpgCombatComponent* Victim = Other.Spawn(URpgCombatComponent::TeamEnemies, FVector(200.0, 0.0, 0.0));
	// Far more than the 30 damage, so none of the hit reaches health and the knockback is tested
	// alone.
	Victim->Shield = 500.0f;
	const int32 NumbersBefore = CountNumbers(Other.World.get());
	ASSERT_TRUE(Brute->StartAbility(WithEffect(MakeAbility(RpgVocabulary::MeleeArc, 30.0f, 1.0f, 0.0f), RpgVocabulary::Knockback, 6.0f)));
	EXPECT_EQ(Victim->Health, 100.0f) << "the shield took the whole hit";
	// Magnitude 6 pushes 600 away from the attacker, plus 250 up.
	EXPECT_EQ(LaunchOf(Victim), FVector(600.0, 0.0, 250.0)) << "the knockback still lands";
	EXPECT_EQ(CountNumbers(Other.World.get()), NumbersBefore) << "no number for a hit that reached no health";
}

TEST(AbilityHitEffectTest, PowerlessStunsAndLifesteal)
{
	FCombatWorld World;
	URpgCombatComponent* Hero = World.Spawn(URpgCombatComponent::TeamHeroes);
	URpgCombatComponent* Enemy = World.Spawn(URpgCombatComponent::TeamEnemies, FVector(200.0, 0.0, 0.0));
	// Neither power nor effect: the swing starts, but leaves no damage and no entry on the enemy
	// in its reach.
	ASSERT_TRUE(Hero->StartAbility(MakeAbility(RpgVocabulary::MeleeArc, 0.0f, 1.0f, 0.0f)));
	EXPECT_EQ(Enemy->Health, 100.0f);
	EXPECT_TRUE(Enemy->TimedEffects.IsEmpty());

	// 1.5 s outlasts the 1 s global cooldown. Without this wait, here and before the later swings,
	// StartAbility would refuse the next ability.
	World.Tick(0.5f, 3);
	const int32 NumbersBefore = CountNumbers(World.World.get());
	FRpgAbilityDef Stun = WithEffect(MakeAbility(RpgVocabulary::MeleeArc, 0.0f, 1.0f, 0.0f), RpgVocabulary::Stun, 0.0f, 2.0f);
	Stun.Id = "stun";
	ASSERT_TRUE(Hero->StartAbility(Stun));
	EXPECT_TRUE(Enemy->IsStunned());
	EXPECT_EQ(Enemy->Health, 100.0f);
	EXPECT_EQ(CountNumbers(World.World.get()), NumbersBefore);

	World.Tick(0.5f, 3);
	Hero->Health = 50.0f;
	FRpgAbilityDef Drain = WithEffect(MakeAbility(RpgVocabulary::MeleeArc, 30.0f, 1.0f, 0.0f), RpgVocabulary::Lifesteal, 50.0f);
	Drain.Id = "drain";
	ASSERT_TRUE(Hero->StartAbility(Drain));
	EXPECT_FLOAT_EQ(Enemy->Health, 70.0f);
	// Lifesteal 50 returns half of the 30 damage dealt: 50 + 15 = 65.
	EXPECT_FLOAT_EQ(Hero->Health, 65.0f);
	EXPECT_GT(CountNumbers(World.World.get()), NumbersBefore) << "a hit that reached health shows its number";

	// With these ticks 3 s have passed since the 2 s stun landed. It has run out, so it can't
	// satisfy the check for a non-empty list below.
	World.Tick(0.5f, 3);
	FRpgAbilityDef Curse = WithEffect(MakeAbility(RpgVocabulary::MeleeArc, 0.0f, 1.0f, 0.0f), FName("frostbite"), 5.0f);
	Curse.Id = "curse";
	ASSERT_TRUE(Hero->StartAbility(Curse));
	ASSERT_FALSE(Enemy->TimedEffects.IsEmpty());
	EXPECT_EQ(Enemy->TimedEffects.Last().Effect, FName("frostbite")) << "an unknown hit effect is a timed effect no rule reads";
}
