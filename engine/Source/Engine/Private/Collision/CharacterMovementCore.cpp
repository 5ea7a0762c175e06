#include "Collision/CharacterMovementCore.h"

#include <cstring>

namespace
{
// The capsule hovers this far above its floor, so that sliding along it never starts in contact.
constexpr double MinFloorDist = 1.9;
constexpr double MaxFloorDist = 2.4;
constexpr double AvgFloorDist = (MinFloorDist + MaxFloorDist) * 0.5;
// A blocked move stops this far short of the contact.
constexpr double PullBack = 0.1;
constexpr double BrakeToStopVelocity = 10.0;
constexpr double MaxSimulationTimeStep = 0.05;
constexpr int32 MaxSimulationIterations = 8;
// A hit this close to the capsule's rim (horizontally) is an edge, not a floor.
constexpr double EdgeReject = 0.15;

bool IsFiniteVector(const FVector& V)
{
	return !V.ContainsNaN();
}

bool SameBits(const FVector& A, const FVector& B)
{
	return std::memcmp(&A, &B, sizeof(FVector)) == 0;
}

// A floor search reaches no further sideways than the capsule's radius (and the shapes' margins); what
// changes beyond this much more cannot touch it.
constexpr double FloorSearchPad = 10.0;

struct FMover
{
	const FPhysicsScene& Scene;
	const FCharacterMovementSettings& S;
	FCharacterMovementState& State;
	FCharacterCapsule& C;
	// The capsule's own, with initial overlaps off for the tick (see FInitialOverlapsOff).
	const FCollisionQueryParams& Params;
	FCollisionShape Shape;

	FMover(const FPhysicsScene& InScene, const FCharacterMovementSettings& InSettings, FCharacterMovementState& InState, FCharacterCapsule& InCapsule)
		: Scene(InScene), S(InSettings), State(InState), C(InCapsule), Params(InCapsule.Params)
	{
		Shape = FCollisionShape::MakeCapsule(C.Radius, C.HalfHeight);
	}

	bool IsWalkable(const FHitResult& Hit) const
	{
		return Hit.bBlockingHit && Hit.ImpactNormal.Z >= S.WalkableFloorZ;
	}

	bool Sweep(const FVector& From, const FVector& To, FHitResult& Hit, const FCollisionShape& InShape) const
	{
		if (bRemember)
		{
			return Scene.SweepSingleByChannel(State.SweepMemo, Hit, From, To, FQuat::Identity, C.Channel, InShape, Params, C.Responses);
		}
		return Scene.SweepSingleByChannel(Hit, From, To, FQuat::Identity, C.Channel, InShape, Params, C.Responses);
	}

	bool ResolvePenetration()
	{
		FVector Adjust;
		if (Scene.ComputePenetrationAdjustment(Adjust, C.Location, FQuat::Identity, C.Channel, Shape, Params, C.Responses))
		{
			C.Location += Adjust;
			return true;
		}
		return false;
	}

	// Sweeps the capsule by Delta and leaves it just short of what blocks it.
	FHitResult SafeMove(const FVector& Delta)
	{
		FHitResult Hit(C.Location, C.Location + Delta);
		if (Delta.IsNearlyZero(1e-6))
		{
			return Hit;
		}
		for (int32 Attempt = 0; Attempt < 2; ++Attempt)
		{
			const FVector Start = C.Location;
			const FVector End = Start + Delta;
			if (!Sweep(Start, End, Hit, Shape))
			{
				C.Location = End;
				return Hit;
			}
			if (Hit.Time <= 0.0f && Attempt == 0 && ResolvePenetration())
			{
				continue;
			}
			const double Length = Delta.Size();
			const double Allowed = FMath::Max(0.0, Length * Hit.Time - PullBack);
			C.Location = Start + Delta * (Allowed / Length);
			return Hit;
		}
		return Hit;
	}

