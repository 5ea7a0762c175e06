/*
 * Turns a folder of JSON files into one FRpgPack and collects everything wrong with it as lines of
 * text. LoadPackFromDirectory clears the pack, has the files read in a fixed order, and runs
 * ValidatePack only if reading found no problem. Each file is parsed into a JSON object and passed
 * to a reader, which fills records through the ReadPack helpers. Those helpers report a bad field
 * and return a default instead of stopping, so one load can list many problems. A parse context
 * goes down with each call and says where a problem lies. The load succeeds when the problem count
 * is zero.
 */
#include "RpgPackLoader.h"

#include "CoreGlobals.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "RpgPackValidator.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

#include <cmath>
#include <limits>

namespace
{
// ReadManifest reports any other schema_version, which fails the load. A missing version reads as
// 0, so it is reported twice: once as missing and once as not supported.
constexpr int32 SupportedSchemaVersion = 1;

// An absent key and a value of the wrong kind give the same message, because the callers only
// learn that no usable value came back.
void AddMissingField(const FRpgPackParseContext& Context, const char* KindWord, const FString& Key)
{
	AddPackErrorLazily(Context, [&] { return FString::Printf("missing or invalid %s field '%s'", KindWord, *Key); });
}

// Works on single bytes, which is enough for UTF-8: the bytes of a multi-byte character are all
// 0x80 or above and match neither test.
bool HasControlCharacter(const FString& Text)
{
	for (const char C : Text.View())
	{
		// Where char is signed, a byte such as 0xC3 would be -61 and count as below 0x20, so
		// accented letters would be refused. The unsigned cast keeps it at 195.
		const uint8 U = static_cast<uint8>(C);
		if (U < 0x20 || U == 0x7F)
		{
			return true;
		}
	}
	return false;
}

// The name of Text, or the none name after a problem when it holds a control character.
FName CheckedName(const FRpgPackParseContext& Context, const FString& Key, const FString& Text)
{
	if (HasControlCharacter(Text))
	{
		AddPackErrorLazily(Context, [&] { return FString::Printf("'%s' must not contain control characters", *Key); });
		return FName();
	}
	return FName(Text);
}

// Makes the narrowing from double explicit at each use. A value without an exact float form is
// rounded: 0.1 is stored as about 0.1000000015.
float ToFloat(double Value)
{
	return static_cast<float>(Value);
}

// Array elements that no number conversion accepts count as 0 (the JSON value logs its own warning).
double ElementAsNumber(const TSharedPtr<FJsonValue>& Value)
{
	return Value.IsValid() ? Value->AsNumber() : 0.0;
}
} // namespace

// INDEX_NONE leaves the number out of the path, as fits a single nested object. AppendPath later
// goes up through Parent; the readers here keep the child as a local inside the call that was
// given the parent, so the parent outlives it.
FRpgPackParseContext FRpgPackParseContext::Child(const FString& Key) const
{
	return FRpgPackParseContext(*this, Key, INDEX_NONE);
}

FRpgPackParseContext FRpgPackParseContext::Element(const FString& Key, int32 Index) const
{
	return FRpgPackParseContext(*this, Key, Index);
}

// Calls itself on the parent first, so the outermost piece is written first and each level adds
// its own after a slash. With root piece items.json, then items at index 2, then child stats, the
// result is items.json/items/2/stats.
void FRpgPackParseContext::AppendPath(FString& Out) const
{
	if (!Parent)
	{
		Out += Piece;
		return;
	}
	Parent->AppendPath(Out);
	Out += '/';
	Out += Piece;
	if (Index != INDEX_NONE)
	{
		Out += '/';
		Out.AppendInt(Index);
	}
}

// The text is put together on each call from the chain of contexts, so it is only worth asking for
// once there is a problem to report.
FString FRpgPackParseContext::GetPath() const
{
	FString Path;
	AppendPath(Path);
	return Path;
}

// With a collector in the context, the message goes there as a callable. The callable captures by
// reference, so it can only be run during this call. Without a collector, the finished text is
// added straight to the plain error list.
void AddPackError(const FRpgPackParseContext& Context, const FString& Message)
{
	if (Context.Problems)
	{
		Context.Problems->AddWith([&] { return FString::Printf("%s: %s", *Context.GetPath(), *Message); });
		return;
	}
	Context.Errors.Add(FString::Printf("%s: %s", *Context.GetPath(), *Message));
}

// An optional field that is absent or of the wrong kind gives an empty string and no problem; a
// required one gives the same empty string after a problem.
FString ReadPackString(const FRpgPackParseContext& Context, const FJsonObject& Object, const FString& Key, bool bRequired)
{
	FString Value;
	const FJsonValue* Field = Object.FindField(Key.View());
	if (!Field || !Field->TryGetString(Value))
	{
		// Makes sure a failed conversion cannot leave part of a value behind.
		Value.Empty();
		if (bRequired)
		{
			AddMissingField(Context, "string", Key);
		}
	}
	return Value;
}

