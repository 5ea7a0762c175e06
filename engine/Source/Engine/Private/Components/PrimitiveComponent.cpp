/*
 * Gives a scene component a physics body and keeps the two in step. Collision settings and
 * materials live in the component; the body is created on registration, destroyed on
 * unregistration, and updated in between whenever settings or the transform change. BodyId and
 * BodyScene are set and cleared together and tell whether there is a body. Moves that sweep pass
 * through SweepMove, which tests the shape against the world and shortens the delta.
 */
#include "Components/PrimitiveComponent.h"

#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "Materials/MaterialInstanceDynamic.h"

DEFINE_LOG_CATEGORY_STATIC(LogPrimitiveComponent, Log, All);

UPrimitiveComponent::UPrimitiveComponent()
{
	SetCollisionProfileName(UCollisionProfile::BlockAllDynamic_ProfileName);
}

UPrimitiveComponent::~UPrimitiveComponent()
{
	// Covers a component deleted while its body still exists, since the body's description holds a
	// pointer back to this component.
	DestroyPhysicsState();
}

FPhysicsScene* UPrimitiveComponent::GetPhysicsScene() const
{
	const UWorld* World = GetWorld();
	return World ? World->GetPhysicsScene() : nullptr;
}

// An unknown name changes nothing: the template is looked up first, and the previous profile and
// settings stay. A known one replaces every setting, including single-channel changes made
// earlier, and then updates the body once.
void UPrimitiveComponent::SetCollisionProfileName(FName InCollisionProfileName, bool bUpdateOverlaps)
{
	FCollisionResponseTemplate Template;
	if (!UCollisionProfile::GetProfileTemplate(InCollisionProfileName, Template))
	{
		UE_LOG(LogPrimitiveComponent, Warning, "%s: no collision profile named '%s'", *GetName(), *InCollisionProfileName.ToString());
		return;
	}
	CollisionProfileName = Template.Name;
	CollisionEnabled = Template.CollisionEnabled;
	ObjectType = Template.ObjectType;
	Responses = Template.ResponseToChannels;
	UpdateBodyCollision();
}

void UPrimitiveComponent::SetCollisionEnabled(ECollisionEnabled::Type NewType)
{
	CollisionEnabled = NewType;
	UpdateBodyCollision();
}

ECollisionEnabled::Type UPrimitiveComponent::GetCollisionEnabled() const
{
	const AActor* Owner = GetOwner();
	// The actor's switch masks the component's setting without overwriting it, so the setting
	// returns when the actor's collision is enabled again. The body sees the change only at the
	// next UpdateBodyCollision or when it is recreated.
	if (Owner && !Owner->GetActorEnableCollision())
	{
		return ECollisionEnabled::NoCollision;
	}
	return CollisionEnabled;
}

void UPrimitiveComponent::SetCollisionObjectType(ECollisionChannel Channel)
{
	ObjectType = Channel;
	UpdateBodyCollision();
}

void UPrimitiveComponent::SetCollisionResponseToChannel(ECollisionChannel Channel, ECollisionResponse NewResponse)
{
	// The body is touched only when the container reports a change.
	if (Responses.SetResponse(Channel, NewResponse))
	{
		UpdateBodyCollision();
	}
}

void UPrimitiveComponent::SetCollisionResponseToAllChannels(ECollisionResponse NewResponse)
{
	if (Responses.SetAllChannels(NewResponse))
	{
		UpdateBodyCollision();
	}
}

void UPrimitiveComponent::SetCollisionResponseToChannels(const FCollisionResponseContainer& NewResponses)
{
	Responses = NewResponses;
	UpdateBodyCollision();
}

UMaterialInterface* UPrimitiveComponent::GetMaterial(int32 ElementIndex) const
{
	return Materials.IsValidIndex(ElementIndex) ? Materials[ElementIndex] : nullptr;
}

void UPrimitiveComponent::SetMaterial(int32 ElementIndex, UMaterialInterface* Material)
{
	if (ElementIndex < 0)
	{
		return;
	}
	if (ElementIndex >= Materials.Num())
	{
		// Setting slot 3 on an empty list grows it to four; GetMaterial on the slots in between
		// gives null unless they are set.
		Materials.SetNum(ElementIndex + 1);
	}
	Materials[ElementIndex] = Material;
}

UMaterialInstanceDynamic* UPrimitiveComponent::CreateDynamicMaterialInstance(int32 ElementIndex, UMaterialInterface* SourceMaterial, FName OptionalName)
{
	UMaterialInterface* Parent = SourceMaterial ? SourceMaterial : GetMaterial(ElementIndex);
	// With no source given, a slot that already holds a dynamic instance returns it, so repeated
	// calls share one instance and OptionalName is not used. An explicit source always leads to a
	// new instance.
	if (UMaterialInstanceDynamic* Existing = Cast<UMaterialInstanceDynamic>(Parent); Existing && !SourceMaterial)
	{
		return Existing;
	}
	UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Parent, this, OptionalName);
	if (Instance)
	{
		SetMaterial(ElementIndex, Instance);
	}
	return Instance;
}

void UPrimitiveComponent::OnRegister()
{
	// The base class refreshes the world transform first, so the body is created in the right
	// place.
	Super::OnRegister();
	CreatePhysicsState();
}