	// Keeps horizontal speed along a walkable slope.
	static FVector ComputeGroundMovementDelta(const FVector& Delta, const FHitResult& RampHit, bool bWalkable)
	{
		const FVector FloorNormal = RampHit.ImpactNormal;
		if (bWalkable && FloorNormal.Z < (1.0 - UE_KINDA_SMALL_NUMBER) && FloorNormal.Z > UE_KINDA_SMALL_NUMBER)
		{
			const double FloorDotDelta = FloorNormal | Delta;
			return FVector(Delta.X, Delta.Y, -FloorDotDelta / FloorNormal.Z);
		}
		return Delta;
	}

	FVector ComputeSlideVector(const FVector& Delta, double Time, const FVector& Normal) const
	{
		FVector Result = (Delta - Normal * (Delta | Normal)) * Time;
		// Falling, a slide must not carry the capsule higher than the move itself would.
		if (State.MovementMode == MOVE_Falling && Result.Z > 0.0)
		{
			Result.Z = FMath::Min(Result.Z, FMath::Max(Delta.Z * Time, 0.0));
		}
		return Result;
	}

	FVector SlideNormal(const FHitResult& Hit) const
	{
		FVector Normal = Hit.Normal;
		if (State.MovementMode == MOVE_Walking && !IsWalkable(Hit))
		{
			// Walls do not push a walking character up or down.
			Normal = Normal.GetSafeNormal2D();
			if (Normal.IsZero())
			{
				Normal = Hit.Normal;
			}
		}
		return Normal;
	}

	static FVector TwoWallAdjust(const FVector& Delta, const FHitResult& Hit, const FVector& OldHitNormal)
	{
		const FVector HitNormal = Hit.Normal;
		FVector Out = Delta;
		if ((OldHitNormal | HitNormal) <= 0.0)
		{
			// A corner of 90 degrees or less: go along the crease.
			const FVector DesiredDir = Delta;
			const FVector NewDir = (HitNormal ^ OldHitNormal).GetSafeNormal();
			Out = NewDir * ((Delta | NewDir) * (1.0 - Hit.Time));
			if ((DesiredDir | Out) < 0.0)
			{
				Out = -Out;
			}
		}
		else
		{
			Out = (Delta - HitNormal * (Delta | HitNormal)) * (1.0 - Hit.Time);
			if ((Out | Delta) <= 0.0)
			{
				Out = FVector::ZeroVector;
			}
		}
		return Out;
	}

	// Returns the fraction of the slide applied.
	double SlideAlongSurface(const FVector& Delta, double Time, const FVector& Normal, FHitResult& Hit)
	{
		FVector SlideDelta = ComputeSlideVector(Delta, Time, Normal);
		if (State.MovementMode == MOVE_Walking)
		{
			SlideDelta.Z = 0.0;
		}
		if ((SlideDelta | Delta) <= 0.0)
		{
			return 0.0;
		}
		Hit = SafeMove(SlideDelta);
		if (!Hit.bBlockingHit)
		{
			return Time;
		}
		if (State.MovementMode == MOVE_Falling && IsValidLandingSpot(Hit))
		{
			return Time * Hit.Time;
		}
		FVector Second = TwoWallAdjust(SlideDelta, Hit, Normal);
		if (State.MovementMode == MOVE_Walking)
		{
			Second.Z = 0.0;
		}
		if (!Second.IsNearlyZero(1e-3) && (Second | Delta) > 0.0)
		{
			FHitResult Third = SafeMove(Second);
			if (Third.bBlockingHit)
			{
				Hit = Third;
			}
		}
		return Time * Hit.Time;
	}

	double CapsuleBottomZ() const { return C.Location.Z - C.HalfHeight; }

