/*
 * Runs an enemy from spawn to death: each server tick it looks for the nearest living hero, closes
 * in or backs off according to its behaviour, and uses an ability or a plain attack when the gap
 * allows. Stats and looks come from a pack record. The server applies both through
 * ApplyEnemyDefAtLevel, while this class replicates just EnemyId, from which a client rebuilds the
 * looks out of its own pack. An enemy with a home breaks off a chase that strays too far. Death is
 * reported to the game mode before the body is hidden and removed.
 */
#include "RpgEnemyCharacter.h"

#include "RpgPlayerCharacter.h"

#include "AIController.h"
#include "Components/CapsuleComponent.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "Kismet/GameplayStatics.h"
#include "EngineUtils.h"
#include "Net/UnrealNetwork.h"
#include "RpgCombatComponent.h"
#include "RpgDebugShapes.h"
#include "RpgFormulas.h"
#include "RpgGameMode.h"
#include "RpgPackSubsystem.h"
#include "RpgSound.h"
#include "RpgVocabulary.h"

#include <cstdlib>

namespace
{
const FLinearColor EnemyRed(0.75f, 0.2f, 0.15f, 1.0f);
const FLinearColor PackDefaultTint(1.0f, 1.0f, 1.0f, 1.0f);

// Melee enemies stop closing in once this near, edge to edge.
constexpr float MeleeApproachGap = 136.0f;
// Ranged enemies close in beyond this; kiters back off below KiterRetreatGap.
constexpr float RangedApproachGap = 900.0f;
// Between 500 and 900 a kiter stands still, which keeps it from flickering between closing in and
// backing off.
constexpr float KiterRetreatGap = 500.0f;
constexpr float RangedAttackRange = 1500.0f;
// Larger than MeleeApproachGap, so a melee enemy that has stopped walking at 136 can already
// strike. The ranged pair above keeps the same order, 900 against 1500.
constexpr float MeleeAttackRange = 170.0f;
constexpr double BasicAttackInterval = 1.5;
constexpr double IdleVoiceHearing = 8000.0;
// A camp enemy gives up a chase this far from home and fights again once this near.
constexpr double LeashDistance = 4500.0;
constexpr double HomeReachedDistance = 300.0;

double RandomUnit()
{
	return static_cast<double>(std::rand()) / static_cast<double>(RAND_MAX);
}

FVector HorizontalDirection(const FVector& From, const FVector& To)
{
	// Gives the zero vector when both points share X and Y, so callers must cope with having no
	// direction.
	return (To - From).GetSafeNormal2D();
}

bool IsHero(const ARpgCombatCharacter* Character)
{
	return Cast<ARpgPlayerCharacter>(Character) != nullptr;
}

const URpgPackSubsystem* PacksOf(const AActor* Actor)
{
	const UGameInstance* GameInstance = UGameplayStatics::GetGameInstance(Actor);
	return GameInstance ? GameInstance->GetSubsystem<URpgPackSubsystem>() : nullptr;
}
} // namespace

ARpgEnemyCharacter::ARpgEnemyCharacter()
{
	Combat->Team = URpgCombatComponent::TeamEnemies;
	AIControllerClass = AAIController::StaticClass();
	// The engine's default covers placed pawns only. Enemies spawned during play need a controller
	// too, since character movement by default stands still without one.
	AutoPossessAI = EAutoPossessAI::PlacedInWorldOrSpawned;
}

void ARpgEnemyCharacter::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME_WITH_NOTIFY(ARpgEnemyCharacter, EnemyId, OnRep_EnemyId);
}

