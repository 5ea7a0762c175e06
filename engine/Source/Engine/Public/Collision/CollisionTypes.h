#pragma once

#include "CoreMinimal.h"

class AActor;
class UPrimitiveComponent;

// Object types and trace channels share one numbering, as the engine's do.
enum ECollisionChannel : int32
{
	ECC_WorldStatic = 0,
	ECC_WorldDynamic,
	ECC_Pawn,
	ECC_Visibility,
	ECC_Camera,
	ECC_PhysicsBody,
	ECC_Vehicle,
	ECC_Destructible,
	ECC_MAX,
};

enum ECollisionResponse : uint8
{
	ECR_Ignore = 0,
	ECR_Overlap,
	ECR_Block,
	ECR_MAX,
};

namespace ECollisionEnabled
{
enum Type : uint8
{
	NoCollision,
	QueryOnly,
	PhysicsOnly,
	QueryAndPhysics,
};
} // namespace ECollisionEnabled

inline bool CollisionEnabledHasQuery(ECollisionEnabled::Type Enabled)
{
	return Enabled == ECollisionEnabled::QueryOnly || Enabled == ECollisionEnabled::QueryAndPhysics;
}

inline bool CollisionEnabledHasPhysics(ECollisionEnabled::Type Enabled)
{
	return Enabled == ECollisionEnabled::PhysicsOnly || Enabled == ECollisionEnabled::QueryAndPhysics;
}

// One response per channel.
struct FCollisionResponseContainer
{
	ECollisionResponse EnumArray[ECC_MAX];

	FCollisionResponseContainer() { SetAllChannels(ECR_Block); }
	explicit FCollisionResponseContainer(ECollisionResponse DefaultResponse) { SetAllChannels(DefaultResponse); }

	bool SetResponse(ECollisionChannel Channel, ECollisionResponse NewResponse)
	{
		if (Channel < 0 || Channel >= ECC_MAX)
		{
			return false;
		}
		const bool bChanged = EnumArray[Channel] != NewResponse;
		EnumArray[Channel] = NewResponse;
		return bChanged;
	}
	bool SetAllChannels(ECollisionResponse NewResponse)
	{
		bool bChanged = false;
		for (ECollisionResponse& R : EnumArray)
		{
			bChanged |= R != NewResponse;
			R = NewResponse;
		}
		return bChanged;
	}
	// Every channel answering OldResponse now answers NewResponse.
	bool ReplaceChannels(ECollisionResponse OldResponse, ECollisionResponse NewResponse)
	{
		bool bChanged = false;
		for (ECollisionResponse& R : EnumArray)
		{
			if (R == OldResponse)
			{
				R = NewResponse;
				bChanged |= OldResponse != NewResponse;
			}
		}
		return bChanged;
	}
	ECollisionResponse GetResponse(ECollisionChannel Channel) const
	{
		return Channel >= 0 && Channel < ECC_MAX ? EnumArray[Channel] : ECR_Ignore;
	}
	bool operator==(const FCollisionResponseContainer& Other) const
	{
		for (int32 i = 0; i < ECC_MAX; ++i)
		{
			if (EnumArray[i] != Other.EnumArray[i])
			{
				return false;
			}
		}
		return true;
	}
	bool operator!=(const FCollisionResponseContainer& Other) const { return !(*this == Other); }

	static const FCollisionResponseContainer& GetDefaultResponseContainer()
	{
		static const FCollisionResponseContainer Default(ECR_Block);
		return Default;
	}
};

// How a query answers each object type (by-channel queries only).
struct FCollisionResponseParams
{
	FCollisionResponseContainer CollisionResponse;

	FCollisionResponseParams() = default;
	explicit FCollisionResponseParams(ECollisionResponse DefaultResponse) : CollisionResponse(DefaultResponse) {}
	explicit FCollisionResponseParams(const FCollisionResponseContainer& Container) : CollisionResponse(Container) {}

	static const FCollisionResponseParams DefaultResponseParam;
};

inline const FCollisionResponseParams FCollisionResponseParams::DefaultResponseParam{};

// The set of object types a by-object-type query looks for.
struct FCollisionObjectQueryParams
{
	enum InitType
	{
		AllObjects,
		AllStaticObjects,
		AllDynamicObjects,
	};

	int32 ObjectTypesToQuery = 0;

	FCollisionObjectQueryParams() = default;
	explicit FCollisionObjectQueryParams(ECollisionChannel QueryChannel) { AddObjectTypesToQuery(QueryChannel); }
	explicit FCollisionObjectQueryParams(const TArray<ECollisionChannel>& ObjectTypes)
	{
		for (ECollisionChannel Channel : ObjectTypes)
		{
			AddObjectTypesToQuery(Channel);
		}
	}
	explicit FCollisionObjectQueryParams(InitType Type)
	{
		switch (Type)
		{
		case AllObjects:
			ObjectTypesToQuery = (1 << ECC_MAX) - 1;
			break;
		case AllStaticObjects:
			AddObjectTypesToQuery(ECC_WorldStatic);
			break;
		case AllDynamicObjects:
			AddObjectTypesToQuery(ECC_WorldDynamic);
			AddObjectTypesToQuery(ECC_Pawn);
			AddObjectTypesToQuery(ECC_PhysicsBody);
			AddObjectTypesToQuery(ECC_Vehicle);
			AddObjectTypesToQuery(ECC_Destructible);
			break;
		}
	}

