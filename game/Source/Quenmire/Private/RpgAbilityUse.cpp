// How a combatant uses an ability: checks, costs and cooldowns, the cast, and what each shape hits.

#include "Engine/World.h"
#include "GameFramework/Character.h"
#include "GameFramework/Pawn.h"
#include "RpgCombatComponent.h"
#include "RpgDebugShapes.h"
#include "RpgEffectBurst.h"
#include "RpgFormulas.h"
#include "RpgSound.h"
#include "RpgTelegraph.h"
#include "RpgVocabulary.h"

#include <cmath>

namespace
{
const FString SfxFolder = "sfx";

// Yaw of the horizontal part of a direction; 0 when it has none.
FRotator FlatYaw(const FVector& Direction)
{
	const FVector Flat = Direction.GetSafeNormal2D();
	return Flat.IsZero() ? FRotator::ZeroRotator : FRotator(0.0, Flat.Rotation().Yaw, 0.0);
}

FVector OwnerForward(const AActor* Owner)
{
	return Owner ? Owner->GetActorForwardVector() : FVector::ForwardVector;
}
} // namespace

// Pure calculation with no combatant state, so the cast time can be worked out without a component
// at hand.
double URpgCombatComponent::CastTime(FName Shape, double CooldownSeconds, double CastTimeSeconds)
{
	return RpgFormulas::CastTime(Shape, CooldownSeconds, CastTimeSeconds);
}

bool URpgCombatComponent::CanUseAbility(const FRpgAbilityDef& Ability) const
{
	if (bDead || IsStunned() || IsCasting())
	{
		return false;
	}
	const double Now = GetNow();
	if (Now < GlobalCooldownEnd)
	{
		return false;
	}
	if (const double* End = Cooldowns.Find(Ability.Id); End && Now < *End)
	{
		return false;
	}
	// A cost equal to the resource left is affordable: 30 passes with 30 left and fails with 29.9.
	return !(Ability.ResourceCost > Resource);
}

// Pays at the start of the cast, not at its end: resource and cooldowns are taken here and
// CancelCast gives nothing back. True means the ability was started, not that it hit anything.
bool URpgCombatComponent::StartAbility(const FRpgAbilityDef& Ability)
{
	if (!CanUseAbility(Ability))
	{
		return false;
	}
	const double Now = GetNow();
	// A cost below zero never pays resource back.
	Resource -= FMath::Max(Ability.ResourceCost, 0.0f);
	GlobalCooldownEnd = Now + 1.0;
	// The ability's own cooldown lasts at least as long as the global one: 0.4 seconds becomes 1,
	// while 8 stays 8. The replicated list has to be rebuilt after this.
	Cooldowns.Add(Ability.Id, Now + FMath::Max(static_cast<double>(Ability.CooldownSeconds), 1.0));
	RebuildNetCooldowns();

	float Seconds = static_cast<float>(CastTime(Ability.Shape, Ability.CooldownSeconds, Ability.CastTimeSeconds));
	if (Team == TeamEnemies && NeedsGroundTelegraph(Ability))
	{
		// Enemy areas, cones and arcs always give three quarters of a second of warning.
		Seconds = FMath::Max(Seconds, 0.75f);
	}

	AActor* Owner = GetOwner();
	if (Seconds > 0.0f && Owner)
	{
		// Position, direction and aim point are recorded now because the cast ends in a later
		// tick, when all three may have changed. GetCastAim and FinishCast decide which of them
		// still count.
		FRpgPendingCast Pending;
		Pending.Ability = Ability;
		Pending.StartTime = Now;
		Pending.EndTime = Now + Seconds;
		Pending.Origin = Owner->GetActorLocation();
		Pending.Forward = OwnerForward(Owner);
		// A circle cast at a distance stays where it was aimed. Everything else, including a
		// circle with Range 0 around the caster, moves along with them.
		Pending.bFollowCaster = !(Ability.Shape == RpgVocabulary::AreaCircle && Ability.Range > 0.0f);
		Pending.bHadAimPoint = bHasAimPoint;
		Pending.AimPointAtStart = AimPoint;
		// A long cast holds the global cooldown to its end: started at 10 with 2.5 seconds, it
		// blocks other abilities until 12.5 instead of 11.
		GlobalCooldownEnd = FMath::Max(GlobalCooldownEnd, Pending.EndTime);
		CastInfo = FRpgCastInfo{Ability.Name, Pending.StartTime, Pending.EndTime};

		FVector Centre;
		float Radius = 0.0f;
		float HalfAngle = 0.0f;
		if (GetTelegraphGeometry(this, Ability, Pending.Origin, Pending.Forward, Centre, Radius, HalfAngle))
		{
			Pending.Telegraph = SpawnTelegraph(GetWorld(), Centre, Pending.Forward, Radius, HalfAngle, Seconds, Team == TeamEnemies);
		}
		PendingCast = Pending;
	}
	else
	{
		ExecuteAbility(Ability, Owner ? Owner->GetActorLocation() : FVector::ZeroVector, OwnerForward(Owner));
	}
	return true;
}

