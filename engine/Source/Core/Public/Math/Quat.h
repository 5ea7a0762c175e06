/*
 * Rotations as quaternions, with conversions to and from FRotator's degrees. Rotating, inverting
 * and blending all assume unit length; products do not restore it, so a long chain of them needs
 * Normalize. The bodies of FRotator's Quaternion, RotateVector and UnrotateVector are at the end,
 * where FQuat is complete, so code calling them includes this header.
 */
#pragma once

#include "Math/Rotator.h"

struct FQuat
{
	double X = 0.0;
	double Y = 0.0;
	double Z = 0.0;
	double W = 1.0;

	constexpr FQuat() = default;
	constexpr FQuat(double InX, double InY, double InZ, double InW) : X(InX), Y(InY), Z(InZ), W(InW) {}
	explicit FQuat(const FRotator& R) { *this = R.Quaternion(); }
	// Axis must have unit length. A quarter turn about z gives Z = W = sin(45 degrees), about
	// 0.7071.
	FQuat(const FVector& Axis, double AngleRad)
	{
		const double S = std::sin(AngleRad * 0.5);
		X = Axis.X * S;
		Y = Axis.Y * S;
		Z = Axis.Z * S;
		W = std::cos(AngleRad * 0.5);
	}
	static const FQuat Identity;

