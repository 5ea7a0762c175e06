/*
 * Places components in a tree and keeps each one's world transform in step with its parent. The
 * relative location, rotation and scale are the source; ComponentToWorld is derived from them and
 * must be refreshed with UpdateComponentToWorld after any change, which also refreshes the
 * children. World-space setters convert back to relative values first. Swept moves from either
 * kind of setter meet in MoveComponent, which lets SweepMove shorten the delta and then applies
 * the result without a sweep. Non-finite input is refused before it can spread through the tree.
 */
#include "Components/SceneComponent.h"

#include "Collision/CollisionTypes.h"
#include "GameFramework/Actor.h"

#include <cstring>

DEFINE_LOG_CATEGORY_STATIC(LogSceneComponent, Log, All);

namespace
{
bool IsFiniteTransform(const FVector& Location, const FQuat& Rotation, const FVector& Scale)
{
	return !Location.ContainsNaN() && !Rotation.ContainsNaN() && !Scale.ContainsNaN();
}
} // namespace

USceneComponent::USceneComponent() = default;

USceneComponent::~USceneComponent()
{
	// Only the links are cut, so that no child keeps a pointer to freed memory. Children are not
	// moved or handed to another parent here; OnComponentDestroyed does that.
	for (USceneComponent* Child : AttachChildren)
	{
		Child->AttachParent = nullptr;
	}
	RemoveFromParent();
}

// Clears both ends of the link but leaves the relative values and ComponentToWorld alone. Callers
// that need the old world transform can still read it, and must refresh it when done.
void USceneComponent::RemoveFromParent()
{
	if (AttachParent)
	{
		AttachParent->AttachChildren.Remove(this);
		AttachParent = nullptr;
		AttachSocketName = NAME_None;
	}
}

void USceneComponent::SetupAttachment(USceneComponent* InParent, FName InSocketName)
{
	// A loop would make the parent walk in IsAttachedTo and the recursion in
	// UpdateComponentToWorld endless. IsAttachedTo doesn't count a component as attached to
	// itself, hence the separate test.
	if (InParent == this || (InParent && InParent->IsAttachedTo(this)))
	{
		UE_LOG(LogSceneComponent, Warning, "%s can't be attached to %s: that would make a loop", *GetName(), InParent ? *InParent->GetName() : "none");
		return;
	}
	// A null parent is allowed and leaves the component detached.
	RemoveFromParent();
	AttachParent = InParent;
	AttachSocketName = InSocketName;
	if (InParent)
	{
		InParent->AttachChildren.AddUnique(this);
	}
	// The relative values are kept and now read against the new parent, so the component may jump
	// in the world.
	UpdateComponentToWorld();
}

bool USceneComponent::AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& Rules, FName InSocketName)
{
	if (!Parent || Parent == this || Parent->IsAttachedTo(this))
	{
		return false;
	}
	// Saved before the link changes, as the KeepWorld rules need the place the component had under
	// its old parent.
	const FTransform OldWorld = ComponentToWorld;
	RemoveFromParent();
	AttachParent = Parent;
	AttachSocketName = InSocketName;
	Parent->AttachChildren.AddUnique(this);
	// Read only after the parent and socket are set, because GetParentTransform uses both.
	const FTransform ParentWorld = GetParentTransform();
	// The relative transform that reproduces the old world one. With an unrotated, unscaled parent
	// at (100, 0, 0) and the component at (150, 0, 0), its location is (50, 0, 0).
	const FTransform KeptRelative = OldWorld.GetRelativeTransform(ParentWorld);
	FVector Location = RelativeLocation;
	FQuat Rotation = RelativeRotation.Quaternion();
	FVector Scale = RelativeScale3D;
	switch (Rules.LocationRule)
	{
	case EAttachmentRule::KeepWorld: Location = KeptRelative.GetLocation(); break;
	case EAttachmentRule::SnapToTarget: Location = FVector::ZeroVector; break;
	// Other rules keep the current relative value, which then counts from the new parent.
	// Location, rotation and scale are decided independently.
	default: break;
	}
	switch (Rules.RotationRule)
	{
	case EAttachmentRule::KeepWorld: Rotation = KeptRelative.GetRotation(); break;
	case EAttachmentRule::SnapToTarget: Rotation = FQuat::Identity; break;
	default: break;
	}
	switch (Rules.ScaleRule)
	{
	case EAttachmentRule::KeepWorld: Scale = KeptRelative.GetScale3D(); break;
	case EAttachmentRule::SnapToTarget: Scale = FVector::OneVector; break;
	default: break;
	}
	SetRelativeInternal(Location, Rotation, Scale, ETeleportType::TeleportPhysics);
	// SetRelativeInternal only stores the values, so the world transform has to be refreshed here.
	UpdateComponentToWorld(ETeleportType::TeleportPhysics);
	return true;
}

