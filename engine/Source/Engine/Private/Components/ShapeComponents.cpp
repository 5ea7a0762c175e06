/*
 * Gives capsule, box and sphere components their sizes and passes matching shapes to the physics
 * scene. A setter refuses unusable sizes, stores good ones and calls OnShapeChanged, which asks
 * the subclass for its body shape and updates the body, or creates the physics state when there is
 * none. Stored sizes are unscaled, and the collision-shape getters apply the component scale at
 * query time. Capsule and box bodies are given the unscaled size, while the sphere puts the scale
 * into its radius and so resends its shape when the transform changes.
 */
#include "Components/BoxComponent.h"
#include "Components/CapsuleComponent.h"
#include "Components/ShapeComponent.h"
#include "Components/SphereComponent.h"

DEFINE_LOG_CATEGORY_STATIC(LogShapeComponent, Log, All);

namespace
{
// Zero passes; negative, infinite and NaN sizes don't.
bool IsUsableSize(double Value)
{
	return std::isfinite(Value) && Value >= 0.0;
}
} // namespace

UShapeComponent::UShapeComponent()
{
	bHiddenInGame = true;
}

void UShapeComponent::OnShapeChanged()
{
	if (HasBody())
	{
		FBodyShape Shape;
		// If the subclass reports no shape, the existing body keeps both its old shape and its old
		// transform.
		if (GetBodyShape(Shape))
		{
			BodyScene->SetBodyShape(BodyId, Shape);
			BodyScene->SetBodyTransform(BodyId, GetBodyTransform());
		}
	}
	else
	{
		CreatePhysicsState();
	}
}

UCapsuleComponent::UCapsuleComponent()
{
	SetCollisionProfileName(UCollisionProfile::Pawn_ProfileName);
}

void UCapsuleComponent::InitCapsuleSize(float InRadius, float InHalfHeight)
{
	SetCapsuleSize(InRadius, InHalfHeight);
}

void UCapsuleComponent::SetCapsuleSize(float InRadius, float InHalfHeight, bool bUpdateOverlaps)
{
	if (!IsUsableSize(InRadius) || !IsUsableSize(InHalfHeight))
	{
		UE_LOG(LogShapeComponent, Warning, "%s refused the capsule size %f x %f", *GetName(), InRadius, InHalfHeight);
		return;
	}
	CapsuleRadius = InRadius;
	// The half height runs from the centre to the tip of the cap, so it can't be less than the
	// radius: 50 x 30 is stored as 50 x 50, which is a sphere.
	CapsuleHalfHeight = FMath::Max(InRadius, InHalfHeight);
	OnShapeChanged();
}

float UCapsuleComponent::GetScaledCapsuleRadius() const
{
	const FVector Scale = GetComponentScale().GetAbs();
	// The cross-section has to stay round, so the smaller of X and Y applies, without its sign:
	// radius 10 at scale (2, -3, 4) gives 20.
	return CapsuleRadius * static_cast<float>(FMath::Min(Scale.X, Scale.Y));
}

float UCapsuleComponent::GetScaledCapsuleHalfHeight() const
{
	return CapsuleHalfHeight * static_cast<float>(std::fabs(GetComponentScale().Z));
}

void UCapsuleComponent::GetScaledCapsuleSize(float& OutRadius, float& OutHalfHeight) const
{
	OutRadius = GetScaledCapsuleRadius();
	OutHalfHeight = GetScaledCapsuleHalfHeight();
}

void UCapsuleComponent::GetUnscaledCapsuleSize(float& OutRadius, float& OutHalfHeight) const
{
	OutRadius = CapsuleRadius;
	OutHalfHeight = CapsuleHalfHeight;
}

FCollisionShape UCapsuleComponent::GetCollisionShape(float Inflation) const
{
	// Inflation is added after scaling, so the component scale doesn't stretch it.
	return FCollisionShape::MakeCapsule(GetScaledCapsuleRadius() + Inflation, GetScaledCapsuleHalfHeight() + Inflation);
}

bool UCapsuleComponent::GetBodyShape(FBodyShape& OutShape) const
{
	OutShape = FBodyShape::MakeCapsule(CapsuleRadius, CapsuleHalfHeight);
	return true;
}

UBoxComponent::UBoxComponent()
{
	SetCollisionProfileName(UCollisionProfile::BlockAllDynamic_ProfileName);
}

void UBoxComponent::SetBoxExtent(const FVector& InBoxExtent, bool bUpdateOverlaps)
{
	// One negative component refuses the whole extent, and the previous box stays in use.
	if (InBoxExtent.ContainsNaN() || InBoxExtent.GetMin() < 0.0)
	{
		UE_LOG(LogShapeComponent, Warning, "%s refused the box extent %s", *GetName(), *InBoxExtent.ToString());
		return;
	}
	BoxExtent = InBoxExtent;
	OnShapeChanged();
}

FCollisionShape UBoxComponent::GetCollisionShape(float Inflation) const
{
	return FCollisionShape::MakeBox(GetScaledBoxExtent() + FVector(Inflation));
}

bool UBoxComponent::GetBodyShape(FBodyShape& OutShape) const
{
	OutShape = FBodyShape::MakeBox(BoxExtent);
	return true;
}

USphereComponent::USphereComponent()
{
	SetCollisionProfileName(UCollisionProfile::BlockAllDynamic_ProfileName);
}

void USphereComponent::SetSphereRadius(float InSphereRadius, bool bUpdateOverlaps)
{
	if (!IsUsableSize(InSphereRadius))
	{
		UE_LOG(LogShapeComponent, Warning, "%s refused the sphere radius %f", *GetName(), InSphereRadius);
		return;
	}
	SphereRadius = InSphereRadius;
	OnShapeChanged();
}

float USphereComponent::GetScaledSphereRadius() const
{
	return SphereRadius * static_cast<float>(GetComponentScale().GetAbs().GetMin());
}

FCollisionShape USphereComponent::GetCollisionShape(float Inflation) const
{
	return FCollisionShape::MakeSphere(GetScaledSphereRadius() + Inflation);
}

bool USphereComponent::GetBodyShape(FBodyShape& OutShape) const
{
	// A sphere component stays round under uneven scale: the smallest scale applies.
	OutShape = FBodyShape::MakeSphere(SphereRadius * GetComponentScale().GetAbs().GetMin());
	return true;
}

FTransform USphereComponent::GetBodyTransform() const
{
	FTransform Transform = ComponentToWorld;
	// GetBodyShape has already multiplied the scale into the radius, so the transform must carry a
	// scale of one.
	Transform.SetScale3D(FVector::OneVector);
	return Transform;
}

void USphereComponent::OnUpdateTransform(ETeleportType Teleport)
{
	Super::OnUpdateTransform(Teleport);
	FBodyShape Shape;
	if (HasBody() && GetBodyShape(Shape))
	{
		// A new scale means a new radius, which the transform from GetBodyTransform can't convey
		// because its scale is always one.
		BodyScene->SetBodyShape(BodyId, Shape);
	}
}