	// Hamilton product: (A * B) applies B first, then A.
	FQuat operator*(const FQuat& Q) const
	{
		return {
			W * Q.X + X * Q.W + Y * Q.Z - Z * Q.Y,
			W * Q.Y - X * Q.Z + Y * Q.W + Z * Q.X,
			W * Q.Z + X * Q.Y - Y * Q.X + Z * Q.W,
			W * Q.W - X * Q.X - Y * Q.Y - Z * Q.Z,
		};
	}
	bool operator==(const FQuat& Q) const { return X == Q.X && Y == Q.Y && Z == Q.Z && W == Q.W; }
	bool Equals(const FQuat& Q, double Tolerance = UE_KINDA_SMALL_NUMBER) const
	{
		// A quaternion and its negation describe the same rotation, so both signs count as a
		// match; operator== accepts only identical components.
		const bool bSame = std::fabs(X - Q.X) <= Tolerance && std::fabs(Y - Q.Y) <= Tolerance && std::fabs(Z - Q.Z) <= Tolerance && std::fabs(W - Q.W) <= Tolerance;
		const bool bOpposite = std::fabs(X + Q.X) <= Tolerance && std::fabs(Y + Q.Y) <= Tolerance && std::fabs(Z + Q.Z) <= Tolerance && std::fabs(W + Q.W) <= Tolerance;
		return bSame || bOpposite;
	}
	// The conjugate, which is the inverse only at unit length.
	FQuat Inverse() const { return {-X, -Y, -Z, W}; }
	void Normalize()
	{
		const double S = X * X + Y * Y + Z * Z + W * W;
		// S is the squared length, so anything shorter than 1e-4 has no usable direction and
		// becomes the identity. A NaN fails the test and ends there too.
		if (S >= UE_SMALL_NUMBER)
		{
			const double Scale = 1.0 / std::sqrt(S);
			X *= Scale;
			Y *= Scale;
			Z *= Scale;
			W *= Scale;
		}
		else
		{
			*this = FQuat();
		}
	}
	FQuat GetNormalized() const
	{
		FQuat Q = *this;
		Q.Normalize();
		return Q;
	}
	bool ContainsNaN() const { return !std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Z) || !std::isfinite(W); }

	FVector RotateVector(const FVector& V) const
	{
		const FVector Q(X, Y, Z);
		// Two cross products replace the full product of quaternion, vector and inverse. For a
		// quarter turn about z and V = (1, 0, 0), T is (0, 1.414, 0), T * W adds (0, 1, 0) and the
		// last term adds (-1, 0, 0), leaving (0, 1, 0).
		const FVector T = (Q ^ V) * 2.0;
		return V + T * W + (Q ^ T);
	}
	FVector UnrotateVector(const FVector& V) const { return Inverse().RotateVector(V); }
	FVector GetForwardVector() const { return RotateVector(FVector::ForwardVector); }
	FVector GetRightVector() const { return RotateVector(FVector::RightVector); }
	FVector GetUpVector() const { return RotateVector(FVector::UpVector); }
	FVector Vector() const { return GetForwardVector(); }

	FRotator Rotator() const
	{
		// Half the sine of the pitch, so it runs from -0.5 to 0.5; the threshold is passed within
		// about 0.08 degrees of vertical.
		const double SingularityTest = Z * X - W * Y;
		const double YawY = 2.0 * (W * Z + X * Y);
		const double YawX = 1.0 - 2.0 * (Y * Y + Z * Z);
		const double Threshold = 0.4999995;
		FRotator R;
		// Facing straight up or down, yaw and roll turn about the same axis and only their sum or
		// difference is defined. Pitch is pinned, yaw is read as usual, and roll takes what
		// remains of the angle held in X and W.
		if (SingularityTest < -Threshold)
		{
			R.Pitch = -90.0;
			R.Yaw = FMath::RadiansToDegrees(std::atan2(YawY, YawX));
			R.Roll = FRotator::NormalizeAxis(-R.Yaw - 2.0 * FMath::RadiansToDegrees(std::atan2(X, W)));
		}
		else if (SingularityTest > Threshold)
		{
			R.Pitch = 90.0;
			R.Yaw = FMath::RadiansToDegrees(std::atan2(YawY, YawX));
			R.Roll = FRotator::NormalizeAxis(R.Yaw - 2.0 * FMath::RadiansToDegrees(std::atan2(X, W)));
		}
		else
		{
			R.Pitch = FMath::RadiansToDegrees(std::asin(2.0 * SingularityTest));
			R.Yaw = FMath::RadiansToDegrees(std::atan2(YawY, YawX));
			R.Roll = FMath::RadiansToDegrees(std::atan2(-2.0 * (W * X + Y * Z), 1.0 - 2.0 * (X * X + Y * Y)));
		}
		return R;
	}

	static FQuat Slerp(const FQuat& A, const FQuat& B, double Alpha)
	{
		double Cos = A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W;
		FQuat End = B;
		// Flipping the sign of B keeps its rotation but makes the blend take the shorter way
		// round.
		if (Cos < 0.0)
		{
			Cos = -Cos;
			End = FQuat(-B.X, -B.Y, -B.Z, -B.W);
		}
		double S0 = 1.0 - Alpha;
		double S1 = Alpha;
		// For nearly equal rotations sin(Omega) approaches 0, so the linear weights stay. This
		// also keeps a Cos rounded past 1 away from acos.
		if (Cos < 0.9999)
		{
			const double Omega = std::acos(Cos);
			const double InvSin = 1.0 / std::sin(Omega);
			S0 = std::sin((1.0 - Alpha) * Omega) * InvSin;
			S1 = std::sin(Alpha * Omega) * InvSin;
		}
		FQuat R(S0 * A.X + S1 * End.X, S0 * A.Y + S1 * End.Y, S0 * A.Z + S1 * End.Z, S0 * A.W + S1 * End.W);
		// Linear weights cut across the arc and leave the result slightly short of unit length.
		R.Normalize();
		return R;
	}
};

inline constexpr FQuat FQuat::Identity{0.0, 0.0, 0.0, 1.0};

inline FQuat FRotator::Quaternion() const
{
	// Degrees to radians and halved in one factor: a yaw of 90 becomes pi / 4.
	const double HalfDeg = UE_PI / 360.0;
	const double SP = std::sin(Pitch * HalfDeg), CP = std::cos(Pitch * HalfDeg);
	const double SY = std::sin(Yaw * HalfDeg), CY = std::cos(Yaw * HalfDeg);
	const double SR = std::sin(Roll * HalfDeg), CR = std::cos(Roll * HalfDeg);
	return {
		CR * SP * SY - SR * CP * CY,
		-CR * SP * CY - SR * CP * SY,
		CR * CP * SY - SR * SP * CY,
		CR * CP * CY + SR * SP * SY,
	};
}

// The quaternion is rebuilt on each call; to rotate many vectors, convert once and use FQuat
// directly.
inline FVector FRotator::RotateVector(const FVector& V) const
{
	return Quaternion().RotateVector(V);
}

inline FVector FRotator::UnrotateVector(const FVector& V) const
{
	return Quaternion().UnrotateVector(V);
}
