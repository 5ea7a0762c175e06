/*
 * Checks how an enemy is set up from its pack record and how it then behaves frame by frame:
 * picking a target, moving, keeping to its leash, attacking, using abilities, making sounds and
 * dying. Each test builds an FEnemyWorld, adds the records and sounds it needs, spawns enemies and
 * heroes, and then ticks the world by hand. Results are read from the enemy's fields, the hero's
 * health, the debug draw list and the log of played sounds. Table tests build a new world for each
 * case, so its clock and its random schedules start afresh.
 */
#include "EnemyTestWorld.h"
#include "Components/ProceduralMeshComponent.h"
#include "GameFramework/Controller.h"
#include "EngineUtils.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Math/RandomStream.h"
#include "RpgTelegraph.h"
#include "RpgVocabulary.h"
#include "UObject/WeakObjectPtr.h"

#include <functional>

namespace
{
// Seconds per tick. Counts of frames below are times in tenths of a second, so 20 frames are 2
// seconds. Whatever falls due between two ticks happens on the later one, which is why the timing
// checks allow one frame of delay.
constexpr float Frame = 0.1f;

// Range and Radius are in the record's units, not world units: a Range of 8 reaches a hero 700
// world units away. The cast time keeps the record's default, so a test that depends on a certain
// cast sets it afterwards.
FRpgAbilityDef MakeAbility(const char* Id, FName Shape, float Cooldown, float Range = 0.0f, float Radius = 0.0f)
{
	FRpgAbilityDef Ability;
	Ability.Id = Id;
	Ability.Name = Id;
	Ability.Shape = Shape;
	Ability.DamageType = "physical";
	Ability.BasePower = 30.0f;
	Ability.CooldownSeconds = Cooldown;
	Ability.Range = Range;
	Ability.Radius = Radius;
	return Ability;
}

// The basic-attack lines drawn since the list was last flushed, of the given thickness.
int32 CountLines(const FEnemyWorld& World, float Thickness)
{
	// The comparison of thickness is exact, which works because the values in use, 3 for ranged
	// and 8 for melee attacks, have exact float forms.
	int32 Count = 0;
	for (const FDebugDrawItem& Item : World.Drawn())
	{
		Count += Item.Kind == EDebugDrawKind::Line && Item.Thickness == Thickness;
	}
	return Count;
}

// Gives the first text in the draw list, or null when there is none. The pointer leads into the
// list itself, so it must not be used after the next flush or tick.
const FDebugDrawItem* FindText(const FEnemyWorld& World)
{
	for (const FDebugDrawItem& Item : World.Drawn())
	{
		if (Item.Kind == EDebugDrawKind::String)
		{
			return &Item;
		}
	}
	return nullptr;
}
} // namespace

// A scale of zero or less means the record gives none: the boss flag then decides first, and the
// behaviour after it. A given scale is held between 0.3 and 6. A pure white tint counts as none
// given and becomes red.
TEST(EnemySetUpTest, LookScaleAndTintFromTheRecord)
{
	struct FCase
	{
		const char* Label;
		float LookScale;
		bool bIsBoss;
		FName Behaviour;
		FLinearColor Tint;
		double ExpectedScale;
		FLinearColor ExpectedTint;
	};
	const FLinearColor White(1.0f, 1.0f, 1.0f, 1.0f);
	const FLinearColor Red(0.75f, 0.2f, 0.15f, 1.0f);
	const FLinearColor Blue(0.1f, 0.2f, 0.9f, 1.0f);
	// Differs from white only in its alpha. That it is kept shows that all four parts must be 1
	// before the red takes over.
	const FLinearColor AlmostWhite(1.0f, 1.0f, 1.0f, 0.5f);
	// The first case is a boss and a brute at once: 2.2 instead of the brute's 1.4 shows that the
	// flag comes before the behaviour. In the last two, 10 is cut down to 6 and 0.1 is raised to
	// 0.3.
	const FCase Cases[] = {
		{"a boss without a scale", 0.0f, true, RpgVocabulary::MeleeBrute, White, 2.2, Red},
		{"a brute without a scale", 0.0f, false, RpgVocabulary::MeleeBrute, White, 1.4, Red},
		{"a swarm creature without a scale", -1.0f, false, RpgVocabulary::Swarm, White, 0.7, Red},
		{"a caster without a scale", 0.0f, false, RpgVocabulary::Caster, White, 1.0, Red},
		{"an unknown behaviour", 0.0f, false, FName("wanders"), White, 1.0, Red},
		{"a scale given wins over the boss size", 1.5f, true, RpgVocabulary::Boss, Blue, 1.5, Blue},
		{"too large is clamped", 10.0f, false, RpgVocabulary::Swarm, Blue, 6.0, Blue},
		{"too small is clamped", 0.1f, false, RpgVocabulary::Swarm, AlmostWhite, 0.3, AlmostWhite},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Label);
		FEnemyWorld World;
		FRpgEnemyDef Def = MakeEnemy("wolf", Case.Behaviour, Case.LookScale);
		Def.bIsBoss = Case.bIsBoss;
		Def.LookTint = Case.Tint;
		ARpgEnemyCharacter* Enemy = World.SpawnEnemy(Def);
		ASSERT_NE(Enemy, nullptr);
		const FVector Scale = Enemy->GetActorScale3D();
		EXPECT_NEAR(Scale.X, Case.ExpectedScale, 1e-6);
		EXPECT_NEAR(Scale.Y, Case.ExpectedScale, 1e-6);
		EXPECT_NEAR(Scale.Z, Case.ExpectedScale, 1e-6);
		ASSERT_NE(Enemy->BodyMaterial, nullptr);
		FLinearColor Color;
		ASSERT_TRUE(Enemy->BodyMaterial->GetVectorParameterValue("Color", Color));
		EXPECT_EQ(Color, Case.ExpectedTint);
		EXPECT_EQ(Enemy->bIsBoss, Case.bIsBoss);
		EXPECT_EQ(Enemy->Behaviour, Case.Behaviour);
		EXPECT_EQ(Enemy->GetDisplayName(), FString("The wolf"));
		EXPECT_FALSE(Enemy->Standee->IsVisible()) << "the pack has no pictures for it";
	}
}