// Works with or without a cast under way, so Die, Revive and a stun in TickComponent can call it
// freely. The telegraph goes too, or it would announce a hit that never comes.
void URpgCombatComponent::CancelCast()
{
	if (PendingCast.IsSet())
	{
		if (ARpgTelegraph* Telegraph = PendingCast.GetValue().Telegraph.Get())
		{
			Telegraph->Destroy();
		}
		PendingCast.Reset();
	}
	CastInfo = FRpgCastInfo();
}

// A cast that does not follow keeps its recorded place and direction. A following enemy uses its
// current place with the recorded direction; any other follower uses both as they are now, so a
// player can still turn while casting.
void URpgCombatComponent::GetCastAim(const FRpgPendingCast& Pending, FVector& OutOrigin, FVector& OutForward) const
{
	OutOrigin = Pending.Origin;
	OutForward = Pending.Forward;
	const AActor* Owner = GetOwner();
	if (Pending.bFollowCaster && Owner)
	{
		OutOrigin = Owner->GetActorLocation();
		// An enemy keeps the direction it had when the cast began.
		if (Team != TeamEnemies)
		{
			OutForward = OwnerForward(Owner);
		}
	}
}

// Reads PendingCast without testing it, so a cast must be pending; TickComponent checks that
// first. The aim comes from GetCastAim, as in FinishCast, so the warning moves to where the hit
// will land.
void URpgCombatComponent::FollowCastTelegraph()
{
	const FRpgPendingCast& Pending = PendingCast.GetValue();
	ARpgTelegraph* Telegraph = Pending.Telegraph.Get();
	if (!Telegraph || !Pending.bFollowCaster)
	{
		return;
	}
	FVector Origin, Forward, Centre;
	float Radius = 0.0f;
	float HalfAngle = 0.0f;
	GetCastAim(Pending, Origin, Forward);
	if (GetTelegraphGeometry(this, Pending.Ability, Origin, Forward, Centre, Radius, HalfAngle))
	{
		Telegraph->SetActorLocationAndRotation(Centre, FlatYaw(Forward));
	}
}

void URpgCombatComponent::FinishCast()
{
	// A copy, since the reset on the next line destroys the stored cast. Clearing comes before
	// ExecuteAbility so that anything the hit sets off finds no cast still pending.
	const FRpgPendingCast Pending = PendingCast.GetValue();
	PendingCast.Reset();
	CastInfo = FRpgCastInfo();
	if (ARpgTelegraph* Telegraph = Pending.Telegraph.Get())
	{
		Telegraph->Destroy();
	}
	FVector Origin, Forward;
	GetCastAim(Pending, Origin, Forward);
	// A request made during the cast does not move the cast's target.
	bHasAimPoint = Pending.bHadAimPoint;
	AimPoint = Pending.bHadAimPoint ? Pending.AimPointAtStart : FVector::ZeroVector;
	ExecuteAbility(Pending.Ability, Origin, Forward);
}

void URpgCombatComponent::SetAimPoint(const TOptional<FVector>& Point)
{
	bHasAimPoint = Point.IsSet();
	AimPoint = Point.Get(FVector::ZeroVector);
}

