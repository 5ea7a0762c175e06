/*
 * Stores an action's value as a vector whose unused components are zero, whatever the value type,
 * so values can be summed and compared alike.
 */
#include "InputActionValue.h"

FInputActionValue::FInputActionValue(EInputActionValueType Type, const FVector& Raw) : ValueType(Type)
{
	switch (Type)
	{
	case EInputActionValueType::Boolean:
		// A non-zero component anywhere counts as true: (0, 0, -2) becomes (1, 0, 0).
		Value = FVector(Raw.SizeSquared() > 0.0 ? 1.0 : 0.0, 0.0, 0.0);
		break;
	case EInputActionValueType::Axis1D:
		Value = FVector(Raw.X, 0.0, 0.0);
		break;
	case EInputActionValueType::Axis2D:
		Value = FVector(Raw.X, Raw.Y, 0.0);
		break;
	case EInputActionValueType::Axis3D:
		Value = Raw;
		break;
	}
}

FInputActionValue& FInputActionValue::operator+=(const FInputActionValue& Other)
{
	// The left side keeps its value type.
	Value += Other.Value;
	return *this;
}

FString FInputActionValue::ToString() const
{
	switch (ValueType)
	{
	case EInputActionValueType::Boolean:
		return FString(IsNonZero() ? "true" : "false");
	case EInputActionValueType::Axis1D:
		return FString::Printf("%3.3f", Value.X);
	case EInputActionValueType::Axis2D:
		return FString::Printf("X=%3.3f Y=%3.3f", Value.X, Value.Y);
	// Shares the three-component format below; an Axis1D of 0.5 prints as "0.500".
	case EInputActionValueType::Axis3D:
		break;
	}
	return FString::Printf("X=%3.3f Y=%3.3f Z=%3.3f", Value.X, Value.Y, Value.Z);
}