void USceneComponent::DetachFromComponent(const FDetachmentTransformRules& Rules)
{
	if (!AttachParent)
	{
		return;
	}
	const FTransform OldWorld = ComponentToWorld;
	RemoveFromParent();
	// Without a parent, relative values are world values, so keeping the world place means copying
	// the old world part. Parts under another rule keep their relative numbers, now read as world
	// numbers.
	if (Rules.LocationRule == EAttachmentRule::KeepWorld)
	{
		RelativeLocation = OldWorld.GetLocation();
	}
	if (Rules.RotationRule == EAttachmentRule::KeepWorld)
	{
		RelativeRotation = OldWorld.Rotator();
	}
	if (Rules.ScaleRule == EAttachmentRule::KeepWorld)
	{
		RelativeScale3D = OldWorld.GetScale3D();
	}
	UpdateComponentToWorld(ETeleportType::TeleportPhysics);
}

// Appends without clearing the array. With descendants included, each child comes directly before
// its own subtree.
void USceneComponent::GetChildrenComponents(bool bIncludeAllDescendants, TArray<USceneComponent*>& Children) const
{
	for (USceneComponent* Child : AttachChildren)
	{
		Children.Add(Child);
		if (bIncludeAllDescendants)
		{
			Child->GetChildrenComponents(true, Children);
		}
	}
}

bool USceneComponent::IsAttachedTo(const USceneComponent* Other) const
{
	for (const USceneComponent* P = AttachParent; P; P = P->AttachParent)
	{
		if (P == Other)
		{
			return true;
		}
	}
	return false;
}

FTransform USceneComponent::GetRelativeTransform() const
{
	return FTransform(RelativeQuat(), RelativeLocation, RelativeScale3D);
}

// Caches the conversion from rotator to quaternion, which is needed at every transform update. The
// key is compared bit by bit, so a direct write to RelativeRotation is noticed without any
// notification. Though const, it writes the cache, so calls on one component must not run at the
// same time.
const FQuat& USceneComponent::RelativeQuat() const
{
	if (!bQuatMemo || std::memcmp(&QuatMemoKey, &RelativeRotation, sizeof(FRotator)) != 0)
	{
		QuatMemoKey = RelativeRotation;
		QuatMemo = RelativeRotation.Quaternion();
		bQuatMemo = true;
	}
	return QuatMemo;
}

// The reverse of RelativeQuat, with its own cache: setting the same rotation again skips the
// conversion.
FRotator USceneComponent::RotatorOf(const FQuat& Rotation)
{
	if (!bRotatorMemo || std::memcmp(&RotatorMemoKey, &Rotation, sizeof(FQuat)) != 0)
	{
		RotatorMemoKey = Rotation;
		RotatorMemo = Rotation.Rotator();
		bRotatorMemo = true;
	}
	return RotatorMemo;
}

FTransform USceneComponent::GetParentTransform() const
{
	return AttachParent ? AttachParent->GetSocketTransform(AttachSocketName) : FTransform::Identity;
}

void USceneComponent::UpdateComponentToWorld(ETeleportType Teleport)
{
	const FTransform Relative = GetRelativeTransform();
	if (!AttachParent)
	{
		ComponentToWorld = Relative;
	}
	else
	{
		const FTransform Parent = GetParentTransform();
		// The order matters: the relative transform applies first, then the parent's. A location
		// of (10, 0, 0) under an unrotated, unscaled parent at (100, 0, 0) ends at (110, 0, 0).
		FTransform World = Relative * Parent;
		// An absolute part ignores the parent and takes the relative value as a world value: with
		// the location flag set, the example above stays at (10, 0, 0).
		if (bAbsoluteLocation)
		{
			World.SetLocation(RelativeLocation);
		}
		if (bAbsoluteRotation)
		{
			World.SetRotation(RelativeQuat());
		}
		if (bAbsoluteScale)
		{
			World.SetScale3D(RelativeScale3D);
		}
		ComponentToWorld = World;
	}
	// Runs after ComponentToWorld is final, since overrides read it, for example to move the
	// physics body. Children follow last because they build on this transform.
	OnUpdateTransform(Teleport);
	for (USceneComponent* Child : AttachChildren)
	{
		Child->UpdateComponentToWorld(Teleport);
	}
}