	bool IsValidLandingSpot(const FHitResult& Hit) const
	{
		if (!Hit.bBlockingHit || Hit.bStartPenetrating || Hit.Normal.Z <= 0.0 || !IsWalkable(Hit))
		{
			return false;
		}
		// Only the lower hemisphere stands on things.
		const double LowerHemisphereTop = Hit.Location.Z - (C.HalfHeight - C.Radius);
		return Hit.ImpactPoint.Z <= LowerHemisphereTop + 0.5;
	}

	FBox FloorSearchBox() const
	{
		const FVector Reach(C.Radius + FloorSearchPad, C.Radius + FloorSearchPad, 0.0);
		return FBox(C.Location - Reach, C.Location + Reach);
	}

	bool CanReuseFloor(const FFloorSearchMemo& M) const
	{
		return M.bValid && M.Scene == &Scene && SameBits(M.Location, C.Location) && M.Radius == C.Radius && M.HalfHeight == C.HalfHeight && M.MaxStepHeight == S.MaxStepHeight && M.WalkableFloorZ == S.WalkableFloorZ && M.Channel == C.Channel && SameResponses(M.Responses, C.Responses) && SameQueryParams(M.Params, Params) && Scene.IsUnchangedSince(M.Stamp, FloorSearchBox());
	}

	void FindFloor(FFindFloorResult& Floor)
	{
		FFloorSearchMemo& Memo = State.FloorMemo;
		if (CanReuseFloor(Memo))
		{
			Floor = Memo.Floor;
			Memo.bLastReused = true;
			return;
		}
		const FVector Start = C.Location;
		SearchFloor(Floor);
		Memo.bLastReused = false;
		// Remembered only when the search left the capsule where it was (it may push it out of something).
		Memo.bValid = SameBits(Start, C.Location);
		if (Memo.bValid)
		{
			Memo.Scene = &Scene;
			Memo.Stamp = Scene.GetChangeStamp();
			Memo.Location = Start;
			Memo.Radius = C.Radius;
			Memo.HalfHeight = C.HalfHeight;
			Memo.MaxStepHeight = S.MaxStepHeight;
			Memo.WalkableFloorZ = S.WalkableFloorZ;
			Memo.Channel = C.Channel;
			Memo.Responses = C.Responses;
			Memo.Params = Params;
			Memo.Floor = Floor;
		}
	}

	void SearchFloor(FFindFloorResult& Floor)
	{
		Floor.Clear();
		// Swept with the straight part a little shorter, so a floor the capsule barely touches is
		// still found from clear space.
		const double ShrinkHeight = (C.HalfHeight - C.Radius) * 0.1;
		const FCollisionShape FloorShape = FCollisionShape::MakeCapsule(C.Radius, C.HalfHeight - ShrinkHeight);
		const double SweepDist = S.MaxStepHeight + MaxFloorDist + ShrinkHeight;
		FHitResult Hit;
		for (int32 Attempt = 0; Attempt < 2; ++Attempt)
		{
			// Nothing below, or touching at once: the capsule may have started inside something (a
			// teleport, a snap to the ground); once out of it, look again.
			const bool bHit = Sweep(C.Location, C.Location - FVector(0, 0, SweepDist), Hit, FloorShape);
			if ((bHit && Hit.Time > 0.0f) || Attempt == 1 || !ResolvePenetration())
			{
				if (!bHit)
				{
					return;
				}
				break;
			}
		}
		Floor.bBlockingHit = true;
		Floor.HitResult = Hit;
		Floor.FloorDist = static_cast<float>(Hit.Distance - ShrinkHeight);
		bool bWalkable = IsWalkable(Hit);
		// A floor touched only at the very rim is a ledge; the surface right below the centre decides.
		const double Horizontal = FVector::Dist2D(Hit.ImpactPoint, C.Location);
		if (Horizontal > C.Radius - EdgeReject || !bWalkable)
		{
			FHitResult Line;
			const FVector Top = C.Location;
			const FVector Bottom = C.Location - FVector(0, 0, C.HalfHeight + S.MaxStepHeight + MaxFloorDist);
			if (Scene.LineTraceSingleByChannel(Line, Top, Bottom, C.Channel, Params, C.Responses) && IsWalkable(Line))
			{
				bWalkable = true;
				Floor.HitResult.ImpactNormal = Line.ImpactNormal;
			}
			else if (Horizontal > C.Radius - EdgeReject)
			{
				bWalkable = false;
			}
		}
		Floor.bWalkableFloor = bWalkable;
	}