// The asked level is first brought into the record's range, and each stat is then its base plus
// its growth for every level above the first. Asking for 10 in a range of 3 to 6 gives level 6, so
// five steps: damage 12 + 3 * 5 = 27, armor 5 + 2 * 5 = 15 and health 100 + 20 * 5 = 200.
TEST(EnemySetUpTest, LevelWithinTheRecordsRangeAndStatsAtThatLevel)
{
	struct FCase
	{
		const char* Label;
		int32 MinLevel;
		int32 MaxLevel;
		int32 Level;
		int32 ExpectedLevel;
	};
	const FCase Cases[] = {
		{"above the range", 3, 6, 10, 6},
		{"below the range", 3, 6, 1, 3},
		{"inside the range", 3, 6, 4, 4},
		{"an inverted range gives its minimum (high)", 5, 2, 10, 5},
		{"an inverted range gives its minimum (low)", 5, 2, 1, 5},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Label);
		FEnemyWorld World;
		FRpgEnemyDef Def = MakeEnemy("wolf", RpgVocabulary::MeleeBrute);
		Def.MinLevel = Case.MinLevel;
		Def.MaxLevel = Case.MaxLevel;
		// The order of the values is health, damage, armor, here and in the growth below.
		Def.BaseStats = {100.0f, 12.0f, 5.0f};
		Def.GrowthPerLevel = {20.0f, 3.0f, 2.0f};
		Def.Abilities = {"bite", "howl"};
		// Read before the spawn, as set-up counts the one second without attacks from the current
		// time. No tick runs in between, so the sum can be compared exactly.
		const double Spawned = World.Now();
		ARpgEnemyCharacter* Enemy = World.SpawnEnemy(Def, 0.0, 0.0, Case.Level);
		ASSERT_NE(Enemy, nullptr);
		const int32 Steps = Case.ExpectedLevel - 1;
		URpgCombatComponent* Combat = Enemy->Combat;
		EXPECT_EQ(Combat->Level, Case.ExpectedLevel);
		EXPECT_FLOAT_EQ(Enemy->AttackDamage, 12.0f + 3.0f * Steps);
		EXPECT_FLOAT_EQ(Combat->Armor, 5.0f + 2.0f * Steps);
		EXPECT_FLOAT_EQ(Combat->MaxHealth, 100.0f + 20.0f * Steps);
		EXPECT_FLOAT_EQ(Combat->Health, Combat->MaxHealth);
		EXPECT_FLOAT_EQ(Combat->MaxResource, 100000.0f);
		EXPECT_FLOAT_EQ(Combat->Resource, 100000.0f);
		EXPECT_EQ(Combat->PrimaryStat, 0.0f);
		EXPECT_EQ(Combat->WeaponDamage, 0.0f);
		EXPECT_EQ(Combat->Team, URpgCombatComponent::TeamEnemies);
		EXPECT_EQ(Enemy->EnemyId, FName("wolf"));
		EXPECT_EQ(Enemy->Abilities, (TArray<FName>{"bite", "howl"}));
		EXPECT_DOUBLE_EQ(Enemy->NextAttackTime, Spawned + 1.0);
		// SpawnEnemy drops it in at a height of 200 and no tick has run, so it is set-up and not
		// gravity that brings it down to 5 above the ground.
		EXPECT_NEAR(Enemy->GetActorLocation().Z, Enemy->GetCapsuleComponent()->GetScaledCapsuleHalfHeight() + 5.0, 1e-3) << "stood on the ground";
		EXPECT_NE(Enemy->GetController(), nullptr) << "an AI controller runs it";
	}
}

// With base health of -50 the maximum is raised to 1 and the enemy starts alive; otherwise it
// would enter the world with no health to lose.
TEST(EnemySetUpTest, HealthIsAtLeastOne)
{
	FEnemyWorld World;
	FRpgEnemyDef Def = MakeEnemy("wisp", RpgVocabulary::Swarm);
	Def.BaseStats.Health = -50.0f;
	ARpgEnemyCharacter* Enemy = World.SpawnEnemy(Def);
	ASSERT_NE(Enemy, nullptr);
	EXPECT_EQ(Enemy->Combat->MaxHealth, 1.0f);
	EXPECT_EQ(Enemy->Combat->Health, 1.0f);
	EXPECT_FALSE(Enemy->Combat->bDead);
}