// The part that server and clients share: name, behaviour, size and colour, but no stats.
bool ARpgEnemyCharacter::ApplyEnemyDef(const FRpgEnemyDef& Def)
{
	DisplayName = Def.Name;
	Behaviour = Def.Behaviour;
	bIsBoss = Def.bIsBoss;

	float Scale = Def.LookScale;
	// The negated comparison also catches NaN. Without a usable scale the role decides: 2.2 for a
	// boss whatever its behaviour, 1.4 for a brute, 0.7 for a swarm, otherwise 1.
	if (!(Scale > 0.0f))
	{
		Scale = bIsBoss ? 2.2f : Behaviour == RpgVocabulary::MeleeBrute ? 1.4f : Behaviour == RpgVocabulary::Swarm ? 0.7f : 1.0f;
	}
	Scale = FMath::Clamp(Scale, 0.3f, 6.0f);
	SetActorScale3D(FVector(Scale, Scale, Scale));

	// White is what a record without a tint holds, so it stands for the usual enemy colour.
	SetBodyColor(Def.LookTint == PackDefaultTint ? EnemyRed : Def.LookTint);
	return SetStandee("enemies", Def.Id);
}

void ARpgEnemyCharacter::ApplyEnemyDefAtLevel(const FRpgEnemyDef& Def, int32 Level)
{
	// Setting the id here is what makes clients run OnRep_EnemyId, and the voice sounds are named
	// after it.
	EnemyId = Def.Id;
	Abilities = Def.Abilities;
	ApplyEnemyDef(Def);

	// The minimum wins over an inverted range.
	const int32 L = FMath::Max(FMath::Min(Level, Def.MaxLevel), Def.MinLevel);
	// With a range of 5 to 10, level 12 is held to 10 and level 3 is raised to 5. With a minimum
	// of 8 and a maximum of 6 the result is 8.
	AttackDamage = static_cast<float>(RpgFormulas::StatAtLevel(Def.BaseStats.Damage, Def.GrowthPerLevel.Damage, L));
	const float Armor = static_cast<float>(RpgFormulas::StatAtLevel(Def.BaseStats.Armor, Def.GrowthPerLevel.Armor, L));
	const float Health = static_cast<float>(RpgFormulas::StatAtLevel(Def.BaseStats.Health, Def.GrowthPerLevel.Health, L));
	// Enemies never run out of resource.
	Combat->SetStats(L, FMath::Max(Health, 1.0f), 100000.0f, Armor, 0.0f, 0.0f, true);

	if (Behaviour == RpgVocabulary::Swarm || Behaviour == RpgVocabulary::MeleeSkirmisher)
	{
		BaseWalkSpeed = 480.0f;
	}
	else if (Behaviour == RpgVocabulary::Boss)
	{
		BaseWalkSpeed = 330.0f;
	}
	else
	{
		BaseWalkSpeed = 380.0f;
	}

	const UWorld* World = GetWorld();
	// Holds back the first plain attack for a second after spawning. Abilities don't wait for it.
	NextAttackTime = (World ? World->GetTimeSeconds() : 0.0) + 1.0;
	// Must follow ApplyEnemyDef: the lift above ground uses the capsule's half height, which the
	// actor scale changes.
	SnapToGround(this);
}

// Runs on a client when the id arrives. If the pack has no such record, the enemy keeps the looks
// it had.
void ARpgEnemyCharacter::OnRep_EnemyId()
{
	const URpgPackSubsystem* Packs = PacksOf(this);
	if (const FRpgEnemyDef* Def = Packs ? Packs->FindEnemy(EnemyId) : nullptr)
	{
		ApplyEnemyDef(*Def);
	}
}

FString ARpgEnemyCharacter::GetDisplayName() const
{
	return DisplayName;
}

bool ARpgEnemyCharacter::IsRangedBehaviour() const
{
	return Behaviour == RpgVocabulary::RangedKiter || Behaviour == RpgVocabulary::Caster;
}