	// Keeps the capsule hovering just above its floor.
	void AdjustFloorHeight(FFindFloorResult& Floor)
	{
		if (!Floor.IsWalkableFloor())
		{
			return;
		}
		const double Dist = Floor.FloorDist;
		if (Dist >= MinFloorDist && Dist <= MaxFloorDist)
		{
			return;
		}
		const FVector Before = C.Location;
		if (Dist > AvgFloorDist)
		{
			// The floor sweep already cleared the way down.
			C.Location.Z -= Dist - AvgFloorDist;
			Floor.FloorDist = static_cast<float>(AvgFloorDist);
			return;
		}
		const FHitResult Hit = SafeMove(FVector(0, 0, AvgFloorDist - Dist));
		if (Hit.bBlockingHit && Hit.Time > 0.0f && (AvgFloorDist - Dist) < 0.0)
		{
			// Landed on the floor on the way down: it is nearer than measured.
			Floor.FloorDist = static_cast<float>(Dist - (Before.Z - C.Location.Z));
		}
		else
		{
			Floor.FloorDist = static_cast<float>(Dist + (C.Location.Z - Before.Z));
		}
	}

	bool CanStepUp(const FHitResult& Hit) const
	{
		if (!Hit.bBlockingHit || S.MaxStepHeight <= 0.0f)
		{
			return false;
		}
		// A hit on the upper hemisphere is too high to step over.
		return Hit.ImpactPoint.Z <= Hit.Location.Z - (C.HalfHeight - C.Radius) + 0.5;
	}

	bool StepUp(const FVector& Delta, const FHitResult& WallHit)
	{
		const FVector OldLocation = C.Location;
		const double StepTravelUp = S.MaxStepHeight;
		// Up.
		SafeMove(FVector(0, 0, StepTravelUp));
		const double Raised = C.Location.Z - OldLocation.Z;
		// Forward.
		const FVector Horizontal(Delta.X, Delta.Y, 0.0);
		FHitResult Forward = SafeMove(Horizontal);
		if (Forward.bStartPenetrating || FVector::DistSquared2D(C.Location, OldLocation) < 0.25)
		{
			C.Location = OldLocation;
			return false;
		}
		// Down onto what was stepped on.
		FHitResult Down = SafeMove(FVector(0, 0, -(Raised + MaxFloorDist * 2.0)));
		if (!Down.bBlockingHit || !IsWalkable(Down) || Down.bStartPenetrating || C.Location.Z - OldLocation.Z > S.MaxStepHeight)
		{
			C.Location = OldLocation;
			return false;
		}
		if (FVector::Dist2D(Down.ImpactPoint, C.Location) > C.Radius - EdgeReject)
		{
			C.Location = OldLocation;
			return false;
		}
		return true;
	}