// Turns Range into world units, 100 to one, with limits by shape. A melee arc of Range 2 reaches
// 250, 3 reaches 300 and 5 reaches 350. A circle without Range answers with its radius, at least
// 300; ExecuteAbility sizes the hit itself.
float URpgCombatComponent::GetAbilityReach(const FRpgAbilityDef& Ability) const
{
	const float R = Ability.Range * 100.0f;
	if (Ability.Shape == RpgVocabulary::MeleeArc)
	{
		return FMath::Clamp(R, 250.0f, 350.0f);
	}
	if (Ability.Shape == RpgVocabulary::Cone)
	{
		return FMath::Max(R, 250.0f);
	}
	if (Ability.Shape == RpgVocabulary::AreaCircle && !(R > 0.0f))
	{
		return FMath::Max(Ability.Radius * 100.0f, 300.0f);
	}
	return FMath::Max(R, 150.0f);
}

// An aim point out of reach is dropped, not pulled in: with a reach of 800, a point 750 away is
// used, but one 900 away gives the spot 800 straight ahead. Height is left out of the distance.
FVector URpgCombatComponent::GetTargetPoint(const FRpgAbilityDef& Ability, FVector Origin, FVector Forward) const
{
	const float Reach = GetAbilityReach(Ability);
	if (bHasAimPoint && FVector::Dist2D(AimPoint, Origin) <= Reach)
	{
		return AimPoint;
	}
	return Origin + Forward.GetSafeNormal2D() * Reach;
}

TArray<URpgCombatComponent*> URpgCombatComponent::FindHostilesInRadius(FVector Centre, float Radius) const
{
	TArray<URpgCombatComponent*> Found;
	const UWorld* World = GetWorld();
	if (!World)
	{
		return Found;
	}
	TArray<FOverlapResult> Overlaps;
	World->OverlapMultiByObjectType(Overlaps, Centre, FQuat::Identity, FCollisionObjectQueryParams(ECC_Pawn), FCollisionShape::MakeSphere(Radius));
	for (const FOverlapResult& Overlap : Overlaps)
	{
		URpgCombatComponent* Other = Overlap.GetActor() ? Overlap.GetActor()->FindComponentByClass<URpgCombatComponent>() : nullptr;
		if (Other && IsHostile(Other) && !Other->bDead)
		{
			// One actor can report several overlapping parts; a duplicate in the list would be hit
			// twice.
			Found.AddUnique(Other);
		}
	}
	return Found;
}

void URpgCombatComponent::PlayAbilityArea(const FRpgAbilityDef& Ability, FVector Origin, FVector Forward)
{
	FVector Centre;
	float Radius = 0.0f;
	float HalfAngle = 0.0f;
	if (GetTelegraphGeometry(this, Ability, Origin, Forward, Centre, Radius, HalfAngle))
	{
		RpgEffects::AreaEffect(GetWorld(), Ability, Centre, Forward, Radius, HalfAngle);
	}
}

