/*
 * Keeps one key for each action and two mouse settings, and stores them as JSON in the project's
 * saved directory. The action table supplies both the defaults and the accepted action names:
 * Reset fills the key map from it, Load starts from Reset and lays the file's values on top, and
 * Save walks the table to write them out. Rebind swaps keys rather than copying them, so two
 * actions don't end up sharing one. It only checks that the key is valid; callers apply CanBindKey
 * and IsReservedKey first, as Load does.
 */
#include "RpgControls.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Quenmire.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

#include <cmath>

const TArray<FRpgControlAction>& DefaultActions()
{
	// The FName is also the field name in the saved file, so after a rename Load reports the old
	// name as unknown and the renamed action starts from its default key. Default keys must stay
	// distinct, because Rebind only exchanges keys and relies on there being no duplicates to
	// begin with.
	static const TArray<FRpgControlAction> Actions = {
		{FName("MoveForward"), "Move forward", EKeys::W},
		{FName("MoveBack"), "Move back", EKeys::S},
		{FName("MoveLeft"), "Move left", EKeys::A},
		{FName("MoveRight"), "Move right", EKeys::D},
		{FName("Jump"), "Jump", EKeys::SpaceBar},
		{FName("Ability1"), "Ability 1", EKeys::One},
		{FName("Ability2"), "Ability 2", EKeys::Two},
		{FName("Ability3"), "Ability 3", EKeys::Three},
		{FName("Ability4"), "Ability 4", EKeys::Four},
		{FName("Ability5"), "Ability 5", EKeys::Five},
		{FName("Ability6"), "Ability 6", EKeys::Six},
		{FName("Target"), "Target next enemy", EKeys::Tab},
		{FName("FriendTarget"), "Defensive target (you, then allies)", EKeys::Tilde},
		{FName("Potion"), "Drink a potion", EKeys::Q},
		{FName("Talk"), "Talk", EKeys::E},
		{FName("Journal"), "Quest journal", EKeys::J},
		{FName("Inventory"), "Inventory", EKeys::I},
		{FName("NextClass"), "Change class", EKeys::C},
		{FName("Chat"), "Chat (to everyone)", EKeys::Enter},
		{FName("Options"), "Options", EKeys::O},
	};
	return Actions;
}

// Lets through plain keys and buttons only. A default-constructed FKey is invalid and fails the
// first test, which is how Load rejects names it can't resolve.
bool CanBindKey(const FKey& Key)
{
	return Key.IsValid() && !Key.IsAnyKey() && !Key.IsGamepadKey() && !Key.IsTouch() && !Key.IsAxis1D() && !Key.IsAxis2D() && !Key.IsAxis3D();
}

bool IsReservedKey(const FKey& Key)
{
	static const FKey Reserved[] = {EKeys::Escape, EKeys::LeftMouseButton, EKeys::RightMouseButton, EKeys::F10, EKeys::L,
		EKeys::PageUp, EKeys::PageDown, EKeys::Home, EKeys::End, EKeys::Delete};
	for (const FKey& R : Reserved)
	{
		if (R == Key)
		{
			return true;
		}
	}
	return false;
}

FString FRpgControls::GetFilePath()
{
	return FPaths::Combine(FPaths::ProjectSavedDir(), "RpgControls.json");
}

void FRpgControls::Reset()
{
	Keys.Empty();
	for (const FRpgControlAction& Entry : DefaultActions())
	{
		Keys.Add(Entry.Action, Entry.DefaultKey);
	}
	bInvertMouse = false;
	MouseSpeed = 1.0f;
}