// A JSON string is checked and named in place, without a copy. Anything else goes through
// ReadPackString, which covers whatever conversion TryGetString allows as well as the
// missing-field problem. An absent optional field ends up as the name of an empty text.
FName ReadPackName(const FRpgPackParseContext& Context, const FJsonObject& Object, const FString& Key, bool bRequired)
{
	const FJsonValue* Field = Object.FindField(Key.View());
	if (const FString* Text = Field ? Field->GetStringIfString() : nullptr)
	{
		return CheckedName(Context, Key, *Text);
	}
	return CheckedName(Context, Key, ReadPackString(Context, Object, Key, bRequired));
}

// Default is returned whenever no number can be read, also after the problem for a required field,
// so the reader can carry on and find further problems. An optional field of the wrong kind takes
// Default without a problem.
double ReadPackNumber(const FRpgPackParseContext& Context, const FJsonObject& Object, const FString& Key, bool bRequired, double Default)
{
	double Value = 0.0;
	const FJsonValue* Field = Object.FindField(Key.View());
	if (Field && Field->TryGetNumber(Value))
	{
		return Value;
	}
	if (bRequired)
	{
		AddMissingField(Context, "number", Key);
	}
	return Default;
}

// Has no optional form: an absent boolean is a problem, so a pack must write false out in full.
bool ReadPackBool(const FRpgPackParseContext& Context, const FJsonObject& Object, const FString& Key)
{
	bool Value = false;
	const FJsonValue* Field = Object.FindField(Key.View());
	if (Field && Field->TryGetBool(Value))
	{
		return Value;
	}
	AddMissingField(Context, "boolean", Key);
	return false;
}

// The pointer belongs to the JSON tree and is good only while that tree lives; ReadRecordFile and
// ReadObjectFile hold the root until their reader returns. Null means absent or not an object, and
// only a required field adds a problem for it.
const FJsonObject* ReadPackObject(const FRpgPackParseContext& Context, const FJsonObject& Object, const FString& Key, bool bRequired)
{
	const TSharedPtr<FJsonObject>* Found = nullptr;
	const FJsonValue* Field = Object.FindField(Key.View());
	if (Field && Field->TryGetObject(Found) && Found && Found->IsValid())
	{
		return Found->Get();
	}
	if (bRequired)
	{
		AddMissingField(Context, "object", Key);
	}
	return nullptr;
}

const TArray<TSharedPtr<FJsonValue>>& ReadPackArray(const FRpgPackParseContext& Context, const FJsonObject& Object, const FString& Key, bool bRequired)
{
	// The function returns a reference, so the fallback has to outlive the call. It also lets
	// callers loop over the result without a check, since a missing array simply has no elements.
	static const TArray<TSharedPtr<FJsonValue>> EmptyArray;
	const TArray<TSharedPtr<FJsonValue>>* Found = nullptr;
	const FJsonValue* Field = Object.FindField(Key.View());
	if (Field && Field->TryGetArray(Found) && Found)
	{
		return *Found;
	}
	if (bRequired)
	{
		AddMissingField(Context, "array", Key);
	}
	return EmptyArray;
}

// Bad elements are dropped one by one, each with its own problem, so the result can be shorter
// than the JSON array and positions need not match.
TArray<FName> ReadPackNameArray(const FRpgPackParseContext& Context, const FJsonObject& Object, const FString& Key, bool bRequired)
{
	TArray<FName> Names;
	for (const TSharedPtr<FJsonValue>& Element : ReadPackArray(Context, Object, Key, bRequired))
	{
		FString Text;
		if (Element.IsValid() && Element->TryGetString(Text))
		{
			// A refused name is skipped like an element that is not a string.
			const FName Name = CheckedName(Context, Key, Text);
			// An empty string also gives the none name but was not refused, so it is kept as an
			// entry. Only a none name made from non-empty text is left out.
			if (!Name.IsNone() || Text.IsEmpty())
			{
				Names.Add(Name);
			}
		}
		else
		{
			AddPackErrorLazily(Context, [&] { return FString::Printf("'%s' must contain only strings", *Key); });
		}
	}
	return Names;
}

// Both outputs keep their earlier values unless the array has exactly two elements. A missing
// array adds two problems, one for the field and one for the length, because ReadPackArray then
// returns an empty array of length 0.
void ReadPackNumberPair(const FRpgPackParseContext& Context, const FJsonObject& Object, const FString& Key, int32& OutFirst, int32& OutSecond)
{
	const TArray<TSharedPtr<FJsonValue>>& Pair = ReadPackArray(Context, Object, Key, true);
	if (Pair.Num() != 2)
	{
		AddPackError(Context, FString::Printf("'%s' must have exactly two numbers", *Key));
		return;
	}
	// An element that is no number counts as 0, and a large one stops at the int32 limit: [5,
	// 3000000000] gives 5 and 2147483647.
	OutFirst = SaturatingToInt32(ElementAsNumber(Pair[0]));
	OutSecond = SaturatingToInt32(ElementAsNumber(Pair[1]));
}