void ARpgEnemyCharacter::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);

	UWorld* World = GetWorld();
	// Decisions are made on the server alone. A stunned enemy also skips its voices and the leash
	// check.
	if (!World || !HasAuthority() || Combat->bDead || Combat->IsStunned())
	{
		return;
	}
	const double Now = World->GetTimeSeconds();

	ARpgCombatCharacter* Target = FindNearestPlayer();
	// Speaks only on the tick a target appears, so losing sight of every hero and finding one
	// again repeats the call.
	if (Target && !bHadTarget)
	{
		PlayVoice("aggro");
	}
	bHadTarget = Target != nullptr;

	// Zero marks a timer that hasn't started. The first idle line falls 2 to 12 seconds later,
	// which spreads out a camp that spawned together; later ones are 8 to 20 seconds apart.
	if (NextIdleVoiceTime == 0.0)
	{
		NextIdleVoiceTime = Now + 2.0 + 10.0 * RandomUnit();
	}
	else if (!Target && Now >= NextIdleVoiceTime)
	{
		// Restarted before looking for listeners, so the walk over all characters happens once per
		// interval even when nobody is near.
		NextIdleVoiceTime = Now + 8.0 + 12.0 * RandomUnit();
		bool bHeard = false;
		for (TActorIterator<ARpgCombatCharacter> It(World); It && !bHeard; ++It)
		{
			bHeard = IsHero(*It) && FVector::Dist(It->GetActorLocation(), GetActorLocation()) <= IdleVoiceHearing;
		}
		if (bHeard)
		{
			PlayVoice(std::rand() % 2 == 0 ? "idle_1" : "idle_2");
		}
	}

	if (bHasHome)
	{
		// Between 300 and 4500 the flag keeps its value. An enemy that passed 4500 therefore
		// ignores heroes all the way back to 300 instead of turning round at 4499.
		const double FromHome = FVector::Dist2D(GetActorLocation(), HomeLocation);
		if (FromHome > LeashDistance)
		{
			bReturningHome = true;
		}
		else if (FromHome < HomeReachedDistance)
		{
			bReturningHome = false;
		}
		if (bReturningHome || !Target)
		{
			if (bReturningHome || FromHome > HomeReachedDistance)
			{
				MoveTowards(HomeLocation);
			}
			return;
		}
	}
	else if (!Target)
	{
		return;
	}

	// Measured between capsule edges: centres 216 apart with two radii of 40 leave 136, where a
	// melee enemy stops. It goes negative when the capsules overlap.
	const float Gap = static_cast<float>(FVector::Dist2D(GetActorLocation(), Target->GetActorLocation())) - GetCapsuleComponent()->GetScaledCapsuleRadius() -
		Target->GetCapsuleComponent()->GetScaledCapsuleRadius();
	if (IsRangedBehaviour())
	{
		if (Gap > RangedApproachGap)
		{
			MoveTowards(Target->GetActorLocation());
		}
		else if (Behaviour == RpgVocabulary::RangedKiter && Gap < KiterRetreatGap)
		{
			MoveTowards(Target->GetActorLocation(), true);
		}
	}
	else if (Gap > MeleeApproachGap)
	{
		MoveTowards(Target->GetActorLocation());
	}
	// Tried whether or not the enemy moved this tick, so a kiter can attack while it retreats.
	TryUseAbility(Target, Gap);
}

ARpgCombatCharacter* ARpgEnemyCharacter::FindNearestPlayer() const
{
	ARpgCombatCharacter* Nearest = nullptr;
	// Starting from SightRange with a strict comparison leaves out a hero at exactly that
	// distance. Height doesn't count, as the distance is horizontal.
	double NearestDistance = SightRange;
	// Heroes only: walking every fighter (or every actor) for each enemy each tick grows with the
	// square of the enemies. Nothing is destroyed meanwhile, so the world's own list is walked rather
	// than a copy of it.
	const UWorld* World = GetWorld();
	if (!World)
	{
		return nullptr;
	}
	for (AActor* Actor : World->GetActorListOfClassInternal(ARpgPlayerCharacter::StaticClass()))
	{
		if (!Actor || !IsValid(Actor) || Actor->IsActorBeingDestroyed())
		{
			continue;
		}
		ARpgCombatCharacter* Candidate = static_cast<ARpgPlayerCharacter*>(Actor);
		if (Candidate->Combat->bDead)
		{
			continue;
		}
		const double Distance = FVector::Dist2D(GetActorLocation(), Candidate->GetActorLocation());
		if (Distance < NearestDistance)
		{
			Nearest = Candidate;
			NearestDistance = Distance;
		}
	}
	return Nearest;
}