void UPrimitiveComponent::OnUnregister()
{
	DestroyPhysicsState();
	Super::OnUnregister();
}

void UPrimitiveComponent::CreatePhysicsState()
{
	// Safe to call at any time: a second body is never made, and an unregistered component waits
	// for OnRegister.
	if (HasBody() || !IsRegistered())
	{
		return;
	}
	FPhysicsScene* Scene = GetPhysicsScene();
	FBodyShape Shape;
	if (!Scene || !GetBodyShape(Shape))
	{
		return;
	}
	FBodyDesc Desc;
	Desc.Shape = Shape;
	Desc.Transform = GetBodyTransform();
	Desc.CollisionEnabled = GetCollisionEnabled();
	Desc.ObjectType = ObjectType;
	Desc.Responses = Responses;
	Desc.Owner = GetOwner();
	Desc.Component = this;
	Desc.bInstanced = IsInstancedBody();
	BodyId = Scene->CreateBody(Desc);
	if (BodyId != INDEX_NONE)
	{
		// The scene is remembered so that the body can be destroyed later without looking up the
		// world again. It must be set before OnBodyCreated, whose overrides use it to add
		// instances or sections.
		BodyScene = Scene;
		OnBodyCreated();
	}
}

void UPrimitiveComponent::DestroyPhysicsState()
{
	if (BodyId != INDEX_NONE && BodyScene)
	{
		BodyScene->DestroyBody(BodyId);
	}
	// Cleared even if nothing was destroyed, so a second call, as when the destructor follows
	// OnUnregister, is harmless.
	BodyId = INDEX_NONE;
	BodyScene = nullptr;
}

void UPrimitiveComponent::RecreatePhysicsState()
{
	DestroyPhysicsState();
	CreatePhysicsState();
}

void UPrimitiveComponent::UpdateBodyCollision()
{
	if (HasBody())
	{
		BodyScene->SetBodyCollision(BodyId, GetCollisionEnabled(), ObjectType, Responses);
	}
}

void UPrimitiveComponent::OnUpdateTransform(ETeleportType Teleport)
{
	Super::OnUpdateTransform(Teleport);
	if (HasBody())
	{
		BodyScene->SetBodyTransform(BodyId, GetBodyTransform());
	}
}

bool UPrimitiveComponent::SweepMove(const FVector& Start, const FVector& Delta, const FQuat& Rotation, FVector& OutAllowedDelta, FHitResult* OutHit)
{
	// Every early exit below leaves the full delta allowed, so a component without a world, query
	// collision or shape simply moves.
	OutAllowedDelta = Delta;
	const UWorld* World = GetWorld();
	FBodyShape Shape;
	if (!World || !IsQueryCollisionEnabled() || !GetBodyShape(Shape))
	{
		return false;
	}
	// The body's own transform scale, so the swept shape is the body the scene holds (a sphere
	// component hands over a body already scaled, under a unit scale).
	const FVector Scale = GetBodyTransform().GetScale3D().GetAbs();
	FCollisionShape Swept;
	switch (Shape.Kind)
	{
	case EBodyShapeKind::Sphere:
		// A sphere must stay round, so the smallest axis counts: radius 50 under scale (1, 2, 3)
		// stays 50.
		Swept = FCollisionShape::MakeSphere(Shape.Radius * Scale.GetMin());
		break;
	case EBodyShapeKind::Capsule:
		// The radius follows the smaller of X and Y and the height follows Z: radius 30 and half
		// height 90 under scale (2, 1, 3) give 30 and 270.
		Swept = FCollisionShape::MakeCapsule(Shape.Radius * FMath::Min(Scale.X, Scale.Y), Shape.HalfHeight * Scale.Z);
		break;
	case EBodyShapeKind::Box:
		Swept = FCollisionShape::MakeBox(Shape.BoxExtent * Scale);
		break;
	default:
		// Meshes and instanced shapes don't sweep; they move straight there.
		return false;
	}
	// The owner is ignored along with this component, so an actor doesn't block on its own parts.
	FCollisionQueryParams Params(FName("MoveComponent"), false, GetOwner());
	Params.AddIgnoredComponent(this);
	FCollisionResponseParams ResponseParams(Responses);
	FHitResult Hit;
	if (World->SweepSingleByChannel(Hit, Start, Start + Delta, Rotation, ObjectType, Swept, Params, ResponseParams))
	{
		// Stop a hair short so the next move doesn't start inside what was hit.
		const double Length = Delta.Size();
		// The gap is 0.1 units turned into a fraction of the move, but never more than the
		// distance to the hit. For a move of 100 with a hit at 0.5, it is 0.1 / 100 = 0.001, so
		// the time is 0.499 and the move 49.9. A hit at 0.0005 leaves no movement rather than a
		// step back.
		const double Pullback = Length > 0.0 ? FMath::Min(0.1, Hit.Time * Length) / Length : 0.0;
		const double Time = FMath::Max(0.0, static_cast<double>(Hit.Time) - Pullback);
		OutAllowedDelta = Delta * Time;
		if (OutHit)
		{
			*OutHit = Hit;
		}
		return true;
	}
	return false;
}
