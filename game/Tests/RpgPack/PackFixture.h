#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "RpgPackLoader.h"

#include <string>

// One change to a fixture file: the value at Path ("enemies/0/look/tint") becomes the JSON text Value;
// an empty Value removes the key (or the array element).
struct FPackEdit
{
	std::string Path;
	std::string Value;
};

// A small, sound pack written into a fresh temporary folder; tests break one file at a time.
class FPackFixture
{
public:
	FPackFixture();
	~FPackFixture();
	FPackFixture(const FPackFixture&) = delete;
	FPackFixture& operator=(const FPackFixture&) = delete;

	const FString& Dir() const { return Folder; }
	void Write(const FString& FileName, const std::string& Text) const;
	void Remove(const FString& FileName) const;
	// Rewrites FileName as its sound text with the edits applied.
	void Edit(const FString& FileName, const TArray<FPackEdit>& Edits) const;
	// Loads the folder with a fresh pack and problem list.
	bool Load(FRpgPack& OutPack, TArray<FString>& OutErrors) const;
	TArray<FString> Problems() const;

	// The text of each sound file, for tests that change one key of it.
	static std::string SoundFile(const FString& FileName);

private:
	FString Folder;
};

// A fresh empty temporary folder, deleted with everything in it at the end of its scope.
class FTempFolder
{
public:
	FTempFolder();
	~FTempFolder();
	FTempFolder(const FTempFolder&) = delete;
	FTempFolder& operator=(const FTempFolder&) = delete;
	const FString& Path() const { return Folder; }

private:
	FString Folder;
};

TSharedPtr<FJsonObject> ParseObject(const std::string& Json);

std::string Str(const FString& Text);
std::string Str(const FName& Name);
std::string JoinLines(const TArray<FString>& Lines);