	void ApplyVelocityBraking(double Dt, double Friction, double BrakingDeceleration)
	{
		FVector& V = State.Velocity;
		if (V.IsZero() || Dt < 1e-6)
		{
			return;
		}
		Friction = FMath::Max(0.0, Friction * FMath::Max(0.0, static_cast<double>(S.BrakingFrictionFactor)));
		BrakingDeceleration = FMath::Max(0.0, BrakingDeceleration);
		const bool bZeroFriction = Friction == 0.0;
		const bool bZeroBraking = BrakingDeceleration == 0.0;
		if (bZeroFriction && bZeroBraking)
		{
			return;
		}
		const FVector OldVel = V;
		// Sub-stepped so that braking is the same at any frame rate.
		constexpr double MaxTimeStep = 1.0 / 33.0;
		double Remaining = Dt;
		const FVector RevAccel = bZeroBraking ? FVector::ZeroVector : V.GetSafeNormal() * -BrakingDeceleration;
		while (Remaining >= 1e-6)
		{
			const double Step = (Remaining > MaxTimeStep && !bZeroFriction) ? FMath::Min(MaxTimeStep, Remaining * 0.5) : Remaining;
			Remaining -= Step;
			V = V + (V * -Friction + RevAccel) * Step;
			if ((V | OldVel) <= 0.0)
			{
				V = FVector::ZeroVector;
				return;
			}
		}
		if (V.SizeSquared() <= UE_KINDA_SMALL_NUMBER || (!bZeroBraking && V.SizeSquared() <= BrakeToStopVelocity * BrakeToStopVelocity))
		{
			V = FVector::ZeroVector;
		}
	}

	void CalcVelocity(double Dt, double Friction, double BrakingDeceleration, const FVector& Accel)
	{
		FVector& V = State.Velocity;
		const double MaxSpeed = FMath::Max(0.0, static_cast<double>(S.MaxWalkSpeed));
		const double MaxAccel = FMath::Max(0.0, static_cast<double>(S.MaxAcceleration));
		const double AnalogInputModifier = MaxAccel > 0.0 ? FMath::Clamp(Accel.Size() / MaxAccel, 0.0, 1.0) : 0.0;
		const double MaxInputSpeed = MaxSpeed * AnalogInputModifier;
		const bool bZeroAcceleration = Accel.IsZero();
		const bool bExceedingMaxSpeed = V.SizeSquared() > MaxSpeed * MaxSpeed * 1.0201;
		Friction = FMath::Max(0.0, Friction);

		if (bZeroAcceleration || bExceedingMaxSpeed)
		{
			const FVector OldVelocity = V;
			ApplyVelocityBraking(Dt, Friction, BrakingDeceleration);
			// Braking from above the cap stops at the cap while still pushing that way.
			if (bExceedingMaxSpeed && V.SizeSquared() < MaxSpeed * MaxSpeed && (Accel | OldVelocity) > 0.0)
			{
				V = OldVelocity.GetSafeNormal() * MaxSpeed;
			}
		}
		else
		{
			// Turning: friction pulls the velocity toward the input direction.
			const FVector AccelDir = Accel.GetSafeNormal();
			const double VelSize = V.Size();
			V = V - (V - AccelDir * VelSize) * FMath::Min(Dt * Friction, 1.0);
		}

		if (!bZeroAcceleration)
		{
			const double NewMaxInputSpeed = bExceedingMaxSpeed ? V.Size() : MaxInputSpeed;
			V += Accel * Dt;
			V = V.GetClampedToMaxSize(NewMaxInputSpeed);
		}
	}

	// Returns time left over for the next mode.
	double PhysWalking(double Dt)
	{
		const FVector OldLocation = C.Location;
		State.Velocity.Z = 0.0;
		CalcVelocity(Dt, S.GroundFriction, S.BrakingDecelerationWalking, State.Acceleration);

		const FVector Delta = State.Velocity * Dt;
		const bool bMoved = !Delta.IsNearlyZero(1e-6);
		if (bMoved)
		{
			MoveAlongFloor(Delta);
		}
		// Checked even standing still: the floor may have gone (collision switched off, destroyed).
		{
			FindFloor(State.CurrentFloor);
			if (State.CurrentFloor.IsWalkableFloor())
			{
				AdjustFloorHeight(State.CurrentFloor);
			}
			else if (S.bCanWalkOffLedges || !bMoved)
			{
				State.MovementMode = MOVE_Falling;
			}
			else
			{
				C.Location = OldLocation;
			}
		}
		// The velocity is what the move really did, kept horizontal.
		if (State.MovementMode == MOVE_Walking)
		{
			State.Velocity = (C.Location - OldLocation) / Dt;
			State.Velocity.Z = 0.0;
		}
		return 0.0;
	}

