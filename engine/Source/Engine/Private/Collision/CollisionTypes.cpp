/*
 * Builds a fixed table of named collision presets and turns collision channels and responses into
 * text. GetProfileTemplate searches the table that GetProfiles creates on its first call, through
 * BuildProfiles and MakeProfile, and keeps for the rest of the run.
 */
#include "Collision/CollisionTypes.h"

// The table below spells these names out again as literals, so a rename has to be made in both
// places or lookups through the constant fail.
const FName UCollisionProfile::NoCollision_ProfileName("NoCollision");
const FName UCollisionProfile::BlockAll_ProfileName("BlockAll");
const FName UCollisionProfile::BlockAllDynamic_ProfileName("BlockAllDynamic");
const FName UCollisionProfile::OverlapAll_ProfileName("OverlapAll");
const FName UCollisionProfile::OverlapAllDynamic_ProfileName("OverlapAllDynamic");
const FName UCollisionProfile::Pawn_ProfileName("Pawn");

namespace
{
// Gives every channel the same response; a preset with exceptions overrides single channels on the
// returned template afterwards.
FCollisionResponseTemplate MakeProfile(const char* Name, ECollisionEnabled::Type Enabled, ECollisionChannel ObjectType, ECollisionResponse All)
{
	FCollisionResponseTemplate T;
	T.Name = FName(Name);
	T.CollisionEnabled = Enabled;
	T.ObjectType = ObjectType;
	T.ResponseToChannels.SetAllChannels(All);
	return T;
}

TArray<FCollisionResponseTemplate> BuildProfiles()
{
	TArray<FCollisionResponseTemplate> Profiles;
	Profiles.Add(MakeProfile("NoCollision", ECollisionEnabled::NoCollision, ECC_WorldStatic, ECR_Ignore));
	Profiles.Add(MakeProfile("BlockAll", ECollisionEnabled::QueryAndPhysics, ECC_WorldStatic, ECR_Block));
	Profiles.Add(MakeProfile("BlockAllDynamic", ECollisionEnabled::QueryAndPhysics, ECC_WorldDynamic, ECR_Block));
	Profiles.Add(MakeProfile("OverlapAll", ECollisionEnabled::QueryOnly, ECC_WorldStatic, ECR_Overlap));
	Profiles.Add(MakeProfile("OverlapAllDynamic", ECollisionEnabled::QueryOnly, ECC_WorldDynamic, ECR_Overlap));
	// A pawn's capsule is not in the way of visibility traces.
	FCollisionResponseTemplate Pawn = MakeProfile("Pawn", ECollisionEnabled::QueryAndPhysics, ECC_Pawn, ECR_Block);
	// Must follow the blanket Block from MakeProfile, which would overwrite it. A query takes the
	// weaker of the two sides' responses, so Ignore here against a trace's Block gives Ignore.
	Pawn.ResponseToChannels.SetResponse(ECC_Visibility, ECR_Ignore);
	Profiles.Add(Pawn);
	return Profiles;
}
} // namespace

const TArray<FCollisionResponseTemplate>& UCollisionProfile::GetProfiles()
{
	// Initialised once, even when threads race to the first call, so the returned reference stays
	// valid until static destruction.
	static const TArray<FCollisionResponseTemplate> Profiles = BuildProfiles();
	return Profiles;
}

// Linear search by name; on an unknown name it returns false and leaves Out untouched.
bool UCollisionProfile::GetProfileTemplate(FName ProfileName, FCollisionResponseTemplate& Out)
{
	for (const FCollisionResponseTemplate& T : GetProfiles())
	{
		if (T.Name == ProfileName)
		{
			Out = T;
			return true;
		}
	}
	return false;
}

// Returns string literals, so callers must not free them; a channel without a case gives
// "Unknown".
const char* LexToString(ECollisionChannel Channel)
{
	switch (Channel)
	{
	case ECC_WorldStatic: return "WorldStatic";
	case ECC_WorldDynamic: return "WorldDynamic";
	case ECC_Pawn: return "Pawn";
	case ECC_Visibility: return "Visibility";
	case ECC_Camera: return "Camera";
	case ECC_PhysicsBody: return "PhysicsBody";
	case ECC_Vehicle: return "Vehicle";
	case ECC_Destructible: return "Destructible";
	default: return "Unknown";
	}
}

const char* LexToString(ECollisionResponse Response)
{
	switch (Response)
	{
	case ECR_Ignore: return "Ignore";
	case ECR_Overlap: return "Overlap";
	case ECR_Block: return "Block";
	default: return "Unknown";
	}
}