// Holds the key that regions and enemies share; the first number is the minimum and the second the
// maximum.
void ReadLevelRange(const FRpgPackParseContext& Context, const FJsonObject& Object, int32& OutMin, int32& OutMax)
{
	ReadPackNumberPair(Context, Object, "level_range", OutMin, OutMax);
}

// An absent tint arrives here as an empty string and gives white, so the caller needs no test of
// its own.
FLinearColor ReadPackTint(const FString& Hex)
{
	if (Hex.IsEmpty())
	{
		return FLinearColor::White;
	}
	return FLinearColor(FColor::FromHex(Hex));
}

namespace
{
// What the parser's "not an object" leaves unsaid.
const char* TopLevelText(EJson Type)
{
	switch (Type)
	{
	case EJson::Array: return "the top level is an array, not an object";
	case EJson::String: return "the top level is a string, not an object";
	case EJson::Number: return "the top level is a number, not an object";
	case EJson::Boolean: return "the top level is true or false, not an object";
	case EJson::Null: return "the top level is null, not an object";
	// An Object value also ends here when the caller could not get a usable object out of it.
	default: return "the top level is not an object";
	}
}
} // namespace

// Wraps the plain list in a collector that lives for this call. Finish is not needed, because
// reading one file adds at most one problem.
TSharedPtr<FJsonObject> ReadPackJsonFile(const FString& PackDir, const FString& FileName, TArray<FString>& OutErrors)
{
	FRpgPackProblems Problems(OutErrors);
	return ReadPackJsonFile(PackDir, FileName, Problems);
}

// Returns null after adding exactly one problem, or the top-level object with none added. The
// checks run from cheap to costly: size, reading, parsing, then the kind of the top-level value.
TSharedPtr<FJsonObject> ReadPackJsonFile(const FString& PackDir, const FString& FileName, FRpgPackProblems& OutProblems)
{
	const FString Path = FPaths::Combine(PackDir, FileName);
	// Refuse an oversized file before reading it into memory; the parser would refuse its text anyway.
	const int64 Size = IFileManager::Get().FileSize(*Path);
	// A missing file has a size of -1, passes this test and is reported by the load below.
	if (Size > FJsonSerializer::MaxTextBytes)
	{
		OutProblems.Add(FString::Printf("%s: not valid JSON (text larger than %d bytes)", *FileName, static_cast<int64>(FJsonSerializer::MaxTextBytes)));
		return nullptr;
	}
	FString Text;
	if (!FFileHelper::LoadFileToString(Text, *Path))
	{
		OutProblems.Add(FString::Printf("%s: file is missing or unreadable", *FileName));
		return nullptr;
	}
	// The text is moved into the reader to avoid a second copy of a file that may be large; Text
	// must not be used after this.
	const TSharedRef<TJsonReader<>> Reader = TJsonReaderFactory<>::Create(std::move(Text));
	TSharedPtr<FJsonValue> Value;
	if (!FJsonSerializer::Deserialize(Reader, Value) || !Value.IsValid())
	{
		OutProblems.Add(FString::Printf("%s: not valid JSON (%s)", *FileName, *Reader->GetErrorMessage()));
		return nullptr;
	}
	const TSharedPtr<FJsonObject>* Object = nullptr;
	if (Value->Type != EJson::Object || !Value->TryGetObject(Object) || !Object || !Object->IsValid())
	{
		OutProblems.Add(FString::Printf("%s: not valid JSON (%s)", *FileName, TopLevelText(Value->Type)));
		return nullptr;
	}
	// Copies the shared pointer, so the object stays alive after Value goes out of scope.
	return *Object;
}

void ReadManifest(const FJsonObject& Object, const FRpgPackParseContext& Context, FRpgManifest& OutManifest)
{
	OutManifest.PackId = ReadPackName(Context, Object, "pack_id", true);
	OutManifest.SchemaVersion = SaturatingToInt32(ReadPackNumber(Context, Object, "schema_version", true, 0.0));
	OutManifest.Title = ReadPackString(Context, Object, "title", true);
	// The seed passes through a double, which holds every whole number exactly only up to 2^53,
	// that is 9007199254740992.
	OutManifest.Seed = SaturatingToInt64(ReadPackNumber(Context, Object, "seed", true, 0.0));
	// NaN marks a missing level_cap, which stores 0 after its one problem.
	const double LevelCap = ReadPackNumber(Context, Object, "level_cap", true, std::numeric_limits<double>::quiet_NaN());
	OutManifest.LevelCap = SaturatingToInt32(LevelCap);
	if (OutManifest.SchemaVersion != SupportedSchemaVersion)
	{
		AddPackError(Context, FString::Printf("schema_version %d is not supported (runtime supports %d)", OutManifest.SchemaVersion, SupportedSchemaVersion));
	}
	// Looks at the double because the stored integer cannot tell a missing cap from a written 0. A
	// written 0 gets this problem; a missing cap has already had its own.
	if (!std::isnan(LevelCap) && OutManifest.LevelCap < 1)
	{
		AddPackError(Context, "'level_cap' must be at least 1");
	}
}