	void MoveAlongFloor(const FVector& Delta)
	{
		const FFindFloorResult& Floor = State.CurrentFloor;
		const FVector RampDelta = ComputeGroundMovementDelta(Delta, Floor.HitResult, Floor.IsWalkableFloor());
		FHitResult Hit = SafeMove(RampDelta);
		double PercentApplied = Hit.Time;
		if (!Hit.bBlockingHit)
		{
			return;
		}
		if (Hit.Time > 0.0f && Hit.Normal.Z > UE_KINDA_SMALL_NUMBER && IsWalkable(Hit))
		{
			// Onto a ramp: the rest of the move follows it.
			const double Remaining = 1.0 - PercentApplied;
			const FVector Along = ComputeGroundMovementDelta(Delta * Remaining, Hit, true);
			Hit = SafeMove(Along);
			PercentApplied = PercentApplied + Remaining * Hit.Time;
			if (!Hit.bBlockingHit)
			{
				return;
			}
		}
		const FVector Rest = Delta * (1.0 - PercentApplied);
		if (CanStepUp(Hit) && StepUp(Rest, Hit))
		{
			return;
		}
		SlideAlongSurface(Delta, 1.0 - PercentApplied, SlideNormal(Hit), Hit);
	}

	double PhysFalling(double Dt)
	{
		const FVector OldVelocity = State.Velocity;
		FVector FallAccel(State.Acceleration.X, State.Acceleration.Y, 0.0);
		if (FallAccel.SizeSquared2D() > 0.0)
		{
			// Slow fallers get a little more say over where they go.
			const double Boost = State.Velocity.SizeSquared2D() < 25.0 * 25.0 ? 2.0 : 1.0;
			FallAccel *= FMath::Min(1.0, FMath::Max(0.0, static_cast<double>(S.AirControl)) * Boost);
		}
		const double Vz = State.Velocity.Z;
		State.Velocity.Z = 0.0;
		CalcVelocity(Dt, S.FallingLateralFriction, S.BrakingDecelerationFalling, FallAccel);
		State.Velocity.Z = Vz;

		const double GravZ = static_cast<double>(S.GravityScale) * GravityZ;
		State.Velocity.Z += GravZ * Dt;
		if (S.TerminalVelocity > 0.0f && std::fabs(State.Velocity.Z) > S.TerminalVelocity)
		{
			State.Velocity.Z = State.Velocity.Z > 0.0 ? S.TerminalVelocity : -S.TerminalVelocity;
		}

		const FVector Delta = (OldVelocity + State.Velocity) * (0.5 * Dt);
		FHitResult Hit = SafeMove(Delta);
		if (!Hit.bBlockingHit)
		{
			return 0.0;
		}
		if (IsValidLandingSpot(Hit))
		{
			return Land(Dt * (1.0 - Hit.Time));
		}
		const FVector Normal = Hit.Normal;
		// Bumping a ceiling ends the rise.
		if (Normal.Z < -0.5 && State.Velocity.Z > 0.0)
		{
			State.Velocity.Z = 0.0;
		}
		const double IntoSurface = State.Velocity | Normal;
		if (IntoSurface < 0.0)
		{
			State.Velocity -= Normal * IntoSurface;
		}
		FHitResult SlideHit;
		const double Applied = SlideAlongSurface(Delta, 1.0 - Hit.Time, Normal, SlideHit);
		if (SlideHit.bBlockingHit && IsValidLandingSpot(SlideHit))
		{
			return Land(Dt * FMath::Max(0.0, 1.0 - Hit.Time - Applied));
		}
		return 0.0;
	}

