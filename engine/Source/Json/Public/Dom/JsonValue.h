#pragma once

#include "CoreMinimal.h"

class FJsonObject;
class FJsonValue;

enum class EJson : uint8
{
	None,
	Null,
	String,
	Number,
	Boolean,
	Array,
	Object,
};

DECLARE_LOG_CATEGORY_EXTERN(LogJson, Log, All);

// One JSON value. The TryGet* accessors convert between kinds the way the engine's JSON values do:
// a string reads a number (as decimal text) or a boolean; a number reads a boolean (1 or 0) or a numeric
// string; a boolean reads a number (not zero) or any string. Null, arrays and objects convert to nothing.
class FJsonValue
{
public:
	virtual ~FJsonValue() = default;

	EJson Type = EJson::None;

	virtual bool TryGetString(FString& Out) const { return false; }
	virtual bool TryGetNumber(double& Out) const { return false; }
	virtual bool TryGetBool(bool& Out) const { return false; }
	virtual bool TryGetArray(const TArray<TSharedPtr<FJsonValue>>*& Out) const { return false; }
	virtual bool TryGetObject(const TSharedPtr<FJsonObject>*& Out) const { return false; }
	// The text of a string value, without copying it; null for every other kind.
	virtual const FString* GetStringIfString() const { return nullptr; }
	bool TryGetNumber(float& Out) const;
	bool TryGetNumber(int32& Out) const;
	bool TryGetNumber(int64& Out) const;
	bool TryGetNumber(uint32& Out) const;

	// The As* accessors give the converted value, or a default after a warning in LogJson.
	FString AsString() const;
	double AsNumber() const;
	bool AsBool() const;
	const TArray<TSharedPtr<FJsonValue>>& AsArray() const;
	const TSharedPtr<FJsonObject>& AsObject() const;

	bool IsNull() const { return Type == EJson::Null || Type == EJson::None; }
	static const char* GetTypeString(EJson Type);

protected:
	virtual const char* GetType() const = 0;
	void ErrorMessage(const char* InType) const;
};

class FJsonValueString : public FJsonValue
{
public:
	explicit FJsonValueString(const FString& InValue) : Value(InValue) { Type = EJson::String; }
	explicit FJsonValueString(FString&& InValue) : Value(std::move(InValue)) { Type = EJson::String; }
	const FString* GetStringIfString() const override { return &Value; }
	bool TryGetString(FString& Out) const override { Out = Value; return true; }
	bool TryGetNumber(double& Out) const override;
	bool TryGetBool(bool& Out) const override { Out = Value.ToBool(); return true; }
	const FString& GetValue() const { return Value; }

protected:
	const char* GetType() const override { return "String"; }
	FString Value;
};

class FJsonValueNumber : public FJsonValue
{
public:
	explicit FJsonValueNumber(double InValue) : Value(InValue) { Type = EJson::Number; }
	bool TryGetNumber(double& Out) const override { Out = Value; return true; }
	bool TryGetBool(bool& Out) const override { Out = Value != 0.0; return true; }
	bool TryGetString(FString& Out) const override { Out = FString::SanitizeFloat(Value, 0); return true; }
	double GetValue() const { return Value; }

protected:
	const char* GetType() const override { return "Number"; }
	double Value;
};

class FJsonValueBoolean : public FJsonValue
{
public:
	explicit FJsonValueBoolean(bool InValue) : Value(InValue) { Type = EJson::Boolean; }
	bool TryGetNumber(double& Out) const override { Out = Value ? 1.0 : 0.0; return true; }
	bool TryGetBool(bool& Out) const override { Out = Value; return true; }
	bool TryGetString(FString& Out) const override { Out = Value ? "true" : "false"; return true; }
	bool GetValue() const { return Value; }

protected:
	const char* GetType() const override { return "Boolean"; }
	bool Value;
};

class FJsonValueArray : public FJsonValue
{
public:
	explicit FJsonValueArray(const TArray<TSharedPtr<FJsonValue>>& InValue) : Value(InValue) { Type = EJson::Array; }
	explicit FJsonValueArray(TArray<TSharedPtr<FJsonValue>>&& InValue) : Value(std::move(InValue)) { Type = EJson::Array; }
	bool TryGetArray(const TArray<TSharedPtr<FJsonValue>>*& Out) const override { Out = &Value; return true; }
	TArray<TSharedPtr<FJsonValue>>& GetMutableValue() { return Value; }

protected:
	const char* GetType() const override { return "Array"; }
	TArray<TSharedPtr<FJsonValue>> Value;
};

class FJsonValueObject : public FJsonValue
{
public:
	explicit FJsonValueObject(TSharedPtr<FJsonObject> InValue) : Value(std::move(InValue)) { Type = EJson::Object; }
	bool TryGetObject(const TSharedPtr<FJsonObject>*& Out) const override { Out = &Value; return true; }

protected:
	const char* GetType() const override { return "Object"; }
	TSharedPtr<FJsonObject> Value;
};

class FJsonValueNull : public FJsonValue
{
public:
	FJsonValueNull() { Type = EJson::Null; }

protected:
	const char* GetType() const override { return "Null"; }
};