// Stores all three parts or none, and doesn't touch ComponentToWorld; the caller has to refresh
// it.
bool USceneComponent::SetRelativeInternal(const FVector& Location, const FQuat& Rotation, const FVector& Scale, ETeleportType Teleport)
{
	if (!IsFiniteTransform(Location, Rotation, Scale))
	{
		UE_LOG(LogSceneComponent, Warning, "%s refused a non-finite transform", *GetName());
		return false;
	}
	RelativeLocation = Location;
	RelativeRotation = Rotation.GetNormalized().Rotator();
	RelativeScale3D = Scale;
	return true;
}

void USceneComponent::SetRelativeLocation(const FVector& NewLocation, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	SetRelativeLocationAndRotation(NewLocation, RelativeRotation, bSweep, OutHit, Teleport);
}

void USceneComponent::SetRelativeRotation(const FRotator& NewRotation, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	SetRelativeLocationAndRotation(RelativeLocation, NewRotation, bSweep, OutHit, Teleport);
}

void USceneComponent::SetRelativeRotation(const FQuat& NewRotation, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	if (NewRotation.ContainsNaN())
	{
		UE_LOG(LogSceneComponent, Warning, "%s refused a non-finite rotation", *GetName());
		return;
	}
	SetRelativeLocationAndRotation(RelativeLocation, NewRotation.GetNormalized().Rotator(), bSweep, OutHit, Teleport);
}

void USceneComponent::SetRelativeLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	if (NewLocation.ContainsNaN() || NewRotation.ContainsNaN())
	{
		UE_LOG(LogSceneComponent, Warning, "%s refused a non-finite transform", *GetName());
		return;
	}
	if (bSweep)
	{
		// Sweeps move in world space: turn the relative target into a world delta.
		const FTransform Parent = GetParentTransform();
		// Composes the target as UpdateComponentToWorld would, then passes MoveComponent the
		// difference from the current world location.
		const FTransform Target = FTransform(NewRotation.Quaternion(), NewLocation, RelativeScale3D) * (AttachParent ? Parent : FTransform::Identity);
		MoveComponent(Target.GetLocation() - ComponentToWorld.GetLocation(), Target.GetRotation(), true, OutHit, Teleport);
		return;
	}
	if (OutHit)
	{
		*OutHit = FHitResult();
	}
	RelativeLocation = NewLocation;
	// Stored as given, without a trip through a quaternion, so a yaw of 370 stays 370.
	RelativeRotation = NewRotation;
	UpdateComponentToWorld(Teleport);
}

void USceneComponent::SetRelativeScale3D(const FVector& NewScale3D)
{
	if (NewScale3D.ContainsNaN())
	{
		UE_LOG(LogSceneComponent, Warning, "%s refused a non-finite scale", *GetName());
		return;
	}
	RelativeScale3D = NewScale3D;
	UpdateComponentToWorld();
}

void USceneComponent::SetRelativeTransform(const FTransform& NewTransform, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	if (NewTransform.ContainsNaN())
	{
		UE_LOG(LogSceneComponent, Warning, "%s refused a non-finite transform", *GetName());
		return;
	}
	// Only stored here; the call below refreshes the world transform with the new scale included.
	RelativeScale3D = NewTransform.GetScale3D();
	SetRelativeLocationAndRotation(NewTransform.GetLocation(), NewTransform.Rotator(), bSweep, OutHit, Teleport);
}

void USceneComponent::AddRelativeLocation(const FVector& Delta, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	SetRelativeLocation(RelativeLocation + Delta, bSweep, OutHit, Teleport);
}

void USceneComponent::AddRelativeRotation(const FRotator& Delta, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	// Adds angle by angle, so yaw 350 plus 20 gives 370. AddLocalRotation composes quaternions
	// instead.
	SetRelativeRotation(RelativeRotation + Delta, bSweep, OutHit, Teleport);
}

