/*
 * Reads JSON values as C++ types and looks up an object's fields. The TryGet calls report a
 * mismatch by returning false, while the As and Get calls log a warning and fall back to an empty
 * or zero result. An object's pairs lie in an array; above MaxScanned pairs, a hash table of
 * indices into that array speeds up the search and has to be kept in step with it.
 */
#include "Dom/JsonObject.h"

DEFINE_LOG_CATEGORY(LogJson);

namespace
{
// For the calls that return a reference but have nothing to refer to; a local would be gone by
// then.
const TArray<TSharedPtr<FJsonValue>> GEmptyArray;
const TSharedPtr<FJsonObject> GNullObject;
} // namespace

const char* FJsonValue::GetTypeString(EJson Type)
{
	switch (Type)
	{
	case EJson::None: return "None";
	case EJson::Null: return "Null";
	case EJson::String: return "String";
	case EJson::Number: return "Number";
	case EJson::Boolean: return "Boolean";
	case EJson::Array: return "Array";
	case EJson::Object: return "Object";
	}
	return "None";
}

void FJsonValue::ErrorMessage(const char* InType) const
{
	UE_LOG(LogJson, Warning, "Json Value of type '%s' used as a '%s'.", GetType(), InType);
}

bool FJsonValue::TryGetNumber(float& Out) const
{
	double D = 0.0;
	if (!TryGetNumber(D))
	{
		return false;
	}
	Out = static_cast<float>(D);
	return true;
}

// Out is written only on success. The narrowing goes through a helper because a plain cast of a
// double outside the int32 range is undefined.
bool FJsonValue::TryGetNumber(int32& Out) const
{
	double D = 0.0;
	if (!TryGetNumber(D))
	{
		return false;
	}
	Out = SaturatingToInt32(D);
	return true;
}

bool FJsonValue::TryGetNumber(int64& Out) const
{
	double D = 0.0;
	if (!TryGetNumber(D))
	{
		return false;
	}
	Out = SaturatingToInt64(D);
	return true;
}

bool FJsonValue::TryGetNumber(uint32& Out) const
{
	double D = 0.0;
	if (!TryGetNumber(D))
	{
		return false;
	}
	Out = SaturatingTruncate<uint32>(D);
	return true;
}

// A mismatch is not fatal: it is logged, and the caller gets the empty string that Out began with.
FString FJsonValue::AsString() const
{
	FString Out;
	if (!TryGetString(Out))
	{
		ErrorMessage("String");
	}
	return Out;
}

double FJsonValue::AsNumber() const
{
	double Out = 0.0;
	if (!TryGetNumber(Out))
	{
		ErrorMessage("Number");
	}
	return Out;
}

bool FJsonValue::AsBool() const
{
	bool Out = false;
	if (!TryGetBool(Out))
	{
		ErrorMessage("Boolean");
	}
	return Out;
}

const TArray<TSharedPtr<FJsonValue>>& FJsonValue::AsArray() const
{
	const TArray<TSharedPtr<FJsonValue>>* Out = nullptr;
	if (!TryGetArray(Out))
	{
		ErrorMessage("Array");
		return GEmptyArray;
	}
	return *Out;
}

const TSharedPtr<FJsonObject>& FJsonValue::AsObject() const
{
	const TSharedPtr<FJsonObject>* Out = nullptr;
	if (!TryGetObject(Out))
	{
		ErrorMessage("Object");
		return GNullObject;
	}
	return *Out;
}

// Text that spells a number counts as one: "12.5" reads as 12.5. IsNumeric comes first because
// Atod gives 0 for other text, which would look like a real zero.
bool FJsonValueString::TryGetNumber(double& Out) const
{
	if (Value.IsNumeric())
	{
		Out = FCString::Atod(*Value);
		return true;
	}
	return false;
}

namespace
{
// Ignores case, so Name equals NAME. Keys that are equal here must also get the same
// BmHashIgnoreCase, or IndexOf would start at another slot and miss them.
bool SameKey(std::string_view A, std::string_view B)
{
	if (A.size() != B.size())
	{
		return false;
	}
	for (size_t i = 0; i < A.size(); ++i)
	{
		if (A[i] != B[i] && FChar::ToLower(A[i]) != FChar::ToLower(B[i]))
		{
			return false;
		}
	}
	return true;
}
} // namespace