// The record is appended first and filled in place, as in the other element readers. The reference
// holds because nothing else is added to this array before the reader returns. A bad field leaves
// a default in the record, which stays in the array; it is the problem count that fails the load.
void ReadFaction(TArray<FRpgFaction>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context)
{
	FRpgFaction& Faction = OutArray.AddDefaulted_GetRef();
	Faction.Id = ReadPackName(Context, Object, "id", true);
	Faction.Name = ReadPackString(Context, Object, "name", true);
	Faction.Description = ReadPackString(Context, Object, "description", true);
	Faction.Disposition = ReadPackName(Context, Object, "disposition", true);
}

void ReadRegion(TArray<FRpgRegion>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context)
{
	FRpgRegion& Region = OutArray.AddDefaulted_GetRef();
	Region.Id = ReadPackName(Context, Object, "id", true);
	Region.Name = ReadPackString(Context, Object, "name", true);
	Region.Description = ReadPackString(Context, Object, "description", true);
	Region.Biome = ReadPackName(Context, Object, "biome", true);
	// A range that is not a pair leaves the levels a new record starts with.
	ReadLevelRange(Context, Object, Region.MinLevel, Region.MaxLevel);
	// Optional: a region without a controlling faction gets the none name and no problem.
	Region.ControllingFaction = ReadPackName(Context, Object, "controlling_faction", false);
}

void ReadWorldBible(const FJsonObject& Object, const FRpgPackParseContext& Context, FRpgWorldBible& OutWorld)
{
	OutWorld.Title = ReadPackString(Context, Object, "title", true);
	OutWorld.Tagline = ReadPackString(Context, Object, "tagline", true);
	OutWorld.Tone = ReadPackString(Context, Object, "tone", true);
	OutWorld.Setting = ReadPackString(Context, Object, "setting", true);
	OutWorld.MainConflict = ReadPackString(Context, Object, "main_conflict", true);
	// Factions and regions are read on their own; whether a region's controlling faction exists is
	// not looked at here.
	ReadPackObjectArray(Context, Object, "factions", OutWorld.Factions, ReadFaction);
	ReadPackObjectArray(Context, Object, "regions", OutWorld.Regions, ReadRegion);
}

// An element that is no number is stored as 0 rather than skipped, so the entries after it keep
// their positions.
void ReadProgression(const FJsonObject& Object, const FRpgPackParseContext& Context, TArray<int32>& OutXpToNext)
{
	for (const TSharedPtr<FJsonValue>& Element : ReadPackArray(Context, Object, "xp_to_next", true))
	{
		OutXpToNext.Add(SaturatingToInt32(ElementAsNumber(Element)));
	}
}

void ReadAbility(TArray<FRpgAbilityDef>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context)
{
	FRpgAbilityDef& Ability = OutArray.AddDefaulted_GetRef();
	Ability.Id = ReadPackName(Context, Object, "id", true);
	Ability.Name = ReadPackString(Context, Object, "name", true);
	Ability.Description = ReadPackString(Context, Object, "description", true);
	Ability.Shape = ReadPackName(Context, Object, "shape", true);
	Ability.DamageType = ReadPackName(Context, Object, "damage_type", true);
	Ability.BasePower = ToFloat(ReadPackNumber(Context, Object, "base_power", true, 0.0));
	Ability.PowerPerLevel = ToFloat(ReadPackNumber(Context, Object, "power_per_level", true, 0.0));
	Ability.CooldownSeconds = ToFloat(ReadPackNumber(Context, Object, "cooldown_s", true, 0.0));
	Ability.ResourceCost = ToFloat(ReadPackNumber(Context, Object, "resource_cost", true, 0.0));
	Ability.Range = ToFloat(ReadPackNumber(Context, Object, "range_m", true, 0.0));
	Ability.Radius = ToFloat(ReadPackNumber(Context, Object, "radius_m", false, 0.0));
	// The default of -1 marks a cast time that was not given, which keeps 0 free for an instant
	// cast. RpgFormulas::CastTime works out a time for a negative value: a cone with a 10 second
	// cooldown gets 1 second, with a 5 second cooldown 0.
	Ability.CastTimeSeconds = ToFloat(ReadPackNumber(Context, Object, "cast_time_s", false, -1.0));
	Ability.VfxHint = ReadPackString(Context, Object, "vfx_hint", false);
	// The effect may be left out, but once it is there all three of its fields are required. The
	// flag is set as soon as the object is found, even if one of its fields turns out bad.
	if (const FJsonObject* Effect = ReadPackObject(Context, Object, "effect", false))
	{
		Ability.bHasEffect = true;
		const FRpgPackParseContext EffectContext = Context.Child("effect");
		Ability.Effect.Type = ReadPackName(EffectContext, *Effect, "type", true);
		Ability.Effect.Magnitude = ToFloat(ReadPackNumber(EffectContext, *Effect, "magnitude", true, 0.0));
		Ability.Effect.DurationSeconds = ToFloat(ReadPackNumber(EffectContext, *Effect, "duration_s", true, 0.0));
	}
}