void USceneComponent::AddLocalOffset(const FVector& Delta, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	// The delta is turned by the component's own rotation but not scaled: at yaw 90, (10, 0, 0)
	// moves it by (0, 10, 0) in the parent's space.
	SetRelativeLocation(RelativeLocation + RelativeRotation.RotateVector(Delta), bSweep, OutHit, Teleport);
}

void USceneComponent::AddLocalRotation(const FRotator& Delta, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	// With the delta on the right it applies first, that is, about the component's own axes.
	SetRelativeRotation(RelativeRotation.Quaternion() * Delta.Quaternion(), bSweep, OutHit, Teleport);
}

void USceneComponent::SetWorldLocation(const FVector& NewLocation, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	SetWorldLocationAndRotation(NewLocation, ComponentToWorld.GetRotation(), bSweep, OutHit, Teleport);
}

void USceneComponent::SetWorldRotation(const FRotator& NewRotation, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	SetWorldLocationAndRotation(ComponentToWorld.GetLocation(), NewRotation.Quaternion(), bSweep, OutHit, Teleport);
}

void USceneComponent::SetWorldRotation(const FQuat& NewRotation, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	SetWorldLocationAndRotation(ComponentToWorld.GetLocation(), NewRotation, bSweep, OutHit, Teleport);
}

void USceneComponent::SetWorldLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	SetWorldLocationAndRotation(NewLocation, NewRotation.Quaternion(), bSweep, OutHit, Teleport);
}

// The other world location and rotation setters end here. The world values are turned into
// relative ones against the current parent, and ComponentToWorld is then rebuilt from them rather
// than written directly.
void USceneComponent::SetWorldLocationAndRotation(const FVector& NewLocation, const FQuat& NewRotation, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	if (NewLocation.ContainsNaN() || NewRotation.ContainsNaN())
	{
		UE_LOG(LogSceneComponent, Warning, "%s refused a non-finite transform", *GetName());
		if (OutHit)
		{
			*OutHit = FHitResult();
		}
		return;
	}
	if (bSweep)
	{
		MoveComponent(NewLocation - ComponentToWorld.GetLocation(), NewRotation, true, OutHit, Teleport);
		return;
	}
	if (OutHit)
	{
		*OutHit = FHitResult();
	}
	FVector Location = NewLocation;
	FQuat Rotation = NewRotation.GetNormalized();
	if (AttachParent)
	{
		const FTransform Parent = GetParentTransform();
		// Absolute parts are stored as world values, matching how UpdateComponentToWorld reads
		// them.
		if (!bAbsoluteLocation)
		{
			Location = Parent.InverseTransformPosition(NewLocation);
		}
		if (!bAbsoluteRotation)
		{
			// World rotation is the parent's times the relative one, so multiplying by the
			// parent's inverse on the left isolates the relative part.
			Rotation = Parent.GetRotation().Inverse() * Rotation;
		}
	}
	RelativeLocation = Location;
	RelativeRotation = RotatorOf(Rotation);
	UpdateComponentToWorld(Teleport);
}

void USceneComponent::SetWorldScale3D(const FVector& NewScale)
{
	if (NewScale.ContainsNaN())
	{
		UE_LOG(LogSceneComponent, Warning, "%s refused a non-finite scale", *GetName());
		return;
	}
	FVector Scale = NewScale;
	if (AttachParent && !bAbsoluteScale)
	{
		const FVector ParentScale = GetParentTransform().GetScale3D();
		// Divides out the parent's scale axis by axis: a wanted 3 under a parent scale of 2 stores
		// 1.5. A zero parent axis can't be undone, so 0 is stored instead of dividing by zero.
		Scale = FVector(ParentScale.X != 0.0 ? NewScale.X / ParentScale.X : 0.0, ParentScale.Y != 0.0 ? NewScale.Y / ParentScale.Y : 0.0, ParentScale.Z != 0.0 ? NewScale.Z / ParentScale.Z : 0.0);
	}
	SetRelativeScale3D(Scale);
}

void USceneComponent::SetWorldTransform(const FTransform& NewTransform, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	if (NewTransform.ContainsNaN())
	{
		UE_LOG(LogSceneComponent, Warning, "%s refused a non-finite transform", *GetName());
		return;
	}
	// Scale goes first, so that a sweep in the next call starts from the rescaled component.
	SetWorldScale3D(NewTransform.GetScale3D());
	SetWorldLocationAndRotation(NewTransform.GetLocation(), NewTransform.GetRotation(), bSweep, OutHit, Teleport);
}

