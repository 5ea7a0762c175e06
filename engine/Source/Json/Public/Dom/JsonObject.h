#pragma once

#include "Dom/JsonValue.h"

// A JSON object: members in the order they were first written; keys are found ignoring ASCII case, and
// writing a key again (in any case) replaces its value.
class FJsonObject
{
public:
	TMap<FString, TSharedPtr<FJsonValue>> Values;

	TSharedPtr<FJsonValue> TryGetField(const FString& FieldName) const;
	bool HasField(const FString& FieldName) const { return Values.Contains(FieldName); }
	template <EJson JsonType>
	bool HasTypedField(const FString& FieldName) const
	{
		const TSharedPtr<FJsonValue> Field = TryGetField(FieldName);
		return Field.IsValid() && Field->Type == JsonType;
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