	static constexpr int32 GetCollisionChannelBit(ECollisionChannel Channel) { return 1 << Channel; }
	void AddObjectTypesToQuery(ECollisionChannel Channel)
	{
		if (Channel >= 0 && Channel < ECC_MAX)
		{
			ObjectTypesToQuery |= GetCollisionChannelBit(Channel);
		}
	}
	void RemoveObjectTypesToQuery(ECollisionChannel Channel)
	{
		if (Channel >= 0 && Channel < ECC_MAX)
		{
			ObjectTypesToQuery &= ~GetCollisionChannelBit(Channel);
		}
	}
	bool IsValid() const { return ObjectTypesToQuery != 0; }
	bool Contains(ECollisionChannel Channel) const
	{
		return Channel >= 0 && Channel < ECC_MAX && (ObjectTypesToQuery & GetCollisionChannelBit(Channel)) != 0;
	}

	static const FCollisionObjectQueryParams DefaultObjectQueryParam;
};

inline const FCollisionObjectQueryParams FCollisionObjectQueryParams::DefaultObjectQueryParam{};

// What a query leaves out, and its tag (the tag names the query in logs; it filters nothing).
struct FCollisionQueryParams
{
	FName TraceTag;
	FName OwnerTag;
	// Complex and simple collision are the same geometry here; kept so callers read as they should.
	bool bTraceComplex = false;
	bool bFindInitialOverlaps = true;
	bool bReturnFaceIndex = false;
	bool bIgnoreBlocks = false;
	bool bIgnoreTouches = false;

	FCollisionQueryParams() = default;
	explicit FCollisionQueryParams(FName InTraceTag, bool bInTraceComplex = false, const AActor* InIgnoreActor = nullptr)
		: TraceTag(InTraceTag), bTraceComplex(bInTraceComplex)
	{
		AddIgnoredActor(InIgnoreActor);
	}

	void AddIgnoredActor(const AActor* Actor)
	{
		if (Actor && !IgnoredActors.Contains(Actor))
		{
			IgnoredActors.Add(Actor);
		}
	}
	void AddIgnoredActors(const TArray<const AActor*>& Actors)
	{
		for (const AActor* Actor : Actors)
		{
			AddIgnoredActor(Actor);
		}
	}
	void AddIgnoredActors(const TArray<AActor*>& Actors)
	{
		for (const AActor* Actor : Actors)
		{
			AddIgnoredActor(Actor);
		}
	}
	void AddIgnoredComponent(const UPrimitiveComponent* Component)
	{
		if (Component && !IgnoredComponents.Contains(Component))
		{
			IgnoredComponents.Add(Component);
		}
	}
	void ClearIgnoredActors() { IgnoredActors.Empty(); }
	void ClearIgnoredComponents() { IgnoredComponents.Empty(); }
	const TArray<const AActor*>& GetIgnoredActors() const { return IgnoredActors; }
	const TArray<const UPrimitiveComponent*>& GetIgnoredComponents() const { return IgnoredComponents; }
	bool IsIgnored(const AActor* Actor, const UPrimitiveComponent* Component) const
	{
		return (Actor && IgnoredActors.Contains(Actor)) || (Component && IgnoredComponents.Contains(Component));
	}

	static const FCollisionQueryParams DefaultQueryParam;

private:
	TArray<const AActor*> IgnoredActors;
	TArray<const UPrimitiveComponent*> IgnoredComponents;
};

inline const FCollisionQueryParams FCollisionQueryParams::DefaultQueryParam{};

namespace ECollisionShape
{
enum Type : uint8
{
	Line,
	Box,
	Sphere,
	Capsule,
};
} // namespace ECollisionShape

// The shape a sweep or an overlap carries. Sizes are half sizes, as the engine's are.
struct FCollisionShape
{
	ECollisionShape::Type ShapeType = ECollisionShape::Line;
	FVector HalfExtent;	 // box
	double Radius = 0.0;	 // sphere and capsule
	double HalfHeight = 0.0; // capsule, hemispheres included

	static FCollisionShape MakeSphere(double InRadius)
	{
		FCollisionShape S;
		S.ShapeType = ECollisionShape::Sphere;
		S.Radius = InRadius < 0.0 ? 0.0 : InRadius; // a NaN stays, for the query to refuse
		return S;
	}
	static FCollisionShape MakeBox(const FVector& InHalfExtent)
	{
		FCollisionShape S;
		S.ShapeType = ECollisionShape::Box;
		S.HalfExtent = InHalfExtent.GetAbs();
		return S;
	}
	static FCollisionShape MakeCapsule(double InRadius, double InHalfHeight)
	{
		FCollisionShape S;
		S.ShapeType = ECollisionShape::Capsule;
		S.Radius = InRadius < 0.0 ? 0.0 : InRadius;
		S.HalfHeight = InHalfHeight < S.Radius ? S.Radius : InHalfHeight;
		return S;
	}
	static FCollisionShape MakeCapsule(const FVector& Extent) { return MakeCapsule(Extent.X, Extent.Z); }