void USceneComponent::AddWorldOffset(const FVector& Delta, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	SetWorldLocation(ComponentToWorld.GetLocation() + Delta, bSweep, OutHit, Teleport);
}

void USceneComponent::AddWorldRotation(const FRotator& Delta, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	// With the delta on the left it turns about the world axes, unlike AddLocalRotation.
	SetWorldRotation(Delta.Quaternion() * ComponentToWorld.GetRotation(), bSweep, OutHit, Teleport);
}

// Only the translation is swept. The new rotation is applied in full even when the move is cut
// short.
bool USceneComponent::MoveComponent(const FVector& Delta, const FQuat& NewRotation, bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
	if (OutHit)
	{
		*OutHit = FHitResult(ComponentToWorld.GetLocation(), ComponentToWorld.GetLocation() + Delta);
	}
	if (Delta.ContainsNaN() || NewRotation.ContainsNaN())
	{
		UE_LOG(LogSceneComponent, Warning, "%s refused a non-finite move", *GetName());
		return false;
	}
	FVector Allowed = Delta;
	// A pure rotation, or a move too small to matter, skips the sweep.
	if (bSweep && !Delta.IsNearlyZero(1e-6))
	{
		// The outcome arrives through Allowed, which starts as the full delta, so the returned
		// flag isn't needed.
		SweepMove(ComponentToWorld.GetLocation(), Delta, NewRotation, Allowed, OutHit);
	}
	const FVector Target = ComponentToWorld.GetLocation() + Allowed;
	// Must not sweep, as that would call back into MoveComponent without end. The null hit pointer
	// keeps the hit just found from being reset.
	SetWorldLocationAndRotation(Target, NewRotation, false, nullptr, Teleport);
	return !Allowed.IsNearlyZero(1e-6) || !NewRotation.Equals(ComponentToWorld.GetRotation());
}

void USceneComponent::SetVisibility(bool bNewVisibility, bool bPropagateToChildren)
{
	if (bVisible != bNewVisibility)
	{
		bVisible = bNewVisibility;
		OnVisibilityChanged();
	}
	// Runs even if this component's own flag was already right, because children may differ from
	// it.
	if (bPropagateToChildren)
	{
		for (USceneComponent* Child : AttachChildren)
		{
			Child->SetVisibility(bNewVisibility, true);
		}
	}
}

void USceneComponent::SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren)
{
	bHiddenInGame = bNewHidden;
	if (bPropagateToChildren)
	{
		for (USceneComponent* Child : AttachChildren)
		{
			Child->SetHiddenInGame(bNewHidden, true);
		}
	}
}

// Looks at this component and its owner only, not at attach parents; hiding a whole branch takes
// the propagate option of the setters.
bool USceneComponent::ShouldRender() const
{
	const AActor* Owner = GetOwner();
	return bVisible && !bHiddenInGame && (!Owner || !Owner->IsHidden());
}

void USceneComponent::OnRegister()
{
	Super::OnRegister();
	// Relative values may have been written directly before registration, so the world transform
	// is rebuilt here.
	UpdateComponentToWorld(ETeleportType::TeleportPhysics);
}

void USceneComponent::OnUnregister()
{
	Super::OnUnregister();
}

void USceneComponent::OnComponentDestroyed(bool bDestroyingHierarchy)
{
	Super::OnComponentDestroyed(bDestroyingHierarchy);
	// Children stay where they are in the world, now under this component's parent.
	TArray<USceneComponent*> Children = AttachChildren;
	// Walks a copy because RemoveFromParent takes each child out of AttachChildren.
	for (USceneComponent* Child : Children)
	{
		// Saved for the case without a parent, where SetWorldTransform writes it back as the
		// child's own relative transform.
		const FTransform World = Child->ComponentToWorld;
		Child->RemoveFromParent();
		if (AttachParent)
		{
			Child->AttachToComponent(AttachParent, FAttachmentTransformRules::KeepWorldTransform);
		}
		else
		{
			Child->SetWorldTransform(World);
		}
	}
	// Comes last, as the loop still needs AttachParent to hand the children over.
	RemoveFromParent();
}