// Set-up picks BaseWalkSpeed from the behaviour, and the tick derives the movement component's
// speed from it. That is why each change is followed by a tick before it is read: a slow of 50
// percent turns 480 into 240.
TEST(EnemySetUpTest, WalkingSpeedByBehaviour)
{
	struct FCase
	{
		FName Behaviour;
		bool bIsBoss;
		float Expected;
	};
	const FCase Cases[] = {
		{RpgVocabulary::Swarm, false, 480.0f},
		{RpgVocabulary::MeleeSkirmisher, false, 480.0f},
		{RpgVocabulary::Boss, true, 330.0f},
		// The speed follows the behaviour, not the boss flag.
		{RpgVocabulary::MeleeBrute, true, 380.0f},
		{RpgVocabulary::RangedKiter, false, 380.0f},
		{RpgVocabulary::Caster, false, 380.0f},
		{FName("wanders"), false, 380.0f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(*Case.Behaviour.ToString());
		FEnemyWorld World;
		FRpgEnemyDef Def = MakeEnemy("wolf", Case.Behaviour);
		Def.bIsBoss = Case.bIsBoss;
		ARpgEnemyCharacter* Enemy = World.SpawnEnemy(Def);
		ASSERT_NE(Enemy, nullptr);
		EXPECT_EQ(Enemy->BaseWalkSpeed, Case.Expected);
		World.Tick(Frame);
		EXPECT_EQ(Enemy->GetCharacterMovement()->MaxWalkSpeed, Case.Expected);
		// A slow reaches the walking speed on the next frame.
		Enemy->Combat->AddTimedEffect(RpgVocabulary::Slow, 50.0f, 5.0f, nullptr);
		World.Tick(Frame);
		EXPECT_FLOAT_EQ(Enemy->GetCharacterMovement()->MaxWalkSpeed, Case.Expected * 0.5f);
	}
}

// The world is never ticked here, so everyone stays exactly where placed, and each call to
// FindNearestPlayer has to answer from the present state.
TEST(EnemyTargetTest, NearestLivingHeroStrictlyWithinSight)
{
	FEnemyWorld World;
	ARpgEnemyCharacter* Enemy = World.SpawnEnemy(MakeEnemy("wolf", RpgVocabulary::MeleeBrute));
	ASSERT_NE(Enemy, nullptr);
	EXPECT_EQ(Enemy->FindNearestPlayer(), nullptr);

	AEnemyTestHero* AtTheEdge = World.SpawnHero(4000.0);
	EXPECT_EQ(Enemy->FindNearestPlayer(), nullptr) << "exactly at the sight range is out of sight";
	// Only the horizontal distance counts.
	AEnemyTestHero* HighAbove = World.SpawnHero(0.0, 3990.0, 5000.0);
	// This hero is 3990 away on the ground plane but more than 6000 in a straight line, so a
	// distance that included height would leave it out.
	EXPECT_EQ(Enemy->FindNearestPlayer(), HighAbove);

	AEnemyTestHero* Near = World.SpawnHero(-2000.0);
	// Exactly as far away as Near but spawned later, so it may only be picked once Near is dead.
	AEnemyTestHero* AsNear = World.SpawnHero(0.0, -2000.0);
	EXPECT_EQ(Enemy->FindNearestPlayer(), Near) << "a tie goes to the first in the world";

	// A fighter of the heroes' team that is no player's hero is never a target.
	ASSERT_NE(World.World->SpawnActor<AEnemyTestAlly>(FVector(100.0, 0.0, 96.0), FRotator::ZeroRotator), nullptr);
	EXPECT_EQ(Enemy->FindNearestPlayer(), Near);

	Near->Combat->Die(nullptr);
	EXPECT_EQ(Enemy->FindNearestPlayer(), AsNear) << "the dead are ignored";

	// The range is read on each search: both heroes at 2000 now lie beyond 1500, so changing the
	// field takes effect at once.
	Enemy->SightRange = 1500.0f;
	EXPECT_EQ(Enemy->FindNearestPlayer(), nullptr);
	(void)AtTheEdge;
}

namespace
{
// The search as it was first written: every actor of the world, in spawn order, the first of a tie.
ARpgCombatCharacter* NearestByWalkingEveryActor(const ARpgEnemyCharacter* Enemy)
{
	ARpgCombatCharacter* Nearest = nullptr;
	// Starting from the sight range and accepting only smaller distances gives two rules in one: a
	// hero exactly at the range is not seen, and of two equally near heroes the earlier in the
	// list stays.
	double NearestDistance = Enemy->SightRange;
	for (AActor* Actor : Enemy->GetWorld()->GetActorListInternal())
	{
		ARpgPlayerCharacter* Hero = Cast<ARpgPlayerCharacter>(Actor);
		// A hero destroyed during this frame may still be in the actor list, so being listed is
		// not enough to count as a target.
		if (!Hero || !IsValid(Hero) || Hero->IsActorBeingDestroyed() || Hero->Combat->bDead)
		{
			continue;
		}
		const double Distance = FVector::Dist2D(Enemy->GetActorLocation(), Hero->GetActorLocation());
		if (Distance < NearestDistance)
		{
			Nearest = Hero;
			NearestDistance = Distance;
		}
	}
	return Nearest;
}

// Runs the test's step while the world ticks, so heroes come and go in the middle of a frame.
class AEnemyTestStage : public AActor
{
	GENERATED_BODY(AEnemyTestStage, AActor)

public:
	// An actor ticks only if it asks to in its constructor; without this the step would never run.
	AEnemyTestStage() { PrimaryActorTick.bCanEverTick = true; }
	void Tick(float DeltaSeconds) override
	{
		// The stage is spawned before its step is assigned, and calling an empty std::function
		// throws.
		if (Step)
		{
			Step();
		}
	}
	std::function<void()> Step;
};
} // namespace

// Makes random changes to the heroes from inside the world's tick and, after each one, compares
// the enemies' own search with the plain walk over all actors. The seed is fixed, so a failing
// step number can be reached again by running the test once more.
TEST(EnemyTargetTest, HeroesComingAndGoingMidFrameAreFoundAsByWalkingEveryActor)
{
	FEnemyWorld World;
	TArray<ARpgEnemyCharacter*> Enemies;
	// The enemies start at x = 0, 3000 and 6000, while heroes appear within 1500 of the origin.
	// With a sight range of 4000 the first sees them all, the second misses one at x = -1500, and
	// the third starts too far from any of them, so the answer of no target is compared too.
	for (int32 i = 0; i < 3; ++i)
	{
		Enemies.Add(World.SpawnEnemy(MakeEnemy("wolf", RpgVocabulary::MeleeBrute), 3000.0 * i, 0.0));
		ASSERT_NE(Enemies.Last(), nullptr);
	}
	AEnemyTestStage* Stage = World.World->SpawnActor<AEnemyTestStage>();
	ASSERT_NE(Stage, nullptr);
	// Heroes on rings around the first enemy, so that many are exactly as near as another.
	FRandomStream Random(20240611);
	TArray<AEnemyTestHero*> Heroes;
	auto SpawnTiedHero = [&](bool bDeferred) {
		// Four directions and three distances make twelve spots. Heroes soon share a spot, and
		// those tie for every enemy wherever it has walked to.
		const double Angle = 90.0 * Random.RandRange(0, 3);
		const FVector At = FVector(500.0 * Random.RandRange(1, 3), 0.0, 0.0).RotateAngleAxis(Angle, FVector::UpVector) + FVector(0.0, 0.0, 96.0);
		// The deferred spawn is left unfinished on purpose of the comparison: a hero whose
		// spawning is not complete must be treated just as the walk treats it.
		AEnemyTestHero* Hero = bDeferred ? World.World->SpawnActorDeferred<AEnemyTestHero>(AEnemyTestHero::StaticClass(), FTransform(At)) : World.SpawnHero(At.X, At.Y, At.Z);
		ASSERT_NE(Hero, nullptr);
		Heroes.Add(Hero);
	};
	int32 Checks = 0;
	int32 Found = 0;
	// Compares all the enemies at once. Found counts the answers that were a hero, so that the end
	// of the test can tell whether the comparisons were more than null against null.
	auto Check = [&](const char* What) {
		for (ARpgEnemyCharacter* Enemy : Enemies)
		{
			ARpgCombatCharacter* Expected = NearestByWalkingEveryActor(Enemy);
			EXPECT_EQ(Enemy->FindNearestPlayer(), Expected) << What << " (step " << Checks << ")";
			Found += Expected != nullptr;
		}
		++Checks;
	};
	// Draws one of six actions: 0 spawns a hero, 1 spawns one deferred, 2 destroys, 3 kills, 4
	// revives and 5 replaces. While there are no heroes, any draw spawns one instead, as the
	// others need somebody to act on.
	Stage->Step = [&] {
		const int32 Action = Random.RandRange(0, 5);
		AEnemyTestHero* Some = Heroes.IsEmpty() ? nullptr : Heroes[Random.RandRange(0, Heroes.Num() - 1)];
		if (Action <= 1 || !Some)
		{
			SpawnTiedHero(Action == 1);
			Check("a hero spawned this frame");
		}
		else if (Action == 2)
		{
			Some->Destroy();
			// Taken off the list at once, because a later step may pick any entry and must not get
			// a destroyed hero.
			Heroes.RemoveSingle(Some);
			Check("a hero destroyed this frame");
		}
		else if (Action == 3)
		{
			// The pick may be dead already, or alive in the revive step below. Such a step changes
			// nothing but is still compared.
			if (!Some->Combat->bDead)
			{
				Some->Combat->Die(nullptr);
			}
			Check("a hero died");
		}
		else if (Action == 4)
		{
			if (Some->Combat->bDead)
			{
				Some->Combat->Revive();
			}
			Check("a hero revived");
		}
		else
		{
			// Destroyed and another spawned in its place within the same frame.
			const FVector At = Some->GetActorLocation();
			// The newcomer stands on the same spot but comes later in spawn order, so it can lose
			// a tie that the old hero won. A search that kept the old hero's place in the order
			// would differ from the walk here.
			Some->Destroy();
			Heroes.RemoveSingle(Some);
			Heroes.Add(World.SpawnHero(At.X, At.Y, At.Z));
			Check("a hero replaced within the frame");
		}
	};
	World.Tick(Frame, 200);
	Check("after the last frame");
	// 200 steps and the final check make 201 checks of three enemies, so 603 answers; more than
	// 201 of them must be a hero.
	EXPECT_GT(Found, Checks) << "the steps must keep heroes in sight";
}

TEST(EnemyMovementTest, ClosesInOrKeepsItsDistanceByBehaviour)
{
	struct FCase
	{
		FName Behaviour;
		double Gap;
		double ExpectedInput; // +1 towards the hero, -1 away, 0 stands
	};
	// A kiter backs off below 500, stands from there to at least 900 and closes in at 1000. A
	// caster never backs away, even at 100. Melee fighters stop by 136, well inside their attack
	// reach of 170, so a small step by the hero does not put them out of reach.
	const FCase Cases[] = {
		{RpgVocabulary::RangedKiter, 400.0, -1.0},
		{RpgVocabulary::RangedKiter, 499.0, -1.0},
		{RpgVocabulary::RangedKiter, 500.0, 0.0},
		{RpgVocabulary::RangedKiter, 700.0, 0.0},
		{RpgVocabulary::RangedKiter, 900.0, 0.0},
		{RpgVocabulary::RangedKiter, 1000.0, 1.0},
		{RpgVocabulary::Caster, 100.0, 0.0},
		{RpgVocabulary::Caster, 400.0, 0.0},
		{RpgVocabulary::Caster, 1000.0, 1.0},
		{RpgVocabulary::MeleeBrute, 100.0, 0.0},
		{RpgVocabulary::MeleeBrute, 136.0, 0.0},
		{RpgVocabulary::MeleeBrute, 140.0, 1.0},
		{RpgVocabulary::Swarm, 3000.0, 1.0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << *Case.Behaviour.ToString() << " at a gap of " << Case.Gap);
		FEnemyWorld World;
		// The look scale of each behaviour makes its capsule wider; the gap is between the edges.
		ARpgEnemyCharacter* Enemy = World.SpawnEnemy(MakeEnemy("wolf", Case.Behaviour, 0.0f));
		AEnemyTestHero* Hero = World.SpawnHero(0.0);
		ASSERT_NE(Enemy, nullptr);
		// The hero can only be placed once set-up has scaled the enemy, since the distance between
		// centers includes both scaled radii.
		PlaceAtGap(Enemy, Hero, Case.Gap);
		World.Tick(Frame);
		EXPECT_NEAR(InputAlongX(Enemy), Case.ExpectedInput, 1e-6);
		EXPECT_NEAR(Enemy->GetLastMovementInputVector().Y, 0.0, 1e-6);
	}
}

TEST(EnemyMovementTest, WithoutATargetItStands)
{
	FEnemyWorld World;
	ARpgEnemyCharacter* Enemy = World.SpawnEnemy(MakeEnemy("wolf", RpgVocabulary::MeleeBrute));
	ASSERT_NE(Enemy, nullptr);
	// At 4500 the hero is past the sight range of 4000.
	World.SpawnHero(4500.0);
	World.Tick(Frame, 5);
	EXPECT_TRUE(Enemy->GetLastMovementInputVector().IsZero());
	EXPECT_NEAR(Enemy->GetActorLocation().X, 0.0, 1e-6);
}

// Walks one enemy through the states of its leash. Beyond 4500 from home it sets bReturningHome,
// and the flag holds until it is less than 300 from home, whatever heroes are near. The wide space
// between the two limits keeps it from turning back and forth at the edge.
TEST(EnemyLeashTest, TurnsBackFarFromHomeAndFightsAgainOnceHome)
{
	FEnemyWorld World;
	ARpgEnemyCharacter* Enemy = World.SpawnEnemy(MakeEnemy("wolf", RpgVocabulary::MeleeBrute), 4400.0);
	AEnemyTestHero* Hero = World.SpawnHero(4400.0);
	ASSERT_NE(Enemy, nullptr);
	Enemy->bHasHome = true;
	// The height of 500 is there to be ignored: measured in a straight line, the enemy at x = 4500
	// would already be past the leash.
	Enemy->HomeLocation = FVector(0.0, 0.0, 500.0);
	// Sets both positions and runs one frame, so the checks that follow see the decision made from
	// exactly these distances. The enemy's own height is kept, as it stands on the ground.
	const auto Put = [&](double EnemyX, double HeroGap) {
		const FVector At = Enemy->GetActorLocation();
		Enemy->SetActorLocation(FVector(EnemyX, 0.0, At.Z));
		PlaceAtGap(Enemy, Hero, HeroGap);
		World.Tick(Frame);
	};

	// Still within the leash: it chases the hero further out.
	Put(4400.0, 1000.0);
	EXPECT_FALSE(Enemy->bReturningHome);
	EXPECT_NEAR(InputAlongX(Enemy), 1.0, 1e-6);
	Put(4500.0, 1000.0);
	EXPECT_FALSE(Enemy->bReturningHome) << "exactly at the leash it still chases";

	// Past it: home, ignoring the hero right beside it.
	Put(4501.0, 100.0);
	EXPECT_TRUE(Enemy->bReturningHome);
	EXPECT_NEAR(InputAlongX(Enemy), -1.0, 1e-6);
	const float HeroHealth = Hero->Combat->Health;
	World.Tick(Frame, 20);
	EXPECT_EQ(Hero->Combat->Health, HeroHealth) << "no attacks on the way home";

	// At 1000 the enemy is far inside the leash with a hero in sight, so only the flag set earlier
	// can keep it walking home.
	Put(1000.0, 500.0);
	EXPECT_TRUE(Enemy->bReturningHome) << "it keeps going until it is home";
	EXPECT_NEAR(InputAlongX(Enemy), -1.0, 1e-6);
	Put(300.0, 500.0);
	EXPECT_TRUE(Enemy->bReturningHome);

	// Home: it fights again.
	Put(299.0, 500.0);
	// At 300 it was still returning and at 299 it is not: the limit itself does not count as home.
	// In the same frame it already heads for the hero.
	EXPECT_FALSE(Enemy->bReturningHome);
	EXPECT_NEAR(InputAlongX(Enemy), 1.0, 1e-6);
}

// Within 300 of home, the limit included, it stands; from 301 it walks back.
TEST(EnemyLeashTest, WithoutATargetItWalksHomeAndStandsThere)
{
	struct FCase
	{
		double FromHome;
		double ExpectedInput;
	};
	const FCase Cases[] = {{200.0, 0.0}, {300.0, 0.0}, {301.0, -1.0}, {3000.0, -1.0}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.FromHome << " from home");
		FEnemyWorld World;
		ARpgEnemyCharacter* Enemy = World.SpawnEnemy(MakeEnemy("wolf", RpgVocabulary::Caster), Case.FromHome);
		ASSERT_NE(Enemy, nullptr);
		Enemy->bHasHome = true;
		// Home lies below the ground, so even the first case is more than 350 away in a straight
		// line. That it stands there shows that only the horizontal distance counts.
		Enemy->HomeLocation = FVector(0.0, 0.0, -300.0);
		World.Tick(Frame);
		EXPECT_NEAR(InputAlongX(Enemy), Case.ExpectedInput, 1e-6);
		// The flag belongs to breaking the leash. An idle walk home does not set it.
		EXPECT_FALSE(Enemy->bReturningHome);
	}
}

