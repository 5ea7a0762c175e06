#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "Net/NetSerialization.h"
#include "UObject/ObjectMacros.h"

class URpgCombatComponent;

// Small records that combat, telegraphs, effects and debug drawings send between copies. They are copied
// by value and compared whole (replication sends one when it differs from what was sent last); their
// defaults are what a copy sees before the first update arrives.

// One ability cooldown, as the owning player receives it.
USTRUCT()
struct FRpgNetCooldown
{
	GENERATED_BODY()

	FName AbilityId;
	// When the cooldown ends, in combat time.
	double End = 0.0;

	bool operator==(const FRpgNetCooldown&) const = default;
	BM_NET_FIELDS(AbilityId, End)
};

// A combatant's cast bar. A cast is running exactly when End is above 0, whatever Name holds.
USTRUCT()
struct FRpgCastInfo
{
	GENERATED_BODY()

	FString Name;
	double Start = 0.0;
	double End = 0.0;

	bool IsCasting() const { return End > 0.0; }

	bool operator==(const FRpgCastInfo&) const = default;
	BM_NET_FIELDS(Name, Start, End)
};

// A ground warning's shape; the default is a full friendly disc of radius 100.
USTRUCT()
struct FRpgTelegraphShape
{
	GENERATED_BODY()

	float Radius = 100.0f;
	// Half the opening angle in degrees; 180 is a full disc.
	float HalfAngle = 180.0f;
	bool bHostile = false;
	double Start = 0.0;
	double End = 0.0;

	bool operator==(const FRpgTelegraphShape&) const = default;
	BM_NET_FIELDS(Radius, HalfAngle, bHostile, Start, End)
};

UENUM()
enum class ERpgFxKind : uint8
{
	Burst = 0,
	Area = 1,
	Trail = 2,
	Aura = 3,
};

// One visual effect played on every copy. Which fields are read depends on Kind.
USTRUCT()
struct FRpgFx
{
	GENERATED_BODY()

	ERpgFxKind Kind = ERpgFxKind::Burst;
	FName AbilityId;
	// Burst, Area and Aura: the centre; Trail: the start.
	FVector A = FVector::ZeroVector;
	// Area: the shape's facing; Trail: the end.
	FVector B = FVector::ZeroVector;
	float Radius = 0.0f;
	float HalfAngle = 0.0f;
	int32 Count = 0;

	bool operator==(const FRpgFx&) const = default;
	BM_NET_FIELDS(Kind, AbilityId, A, B, Radius, HalfAngle, Count)
};

UENUM()
enum class ERpgDebugKind : uint8
{
	Line = 0,
	String = 1,
	Sphere = 2,
	Circle = 3,
	Arrow = 4,
	Cone = 5,
};

// One debug drawing shown on every copy; the default is a white line of no length that lasts no time.
USTRUCT()
struct FRpgDebugShape
{
	GENERATED_BODY()

	ERpgDebugKind Kind = ERpgDebugKind::Line;
	// Line and Arrow: start; String: text position; Sphere and Circle: centre; Cone: apex.
	FVector A = FVector::ZeroVector;
	// Line and Arrow: end; Cone: direction.
	FVector B = FVector::ZeroVector;
	// Sphere and Circle: radius; Arrow: head size; Cone: length.
	float Size = 0.0f;
	// Cone: half opening angle in radians; String: text scale (1 when not above 0).
	float Angle = 0.0f;
	float Thickness = 0.0f;
	float Seconds = 0.0f;
	FColor Color = FColor::White;
	FString Text;

	bool operator==(const FRpgDebugShape&) const = default;
	BM_NET_FIELDS(Kind, A, B, Size, Angle, Thickness, Seconds, Color, Text)
};

// Raised once when a combatant dies; Killer is null for a death without an attacker.
DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FRpgDeathSignature, URpgCombatComponent*, Victim, URpgCombatComponent*, Killer);

// One worn item or potion stack of a hero, as the owning client receives it.
USTRUCT()
struct FRpgNetItem
{
	GENERATED_BODY()

	// NetEquipment: the slot; NetConsumables: the potion's item id.
	FName Key;
	FName ItemId;
	// NetEquipment: 1; NetConsumables: the potion count.
	int32 Count = 0;

	bool operator==(const FRpgNetItem&) const = default;
	BM_NET_FIELDS(Key, ItemId, Count)
};
