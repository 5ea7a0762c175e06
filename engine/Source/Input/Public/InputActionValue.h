#pragma once

#include "CoreMinimal.h"

enum class EInputActionValueType : uint8
{
	Boolean,
	Axis1D,
	Axis2D,
	Axis3D,
};

// The value of an input action in one frame: up to three axes; a yes/no action is 0 or 1 on X.
struct FInputActionValue
{
	FInputActionValue() = default;
	FInputActionValue(bool bValue) : Value(bValue ? 1.0 : 0.0, 0.0, 0.0), ValueType(EInputActionValueType::Boolean) {}
	FInputActionValue(double X) : Value(X, 0.0, 0.0), ValueType(EInputActionValueType::Axis1D) {}
	FInputActionValue(const FVector2D& V) : Value(V.X, V.Y, 0.0), ValueType(EInputActionValueType::Axis2D) {}
	FInputActionValue(const FVector& V) : Value(V), ValueType(EInputActionValueType::Axis3D) {}
	// The raw axes shaped to the type: axes past the type's dimension are dropped.
	FInputActionValue(EInputActionValueType Type, const FVector& Raw);

	template <typename T>
	T Get() const;

	EInputActionValueType GetValueType() const { return ValueType; }
	double GetMagnitudeSq() const { return Value.SizeSquared(); }
	double GetMagnitude() const { return Value.Size(); }
	bool IsNonZero() const { return GetMagnitudeSq() > 0.0; }
	// The three axes, whatever the type.
	const FVector& GetRaw() const { return Value; }
	FInputActionValue& operator+=(const FInputActionValue& Other);

	FString ToString() const;

private:
	FVector Value = FVector(0.0, 0.0, 0.0);
	EInputActionValueType ValueType = EInputActionValueType::Boolean;
};

template <>
inline bool FInputActionValue::Get<bool>() const { return IsNonZero(); }
template <>
inline float FInputActionValue::Get<float>() const { return static_cast<float>(Value.X); }
template <>
inline double FInputActionValue::Get<double>() const { return Value.X; }
template <>
inline FVector2D FInputActionValue::Get<FVector2D>() const { return FVector2D(Value.X, Value.Y); }
template <>
inline FVector FInputActionValue::Get<FVector>() const { return Value; }