// Serves both the base and the growth block; the key in the child context tells their problems
// apart. A missing block gives one problem and leaves OutStats alone, rather than six more
// problems for the fields inside it.
void ReadStatBlock(const FJsonObject& Owner, const FString& Key, const FRpgPackParseContext& OwnerContext, FRpgStatBlock& OutStats)
{
	const FJsonObject* Block = ReadPackObject(OwnerContext, Owner, Key, true);
	if (!Block)
	{
		return;
	}
	const FRpgPackParseContext Context = OwnerContext.Child(Key);
	OutStats.Health = ToFloat(ReadPackNumber(Context, *Block, "health", true, 0.0));
	OutStats.Resource = ToFloat(ReadPackNumber(Context, *Block, "resource", true, 0.0));
	OutStats.Strength = ToFloat(ReadPackNumber(Context, *Block, "strength", true, 0.0));
	OutStats.Dexterity = ToFloat(ReadPackNumber(Context, *Block, "dexterity", true, 0.0));
	OutStats.Intelligence = ToFloat(ReadPackNumber(Context, *Block, "intelligence", true, 0.0));
	OutStats.Armor = ToFloat(ReadPackNumber(Context, *Block, "armor", true, 0.0));
}

void ReadClassAbilities(const FRpgPackParseContext& OwnerContext, const FJsonObject& Owner, const FString& Key, FRpgClassDef& OutClass)
{
	// The lambda captures nothing and has the same parameters as the named element readers, so it
	// is used in the same way. Each entry refers to its ability by id only.
	ReadPackObjectArray(OwnerContext, Owner, Key, OutClass.Abilities,
		[](TArray<FRpgClassAbility>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context)
		{
			FRpgClassAbility& Ability = OutArray.AddDefaulted_GetRef();
			Ability.AbilityId = ReadPackName(Context, Object, "ability_id", true);
			Ability.UnlockLevel = SaturatingToInt32(ReadPackNumber(Context, Object, "unlock_level", true, 0.0));
		});
}

void ReadClass(TArray<FRpgClassDef>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context)
{
	FRpgClassDef& Class = OutArray.AddDefaulted_GetRef();
	Class.Id = ReadPackName(Context, Object, "id", true);
	Class.Name = ReadPackString(Context, Object, "name", true);
	Class.Description = ReadPackString(Context, Object, "description", true);
	Class.Role = ReadPackName(Context, Object, "role", true);
	Class.PrimaryStat = ReadPackName(Context, Object, "primary_stat", true);
	Class.Resource = ReadPackName(Context, Object, "resource", true);
	ReadStatBlock(Object, "base_stats", Context, Class.BaseStats);
	// All six growth fields are required, so a stat that does not grow has to be written as 0.
	ReadStatBlock(Object, "growth_per_level", Context, Class.GrowthPerLevel);
	ReadClassAbilities(Context, Object, "abilities", Class);
	// The list has to be there, but an empty one passes here.
	Class.WeaponTypes = ReadPackNameArray(Context, Object, "weapon_types", true);
}

// Follows ReadStatBlock, with the three stats that enemies carry: one problem for a missing block,
// and the outputs left alone.
void ReadEnemyStats(const FJsonObject& Owner, const FString& Key, const FRpgPackParseContext& OwnerContext, FRpgEnemyStats& OutStats)
{
	const FJsonObject* Block = ReadPackObject(OwnerContext, Owner, Key, true);
	if (!Block)
	{
		return;
	}
	const FRpgPackParseContext Context = OwnerContext.Child(Key);
	OutStats.Health = ToFloat(ReadPackNumber(Context, *Block, "health", true, 0.0));
	OutStats.Damage = ToFloat(ReadPackNumber(Context, *Block, "damage", true, 0.0));
	OutStats.Armor = ToFloat(ReadPackNumber(Context, *Block, "armor", true, 0.0));
}

void ReadEnemy(TArray<FRpgEnemyDef>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context)
{
	FRpgEnemyDef& Enemy = OutArray.AddDefaulted_GetRef();
	Enemy.Id = ReadPackName(Context, Object, "id", true);
	Enemy.Name = ReadPackString(Context, Object, "name", true);
	Enemy.Description = ReadPackString(Context, Object, "description", true);
	Enemy.Family = ReadPackName(Context, Object, "family", true);
	Enemy.Faction = ReadPackName(Context, Object, "faction", false);
	Enemy.Behaviour = ReadPackName(Context, Object, "behaviour", true);
	ReadLevelRange(Context, Object, Enemy.MinLevel, Enemy.MaxLevel);
	ReadEnemyStats(Object, "base_stats", Context, Enemy.BaseStats);
	ReadEnemyStats(Object, "growth_per_level", Context, Enemy.GrowthPerLevel);
	Enemy.Abilities = ReadPackNameArray(Context, Object, "abilities", true);
	Enemy.XpBase = ToFloat(ReadPackNumber(Context, Object, "xp_base", true, 0.0));
	Enemy.LootTable = ReadPackName(Context, Object, "loot_table", true);
	Enemy.RegionIds = ReadPackNameArray(Context, Object, "region_ids", true);
	Enemy.bIsBoss = ReadPackBool(Context, Object, "is_boss");
	// Everything about the look is optional. Without the object the three look fields keep the
	// values of a new record; with it, an absent scale is stored as 0 and an absent tint as white.
	if (const FJsonObject* Look = ReadPackObject(Context, Object, "look", false))
	{
		const FRpgPackParseContext LookContext = Context.Child("look");
		Enemy.LookScale = ToFloat(ReadPackNumber(LookContext, *Look, "scale", false, 0.0));
		Enemy.ArtHint = ReadPackString(LookContext, *Look, "art_hint", false);
		Enemy.LookTint = ReadPackTint(ReadPackString(LookContext, *Look, "tint", false));
	}
}