// Ranged behaviours hit up to a gap of 1500 with a thin violet line, melee ones at close quarters
// with a thick ember line. Movement is switched off so that the gap stays as placed for the whole
// case.
TEST(EnemyAttackTest, BasicAttackRangeLookAndCadence)
{
	struct FCase
	{
		FName Behaviour;
		double Gap;
		bool bHits;
		float Thickness;
		FColor LineColor;
	};
	const FColor Violet(200, 120, 255);
	const FColor Ember(255, 70, 50);
	const FCase Cases[] = {
		{RpgVocabulary::RangedKiter, 700.0, true, 3.0f, Violet},
		{RpgVocabulary::Caster, 400.0, true, 3.0f, Violet},
		{RpgVocabulary::Caster, 1500.0, true, 3.0f, Violet},
		{RpgVocabulary::Caster, 1501.0, false, 3.0f, Violet},
		{RpgVocabulary::MeleeBrute, 100.0, true, 8.0f, Ember},
		{RpgVocabulary::Swarm, 130.0, true, 8.0f, Ember},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << *Case.Behaviour.ToString() << " at a gap of " << Case.Gap);
		FEnemyWorld World;
		ARpgEnemyCharacter* Enemy = World.SpawnEnemy(MakeEnemy("wolf", Case.Behaviour));
		AEnemyTestHero* Hero = World.SpawnHero(0.0);
		ASSERT_NE(Enemy, nullptr);
		Enemy->GetCharacterMovement()->DisableMovement();
		PlaceAtGap(Enemy, Hero, Case.Gap);

		TArray<double> AttackTimes;
		const double Start = World.Now();
		// 45 frames are 4.5 seconds. With the first attack at about 1.0 and 1.5 seconds between
		// attacks, the others follow at about 2.5 and 4.0; a fourth would come at about 5.5, after
		// the loop.
		for (int32 i = 0; i < 45; ++i)
		{
			// A line lives for 0.2 seconds, which is two frames. Without the flush the same attack
			// would be counted again on the next frame.
			World.World->GetDebugDrawList().Flush();
			const float Before = Hero->Combat->Health;
			World.Tick(Frame);
			const int32 Lines = CountLines(World, Case.Thickness);
			// A frame without an attack line must leave the hero's health alone, which ties the
			// damage to the frame that draws the line.
			if (Lines == 0)
			{
				EXPECT_EQ(Hero->Combat->Health, Before);
				continue;
			}
			EXPECT_EQ(Lines, 1);
			AttackTimes.Add(World.Now());
			// The hero has no armor, so the record's damage of 10 arrives whole. Near a million a
			// float still resolves sixteenths, so the difference is not lost to rounding.
			EXPECT_FLOAT_EQ(Before - Hero->Combat->Health, 10.0f);
			const FDebugDrawItem* Line = nullptr;
			for (const FDebugDrawItem& Item : World.Drawn())
			{
				Line = Item.Kind == EDebugDrawKind::Line ? &Item : Line;
			}
			ASSERT_NE(Line, nullptr);
			EXPECT_EQ(Line->Color, Case.LineColor);
			const FDebugDrawItem* Text = FindText(World);
			ASSERT_NE(Text, nullptr);
			EXPECT_EQ(Text->Text, FString("-10"));
			EXPECT_EQ(Text->Color, FColor(255, 0, 0));
			EXPECT_FLOAT_EQ(Text->FontScale, 1.2f);
			EXPECT_NEAR(Text->Location.Z, Hero->GetActorLocation().Z + 140.0, 1e-3);
			EXPECT_NEAR(Text->ExpireTime - World.Now(), 0.8, 1e-3);
			EXPECT_NEAR(Line->ExpireTime - World.Now(), 0.2, 1e-3);
			EXPECT_NEAR(Enemy->GetActorRotation().Yaw, 0.0, 1e-6) << "it faces the hero";
		}
		// At 1501 the caster is one unit too far and cannot walk closer, so no attack may come in
		// the whole 4.5 seconds.
		if (!Case.bHits)
		{
			EXPECT_TRUE(AttackTimes.IsEmpty());
			continue;
		}
		// The first second after set-up holds no attack; then one every 1.5 seconds.
		ASSERT_EQ(AttackTimes.Num(), 3);
		EXPECT_GE(AttackTimes[0] - Start, 1.0 - 1e-6);
		EXPECT_LT(AttackTimes[0] - Start, 1.0 + Frame + 1e-6);
		EXPECT_NEAR(AttackTimes[1] - AttackTimes[0], 1.5, Frame + 1e-6);
		// The pause may run up to a frame long, because an attack waits for the next tick, but it
		// may never be shorter than 1.5 seconds.
		EXPECT_GE(AttackTimes[1] - AttackTimes[0], 1.5 - 1e-6);
		EXPECT_GE(AttackTimes[2] - AttackTimes[1], 1.5 - 1e-6);
	}
}

