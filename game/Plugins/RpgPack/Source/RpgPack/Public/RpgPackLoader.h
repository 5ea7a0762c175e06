#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "RpgPackProblems.h"
#include "RpgPackTypes.h"

// Reads a Game Pack folder into one FRpgPack. Every content problem becomes one line of text,
// "<key path>: <message>", appended to the caller's list; reading never stops at the first one.

// Reads PackDir into OutPack (always overwritten) and appends problems to OutErrors. True when no
// problem was added; the validator runs only when reading added none. At most
// FRpgPackProblems::MaxKept problems are appended, then one line saying how many more there were;
// OutProblemCount receives the number of all of them. A stop request (IsEngineExitRequested) ends the
// load between files with a problem.
bool LoadPackFromDirectory(const FString& PackDir, FRpgPack& OutPack, TArray<FString>& OutErrors);
bool LoadPackFromDirectory(const FString& PackDir, FRpgPack& OutPack, TArray<FString>& OutErrors, int64& OutProblemCount);

// Reads and parses one file of the folder; on failure appends exactly one problem and gives null.
TSharedPtr<FJsonObject> ReadPackJsonFile(const FString& PackDir, const FString& FileName, TArray<FString>& OutErrors);
TSharedPtr<FJsonObject> ReadPackJsonFile(const FString& PackDir, const FString& FileName, FRpgPackProblems& OutProblems);

// Where a reader is while it reads one JSON value: the shared problem list and the key path. A context
// made from a list keeps every problem; one made from an FRpgPackProblems keeps to its cap. The path is
// only put together when a problem names it, so a context made by Child or Element refers to the one it
// was made from and must not outlive it.
struct FRpgPackParseContext
{
	TArray<FString>& Errors;
	FRpgPackProblems* Problems = nullptr;

	FRpgPackParseContext(TArray<FString>& InErrors, const FString& InPath) : Errors(InErrors), Piece(InPath) {}
	FRpgPackParseContext(FRpgPackProblems& InProblems, const FString& InPath) : Errors(InProblems.List), Problems(&InProblems), Piece(InPath) {}

	// Further problems are only counted, so their text need not be built.
	bool IsFull() const { return Problems && Problems->IsFull(); }

	// "<path>/<key>" for a nested object.
	FRpgPackParseContext Child(const FString& Key) const;
	// "<path>/<key>/<index>" for an array element.
	FRpgPackParseContext Element(const FString& Key, int32 Index) const;

	FString GetPath() const;

private:
	FRpgPackParseContext(const FRpgPackParseContext& InParent, const FString& Key, int32 InIndex)
		: Errors(InParent.Errors), Problems(InParent.Problems), Parent(&InParent), Piece(Key), Index(InIndex) {}
	void AppendPath(FString& Out) const;

	const FRpgPackParseContext* Parent = nullptr;
	// The whole path of a context made from a list, else the key it adds to its parent's.
	FString Piece;
	int32 Index = INDEX_NONE;
};

void AddPackError(const FRpgPackParseContext& Context, const FString& Message);
// AddPackError with the message that Make gives, built only when the problem will be kept.
template <typename TMake>
void AddPackErrorLazily(const FRpgPackParseContext& Context, TMake&& Make)
{
	if (Context.Problems)
	{
		Context.Problems->AddWith([&] { return FString::Printf("%s: %s", *Context.GetPath(), *Make()); });
		return;
	}
	AddPackError(Context, Make());
}