int32 FJsonObjectValues::IndexOf(std::string_view Key) const
{
	if (Slots.empty())
	{
		for (int32 i = 0; i < Pairs.Num(); ++i)
		{
			if (SameKey(Pairs.GetData()[i].Key.View(), Key))
			{
				return i;
			}
		}
		return INDEX_NONE;
	}
	const size_t Mask = Slots.size() - 1;
	// The size is a power of two, so the mask acts as a modulo: in 32 slots a hash of 95 starts at
	// 31 and goes on at 0. A free slot ends the search, and its INDEX_NONE is the not-found
	// answer.
	for (size_t Slot = BmHashIgnoreCase(Key) & Mask;; Slot = (Slot + 1) & Mask)
	{
		const int32 At = Slots[Slot];
		if (At == INDEX_NONE || SameKey(Pairs.GetData()[At].Key.View(), Key))
		{
			return At;
		}
	}
}

// Does not look for an equal key, so the caller must have ruled one out. Without a free slot the
// loop would not end.
void FJsonObjectValues::Place(int32 At)
{
	const size_t Mask = Slots.size() - 1;
	size_t Slot = BmHashIgnoreCase(Pairs.GetData()[At].Key.View()) & Mask;
	while (Slots[Slot] != INDEX_NONE)
	{
		Slot = (Slot + 1) & Mask;
	}
	Slots[Slot] = At;
}

// Builds the table anew from Pairs. When 40 pairs need one, the size goes 32, 64, 128, the first
// that reaches 80. An empty table tells IndexOf to scan instead.
void FJsonObjectValues::Reindex()
{
	Slots.clear();
	if (Pairs.Num() <= MaxScanned)
	{
		return;
	}
	// At most half full, so every probe ends at a free slot soon.
	size_t Size = 32;
	while (Size < static_cast<size_t>(Pairs.Num()) * 2)
	{
		Size *= 2;
	}
	Slots.assign(Size, INDEX_NONE);
	for (int32 i = 0; i < Pairs.Num(); ++i)
	{
		Place(i);
	}
}

// An equal key keeps its place and its first spelling, and only the value changes: adding A after
// a leaves the name a. Use the returned reference before pairs are next added or removed.
TSharedPtr<FJsonValue>& FJsonObjectValues::Emplace(FString&& Key, TSharedPtr<FJsonValue>&& Value)
{
	const int32 Found = IndexOf(Key.View());
	if (Found != INDEX_NONE)
	{
		TSharedPtr<FJsonValue>& Existing = Pairs.GetData()[Found].Value;
		Existing = std::move(Value);
		return Existing;
	}
	const int32 At = Pairs.Emplace(std::move(Key), std::move(Value));
	// Pairs already counts the new one. A table of 32 slots still takes a 16th pair; a 17th needs
	// a rebuild, which places the new pair as well.
	if (!Slots.empty() && static_cast<size_t>(Pairs.Num()) * 2 <= Slots.size())
	{
		Place(At);
	}
	else if (Pairs.Num() > MaxScanned)
	{
		Reindex();
	}
	return Pairs.GetData()[At].Value;
}

int32 FJsonObjectValues::Remove(const FString& Key)
{
	const int32 Found = IndexOf(Key.View());
	if (Found == INDEX_NONE)
	{
		return 0;
	}
	Pairs.RemoveAt(Found);
	// The later pairs have moved down, so the indices in Slots no longer fit.
	Reindex();
	return 1;
}

// Null both for a missing field and for one that holds an empty pointer.
TSharedPtr<FJsonValue> FJsonObject::TryGetField(const FString& FieldName) const
{
	const TSharedPtr<FJsonValue>* Found = Values.Find(FieldName);
	return Found ? *Found : TSharedPtr<FJsonValue>();
}

bool FJsonObject::TryGetStringField(const FString& FieldName, FString& Out) const
{
	const FJsonValue* Field = FindField(FieldName.View());
	return Field && Field->TryGetString(Out);
}

// A string field such as "42" passes too, by way of FJsonValueString::TryGetNumber.
bool FJsonObject::TryGetNumberField(const FString& FieldName, double& Out) const
{
	const FJsonValue* Field = FindField(FieldName.View());
	return Field && Field->TryGetNumber(Out);
}

bool FJsonObject::TryGetNumberField(const FString& FieldName, float& Out) const
{
	const FJsonValue* Field = FindField(FieldName.View());
	return Field && Field->TryGetNumber(Out);
}

bool FJsonObject::TryGetNumberField(const FString& FieldName, int32& Out) const
{
	const FJsonValue* Field = FindField(FieldName.View());
	return Field && Field->TryGetNumber(Out);
}

bool FJsonObject::TryGetNumberField(const FString& FieldName, int64& Out) const
{
	const FJsonValue* Field = FindField(FieldName.View());
	return Field && Field->TryGetNumber(Out);
}

bool FJsonObject::TryGetBoolField(const FString& FieldName, bool& Out) const
{
	const FJsonValue* Field = FindField(FieldName.View());
	return Field && Field->TryGetBool(Out);
}