TEST(EnemyAttackTest, MeleeOutOfReachByOneUnitDoesNotAttack)
{
	FEnemyWorld World;
	ARpgEnemyCharacter* Enemy = World.SpawnEnemy(MakeEnemy("wolf", RpgVocabulary::MeleeBrute));
	AEnemyTestHero* Hero = World.SpawnHero(0.0);
	ASSERT_NE(Enemy, nullptr);
	Enemy->GetCharacterMovement()->DisableMovement();
	PlaceAtGap(Enemy, Hero, 171.0);
	// Two seconds go by, so the hold after set-up is over and only the distance prevents an
	// attack. One unit closer, the very next frame must bring one.
	World.Tick(Frame, 20);
	EXPECT_EQ(Hero->Combat->Health, Hero->Combat->MaxHealth);
	PlaceAtGap(Enemy, Hero, 170.0);
	World.Tick(Frame);
	EXPECT_LT(Hero->Combat->Health, Hero->Combat->MaxHealth);
}

TEST(EnemyAttackTest, FullyAbsorbedHitStillShowsItsNumber)
{
	FEnemyWorld World;
	ARpgEnemyCharacter* Enemy = World.SpawnEnemy(MakeEnemy("wolf", RpgVocabulary::MeleeBrute));
	AEnemyTestHero* Hero = World.SpawnHero(0.0);
	ASSERT_NE(Enemy, nullptr);
	Enemy->GetCharacterMovement()->DisableMovement();
	PlaceAtGap(Enemy, Hero, 50.0);
	Hero->Combat->AddShield(500.0f, 30.0f);
	// 1.1 seconds are enough for the first attack and too short for a second, so the shield loses
	// exactly one hit: 500 - 10 = 490. The number shown is the health lost, not the damage dealt,
	// hence the zero.
	World.Tick(Frame, 11);
	const FDebugDrawItem* Text = FindText(World);
	ASSERT_NE(Text, nullptr);
	EXPECT_EQ(Text->Text, FString("-0"));
	EXPECT_EQ(Hero->Combat->Health, Hero->Combat->MaxHealth);
	EXPECT_FLOAT_EQ(Hero->Combat->Shield, 490.0f);
}

