/*
 * An orientation as three angles, with wrapping helpers and conversions to and from direction
 * vectors. Angles are stored as given and may lie outside one turn; ClampAxis and NormalizeAxis
 * bring them into range on request. The methods that need FQuat are only declared here and defined
 * in Math/Quat.h, while FVector's conversions to a rotator are defined at the end, where FRotator
 * is complete.
 */
#pragma once

#include "Math/Vector.h"

// Pitch, yaw and roll in degrees. A positive yaw turns +x toward +y.
struct FRotator
{
	double Pitch = 0.0;
	double Yaw = 0.0;
	double Roll = 0.0;

	constexpr FRotator() = default;
	constexpr FRotator(double InPitch, double InYaw, double InRoll) : Pitch(InPitch), Yaw(InYaw), Roll(InRoll) {}
	static const FRotator ZeroRotator;

	// Adds angle by angle, without wrapping. This is not one rotation followed by another;
	// multiply quaternions for that.
	constexpr FRotator operator+(const FRotator& R) const { return {Pitch + R.Pitch, Yaw + R.Yaw, Roll + R.Roll}; }
	constexpr FRotator operator-(const FRotator& R) const { return {Pitch - R.Pitch, Yaw - R.Yaw, Roll - R.Roll}; }
	constexpr FRotator operator*(double S) const { return {Pitch * S, Yaw * S, Roll * S}; }
	FRotator& operator+=(const FRotator& R) { Pitch += R.Pitch; Yaw += R.Yaw; Roll += R.Roll; return *this; }
	// Compares the stored numbers, so yaws of 0 and 360 differ here but match in Equals.
	constexpr bool operator==(const FRotator& R) const { return Pitch == R.Pitch && Yaw == R.Yaw && Roll == R.Roll; }
	constexpr bool operator!=(const FRotator& R) const { return !(*this == R); }
	bool Equals(const FRotator& R, double Tolerance = UE_KINDA_SMALL_NUMBER) const
	{
		// The difference is wrapped before it is measured, so 359.99995 and 0 are 0.00005 apart.
		// Different angle triples for the same orientation can still compare unequal.
		return std::fabs(NormalizeAxis(Pitch - R.Pitch)) <= Tolerance && std::fabs(NormalizeAxis(Yaw - R.Yaw)) <= Tolerance && std::fabs(NormalizeAxis(Roll - R.Roll)) <= Tolerance;
	}
	bool IsZero() const { return Pitch == 0.0 && Yaw == 0.0 && Roll == 0.0; }
	bool ContainsNaN() const { return !std::isfinite(Pitch) || !std::isfinite(Yaw) || !std::isfinite(Roll); }

	// Angle in [0, 360).
	static double ClampAxis(double Angle)
	{
		Angle = std::fmod(Angle, 360.0);
		// fmod keeps the sign of its input: -450 leaves -90, which becomes 270.
		if (Angle < 0.0)
		{
			Angle += 360.0;
		}
		return Angle;
	}
	// Angle in (-180, 180].
	static double NormalizeAxis(double Angle)
	{
		Angle = ClampAxis(Angle);
		// 270 becomes -90, while 180 stays as it is.
		if (Angle > 180.0)
		{
			Angle -= 360.0;
		}
		return Angle;
	}
	FRotator GetNormalized() const { return {NormalizeAxis(Pitch), NormalizeAxis(Yaw), NormalizeAxis(Roll)}; }
	void Normalize() { *this = GetNormalized(); }
	// Wraps rather than limits: 370 becomes 10, not 360.
	FRotator Clamp() const { return {ClampAxis(Pitch), ClampAxis(Yaw), ClampAxis(Roll)}; }

	// The unit direction this rotation faces (roll plays no part).
	FVector Vector() const
	{
		const double P = FMath::DegreesToRadians(Pitch);
		const double Y = FMath::DegreesToRadians(Yaw);
		const double CP = std::cos(P);
		// Pitch 30 and yaw 90 give about (0, 0.866, 0.5).
		return {CP * std::cos(Y), CP * std::sin(Y), std::sin(P)};
	}
	struct FQuat Quaternion() const;
	FVector RotateVector(const FVector& V) const;
	FVector UnrotateVector(const FVector& V) const;
	FString ToString() const { return FString::Printf("P=%f Y=%f R=%f", Pitch, Yaw, Roll); }
	friend std::ostream& operator<<(std::ostream& Out, const FRotator& R);
};

inline constexpr FRotator FRotator::ZeroRotator{0.0, 0.0, 0.0};

inline FRotator FVector::Rotation() const
{
	// Only ratios matter, so the vector need not have unit length. atan2 accepts two zeros: (0, 0,
	// 1) gives yaw 0 and pitch 90.
	const double YawDeg = FMath::RadiansToDegrees(std::atan2(Y, X));
	const double PitchDeg = FMath::RadiansToDegrees(std::atan2(Z, std::sqrt(X * X + Y * Y)));
	// A direction says nothing about roll, so it is set to 0.
	return {PitchDeg, YawDeg, 0.0};
}

inline FRotator FVector::ToOrientationRotator() const
{
	return Rotation();
}