	double Land(double TimeLeft)
	{
		State.MovementMode = MOVE_Walking;
		State.Velocity.Z = 0.0;
		FindFloor(State.CurrentFloor);
		if (State.CurrentFloor.IsWalkableFloor())
		{
			AdjustFloorHeight(State.CurrentFloor);
		}
		return TimeLeft;
	}

	void PhysicsRotation(double Dt)
	{
		if (!S.bOrientRotationToMovement || State.Acceleration.SizeSquared() < UE_KINDA_SMALL_NUMBER)
		{
			return;
		}
		const FRotator Current = C.Rotation.Rotator();
		const double DesiredYaw = State.Acceleration.GetSafeNormal2D().Rotation().Yaw;
		double Yaw = Current.Yaw;
		const double Rate = S.RotationRate.Yaw;
		const double Diff = FRotator::NormalizeAxis(DesiredYaw - Yaw);
		if (Rate < 0.0 || std::fabs(Diff) <= Rate * Dt)
		{
			Yaw = DesiredYaw;
		}
		else
		{
			Yaw += Diff > 0.0 ? Rate * Dt : -Rate * Dt;
		}
		// A character stays upright while it walks and falls.
		C.Rotation = FRotator(0.0, FRotator::NormalizeAxis(Yaw), 0.0).Quaternion();
	}

	double GravityZ = -980.0;
	// Whether this tick's sweeps go through the memo: worth its upkeep only for a character held up
	// (pressed into a crowd), whose sweeps come again the same.
	bool bRemember = false;
};

// Anything the capsule already overlaps shows as a hit at Time 0 and is pushed out of. The capsule's
// parameters are switched for the tick rather than copied (a copy allocates every tick); the caller's
// setting comes back at the end.
struct FInitialOverlapsOff
{
	FCollisionQueryParams& Params;
	const bool bWas;
	explicit FInitialOverlapsOff(FCollisionQueryParams& InParams) : Params(InParams), bWas(InParams.bFindInitialOverlaps) { Params.bFindInitialOverlaps = false; }
	~FInitialOverlapsOff() { Params.bFindInitialOverlaps = bWas; }
};

// What a tick changes of the state and the capsule, to be put back when it goes wrong. The memos are not
// kept: they are forgotten instead, which costs a search later and changes no answer.
struct FBeforeTick
{
	FVector Velocity;
	EMovementMode MovementMode;
	FVector PendingLaunchVelocity;
	bool bPendingLaunch;
	FVector Acceleration;
	FFindFloorResult CurrentFloor;
	bool bFloorLastReused;
	FVector Location;
	FQuat Rotation;

	FBeforeTick(const FCharacterMovementState& State, const FCharacterCapsule& Capsule)
		: Velocity(State.Velocity), MovementMode(State.MovementMode), PendingLaunchVelocity(State.PendingLaunchVelocity), bPendingLaunch(State.bPendingLaunch), Acceleration(State.Acceleration), CurrentFloor(State.CurrentFloor), bFloorLastReused(State.FloorMemo.bLastReused), Location(Capsule.Location), Rotation(Capsule.Rotation)
	{
	}

	void Restore(FCharacterMovementState& State, FCharacterCapsule& Capsule) const
	{
		State.Velocity = Velocity;
		State.MovementMode = MovementMode;
		State.PendingLaunchVelocity = PendingLaunchVelocity;
		State.bPendingLaunch = bPendingLaunch;
		State.Acceleration = Acceleration;
		State.CurrentFloor = CurrentFloor;
		State.FloorMemo.bValid = false;
		State.FloorMemo.bLastReused = bFloorLastReused;
		State.SweepMemo.Forget();
		Capsule.Location = Location;
		Capsule.Rotation = Rotation;
	}
};
} // namespace