// Follows one enemy through a whole round: too far for its ability, casting it, basic attacks
// during the cooldown of 6 seconds, and the ability again. An id that the pack does not know must
// not stop the search through the rest of the list.
TEST(EnemyAbilityTest, FirstUsableAbilityInReachThenBasicAttacksWhileItCoolsDown)
{
	FEnemyWorld World;
	// Listed first but not in the pack: skipped.
	World.AddAbility(MakeAbility("maul", RpgVocabulary::MeleeArc, 6.0f));
	FRpgEnemyDef Def = MakeEnemy("bear", RpgVocabulary::MeleeBrute);
	Def.Abilities = {"missing", "maul"};
	ARpgEnemyCharacter* Enemy = World.SpawnEnemy(Def);
	AEnemyTestHero* Hero = World.SpawnHero(0.0);
	ASSERT_NE(Enemy, nullptr);
	Enemy->GetCharacterMovement()->DisableMovement();

	// Out of the maul's reach of 250: nothing, and it walks closer.
	PlaceAtGap(Enemy, Hero, 260.0);
	World.Tick(Frame);
	EXPECT_FALSE(Enemy->Combat->IsCasting());
	EXPECT_FALSE(Enemy->Combat->Cooldowns.Contains(FName("maul")));

	PlaceAtGap(Enemy, Hero, 200.0);
	World.Tick(Frame);
	const double Started = World.Now();
	EXPECT_TRUE(Enemy->Combat->IsCasting()) << "an enemy's arc is cast";
	ASSERT_TRUE(Enemy->Combat->Cooldowns.Contains(FName("maul")));
	// Kept as a mark: a later end time on the same ability can only come from a second use.
	const double FirstCooldownEnd = Enemy->Combat->Cooldowns[FName("maul")];
	// Set up at 0, so the first second's hold is still longer than the half second after an ability.
	EXPECT_DOUBLE_EQ(Enemy->NextAttackTime, 1.0);
	World.Tick(Frame);
	EXPECT_EQ(Enemy->GetCharacterMovement()->MaxWalkSpeed, 0.0f) << "it stands while casting";

	// Close enough for a basic attack while the maul cools down.
	PlaceAtGap(Enemy, Hero, 120.0);
	TArray<double> Basics;
	double MaulLanded = 0.0;
	// 50 frames end about 5.1 seconds after the cast began, still inside the cooldown of 6, so a
	// second maul cannot be mistaken for the first one landing.
	for (int32 i = 0; i < 50 && World.Now() < Started + 5.5; ++i)
	{
		World.World->GetDebugDrawList().Flush();
		const float Before = Hero->Combat->Health;
		World.Tick(Frame);
		// Only basic attacks draw a line of thickness 8. A loss of health on a frame without one
		// is therefore the maul, and only its first hit is noted.
		if (CountLines(World, 8.0f) > 0)
		{
			Basics.Add(World.Now());
			EXPECT_FALSE(Enemy->Combat->IsCasting());
		}
		else if (Hero->Combat->Health < Before && MaulLanded == 0.0)
		{
			MaulLanded = World.Now();
		}
	}
	EXPECT_GE(MaulLanded - Started, 0.75 - 1e-6) << "the maul lands when its cast ends";
	// The hold ends at 1.0 and the loop at about 5.3 on the world's clock, so basic attacks near
	// 1.0, 2.5 and 4.0 fit. The limits of 2 and 4 leave room for one fewer or one more.
	ASSERT_GE(Basics.Num(), 2);
	for (int32 i = 1; i < Basics.Num(); ++i)
	{
		EXPECT_GE(Basics[i] - Basics[i - 1], 1.5 - 1e-6);
	}
	EXPECT_LE(Basics.Num(), 4);

	// Once the maul is ready again it comes before the basic attack.
	World.Tick(Frame, 15);
	EXPECT_GT(Enemy->Combat->Cooldowns[FName("maul")], FirstCooldownEnd) << "used a second time";
}

TEST(EnemyAbilityTest, UsingAnAbilityHoldsTheBasicAttackHalfASecond)
{
	FEnemyWorld World;
	World.AddAbility(MakeAbility("spit", RpgVocabulary::Projectile, 10.0f, 8.0f));
	FRpgEnemyDef Def = MakeEnemy("toad", RpgVocabulary::RangedKiter);
	Def.Abilities = {"spit"};
	ARpgEnemyCharacter* Enemy = World.SpawnEnemy(Def);
	AEnemyTestHero* Hero = World.SpawnHero(0.0);
	ASSERT_NE(Enemy, nullptr);
	Enemy->GetCharacterMovement()->DisableMovement();
	PlaceAtGap(Enemy, Hero, 700.0);
	// Gets past the first second, whose longer hold would otherwise hide the half second set by an
	// ability.
	World.Tick(Frame, 15);
	// Beyond the first second, an ability sets the hold from now.
	Enemy->Combat->Cooldowns.Empty();
	Enemy->Combat->GlobalCooldownEnd = 0.0;
	// The cooldowns, the global cooldown and the attack hold are now all open, so the ability and
	// the basic attack are both possible on the next frame. The ability goes first, and the later
	// of the old hold and now + 0.5 is the latter.
	Enemy->NextAttackTime = 0.0;
	World.Tick(Frame);
	EXPECT_TRUE(Enemy->Combat->Cooldowns.Contains(FName("spit")));
	EXPECT_NEAR(Enemy->NextAttackTime, World.Now() + 0.5, 1e-9);
}