	bool IsLine() const { return ShapeType == ECollisionShape::Line; }
	bool IsBox() const { return ShapeType == ECollisionShape::Box; }
	bool IsSphere() const { return ShapeType == ECollisionShape::Sphere; }
	bool IsCapsule() const { return ShapeType == ECollisionShape::Capsule; }
	bool IsNearlyZero() const
	{
		switch (ShapeType)
		{
		case ECollisionShape::Box:
			return HalfExtent.GetMax() <= UE_KINDA_SMALL_NUMBER;
		case ECollisionShape::Sphere:
		case ECollisionShape::Capsule:
			return Radius <= UE_KINDA_SMALL_NUMBER;
		default:
			return true;
		}
	}
	double GetSphereRadius() const { return Radius; }
	FVector GetBox() const { return HalfExtent; }
	double GetCapsuleRadius() const { return Radius; }
	double GetCapsuleHalfHeight() const { return HalfHeight; }
	// Half height of the straight part between the hemispheres.
	double GetCapsuleAxisHalfLength() const { return FMath::Max(0.0, HalfHeight - Radius); }
	FVector GetExtent() const
	{
		switch (ShapeType)
		{
		case ECollisionShape::Box:
			return HalfExtent;
		case ECollisionShape::Sphere:
			return FVector(Radius);
		case ECollisionShape::Capsule:
			return FVector(Radius, Radius, HalfHeight);
		default:
			return FVector();
		}
	}

	static const FCollisionShape LineShape;
};

inline const FCollisionShape FCollisionShape::LineShape{};

// One hit of a trace or a sweep. Location is where the swept shape's centre stops; ImpactPoint is the
// contact on the thing hit.
struct FHitResult
{
	int32 FaceIndex = INDEX_NONE;
	// Fraction of the way from TraceStart to TraceEnd, and the same as a distance.
	float Time = 1.0f;
	float Distance = 0.0f;
	FVector Location;
	FVector ImpactPoint;
	FVector Normal;
	FVector ImpactNormal;
	FVector TraceStart;
	FVector TraceEnd;
	float PenetrationDepth = 0.0f;
	// For instanced components the instance index; for mesh sections the section index.
	int32 Item = INDEX_NONE;
	FName BoneName;
	bool bBlockingHit = false;
	bool bStartPenetrating = false;
	AActor* Actor = nullptr;
	UPrimitiveComponent* Component = nullptr;

	FHitResult() = default;
	FHitResult(const FVector& Start, const FVector& End) : Location(End), ImpactPoint(End), TraceStart(Start), TraceEnd(End) {}

	void Init() { *this = FHitResult(); }
	void Init(const FVector& Start, const FVector& End) { *this = FHitResult(Start, End); }
	void Reset(float InTime = 1.0f, bool bPreserveTraceData = true)
	{
		const FVector Start = TraceStart;
		const FVector End = TraceEnd;
		*this = FHitResult();
		Time = InTime;
		if (bPreserveTraceData)
		{
			TraceStart = Start;
			TraceEnd = End;
		}
	}

	AActor* GetActor() const { return Actor; }
	UPrimitiveComponent* GetComponent() const { return Component; }
	bool IsValidBlockingHit() const { return bBlockingHit && !bStartPenetrating; }
	bool HasValidHitObjectHandle() const { return Actor != nullptr || Component != nullptr; }
};

// One thing found by an overlap query.
struct FOverlapResult
{
	AActor* Actor = nullptr;
	UPrimitiveComponent* Component = nullptr;
	int32 ItemIndex = INDEX_NONE;
	bool bBlockingHit = false;

	AActor* GetActor() const { return Actor; }
	UPrimitiveComponent* GetComponent() const { return Component; }
};

// A named profile: whether collision is on, the object type, and the response to every channel.
struct FCollisionResponseTemplate
{
	FName Name;
	ECollisionEnabled::Type CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
	ECollisionChannel ObjectType = ECC_WorldStatic;
	FCollisionResponseContainer ResponseToChannels;
};

// The engine's built-in profiles (constant data).
class UCollisionProfile
{
public:
	static const FName NoCollision_ProfileName;
	static const FName BlockAll_ProfileName;
	static const FName BlockAllDynamic_ProfileName;
	static const FName OverlapAll_ProfileName;
	static const FName OverlapAllDynamic_ProfileName;
	static const FName Pawn_ProfileName;

	// False, leaving Out alone, for an unknown profile name (names compare without case).
	static bool GetProfileTemplate(FName ProfileName, FCollisionResponseTemplate& Out);
	static const TArray<FCollisionResponseTemplate>& GetProfiles();
};

// Readable names for logs and tests.
const char* LexToString(ECollisionChannel Channel);
const char* LexToString(ECollisionResponse Response);