// Does not check cost, cooldown or stun; StartAbility has done that. Effects on the caster come
// first, then a branch per shape that returns when done, which leaves the sector at the end as the
// fallback.
void URpgCombatComponent::ExecuteAbility(const FRpgAbilityDef& Ability, FVector Origin, FVector Forward)
{
	AActor* Owner = GetOwner();
	UWorld* World = Owner ? Owner->GetWorld() : nullptr;
	if (!World)
	{
		return;
	}
	const float Power = static_cast<float>(RpgFormulas::AbilityPower(Ability.BasePower, Ability.PowerPerLevel, Level, WeaponDamage, PrimaryStat));
	const FColor Color = DamageTypeColor(Ability.DamageType);
	const FName Shape = Ability.Shape;

	const FName CastSound = Shape == RpgVocabulary::MeleeArc ? FName("swing") : FName(FString("cast_") + Ability.DamageType.ToString());
	PlaySoundAt(this, CastSound, Origin, SfxFolder);

	const float Reach = GetAbilityReach(Ability);
	const float AreaRadius = FMath::Max(Ability.Radius * 100.0f, 150.0f);

	const bool bSelfEffect = Ability.bHasEffect && RpgVocabulary::IsSelfEffect(Ability.Effect.Type);
	if (bSelfEffect)
	{
		const FRpgEffect& Effect = Ability.Effect;
		// A self buff with power heals or shields by Power; the same effect on another shape uses
		// Magnitude. With Power 40 and Magnitude 10, a self buff heals 40 and a cone heals its
		// caster 10.
		const float Amount = Shape == RpgVocabulary::SelfBuff && Power > 0.0f ? Power : Effect.Magnitude;
		if (Effect.Type == RpgVocabulary::Heal)
		{
			Heal(Amount);
		}
		else if (Effect.Type == RpgVocabulary::Shield)
		{
			AddShield(Amount, FMath::Max(Effect.DurationSeconds, 1.0f));
		}
		else
		{
			// Haste and armour bonuses always use the effect's own magnitude.
			AddTimedEffect(Effect.Type, Effect.Magnitude, Effect.DurationSeconds, this);
		}
	}

	if (Shape == RpgVocabulary::SelfBuff)
	{
		DrawDebugCircle(World, Origin, 90.0f, Color, 0.7f, 4.0f);
		RpgEffects::AuraEffect(World, Ability, Origin, 70.0f);
		return;
	}
	if (Shape == RpgVocabulary::Dash)
	{
		if (ACharacter* Character = Cast<ACharacter>(Owner))
		{
			// This is a speed, not a distance: Range 8 gives 800 times 2.5, so 2000 units a
			// second, and a short dash still gets 600 times 2.5, so 1500. The two true flags
			// replace the current velocity, so running does not add to the dash.
			Character->LaunchCharacter(Forward * (FMath::Max(Reach, 600.0f) * 2.5f) + FVector(0.0, 0.0, 150.0), true, true);
		}
		const FVector End = Origin + Forward * Reach;
		DrawDebugArrow(World, Origin, End, 60.0f, Color, 0.35f, 4.0f);
		RpgEffects::TrailEffect(World, Ability, Origin, End);
		return;
	}
	if (Shape == RpgVocabulary::Summon)
	{
		DrawDebugText(World, Origin + FVector(0.0, 0.0, 150.0), "(summon not built yet)", Color, 1.0f, 1.0f);
		return;
	}
	// Without power an ability acts only through a hit effect (a stun, say).
	const bool bHitEffect = Ability.bHasEffect && !bSelfEffect;
	if (!(Power > 0.0f) && !bHitEffect)
	{
		return;
	}

	if (Shape == RpgVocabulary::Projectile)
	{
		const FVector End = Origin + Forward * Reach;
		FVector HitPoint = End;
		TArray<FHitResult> Hits;
		FCollisionQueryParams Params(FName("RpgProjectile"), false, Owner);
		// The projectile has no flight time: one sweep covers the whole path. It asks for pawns
		// alone, so scenery does not end it, and the loop passes over allies and the dead.
		World->SweepMultiByObjectType(Hits, Origin, End, FQuat::Identity, FCollisionObjectQueryParams(ECC_Pawn), FCollisionShape::MakeSphere(40.0), Params);
		for (const FHitResult& Hit : Hits)
		{
			AActor* HitActor = Hit.GetActor();
			URpgCombatComponent* Victim = HitActor ? HitActor->FindComponentByClass<URpgCombatComponent>() : nullptr;
			if (!Victim || HitActor == Owner || !IsHostile(Victim) || Victim->bDead)
			{
				continue;
			}
			HitPoint = Hit.ImpactPoint;
			ApplyAbilityHit(Victim, Ability, Power);
			// Tests Radius itself because AreaRadius is never below 150 and would give every
			// projectile a splash. The direct victim is left out of the splash, having been hit
			// already.
			if (Ability.Radius > 0.0f)
			{
				for (URpgCombatComponent* Other : FindHostilesInRadius(HitPoint, AreaRadius))
				{
					if (Other != Victim)
					{
						ApplyAbilityHit(Other, Ability, Power);
					}
				}
			}
			break;
		}
		DrawDebugLine(World, Origin, HitPoint, Color, 0.35f, 5.0f);
		DrawDebugSphere(World, HitPoint, 30.0f, Color, 0.35f);
		RpgEffects::TrailEffect(World, Ability, Origin, HitPoint);
		RpgEffects::BurstEffect(World, Ability, HitPoint, 10);
		return;
	}
	if (Shape == RpgVocabulary::AreaCircle)
	{
		const FVector Centre = Ability.Range > 0.0f ? GetTargetPoint(Ability, Origin, Forward) : Origin;
		for (URpgCombatComponent* Target : FindHostilesInRadius(Centre, AreaRadius))
		{
			ApplyAbilityHit(Target, Ability, Power);
		}
		DrawDebugSphere(World, Centre, AreaRadius, Color, 0.35f);
		PlayAbilityArea(Ability, Origin, Forward);
		return;
	}

	// melee_arc, cone and every word the game does not know: a sector in front of the caster.
	const float HalfAngle = Shape == RpgVocabulary::Cone ? 50.0f : 70.0f;
	// The cosine of 50 degrees is about 0.64 and of 70 about 0.34, so a target 60 degrees to the
	// side, with a dot product of 0.5, is hit by a melee arc and missed by a cone.
	const double MinDot = std::cos(FMath::DegreesToRadians(static_cast<double>(HalfAngle)));
	const FVector Facing = Forward.GetSafeNormal2D();
	for (URpgCombatComponent* Candidate : FindHostilesInRadius(Origin, Reach))
	{
		const AActor* CandidateActor = Candidate->GetOwner();
		const FVector ToCandidate = CandidateActor ? (CandidateActor->GetActorLocation() - Origin).GetSafeNormal2D() : FVector::ZeroVector;
		if (!ToCandidate.IsZero() && FVector::DotProduct(ToCandidate, Facing) >= MinDot)
		{
			ApplyAbilityHit(Candidate, Ability, Power);
		}
	}
	DrawDebugCone(World, Origin, Forward, Reach, FMath::DegreesToRadians(HalfAngle), Color, 0.35f);
	PlayAbilityArea(Ability, Origin, Forward);
}