TEST(EnemyAbilityTest, PlacedAreaLandsOnTheTarget)
{
	FEnemyWorld World;
	// A circle 8 out with a radius of 1.5: straight ahead at full reach it would miss the hero at 300.
	FRpgAbilityDef Slam = MakeAbility("slam", RpgVocabulary::AreaCircle, 10.0f, 8.0f, 1.5f);
	// Without a cast the slam lands as soon as it is used, so the hero cannot have moved out of
	// it.
	Slam.CastTimeSeconds = 0.0f;
	World.AddAbility(Slam);
	FRpgEnemyDef Def = MakeEnemy("ogre", RpgVocabulary::Caster);
	Def.Abilities = {"slam"};
	// Its basic attacks do no harm, so only the slam can hurt.
	Def.BaseStats.Damage = 0.0f;
	ARpgEnemyCharacter* Enemy = World.SpawnEnemy(Def);
	AEnemyTestHero* Hero = World.SpawnHero(0.0);
	ASSERT_NE(Enemy, nullptr);
	Enemy->GetCharacterMovement()->DisableMovement();
	PlaceAtGap(Enemy, Hero, 300.0);
	World.Tick(Frame, 2);
	EXPECT_TRUE(Enemy->Combat->Cooldowns.Contains(FName("slam")));
	World.Tick(Frame, 10);
	EXPECT_LT(Hero->Combat->Health, Hero->Combat->MaxHealth);
}

TEST(EnemyAbilityTest, APlacedAreasWarningLiesOnTheGroundUnderTheTargetWhateverTheCastersSize)
{
	// The ground's top is at z = 0 and the hero stands on it.
	for (const double Scale : {2.2, 1.0, 0.7})
	{
		FEnemyWorld World;
		FRpgAbilityDef Slam = MakeAbility("slam", RpgVocabulary::AreaCircle, 10.0f, 8.0f, 1.5f);
		// The long cast keeps the warning in the world when it is looked for after 0.2 seconds.
		Slam.CastTimeSeconds = 1.5f;
		World.AddAbility(Slam);
		FRpgEnemyDef Def = MakeEnemy("ogre", RpgVocabulary::Caster);
		Def.Abilities = {"slam"};
		ARpgEnemyCharacter* Enemy = World.SpawnEnemy(Def);
		ASSERT_NE(Enemy, nullptr);
		// Scaled before PlaceAtGap, which measures from the scaled radii. The sizes put the
		// caster's center at different heights above its feet, and the warning's height must not
		// follow from them.
		Enemy->SetActorScale3D(FVector(Scale));
		Enemy->GetCharacterMovement()->DisableMovement();
		AEnemyTestHero* Hero = World.SpawnHero(0.0);
		PlaceAtGap(Enemy, Hero, 300.0);
		World.Tick(Frame, 2);
		ARpgTelegraph* Telegraph = nullptr;
		for (TActorIterator<ARpgTelegraph> It(World.World.get()); It; ++It)
		{
			Telegraph = *It;
		}
		ASSERT_NE(Telegraph, nullptr) << "scale " << Scale;
		EXPECT_NEAR(Telegraph->GetActorLocation().Z, 0.0, 1.0) << "scale " << Scale;
		// The warning lies at the hero's x rather than at full range ahead of the caster.
		EXPECT_NEAR(Telegraph->GetActorLocation().X, Hero->GetActorLocation().X, 1.0) << "scale " << Scale;
	}
}

// The stun lasts 3 seconds. After 2 the enemy has neither moved, attacked nor noticed the hero,
// although one stands in plain sight; after 3.5 it has.
TEST(EnemyStateTest, StunnedEnemiesDoNothing)
{
	FEnemyWorld World;
	World.Folder.WriteSound("enemies", "wolf_aggro");
	ARpgEnemyCharacter* Enemy = World.SpawnEnemy(MakeEnemy("wolf", RpgVocabulary::MeleeBrute));
	AEnemyTestHero* Hero = World.SpawnHero(0.0);
	ASSERT_NE(Enemy, nullptr);
	PlaceAtGap(Enemy, Hero, 500.0);
	Enemy->Combat->AddTimedEffect(RpgVocabulary::Stun, 0.0f, 3.0f, nullptr);
	World.Tick(Frame, 20);
	EXPECT_TRUE(Enemy->GetLastMovementInputVector().IsZero());
	// The sighting is not recorded during the stun, so the aggro sound is only put off and still
	// comes afterwards.
	EXPECT_FALSE(Enemy->bHadTarget);
	EXPECT_FALSE(World.Played("wolf_aggro"));
	EXPECT_EQ(Hero->Combat->Health, Hero->Combat->MaxHealth);
	World.Tick(Frame, 15);
	EXPECT_TRUE(Enemy->bHadTarget) << "it acts again once the stun is over";
	EXPECT_TRUE(World.Played("wolf_aggro"));
}

// The sound marks the change from no target to some target, which bHadTarget remembers between
// frames. A change of target, or another hero in view, does not set it off.
TEST(EnemyVoiceTest, AggroOncePerSightingOfAHero)
{
	FEnemyWorld World;
	World.Folder.WriteSound("enemies", "wolf_aggro");
	ARpgEnemyCharacter* Enemy = World.SpawnEnemy(MakeEnemy("wolf", RpgVocabulary::Caster));
	AEnemyTestHero* Hero = World.SpawnHero(5000.0);
	ASSERT_NE(Enemy, nullptr);
	Enemy->GetCharacterMovement()->DisableMovement();
	World.Tick(Frame, 3);
	ASSERT_NE(World.Sound(), nullptr);
	EXPECT_FALSE(World.Played("wolf_aggro"));

	Hero->SetActorLocation(FVector(2000.0, 0.0, 96.0));
	World.Tick(Frame);
	ASSERT_TRUE(World.Played("wolf_aggro"));
	// LastPlayed holds the time of the latest play for each sound. The same value later means it
	// has not played again, and a greater one means it has.
	const double FirstCall = World.Sound()->LastPlayed[FName("wolf_aggro")];
	// A second hero in sight is no new sighting.
	World.SpawnHero(1000.0);
	World.Tick(Frame, 5);
	EXPECT_EQ(World.Sound()->LastPlayed[FName("wolf_aggro")], FirstCall);

	// Every target lost for one frame, then seen again.
	Enemy->SightRange = 500.0f;
	// The heroes stand at 1000 and 2000, so a range of 500 loses both at once. One frame without a
	// target is enough for the next sighting to count as new.
	World.Tick(Frame);
	EXPECT_FALSE(Enemy->bHadTarget);
	Enemy->SightRange = 4000.0f;
	World.Tick(Frame);
	EXPECT_GT(World.Sound()->LastPlayed[FName("wolf_aggro")], FirstCall);
}

