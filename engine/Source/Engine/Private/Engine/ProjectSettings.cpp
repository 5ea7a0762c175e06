/*
 * Loads the project's settings from two JSON files in a config folder, DefaultEngine.json and then
 * DefaultInput.json. Both must exist and hold an object, but a missing key keeps the value
 * FProjectSettings starts with. Errors travel up through OutError, and the first one ends the
 * load.
 */
#include "Engine/ProjectSettings.h"

#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Serialization/JsonSerializer.h"

namespace
{
bool ReadObject(const FString& Path, TSharedPtr<FJsonObject>& Out, FString& OutError)
{
	FString Text;
	if (!FPaths::FileExists(Path) || !FFileHelper::LoadFileToString(Text, *Path))
	{
		OutError = FString::Printf("The project setting file %s is missing", *Path);
		return false;
	}
	TSharedRef<TJsonReader<>> Reader = TJsonReaderFactory<>::Create(Text);
	if (!FJsonSerializer::Deserialize(Reader, Out) || !Out.IsValid())
	{
		const FString Reason = Reader->GetErrorMessage();
		OutError = FString::Printf("The project setting file %s is not a JSON object%s%s", *Path, Reason.IsEmpty() ? "" : ": ", *Reason);
		return false;
	}
	return true;
}

// A missing key is a success that leaves InOut alone; that is how the defaults survive.
bool ReadString(const TSharedPtr<FJsonObject>& Object, const char* Key, FString& InOut, const FString& Path, FString& OutError)
{
	const TSharedPtr<FJsonValue> Value = Object->TryGetField(Key);
	if (!Value.IsValid())
	{
		return true;
	}
	FString Text;
	// The type is compared too, so only a real JSON string passes, whatever conversions the getter
	// allows.
	if (!Object->TryGetStringField(Key, Text) || Value->Type != EJson::String)
	{
		OutError = FString::Printf("%s: \"%s\" must be a string", *Path, Key);
		return false;
	}
	InOut = Text;
	return true;
}
} // namespace

// Works on a local copy and assigns Out at the end, so a failed load never leaves it half filled.
bool FProjectSettings::Load(const FString& ConfigDir, FProjectSettings& Out, FString& OutError)
{
	FProjectSettings Settings;
	const FString EnginePath = FPaths::Combine(ConfigDir, FString("DefaultEngine.json"));
	TSharedPtr<FJsonObject> Engine;
	if (!ReadObject(EnginePath, Engine, OutError))
	{
		return false;
	}
	// The chain stops at the first bad key, so OutError describes that one.
	if (!ReadString(Engine, "ProjectName", Settings.ProjectName, EnginePath, OutError) || !ReadString(Engine, "GameDefaultMap", Settings.GameDefaultMap, EnginePath, OutError) || !ReadString(Engine, "ServerDefaultMap", Settings.ServerDefaultMap, EnginePath, OutError) || !ReadString(Engine, "GlobalDefaultGameMode", Settings.GlobalDefaultGameMode, EnginePath, OutError) || !ReadString(Engine, "GameInstanceClass", Settings.GameInstanceClass, EnginePath, OutError))
	{
		return false;
	}
	// Checked after reading, so a key that is present but empty is refused too.
	if (Settings.GameDefaultMap.IsEmpty())
	{
		OutError = FString::Printf("%s names no GameDefaultMap", *EnginePath);
		return false;
	}
	if (Settings.ServerDefaultMap.IsEmpty())
	{
		// Needs the check above to have passed: a server without a map of its own then gets a
		// non-empty one.
		Settings.ServerDefaultMap = Settings.GameDefaultMap;
	}

	const FString InputPath = FPaths::Combine(ConfigDir, FString("DefaultInput.json"));
	TSharedPtr<FJsonObject> Input;
	if (!ReadObject(InputPath, Input, OutError))
	{
		return false;
	}
	if (!ReadString(Input, "DefaultInputComponentClass", Settings.DefaultInputComponentClass, InputPath, OutError) || !ReadString(Input, "DefaultPlayerInputClass", Settings.DefaultPlayerInputClass, InputPath, OutError))
	{
		return false;
	}
	Out = Settings;
	return true;
}