void URpgCombatComponent::ApplyAbilityHit(URpgCombatComponent* Target, const FRpgAbilityDef& Ability, float Power)
{
	if (!Target)
	{
		return;
	}
	const float Dealt = Target->ApplyDamage(Power, this);
	UWorld* World = GetWorld();
	AActor* TargetActor = Target->GetOwner();
	if (World && TargetActor && Dealt > 0.0f)
	{
		const FVector Where = TargetActor->GetActorLocation();
		RpgEffects::BurstEffect(World, Ability, Where, 6);
		PlaySoundAt(this, FName(FString("hit_") + Ability.DamageType.ToString()), Where, SfxFolder);
		if (Target->Team == TeamHeroes)
		{
			if (APawn* Pawn = Cast<APawn>(TargetActor))
			{
				PlaySoundForPlayer(Pawn, FName("hurt"));
			}
		}
		DrawDebugText(World, Where + FVector(0.0, 0.0, 120.0), FString::Printf("%.0f", Dealt), DamageTypeColor(Ability.DamageType), 0.8f, 1.4f);
	}

	// A hit effect lands whether or not damage reached health; self effects never go to the target.
	if (!Ability.bHasEffect || RpgVocabulary::IsSelfEffect(Ability.Effect.Type))
	{
		return;
	}
	const FRpgEffect& Effect = Ability.Effect;
	if (Effect.Type == RpgVocabulary::Knockback)
	{
		if (ACharacter* Character = Cast<ACharacter>(TargetActor))
		{
			const AActor* Owner = GetOwner();
			const FVector Away = Owner ? (TargetActor->GetActorLocation() - Owner->GetActorLocation()).GetSafeNormal2D() : FVector::ZeroVector;
			// Magnitude 5 pushes at 500 units a second, plus 250 upwards. Away is measured from
			// where the caster stands now, not from the ability's origin.
			Character->LaunchCharacter(Away * (Effect.Magnitude * 100.0f) + FVector(0.0, 0.0, 250.0), true, true);
		}
	}
	else if (Effect.Type == RpgVocabulary::Lifesteal)
	{
		// Magnitude is a percentage: 60 dealt at 25 heals 15. A hit the shield took whole deals 0,
		// and Heal ignores that.
		Heal(Dealt * Effect.Magnitude * 0.01f);
	}
	else
	{
		Target->AddTimedEffect(Effect.Type, Effect.Magnitude, Effect.DurationSeconds, this);
	}
}