// Earshot ends somewhere between 7900 and 8100, about twice the sight range. The dead hero at 7900
// still counts as a listener, though an enemy would never target it.
TEST(EnemyVoiceTest, IdleVoicesOnlyWhenAHeroIsWithinEarshot)
{
	struct FCase
	{
		double HeroX;
		bool bAlive;
		bool bHeard;
	};
	// Out of sight (4000) in every case, so the enemy stays idle.
	const FCase Cases[] = {{6000.0, true, true}, {7900.0, false, true}, {8100.0, true, false}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << "a hero at " << Case.HeroX);
		FEnemyWorld World;
		World.Folder.WriteSound("enemies", "wolf_idle_1");
		World.Folder.WriteSound("enemies", "wolf_idle_2");
		ARpgEnemyCharacter* Enemy = World.SpawnEnemy(MakeEnemy("wolf", RpgVocabulary::MeleeBrute));
		AEnemyTestHero* Hero = World.SpawnHero(Case.HeroX);
		ASSERT_NE(Enemy, nullptr);
		if (!Case.bAlive)
		{
			Hero->Combat->Die(nullptr);
		}
		World.Tick(Frame);
		// The first tick picks a time 2 to 12 seconds ahead, so that is when the schedule can
		// first be read.
		const double Scheduled = Enemy->NextIdleVoiceTime - World.Now();
		EXPECT_GE(Scheduled, 2.0 - 1e-6);
		EXPECT_LE(Scheduled, 12.0 + 1e-6);
		// 12.5 seconds are longer than the longest first wait of 12, so a voice has fallen due
		// whatever time was drawn.
		World.Tick(Frame, 125);
		// Which of the two numbered voices plays is left open, so either will do.
		EXPECT_EQ(World.Played("wolf_idle_1") || World.Played("wolf_idle_2"), Case.bHeard);
		const double Next = Enemy->NextIdleVoiceTime - World.Now();
		// The next time is set even when no hero was near enough to hear, so a silent turn does
		// not end the idle voices.
		EXPECT_GT(Next, 0.0) << "rescheduled";
		EXPECT_LE(Next, 20.0 + 1e-6);
	}
}

// The presence of the enemy's own death sound in the pack folder decides which one plays; the
// common cry is only the fallback. The body is hidden and stops colliding at once, but stays in
// the world for half a second.
TEST(EnemyDeathTest, DeathVoiceOrTheCommonCryThenGone)
{
	struct FCase
	{
		const char* Label;
		bool bOwnDeathVoice;
		const char* Expected;
		const char* NotExpected;
	};
	const FCase Cases[] = {
		{"its own death voice", true, "wolf_death", "enemy_die"},
		{"no death voice of its own", false, "enemy_die", "wolf_death"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Label);
		FEnemyWorld World;
		World.Folder.WriteSound("sfx", "enemy_die");
		if (Case.bOwnDeathVoice)
		{
			World.Folder.WriteSound("enemies", "wolf_death");
		}
		ARpgEnemyCharacter* Enemy = World.SpawnEnemy(MakeEnemy("wolf", RpgVocabulary::MeleeBrute));
		AEnemyTestHero* Hero = World.SpawnHero(0.0);
		ASSERT_NE(Enemy, nullptr);
		PlaceAtGap(Enemy, Hero, 100.0);
		World.Tick(Frame);
		// The enemy is destroyed during the ticks below, after which the plain pointer may not be
		// followed; the weak one can still be asked.
		const TWeakObjectPtr<ARpgEnemyCharacter> Weak(Enemy);

		Enemy->Combat->ApplyDamage(1.0e6f, Hero->Combat);
		ASSERT_TRUE(Enemy->Combat->bDead);
		EXPECT_TRUE(World.Played(Case.Expected));
		EXPECT_FALSE(World.Played(Case.NotExpected));
		EXPECT_TRUE(Enemy->IsHidden());
		EXPECT_FALSE(Enemy->GetActorEnableCollision());
		EXPECT_NEAR(Enemy->GetLifeSpan(), 0.5f, 1e-6);

		// A dead enemy no longer acts.
		const float HeroHealth = Hero->Combat->Health;
		World.Tick(Frame, 4);
		ASSERT_TRUE(Weak.IsValid());
		EXPECT_EQ(Hero->Combat->Health, HeroHealth);
		EXPECT_TRUE(Enemy->GetLastMovementInputVector().IsZero());
		// Four frames after its death, at 0.4 seconds, the body is still there. Two more make 0.6,
		// past its life span of 0.5.
		World.Tick(Frame, 2);
		EXPECT_FALSE(Weak.IsValid()) << "removed half a second after its death";
	}
}

// The controller is an actor of its own and does not go with the body. At 0.6 seconds after the
// death the body is gone and the controller remains; by 1.1 seconds it must be gone as well.
TEST(EnemyDeathTest, ItsControllerGoesAfterItsBody)
{
	FEnemyWorld World;
	ARpgEnemyCharacter* Enemy = World.SpawnEnemy(MakeEnemy("wolf", RpgVocabulary::MeleeBrute));
	AEnemyTestHero* Hero = World.SpawnHero(0.0);
	ASSERT_NE(Enemy, nullptr);
	World.Tick(Frame);
	const TWeakObjectPtr<ARpgEnemyCharacter> Body(Enemy);
	// Taken while the enemy lives, since there is no body left to ask for its controller later.
	const TWeakObjectPtr<AController> Controller(Enemy->GetController());
	ASSERT_TRUE(Controller.IsValid());

	Enemy->Combat->ApplyDamage(1.0e6f, Hero->Combat);
	ASSERT_TRUE(Enemy->Combat->bDead);
	World.Tick(Frame, 6);
	EXPECT_FALSE(Body.IsValid());
	EXPECT_TRUE(Controller.IsValid()) << "it stays while the body is there";
	World.Tick(Frame, 5);
	EXPECT_FALSE(Controller.IsValid()) << "a controller with nothing to run would stay for the whole session";
}
