#pragma once

#include "Dom/JsonValue.h"

#include <string_view>
#include <vector>

// The members of a JSON object, in the order they were first written. Keys are found ignoring ASCII case,
// and writing a key again (in any case) keeps its first spelling and place and replaces its value. Each
// key is held once; an object of more than a few members also keeps a hash index over them.
class FJsonObjectValues
{
public:
	using PairType = TPair<FString, TSharedPtr<FJsonValue>>;

	int32 Num() const { return Pairs.Num(); }
	bool IsEmpty() const { return Pairs.IsEmpty(); }
	void Reserve(int32 Count) { Pairs.Reserve(Count); }

	TSharedPtr<FJsonValue>& Add(const FString& Key, const TSharedPtr<FJsonValue>& Value) { return Emplace(FString(Key), TSharedPtr<FJsonValue>(Value)); }
	TSharedPtr<FJsonValue>& Add(const FString& Key, TSharedPtr<FJsonValue>&& Value) { return Emplace(FString(Key), std::move(Value)); }
	TSharedPtr<FJsonValue>& Add(const FString& Key) { return Emplace(FString(Key), TSharedPtr<FJsonValue>()); }
	TSharedPtr<FJsonValue>& Emplace(FString&& Key, TSharedPtr<FJsonValue>&& Value);
	TSharedPtr<FJsonValue>& FindOrAdd(const FString& Key)
	{
		if (TSharedPtr<FJsonValue>* Found = Find(Key))
		{
			return *Found;
		}
		return Add(Key);
	}

	TSharedPtr<FJsonValue>* Find(std::string_view Key)
	{
		const int32 At = IndexOf(Key);
		return At == INDEX_NONE ? nullptr : &Pairs[At].Value;
	}
	const TSharedPtr<FJsonValue>* Find(std::string_view Key) const
	{
		const int32 At = IndexOf(Key);
		return At == INDEX_NONE ? nullptr : &Pairs[At].Value;
	}
	TSharedPtr<FJsonValue>* Find(const FString& Key) { return Find(Key.View()); }
	const TSharedPtr<FJsonValue>* Find(const FString& Key) const { return Find(Key.View()); }
	TSharedPtr<FJsonValue> FindRef(const FString& Key) const
	{
		const TSharedPtr<FJsonValue>* Found = Find(Key);
		return Found ? *Found : TSharedPtr<FJsonValue>();
	}
	TSharedPtr<FJsonValue>& FindChecked(const FString& Key)
	{
		TSharedPtr<FJsonValue>* Found = Find(Key);
		check(Found);
		return *Found;
	}
	const TSharedPtr<FJsonValue>& FindChecked(const FString& Key) const
	{
		const TSharedPtr<FJsonValue>* Found = Find(Key);
		check(Found);
		return *Found;
	}
	bool Contains(const FString& Key) const { return IndexOf(Key.View()) != INDEX_NONE; }
	TSharedPtr<FJsonValue>& operator[](const FString& Key) { return FindChecked(Key); }
	const TSharedPtr<FJsonValue>& operator[](const FString& Key) const { return FindChecked(Key); }

	int32 Remove(const FString& Key);
	void Empty()
	{
		Pairs.Empty();
		Slots.clear();
	}
	void Reset() { Empty(); }

	int32 GetKeys(TArray<FString>& OutKeys) const
	{
		OutKeys.Reset();
		for (const PairType& Pair : Pairs)
		{
			OutKeys.Add(Pair.Key);
		}
		return OutKeys.Num();
	}
	void GenerateKeyArray(TArray<FString>& OutKeys) const { GetKeys(OutKeys); }
	void GenerateValueArray(TArray<TSharedPtr<FJsonValue>>& OutValues) const
	{
		OutValues.Reset();
		for (const PairType& Pair : Pairs)
		{
			OutValues.Add(Pair.Value);
		}
	}

	bool operator==(const FJsonObjectValues& Other) const { return Pairs == Other.Pairs; }

	auto begin() { return Pairs.begin(); }
	auto end() { return Pairs.end(); }
	auto begin() const { return Pairs.begin(); }
	auto end() const { return Pairs.end(); }

private:
	// Up to this many members a scan is quicker than hashing the key.
	static constexpr int32 MaxScanned = 12;

	int32 IndexOf(std::string_view Key) const;
	void Place(int32 At);
	void Reindex();

	TArray<PairType> Pairs;
	// Open addressing over Pairs' indices (INDEX_NONE when free); empty while the object is small.
	std::vector<int32> Slots;
};

// A JSON object: members in the order they were first written; keys are found ignoring ASCII case, and
// writing a key again (in any case) replaces its value.
class FJsonObject
{
public:
	FJsonObjectValues Values;

	TSharedPtr<FJsonValue> TryGetField(const FString& FieldName) const;
	// The member's value without taking a reference to it; null when missing.
	const FJsonValue* FindField(std::string_view FieldName) const
	{
		const TSharedPtr<FJsonValue>* Found = Values.Find(FieldName);
		return Found ? Found->Get() : nullptr;
	}
	bool HasField(const FString& FieldName) const { return Values.Contains(FieldName); }
	template <EJson JsonType>
	bool HasTypedField(const FString& FieldName) const
	{
		const FJsonValue* Field = FindField(FieldName.View());
		return Field && Field->Type == JsonType;
	}
	void SetField(const FString& FieldName, const TSharedPtr<FJsonValue>& Value) { Values.Add(FieldName, Value); }
	void RemoveField(const FString& FieldName) { Values.Remove(FieldName); }

	bool TryGetStringField(const FString& FieldName, FString& Out) const;
	bool TryGetNumberField(const FString& FieldName, double& Out) const;
	bool TryGetNumberField(const FString& FieldName, float& Out) const;
	bool TryGetNumberField(const FString& FieldName, int32& Out) const;
	bool TryGetNumberField(const FString& FieldName, int64& Out) const;
	bool TryGetBoolField(const FString& FieldName, bool& Out) const;
	bool TryGetArrayField(const FString& FieldName, const TArray<TSharedPtr<FJsonValue>>*& Out) const;
	bool TryGetObjectField(const FString& FieldName, const TSharedPtr<FJsonObject>*& Out) const;
	bool TryGetStringArrayField(const FString& FieldName, TArray<FString>& Out) const;

	// Converted values, or a default after the engine's warning.
	FString GetStringField(const FString& FieldName) const;
	double GetNumberField(const FString& FieldName) const;
	int32 GetIntegerField(const FString& FieldName) const;
	bool GetBoolField(const FString& FieldName) const;
	const TArray<TSharedPtr<FJsonValue>>& GetArrayField(const FString& FieldName) const;
	TSharedPtr<FJsonObject> GetObjectField(const FString& FieldName) const;

	void SetStringField(const FString& FieldName, const FString& Value);
	void SetNumberField(const FString& FieldName, double Value);
	void SetBoolField(const FString& FieldName, bool Value);
	void SetArrayField(const FString& FieldName, const TArray<TSharedPtr<FJsonValue>>& Array);
	void SetObjectField(const FString& FieldName, const TSharedPtr<FJsonObject>& Object);
};