// Field readers. Problems carry the context's path; the key is named inside the message. A name holding
// a control character is refused (it would be cut short or garble the text it is shown in) and reads as
// the none name.
FString ReadPackString(const FRpgPackParseContext& Context, const FJsonObject& Object, const FString& Key, bool bRequired);
FName ReadPackName(const FRpgPackParseContext& Context, const FJsonObject& Object, const FString& Key, bool bRequired);
double ReadPackNumber(const FRpgPackParseContext& Context, const FJsonObject& Object, const FString& Key, bool bRequired, double Default);
bool ReadPackBool(const FRpgPackParseContext& Context, const FJsonObject& Object, const FString& Key);
// Null when the key does not hold an object (a problem only when required).
const FJsonObject* ReadPackObject(const FRpgPackParseContext& Context, const FJsonObject& Object, const FString& Key, bool bRequired);
// The array, or one shared empty array when the key does not hold one.
const TArray<TSharedPtr<FJsonValue>>& ReadPackArray(const FRpgPackParseContext& Context, const FJsonObject& Object, const FString& Key, bool bRequired);
TArray<FName> ReadPackNameArray(const FRpgPackParseContext& Context, const FJsonObject& Object, const FString& Key, bool bRequired);
// A required array of exactly two numbers; otherwise OutFirst and OutSecond keep their values.
void ReadPackNumberPair(const FRpgPackParseContext& Context, const FJsonObject& Object, const FString& Key, int32& OutFirst, int32& OutSecond);
void ReadLevelRange(const FRpgPackParseContext& Context, const FJsonObject& Object, int32& OutMin, int32& OutMax);

// A required array of objects: each object element goes to ElementReader with its element context;
// any other element is the problem "expected an object" and adds nothing.
template <typename TRecord, typename TReader>
void ReadPackObjectArray(const FRpgPackParseContext& Context, const FJsonObject& Object, const FString& Key, TArray<TRecord>& OutArray, TReader&& ElementReader)
{
	const TArray<TSharedPtr<FJsonValue>>& Elements = ReadPackArray(Context, Object, Key, true);
	OutArray.Reserve(OutArray.Num() + Elements.Num());
	for (int32 Index = 0; Index < Elements.Num(); ++Index)
	{
		const FRpgPackParseContext ElementContext = Context.Element(Key, Index);
		const TSharedPtr<FJsonObject>* ElementObject = nullptr;
		const TSharedPtr<FJsonValue>& Element = Elements[Index];
		if (Element.IsValid() && Element->Type == EJson::Object && Element->TryGetObject(ElementObject) && ElementObject->IsValid())
		{
			ElementReader(OutArray, **ElementObject, ElementContext);
		}
		else
		{
			AddPackError(ElementContext, "expected an object");
		}
	}
}

// File readers: each takes the file's top-level object and the file's context.
void ReadManifest(const FJsonObject& Object, const FRpgPackParseContext& Context, FRpgManifest& OutManifest);
void ReadWorldBible(const FJsonObject& Object, const FRpgPackParseContext& Context, FRpgWorldBible& OutWorld);
void ReadProgression(const FJsonObject& Object, const FRpgPackParseContext& Context, TArray<int32>& OutXpToNext);

// Element readers: each appends one default record, then fills it field by field.
void ReadFaction(TArray<FRpgFaction>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context);
void ReadRegion(TArray<FRpgRegion>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context);
void ReadAbility(TArray<FRpgAbilityDef>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context);
void ReadClass(TArray<FRpgClassDef>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context);
void ReadEnemy(TArray<FRpgEnemyDef>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context);
void ReadItem(TArray<FRpgItemDef>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context);
void ReadLootTable(TArray<FRpgLootTable>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context);
void ReadMapRegion(TArray<FRpgMapRegion>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context);
void ReadLandmark(TArray<FRpgLandmark>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context);
void ReadNpc(TArray<FRpgNpcDef>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context);
void ReadQuest(TArray<FRpgQuestDef>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context);
void ReadObjective(TArray<FRpgQuestObjective>& OutArray, const FJsonObject& Object, const FRpgPackParseContext& Context);

// Nested readers of the record files.
void ReadStatBlock(const FJsonObject& Owner, const FString& Key, const FRpgPackParseContext& OwnerContext, FRpgStatBlock& OutStats);
void ReadEnemyStats(const FJsonObject& Owner, const FString& Key, const FRpgPackParseContext& OwnerContext, FRpgEnemyStats& OutStats);
void ReadClassAbilities(const FRpgPackParseContext& OwnerContext, const FJsonObject& Owner, const FString& Key, FRpgClassDef& OutClass);
void ReadLootEntries(const FRpgPackParseContext& OwnerContext, const FJsonObject& Owner, const FString& Key, FRpgLootTable& OutTable);

// An enemy tint: FColor::FromHex, then sRGB to linear; an empty text keeps white.
FLinearColor ReadPackTint(const FString& Hex);