bool FJsonObject::TryGetArrayField(const FString& FieldName, const TArray<TSharedPtr<FJsonValue>>*& Out) const
{
	const FJsonValue* Field = FindField(FieldName.View());
	return Field && Field->TryGetArray(Out);
}

bool FJsonObject::TryGetObjectField(const FString& FieldName, const TSharedPtr<FJsonObject>*& Out) const
{
	const FJsonValue* Field = FindField(FieldName.View());
	return Field && Field->TryGetObject(Out);
}

// Out is left alone unless the field is an array. It is then refilled item by item, so a failure
// at the second item returns false with the first already in Out.
bool FJsonObject::TryGetStringArrayField(const FString& FieldName, TArray<FString>& Out) const
{
	const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
	if (!TryGetArrayField(FieldName, Array))
	{
		return false;
	}
	Out.Reset();
	for (const TSharedPtr<FJsonValue>& Item : *Array)
	{
		FString Text;
		if (!Item.IsValid() || !Item->TryGetString(Text))
		{
			return false;
		}
		Out.Add(Text);
	}
	return true;
}

namespace
{
// Logs a missing field for the Get calls; a field of the wrong type is logged by the As call that
// follows.
TSharedPtr<FJsonValue> FieldOrWarn(const FJsonObject& Object, const FString& FieldName)
{
	TSharedPtr<FJsonValue> Field = Object.TryGetField(FieldName);
	if (!Field.IsValid())
	{
		UE_LOG(LogJson, Warning, "Field %s was not found.", *FieldName);
	}
	return Field;
}
} // namespace

FString FJsonObject::GetStringField(const FString& FieldName) const
{
	const TSharedPtr<FJsonValue> Field = FieldOrWarn(*this, FieldName);
	return Field.IsValid() ? Field->AsString() : FString();
}

double FJsonObject::GetNumberField(const FString& FieldName) const
{
	const TSharedPtr<FJsonValue> Field = FieldOrWarn(*this, FieldName);
	return Field.IsValid() ? Field->AsNumber() : 0.0;
}

int32 FJsonObject::GetIntegerField(const FString& FieldName) const
{
	return SaturatingToInt32(GetNumberField(FieldName));
}

bool FJsonObject::GetBoolField(const FString& FieldName) const
{
	const TSharedPtr<FJsonValue> Field = FieldOrWarn(*this, FieldName);
	return Field.IsValid() ? Field->AsBool() : false;
}

// The reference is good only while this object keeps the field, unless it is the shared empty
// array.
const TArray<TSharedPtr<FJsonValue>>& FJsonObject::GetArrayField(const FString& FieldName) const
{
	const TSharedPtr<FJsonValue>* Field = Values.Find(FieldName);
	if (!Field || !Field->IsValid())
	{
		UE_LOG(LogJson, Warning, "Field %s was not found.", *FieldName);
		return GEmptyArray;
	}
	return (*Field)->AsArray();
}

TSharedPtr<FJsonObject> FJsonObject::GetObjectField(const FString& FieldName) const
{
	const TSharedPtr<FJsonValue> Field = FieldOrWarn(*this, FieldName);
	return Field.IsValid() ? Field->AsObject() : TSharedPtr<FJsonObject>();
}

// Values made by the Set calls come from MakeShared, not from a parse's arena, so they do not keep
// a document's blocks alive.
void FJsonObject::SetStringField(const FString& FieldName, const FString& Value)
{
	Values.Add(FieldName, TSharedPtr<FJsonValue>(MakeShared<FJsonValueString>(Value)));
}

void FJsonObject::SetNumberField(const FString& FieldName, double Value)
{
	Values.Add(FieldName, TSharedPtr<FJsonValue>(MakeShared<FJsonValueNumber>(Value)));
}

void FJsonObject::SetBoolField(const FString& FieldName, bool Value)
{
	Values.Add(FieldName, TSharedPtr<FJsonValue>(MakeShared<FJsonValueBoolean>(Value)));
}

void FJsonObject::SetArrayField(const FString& FieldName, const TArray<TSharedPtr<FJsonValue>>& Array)
{
	Values.Add(FieldName, TSharedPtr<FJsonValue>(MakeShared<FJsonValueArray>(Array)));
}

void FJsonObject::SetObjectField(const FString& FieldName, const TSharedPtr<FJsonObject>& Object)
{
	if (Object.IsValid())
	{
		Values.Add(FieldName, TSharedPtr<FJsonValue>(MakeShared<FJsonValueObject>(Object)));
	}
	else
	{
		// A null object becomes a JSON null, so the field still exists and is written as null.
		Values.Add(FieldName, TSharedPtr<FJsonValue>(MakeShared<FJsonValueNull>()));
	}
}