void ReadItem(TArray<FRpgItemDef>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context)
{
	FRpgItemDef& Item = OutArray.AddDefaulted_GetRef();
	Item.Id = ReadPackName(Context, Object, "id", true);
	Item.Name = ReadPackString(Context, Object, "name", true);
	Item.Description = ReadPackString(Context, Object, "description", true);
	Item.Slot = ReadPackName(Context, Object, "slot", true);
	Item.WeaponType = ReadPackName(Context, Object, "weapon_type", false);
	Item.Rarity = ReadPackName(Context, Object, "rarity", true);
	Item.RequiredLevel = SaturatingToInt32(ReadPackNumber(Context, Object, "required_level", true, 0.0));
	Item.OnUseAbility = ReadPackName(Context, Object, "on_use_ability", false);
	Item.ValueGold = SaturatingToInt32(ReadPackNumber(Context, Object, "value_gold", false, 0.0));
	Item.IconPrompt = ReadPackString(Context, Object, "icon_prompt", false);
	// The block itself is required while each stat in it is optional and 0 when absent, so an item
	// without bonuses still needs an empty stats object.
	if (const FJsonObject* Stats = ReadPackObject(Context, Object, "stats", true))
	{
		const FRpgPackParseContext StatsContext = Context.Child("stats");
		Item.Stats.WeaponDamage = ToFloat(ReadPackNumber(StatsContext, *Stats, "weapon_damage", false, 0.0));
		Item.Stats.Health = ToFloat(ReadPackNumber(StatsContext, *Stats, "health", false, 0.0));
		Item.Stats.Resource = ToFloat(ReadPackNumber(StatsContext, *Stats, "resource", false, 0.0));
		Item.Stats.Strength = ToFloat(ReadPackNumber(StatsContext, *Stats, "strength", false, 0.0));
		Item.Stats.Dexterity = ToFloat(ReadPackNumber(StatsContext, *Stats, "dexterity", false, 0.0));
		Item.Stats.Intelligence = ToFloat(ReadPackNumber(StatsContext, *Stats, "intelligence", false, 0.0));
		Item.Stats.Armor = ToFloat(ReadPackNumber(StatsContext, *Stats, "armor", false, 0.0));
	}
}

void ReadLootEntries(const FRpgPackParseContext& OwnerContext, const FJsonObject& Owner, const FString& Key, FRpgLootTable& OutTable)
{
	ReadPackObjectArray(OwnerContext, Owner, Key, OutTable.Entries,
		[](TArray<FRpgLootEntry>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context)
		{
			FRpgLootEntry& Entry = OutArray.AddDefaulted_GetRef();
			Entry.ItemId = ReadPackName(Context, Object, "item_id", true);
			// Weights are stored as written, without scaling them to a common sum.
			Entry.Weight = ToFloat(ReadPackNumber(Context, Object, "weight", true, 0.0));
		});
}

void ReadLootTable(TArray<FRpgLootTable>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context)
{
	FRpgLootTable& Table = OutArray.AddDefaulted_GetRef();
	Table.Id = ReadPackName(Context, Object, "id", true);
	Table.DropChance = ToFloat(ReadPackNumber(Context, Object, "drop_chance", true, 0.0));
	// The pair is minimum, then maximum; a bad pair leaves both at the values of a new record.
	ReadPackNumberPair(Context, Object, "gold", Table.GoldMin, Table.GoldMax);
	ReadLootEntries(Context, Object, "entries", Table);
}

void ReadLandmark(TArray<FRpgLandmark>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context)
{
	FRpgLandmark& Landmark = OutArray.AddDefaulted_GetRef();
	Landmark.Id = ReadPackName(Context, Object, "id", true);
	Landmark.Name = ReadPackString(Context, Object, "name", true);
	Landmark.Kind = ReadPackName(Context, Object, "kind", true);
	Landmark.Description = ReadPackString(Context, Object, "description", true);
	const float Position = ToFloat(ReadPackNumber(Context, Object, "position", true, 0.0));
	// Keeps the position between 0.05 and 0.95, without a problem for values outside. A written
	// 1.2 becomes 0.95, and a missing position, read as 0, becomes 0.05.
	Landmark.Position = FMath::Max(FMath::Min(Position, 0.95f), 0.05f);
	Landmark.Side = ReadPackName(Context, Object, "side", true);
}