bool SimulateCharacterMovement(const FPhysicsScene& Scene, const FCharacterMovementSettings& Settings, FCharacterMovementState& State, FCharacterCapsule& Capsule, const FVector& InputVector, float DeltaTime, float GravityZ)
{
	if (!std::isfinite(DeltaTime) || !std::isfinite(GravityZ) || !IsFiniteVector(InputVector) || !IsFiniteVector(Capsule.Location) || Capsule.Rotation.ContainsNaN() || !IsFiniteVector(State.Velocity) || !IsFiniteVector(State.PendingLaunchVelocity) || !std::isfinite(Capsule.Radius) || !std::isfinite(Capsule.HalfHeight) || !std::isfinite(Settings.MaxWalkSpeed) || !std::isfinite(Settings.MaxAcceleration) || !std::isfinite(Settings.GravityScale) || !std::isfinite(Settings.JumpZVelocity) || Settings.RotationRate.ContainsNaN())
	{
		return false;
	}
	if (DeltaTime <= 0.0f)
	{
		return true;
	}

	const FBeforeTick Before(State, Capsule);
	const FInitialOverlapsOff OverlapsOff(Capsule.Params);
	FMover Mover(Scene, Settings, State, Capsule);
	Mover.GravityZ = GravityZ;
	Mover.bRemember = State.Velocity.SizeSquared() < 0.25 * static_cast<double>(Settings.MaxWalkSpeed) * static_cast<double>(Settings.MaxWalkSpeed);

	if (State.bPendingLaunch)
	{
		State.Velocity = State.PendingLaunchVelocity;
		State.PendingLaunchVelocity = FVector::ZeroVector;
		State.bPendingLaunch = false;
		if (State.MovementMode != MOVE_None)
		{
			State.MovementMode = MOVE_Falling;
		}
	}
	if (State.MovementMode == MOVE_None)
	{
		State.Acceleration = FVector::ZeroVector;
		return true;
	}

	// Walking and falling characters are driven in the horizontal plane only.
	FVector Input(InputVector.X, InputVector.Y, 0.0);
	Input = Input.GetClampedToMaxSize(1.0);
	State.Acceleration = Input * FMath::Max(0.0, static_cast<double>(Settings.MaxAcceleration));

	// Nearly every sweep of this tick stays near where it starts (sideways within a move and a slide, up
	// and down within a step and a floor search); the scene walks its tree for that region once.
	const double Speed = State.Velocity.Size() + (FMath::Max(0.0, static_cast<double>(Settings.MaxAcceleration)) + std::fabs(static_cast<double>(Settings.GravityScale) * GravityZ)) * DeltaTime;
	const double Sideways = Capsule.Radius + 2.0 * Speed * DeltaTime + 5.0;
	const FVector Half(Sideways, Sideways, Capsule.HalfHeight + Speed * DeltaTime + FMath::Max(0.0, static_cast<double>(Settings.MaxStepHeight)) + MaxFloorDist * 2.0 + 10.0);
	const FPhysicsScene::FPinnedRegion Region(Scene, FBox(Capsule.Location - Half, Capsule.Location + Half));

	double Remaining = DeltaTime;
	for (int32 Iteration = 0; Iteration < MaxSimulationIterations && Remaining > 1e-6; ++Iteration)
	{
		const double Step = FMath::Min(Remaining, MaxSimulationTimeStep);
		Remaining -= Step;
		double Left = 0.0;
		switch (State.MovementMode)
		{
		case MOVE_Walking:
		case MOVE_NavWalking:
			Left = Mover.PhysWalking(Step);
			break;
		case MOVE_Falling:
			Left = Mover.PhysFalling(Step);
			break;
		default:
			Remaining = 0.0;
			break;
		}
		Remaining += Left;
	}
	Mover.PhysicsRotation(DeltaTime);

	// Never hand a broken state back to the world.
	if (!IsFiniteVector(Capsule.Location) || !IsFiniteVector(State.Velocity) || Capsule.Rotation.ContainsNaN())
	{
		Before.Restore(State, Capsule);
		return false;
	}
	return true;
}