void FRpgControls::Load()
{
	// Defaults go in first, so a missing file, or a field missing from it, simply leaves them in
	// place.
	Reset();
	const FString Path = GetFilePath();
	FString Text;
	if (!FPaths::FileExists(Path))
	{
		return;
	}
	TArray<FString> Problems;
	TSharedPtr<FJsonObject> Root;
	if (!FFileHelper::LoadFileToString(Text, *Path))
	{
		Problems.Add("it can't be read");
	}
	else if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Root) || !Root.IsValid())
	{
		Problems.Add("it is not a JSON object");
	}
	else
	{
		// The field is looked up before its type is tested, so an absent field is no problem while
		// one of the wrong type is reported.
		if (const TSharedPtr<FJsonValue> Field = Root->TryGetField("invert_mouse"))
		{
			bool bValue = false;
			if (Root->TryGetBoolField("invert_mouse", bValue))
			{
				bInvertMouse = bValue;
			}
			else
			{
				Problems.Add("\"invert_mouse\" is not a boolean");
			}
		}
		if (const TSharedPtr<FJsonValue> Field = Root->TryGetField("mouse_speed"))
		{
			double Value = 0.0;
			if (Root->TryGetNumberField("mouse_speed", Value) && std::isfinite(Value))
			{
				const float Speed = static_cast<float>(Value);
				// Clamp returns a value in range unchanged, so the exact comparison below is true
				// only when a limit was applied. The nearer limit is then kept, not the default.
				MouseSpeed = FMath::Clamp(Speed, MinMouseSpeed, MaxMouseSpeed);
				if (MouseSpeed != Speed)
				{
					Problems.Add(FString::Printf("\"mouse_speed\" %g is outside %g to %g", Value, MinMouseSpeed, MaxMouseSpeed));
				}
			}
			else
			{
				Problems.Add("\"mouse_speed\" is not a number");
			}
		}
		if (const TSharedPtr<FJsonValue> Field = Root->TryGetField("keys"))
		{
			const TSharedPtr<FJsonObject>* KeysObject = nullptr;
			if (!Root->TryGetObjectField("keys", KeysObject) || !KeysObject || !KeysObject->IsValid())
			{
				Problems.Add("\"keys\" is not an object");
			}
			else
			{
				for (const auto& Pair : (*KeysObject)->Values)
				{
					const FName Action(*Pair.Key);
					FString KeyName;
					const bool bString = Pair.Value.IsValid() && Pair.Value->TryGetString(KeyName);
					// Anything that is not a string naming a known key becomes an invalid FKey,
					// which the CanBindKey test below turns into a reported problem.
					const FKey Key = bString && !KeyName.IsEmpty() && EKeys::IsValidKeyName(FName(*KeyName)) ? FKey(FName(*KeyName)) : FKey();
					if (!Keys.Contains(Action))
					{
						Problems.Add(FString::Printf("\"%s\" is not an action", *Pair.Key));
					}
					else if (!CanBindKey(Key) || IsReservedKey(Key))
					{
						Problems.Add(FString::Printf("\"%s\" can't have the key \"%s\"", *Pair.Key, *KeyName));
					}
					else
					{
						// Going through Rebind keeps keys unique even if the file repeats one. If
						// Jump and then Talk both ask for Q, Talk ends with Q and Jump gets E, the
						// key Talk held before.
						Rebind(Action, Key);
					}
				}
			}
		}
	}
	if (!Problems.IsEmpty())
	{
		UE_LOG(LogQuenmire, Warning, "%s: %s; those settings are back to their defaults and the file is written again", *Path, *FString::Join(Problems, "; "));
		Save();
	}
}

void FRpgControls::Save() const
{
	TSharedPtr<FJsonObject> Root = MakeShared<FJsonObject>();
	Root->SetBoolField("invert_mouse", bInvertMouse);
	Root->SetNumberField("mouse_speed", MouseSpeed);
	TSharedPtr<FJsonObject> KeysObject = MakeShared<FJsonObject>();
	// Walking the table instead of the map writes the actions in a fixed order.
	for (const FRpgControlAction& Entry : DefaultActions())
	{
		KeysObject->SetStringField(Entry.Action.ToString(), GetKey(Entry.Action).GetFName().ToString());
	}
	Root->SetObjectField("keys", KeysObject);
	// The writer logs a failed write; the settings in memory stay in force.
	FJsonSerializer::SaveToFile(Root, GetFilePath());
}

// Gives NewKey to Action, and whichever action held it takes Action's old key. With the defaults,
// binding Jump to W leaves MoveForward on SpaceBar. An unknown action or an invalid key changes
// nothing.
void FRpgControls::Rebind(FName Action, const FKey& NewKey)
{
	FKey* Own = Keys.Find(Action);
	if (!Own || !NewKey.IsValid())
	{
		return;
	}
	const FKey Old = *Own;
	for (auto& Pair : Keys)
	{
		if (Pair.Key != Action && Pair.Value == NewKey)
		{
			Pair.Value = Old;
		}
	}
	*Keys.Find(Action) = NewKey;
}

FString FRpgControls::KeyLabel(FName Action) const
{
	const FKey* Key = Keys.Find(Action);
	return Key && Key->IsValid() ? Key->GetDisplayName(true) : FString("-");
}

FKey FRpgControls::GetKey(FName Action) const
{
	const FKey* Key = Keys.Find(Action);
	return Key ? *Key : FKey();
}