void ReadMapRegion(TArray<FRpgMapRegion>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context)
{
	FRpgMapRegion& Region = OutArray.AddDefaulted_GetRef();
	Region.RegionId = ReadPackName(Context, Object, "region_id", true);
	// A region may have no town. If the object is there, its name and description are required,
	// and bHasTown is set before they are read.
	if (const FJsonObject* Town = ReadPackObject(Context, Object, "town", false))
	{
		Region.bHasTown = true;
		const FRpgPackParseContext TownContext = Context.Child("town");
		Region.TownName = ReadPackString(TownContext, *Town, "name", true);
		Region.TownDescription = ReadPackString(TownContext, *Town, "description", true);
	}
	ReadPackObjectArray(Context, Object, "landmarks", Region.Landmarks, ReadLandmark);
}

void ReadNpc(TArray<FRpgNpcDef>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context)
{
	FRpgNpcDef& Npc = OutArray.AddDefaulted_GetRef();
	Npc.Id = ReadPackName(Context, Object, "id", true);
	Npc.Name = ReadPackString(Context, Object, "name", true);
	Npc.Role = ReadPackString(Context, Object, "role", true);
	Npc.RegionId = ReadPackName(Context, Object, "region_id", true);
	Npc.Appearance = ReadPackString(Context, Object, "appearance", false);
	Npc.Greeting = ReadPackString(Context, Object, "greeting", true);
	for (const TSharedPtr<FJsonValue>& Element : ReadPackArray(Context, Object, "lines", false))
	{
		FString Line;
		// Unlike in ReadPackNameArray, an element that is not a string is skipped without a
		// problem.
		if (Element.IsValid() && Element->TryGetString(Line))
		{
			Npc.Lines.Add(Line);
		}
	}
}

void ReadObjective(TArray<FRpgQuestObjective>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context)
{
	FRpgQuestObjective& Objective = OutArray.AddDefaulted_GetRef();
	Objective.Type = ReadPackName(Context, Object, "type", true);
	Objective.Target = ReadPackName(Context, Object, "target", true);
	// An objective needs at least one step to complete. A written 0 or a negative count becomes 1
	// without a problem; a missing count becomes 1 too, after its problem.
	Objective.Count = FMath::Max(SaturatingToInt32(ReadPackNumber(Context, Object, "count", true, 0.0)), 1);
	Objective.Text = ReadPackString(Context, Object, "text", true);
}

void ReadQuest(TArray<FRpgQuestDef>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context)
{
	FRpgQuestDef& Quest = OutArray.AddDefaulted_GetRef();
	Quest.Id = ReadPackName(Context, Object, "id", true);
	Quest.Name = ReadPackString(Context, Object, "name", true);
	Quest.bIsMain = ReadPackBool(Context, Object, "is_main");
	Quest.Level = SaturatingToInt32(ReadPackNumber(Context, Object, "level", true, 0.0));
	Quest.Requires = ReadPackName(Context, Object, "requires", false);
	Quest.Giver = ReadPackName(Context, Object, "giver", true);
	Quest.TurnIn = ReadPackName(Context, Object, "turn_in", true);
	Quest.Summary = ReadPackString(Context, Object, "summary", true);
	Quest.Offer = ReadPackString(Context, Object, "offer", true);
	Quest.Progress = ReadPackString(Context, Object, "progress", true);
	Quest.Complete = ReadPackString(Context, Object, "complete", true);
	ReadPackObjectArray(Context, Object, "objectives", Quest.Objectives, ReadObjective);
	// Experience and gold have to be written even when they are 0; only the item may be left out.
	if (const FJsonObject* Reward = ReadPackObject(Context, Object, "reward", true))
	{
		const FRpgPackParseContext RewardContext = Context.Child("reward");
		Quest.RewardXp = SaturatingToInt32(ReadPackNumber(RewardContext, *Reward, "xp", true, 0.0));
		Quest.RewardGold = SaturatingToInt32(ReadPackNumber(RewardContext, *Reward, "gold", true, 0.0));
		Quest.RewardItem = ReadPackName(RewardContext, *Reward, "item", false);
	}
}