void ARpgEnemyCharacter::TryUseAbility(ARpgCombatCharacter* Target, float Gap)
{
	UWorld* World = GetWorld();
	if (!World || !Target || Combat->IsCasting())
	{
		return;
	}
	const double Now = World->GetTimeSeconds();

	if (const URpgPackSubsystem* Packs = PacksOf(this))
	{
		// The order in the record is the priority: the first ability that is usable and reaches
		// across the gap is started, and the plain attack below is left for when there is none.
		for (const FName& AbilityId : Abilities)
		{
			const FRpgAbilityDef* Ability = Packs->FindAbility(AbilityId);
			if (!Ability || !Combat->CanUseAbility(*Ability) || Combat->GetAbilityReach(*Ability) < Gap)
			{
				continue;
			}
			FaceTowards(Target);
			// A placed area lands on the target, not at full reach straight ahead, which would miss
			// any hero nearer than the reach.
			Combat->SetAimPoint(TOptional<FVector>(Target->GetActorLocation()));
			Combat->StartAbility(*Ability);
			// Pushes the plain attack back but never brings it nearer: at time 10, one due at 10.2
			// moves to 10.5 and one due at 11 stays.
			NextAttackTime = FMath::Max(Now + 0.5, NextAttackTime);
			return;
		}
	}

	const float Range = IsRangedBehaviour() ? RangedAttackRange : MeleeAttackRange;
	if (Now < NextAttackTime || Gap > Range)
	{
		return;
	}
	NextAttackTime = Now + BasicAttackInterval;
	FaceTowards(Target);
	const float Dealt = Target->Combat->ApplyDamage(AttackDamage, Combat);
	const FVector TargetLocation = Target->GetActorLocation();
	if (IsRangedBehaviour())
	{
		DrawDebugLine(World, GetActorLocation(), TargetLocation, FColor(200, 120, 255), 0.2f, 3.0f);
	}
	else
	{
		DrawDebugLine(World, GetActorLocation(), TargetLocation, FColor(255, 70, 50), 0.2f, 8.0f);
	}
	DrawDebugText(World, TargetLocation + FVector(0.0, 0.0, 140.0), FString::Printf("-%.0f", Dealt), FColor(255, 0, 0), 0.8f, 1.2f);
}

bool ARpgEnemyCharacter::PlayVoice(const FString& Suffix)
{
	// An enemy with id "wolf" and suffix "death" asks for "wolf_death". The result lets
	// HandleDeath fall back to a common sound.
	return PlaySoundAt(this, FName(EnemyId.ToString() + "_" + Suffix), GetActorLocation(), "enemies");
}

void ARpgEnemyCharacter::HandleDeath(URpgCombatComponent* Victim, URpgCombatComponent* Killer)
{
	// Told first, while the id and level that decide experience and loot can still be read from
	// this actor. Clients have no game mode and skip it.
	if (ARpgGameMode* GameMode = GetWorld() ? GetWorld()->GetAuthGameMode<ARpgGameMode>() : nullptr)
	{
		GameMode->OnEnemyKilled(this, Killer);
	}
	if (!PlayVoice("death"))
	{
		PlaySoundAt(this, FName("enemy_die"), GetActorLocation(), "sfx");
	}
	SetActorEnableCollision(false);
	SetActorHiddenInGame(true);
	SetLifeSpan(0.5f);
	// Its controller would outlive it and be walked by every tick group for the rest of the session; it
	// goes once the pawn has gone, so the pawn's last moments are run as before.
	if (AAIController* AI = Cast<AAIController>(GetController()))
	{
		AI->SetLifeSpan(1.0f);
	}
}

void ARpgEnemyCharacter::MoveTowards(const FVector& Point, bool bAway)
{
	const FVector Direction = HorizontalDirection(GetActorLocation(), Point);
	AddMovementInput(bAway ? -Direction : Direction, 1.0f, false);
}

void ARpgEnemyCharacter::FaceTowards(const AActor* Target)
{
	// Yaw only: a pitched enemy would dash into the ground or the air.
	const FVector Direction = HorizontalDirection(GetActorLocation(), Target->GetActorLocation());
	// Straight above or below the target there is no horizontal direction, and the current
	// rotation is kept.
	if (!Direction.IsNearlyZero())
	{
		SetActorRotation(Direction.Rotation());
	}
}