namespace
{
// A stop request ends the load before the next file; the files not read make the load fail.
bool StopBefore(const FString& FileName, FRpgPackProblems& Problems)
{
	if (!IsEngineExitRequested())
	{
		return false;
	}
	// Added once per load at most, since the caller's false result ends the chain in
	// ReadPackFiles.
	Problems.Add(FString::Printf("%s: not read, the game is stopping", *FileName));
	return true;
}

// Each reader gives false, reading nothing, when a stop request came before its file.
template <typename TRecord>
bool ReadRecordFile(const FString& PackDir, const FString& FileName, const FString& ArrayKey, FRpgPackProblems& Problems, TArray<TRecord>& OutArray,
	void (*ElementReader)(TArray<TRecord>&, const FJsonObject&, const FRpgPackParseContext&))
{
	if (StopBefore(FileName, Problems))
	{
		return false;
	}
	// A file that cannot be read gives null after its problem, and the result is still true. The
	// files after it are read as well, so one load shows the problems of them all.
	if (const TSharedPtr<FJsonObject> Object = ReadPackJsonFile(PackDir, FileName, Problems))
	{
		ReadPackObjectArray(FRpgPackParseContext(Problems, FileName), *Object, ArrayKey, OutArray, ElementReader);
	}
	return true;
}

// An absent file counts as read and leaves the array empty, with no problem. A file that exists
// follows the same rules as a required one.
template <typename TRecord>
bool ReadOptionalRecordFile(const FString& PackDir, const FString& FileName, const FString& ArrayKey, FRpgPackProblems& Problems, TArray<TRecord>& OutArray,
	void (*ElementReader)(TArray<TRecord>&, const FJsonObject&, const FRpgPackParseContext&))
{
	return !FPaths::FileExists(FPaths::Combine(PackDir, FileName)) || ReadRecordFile(PackDir, FileName, ArrayKey, Problems, OutArray, ElementReader);
}

// For files whose whole top-level object goes to one reader, instead of an array of records. The
// output can be any type the reader fills, such as the plain integer array for progression.json.
template <typename TObject>
bool ReadObjectFile(const FString& PackDir, const FString& FileName, FRpgPackProblems& Problems, TObject& OutObject,
	void (*Reader)(const FJsonObject&, const FRpgPackParseContext&, TObject&))
{
	if (StopBefore(FileName, Problems))
	{
		return false;
	}
	if (const TSharedPtr<FJsonObject> Object = ReadPackJsonFile(PackDir, FileName, Problems))
	{
		Reader(*Object, FRpgPackParseContext(Problems, FileName), OutObject);
	}
	return true;
}

// Reads every file in the driver's order; false when a stop request ended it early.
bool ReadPackFiles(const FString& PackDir, FRpgPack& OutPack, FRpgPackProblems& Problems)
{
	// The chain breaks only on a stop request. A broken manifest or an unsupported schema version
	// does not end it, and problems are listed in the order of the files.
	return ReadObjectFile(PackDir, "manifest.json", Problems, OutPack.Manifest, &ReadManifest)
		&& ReadObjectFile(PackDir, "world_bible.json", Problems, OutPack.World, &ReadWorldBible)
		&& ReadObjectFile(PackDir, "progression.json", Problems, OutPack.XpToNext, &ReadProgression)
		&& ReadRecordFile(PackDir, "abilities.json", "abilities", Problems, OutPack.Abilities, &ReadAbility)
		&& ReadRecordFile(PackDir, "classes.json", "classes", Problems, OutPack.Classes, &ReadClass)
		&& ReadRecordFile(PackDir, "enemies.json", "enemies", Problems, OutPack.Enemies, &ReadEnemy)
		&& ReadRecordFile(PackDir, "items.json", "items", Problems, OutPack.Items, &ReadItem)
		&& ReadRecordFile(PackDir, "loot.json", "loot_tables", Problems, OutPack.LootTables, &ReadLootTable)
		&& ReadOptionalRecordFile(PackDir, "world_map.json", "regions", Problems, OutPack.Map, &ReadMapRegion)
		&& ReadOptionalRecordFile(PackDir, "npcs.json", "npcs", Problems, OutPack.Npcs, &ReadNpc)
		&& ReadOptionalRecordFile(PackDir, "quests.json", "quests", Problems, OutPack.Quests, &ReadQuest);
}
} // namespace

// For callers that do not need the full count. OutErrors may hold fewer lines than there were
// problems, so its length does not replace that count.
bool LoadPackFromDirectory(const FString& PackDir, FRpgPack& OutPack, TArray<FString>& OutErrors)
{
	int64 ProblemCount = 0;
	return LoadPackFromDirectory(PackDir, OutPack, OutErrors, ProblemCount);
}

// After a failure OutPack holds whatever was read up to then, so use it only when the result is
// true. New lines go after those already in OutErrors.
bool LoadPackFromDirectory(const FString& PackDir, FRpgPack& OutPack, TArray<FString>& OutErrors, int64& OutProblemCount)
{
	OutPack = FRpgPack();
	FRpgPackProblems Problems(OutErrors);
	// Reading has to come first, as the count means nothing before it. Skipping validation after a
	// read problem avoids follow-on messages about records that hold only defaults.
	if (ReadPackFiles(PackDir, OutPack, Problems) && Problems.Num() == 0)
	{
		ValidatePack(OutPack, Problems);
	}
	// Has to follow the last Add, because it closes the list with a line for the problems left
	// out. With 120 found and 100 kept, that line counts 20 more.
	Problems.Finish();
	OutProblemCount = Problems.Num();
	return OutProblemCount == 0;
}
