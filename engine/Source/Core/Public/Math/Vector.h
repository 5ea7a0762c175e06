/*
 * Points and directions are plain value types here, with componentwise arithmetic, products,
 * lengths and normalizing, and float and integer variants beside the double ones. The compound
 * assignments and Normalize change the object in place; the other arithmetic returns a new value
 * and leaves its operands alone. Normalize, GetSafeNormal and GetClampedToMaxSize compare squared
 * lengths first and take a square root only when they must scale. Going from FVector to float or
 * to two dimensions has to be written out, while widening FVector3f to FVector is implicit.
 */
#pragma once

#include "Containers/UnrealString.h"
#include "Math/MathUtility.h"

// Vectors in double precision, as the engine's world positions are.
struct FVector
{
	double X = 0.0;
	double Y = 0.0;
	double Z = 0.0;

	constexpr FVector() = default;
	constexpr FVector(double InX, double InY, double InZ) : X(InX), Y(InY), Z(InZ) {}
	// Explicit, so a number never turns into a vector unasked: V + 1.0 does not compile, while V +
	// FVector(1.0) adds one on each axis.
	explicit constexpr FVector(double V) : X(V), Y(V), Z(V) {}

	// FVector is still incomplete inside its own body, so the constants can only be declared here;
	// their inline constexpr definitions follow the struct.
	static const FVector ZeroVector;
	static const FVector OneVector;
	static const FVector UpVector;
	static const FVector ForwardVector;
	static const FVector RightVector;
	static FVector Zero() { return FVector(); }
	static FVector One() { return FVector(1.0); }

	constexpr FVector operator+(const FVector& V) const { return {X + V.X, Y + V.Y, Z + V.Z}; }
	constexpr FVector operator-(const FVector& V) const { return {X - V.X, Y - V.Y, Z - V.Z}; }
	constexpr FVector operator*(const FVector& V) const { return {X * V.X, Y * V.Y, Z * V.Z}; }
	constexpr FVector operator/(const FVector& V) const { return {X / V.X, Y / V.Y, Z / V.Z}; }
	constexpr FVector operator*(double S) const { return {X * S, Y * S, Z * S}; }
	constexpr FVector operator/(double S) const { return {X / S, Y / S, Z / S}; }
	constexpr FVector operator-() const { return {-X, -Y, -Z}; }
	FVector& operator+=(const FVector& V) { X += V.X; Y += V.Y; Z += V.Z; return *this; }
	FVector& operator-=(const FVector& V) { X -= V.X; Y -= V.Y; Z -= V.Z; return *this; }
	FVector& operator*=(double S) { X *= S; Y *= S; Z *= S; return *this; }
	FVector& operator/=(double S) { X /= S; Y /= S; Z /= S; return *this; }
	FVector& operator*=(const FVector& V) { X *= V.X; Y *= V.Y; Z *= V.Z; return *this; }
	// Exact comparison, component by component. Computed values often miss by a rounding error
	// (0.1 + 0.2 is not 0.3 in doubles), which is what Equals is for.
	constexpr bool operator==(const FVector& V) const { return X == V.X && Y == V.Y && Z == V.Z; }
	constexpr bool operator!=(const FVector& V) const { return !(*this == V); }
	// Index 0 is X and 1 is Y; any other index, not only 2, gives Z.
	double& operator[](int32 i) { return i == 0 ? X : (i == 1 ? Y : Z); }
	double operator[](int32 i) const { return i == 0 ? X : (i == 1 ? Y : Z); }

	// Dot and cross products, as the engine spells them.
	constexpr double operator|(const FVector& V) const { return X * V.X + Y * V.Y + Z * V.Z; }
	// Order matters, as swapping the operands flips the sign. ForwardVector ^ RightVector is (0,
	// 0, 1), which is UpVector.
	constexpr FVector operator^(const FVector& V) const { return {Y * V.Z - Z * V.Y, Z * V.X - X * V.Z, X * V.Y - Y * V.X}; }
	static constexpr double DotProduct(const FVector& A, const FVector& B) { return A | B; }
	static constexpr FVector CrossProduct(const FVector& A, const FVector& B) { return A ^ B; }

	double Size() const { return std::sqrt(X * X + Y * Y + Z * Z); }
	constexpr double SizeSquared() const { return X * X + Y * Y + Z * Z; }
	// The 2D and XY variants leave Z out: (3, 4, 12) has Size 13 but Size2D 5.
	double Size2D() const { return std::sqrt(X * X + Y * Y); }
	constexpr double SizeSquared2D() const { return X * X + Y * Y; }
	double Length() const { return Size(); }
	static double Dist(const FVector& A, const FVector& B) { return (A - B).Size(); }
	static double Distance(const FVector& A, const FVector& B) { return Dist(A, B); }
	// Compare this with a squared radius to spare the root: for a radius of 10, test against 100.
	static constexpr double DistSquared(const FVector& A, const FVector& B) { return (A - B).SizeSquared(); }
	static double Dist2D(const FVector& A, const FVector& B) { return (A - B).Size2D(); }
	static double DistXY(const FVector& A, const FVector& B) { return Dist2D(A, B); }
	static constexpr double DistSquared2D(const FVector& A, const FVector& B) { return (A - B).SizeSquared2D(); }
	static constexpr double DistSquaredXY(const FVector& A, const FVector& B) { return DistSquared2D(A, B); }

	bool IsZero() const { return X == 0.0 && Y == 0.0 && Z == 0.0; }
	bool IsNearlyZero(double Tolerance = UE_KINDA_SMALL_NUMBER) const { return std::fabs(X) <= Tolerance && std::fabs(Y) <= Tolerance && std::fabs(Z) <= Tolerance; }
	// The tolerance holds for each axis by itself, so two vectors that pass may lie up to about
	// 1.73 tolerances apart in a straight line.
	bool Equals(const FVector& V, double Tolerance = UE_KINDA_SMALL_NUMBER) const { return std::fabs(X - V.X) <= Tolerance && std::fabs(Y - V.Y) <= Tolerance && std::fabs(Z - V.Z) <= Tolerance; }
	// Infinite components count as well as NaN, since the test is for finite values.
	bool ContainsNaN() const { return !std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Z); }
	bool IsFinite() const { return !ContainsNaN(); }

	bool Normalize(double Tolerance = UE_SMALL_NUMBER)
	{
		const double S = SizeSquared();
		// Tolerance is held against the squared length: 0.0001 here refuses vectors of length 0.01
		// or shorter. A refused vector keeps its old components, so callers must look at the
		// result before taking it for a unit vector.
		if (S > Tolerance)
		{
			const double Scale = 1.0 / std::sqrt(S);
			X *= Scale;
			Y *= Scale;
			Z *= Scale;
			return true;
		}
		return false;
	}
	FVector GetSafeNormal(double Tolerance = UE_SMALL_NUMBER) const
	{
		const double S = SizeSquared();
		// A vector already of unit length comes back bit for bit, with no rounding from another
		// scaling.
		if (S == 1.0)
		{
			return *this;
		}
		if (S < Tolerance)
		{
			// Too short to have a usable direction, so the answer is the zero vector; callers must
			// allow for a result whose length is 0 and not 1.
			return FVector();
		}
		return *this * (1.0 / std::sqrt(S));
	}
	FVector GetSafeNormal2D(double Tolerance = UE_SMALL_NUMBER) const
	{
		// Z counts neither in the length nor in the result: (3, 4, 12) becomes (0.6, 0.8, 0), and
		// a vector pointing straight up gives zero.
		const double S = SizeSquared2D();
		if (S < Tolerance)
		{
			return FVector();
		}
		const double Scale = 1.0 / std::sqrt(S);
		return {X * Scale, Y * Scale, 0.0};
	}
	// For callers that know the length is not zero. There is no tolerance test, and a zero vector
	// would give 0 times infinity, which is NaN in each component.
	FVector GetUnsafeNormal() const { return *this * (1.0 / Size()); }
	FVector GetClampedToMaxSize(double MaxSize) const
	{
		// Catches negative limits too; the squared comparison below would lose their sign and the
		// scaling would then reverse the vector.
		if (MaxSize < UE_KINDA_SMALL_NUMBER)
		{
			return FVector();
		}
		const double S = SizeSquared();
		if (S > MaxSize * MaxSize)
		{
			// Shortens without turning: (6, 8, 0) limited to 5 has S = 100, above 25, so it is
			// scaled by 5 / 10 to (3, 4, 0).
			return *this * (MaxSize / std::sqrt(S));
		}
		return *this;
	}
	FVector GetAbs() const { return {std::fabs(X), std::fabs(Y), std::fabs(Z)}; }
	// Signed comparison: for (-9, 2, 1) this gives 2, while GetAbsMax gives 9.
	double GetMax() const { return FMath::Max3(X, Y, Z); }
	double GetMin() const { return FMath::Min3(X, Y, Z); }
	double GetAbsMax() const { return FMath::Max3(std::fabs(X), std::fabs(Y), std::fabs(Z)); }
	// Naming the type as struct FRotator also declares it, so this header needs no include for it;
	// code that calls these two needs the full definition.
	struct FRotator Rotation() const;
	struct FRotator ToOrientationRotator() const;
	// This vector turned by AngleDeg degrees about the unit Axis; about UpVector a positive angle turns
	// +X toward +Y.
	FVector RotateAngleAxis(double AngleDeg, const FVector& Axis) const
	{
		const double Radians = AngleDeg * (3.14159265358979323846 / 180.0);
		const double C = std::cos(Radians);
		const double S = std::sin(Radians);
		// The part of the vector that lies along the axis, which turning leaves as it is. The
		// projection is right only for a unit Axis; an axis of length 2 would make it four times
		// too long.
		const FVector Along = Axis * (Axis | *this);
		// What is left lies square to the axis and is turned in its plane, with Axis ^ *this as
		// the direction a quarter turn ahead. Turning (1, 0, 0) by 90 degrees about (0, 0, 1) has
		// Along zero and a cosine of about 0, leaving (0, 1, 0).
		return Along + (*this - Along) * C + (Axis ^ *this) * S;
	}

	// Rounded to three decimals, so it suits display and not storing: 1.0001 and 1.0002 both print
	// as 1.000.
	FString ToString() const { return FString::Printf("X=%3.3f Y=%3.3f Z=%3.3f", X, Y, Z); }
	// Every digit a double needs, so vectors that differ never print alike.
	friend std::ostream& operator<<(std::ostream& Out, const FVector& V);
};

inline constexpr FVector operator*(double S, const FVector& V) { return V * S; }
inline constexpr FVector FVector::ZeroVector{0.0, 0.0, 0.0};
inline constexpr FVector FVector::OneVector{1.0, 1.0, 1.0};
inline constexpr FVector FVector::UpVector{0.0, 0.0, 1.0};
inline constexpr FVector FVector::ForwardVector{1.0, 0.0, 0.0};
inline constexpr FVector FVector::RightVector{0.0, 1.0, 0.0};

using FVector3d = FVector;

struct FVector3f
{
	float X = 0.0f;
	float Y = 0.0f;
	float Z = 0.0f;
	constexpr FVector3f() = default;
	constexpr FVector3f(float InX, float InY, float InZ) : X(InX), Y(InY), Z(InZ) {}
	// Explicit because it loses precision: a float holds 24 significant bits, so 16777217 becomes
	// 16777216.
	explicit FVector3f(const FVector& V) : X(static_cast<float>(V.X)), Y(static_cast<float>(V.Y)), Z(static_cast<float>(V.Z)) {}
	// Each float fits a double exactly, so this direction can be implicit.
	operator FVector() const { return FVector(X, Y, Z); }
	bool operator==(const FVector3f& V) const { return X == V.X && Y == V.Y && Z == V.Z; }
};

struct FVector2D
{
	double X = 0.0;
	double Y = 0.0;

	constexpr FVector2D() = default;
	constexpr FVector2D(double InX, double InY) : X(InX), Y(InY) {}
	explicit constexpr FVector2D(double V) : X(V), Y(V) {}
	// Drops Z, which a later conversion cannot bring back.
	explicit constexpr FVector2D(const FVector& V) : X(V.X), Y(V.Y) {}

	static const FVector2D ZeroVector;
	static const FVector2D UnitVector;

	constexpr FVector2D operator+(const FVector2D& V) const { return {X + V.X, Y + V.Y}; }
	constexpr FVector2D operator-(const FVector2D& V) const { return {X - V.X, Y - V.Y}; }
	constexpr FVector2D operator*(const FVector2D& V) const { return {X * V.X, Y * V.Y}; }
	constexpr FVector2D operator/(const FVector2D& V) const { return {X / V.X, Y / V.Y}; }
	constexpr FVector2D operator*(double S) const { return {X * S, Y * S}; }
	constexpr FVector2D operator/(double S) const { return {X / S, Y / S}; }
	constexpr FVector2D operator-() const { return {-X, -Y}; }
	FVector2D& operator+=(const FVector2D& V) { X += V.X; Y += V.Y; return *this; }
	FVector2D& operator-=(const FVector2D& V) { X -= V.X; Y -= V.Y; return *this; }
	FVector2D& operator*=(double S) { X *= S; Y *= S; return *this; }
	FVector2D& operator/=(double S) { X /= S; Y /= S; return *this; }
	constexpr bool operator==(const FVector2D& V) const { return X == V.X && Y == V.Y; }
	constexpr bool operator!=(const FVector2D& V) const { return !(*this == V); }
	constexpr double operator|(const FVector2D& V) const { return X * V.X + Y * V.Y; }
	// In two dimensions the cross product is one signed number: (1, 0) ^ (0, 1) is 1, and -1 with
	// the operands swapped.
	constexpr double operator^(const FVector2D& V) const { return X * V.Y - Y * V.X; }
	static constexpr double DotProduct(const FVector2D& A, const FVector2D& B) { return A | B; }
	static constexpr double CrossProduct(const FVector2D& A, const FVector2D& B) { return A ^ B; }

	double Size() const { return std::sqrt(X * X + Y * Y); }
	constexpr double SizeSquared() const { return X * X + Y * Y; }
	double Length() const { return Size(); }
	static double Distance(const FVector2D& A, const FVector2D& B) { return (A - B).Size(); }
	static constexpr double DistSquared(const FVector2D& A, const FVector2D& B) { return (A - B).SizeSquared(); }
	bool IsZero() const { return X == 0.0 && Y == 0.0; }
	bool IsNearlyZero(double Tolerance = UE_KINDA_SMALL_NUMBER) const { return std::fabs(X) <= Tolerance && std::fabs(Y) <= Tolerance; }
	bool Equals(const FVector2D& V, double Tolerance = UE_KINDA_SMALL_NUMBER) const { return std::fabs(X - V.X) <= Tolerance && std::fabs(Y - V.Y) <= Tolerance; }
	FVector2D GetSafeNormal(double Tolerance = UE_SMALL_NUMBER) const
	{
		const double S = SizeSquared();
		if (S > Tolerance)
		{
			const double Scale = 1.0 / std::sqrt(S);
			return {X * Scale, Y * Scale};
		}
		return FVector2D();
	}
	// Differs from FVector::Normalize on short input: the vector becomes zero instead of staying
	// as it was, and nothing is returned to tell the caller.
	void Normalize(double Tolerance = UE_SMALL_NUMBER) { *this = GetSafeNormal(Tolerance); }
	FVector2D GetRotated(double AngleDeg) const
	{
		const double R = FMath::DegreesToRadians(AngleDeg);
		const double S = std::sin(R);
		const double C = std::cos(R);
		// A positive angle turns +X toward +Y: (1, 0) by 90 degrees gives (0, 1), up to rounding.
		return {C * X - S * Y, S * X + C * Y};
	}
	FString ToString() const { return FString::Printf("X=%3.3f Y=%3.3f", X, Y); }
	friend std::ostream& operator<<(std::ostream& Out, const FVector2D& V);
};

inline constexpr FVector2D operator*(double S, const FVector2D& V) { return V * S; }
inline constexpr FVector2D FVector2D::ZeroVector{0.0, 0.0};
// Both components are one, so its length is about 1.414; it serves as a neutral scale and not as a
// direction.
inline constexpr FVector2D FVector2D::UnitVector{1.0, 1.0};

struct FVector2f
{
	float X = 0.0f;
	float Y = 0.0f;
	constexpr FVector2f() = default;
	constexpr FVector2f(float InX, float InY) : X(InX), Y(InY) {}
	bool operator==(const FVector2f& V) const { return X == V.X && Y == V.Y; }
};

struct FIntPoint
{
	int32 X = 0;
	int32 Y = 0;
	constexpr FIntPoint() = default;
	constexpr FIntPoint(int32 InX, int32 InY) : X(InX), Y(InY) {}
	constexpr FIntPoint operator+(const FIntPoint& P) const { return {X + P.X, Y + P.Y}; }
	constexpr FIntPoint operator-(const FIntPoint& P) const { return {X - P.X, Y - P.Y}; }
	constexpr bool operator==(const FIntPoint& P) const { return X == P.X && Y == P.Y; }
	constexpr bool operator!=(const FIntPoint& P) const { return !(*this == P); }
	// The casts to uint32 make negative coordinates and overflowing products wrap in a defined
	// way. Equal points hash alike, as hashed containers require; different points may still
	// collide.
	friend uint32 GetTypeHash(const FIntPoint& P) { return static_cast<uint32>(P.X) * 73856093u ^ static_cast<uint32>(P.Y) * 19349663u; }
};

// Lets the standard hashed containers take FIntPoint as a key, and has to be declared before their
// first use with it.
template <>
struct std::hash<FIntPoint>
{
	size_t operator()(const FIntPoint& P) const { return GetTypeHash(P); }
};

struct FIntVector
{
	int32 X = 0;
	int32 Y = 0;
	int32 Z = 0;
	constexpr FIntVector() = default;
	constexpr FIntVector(int32 InX, int32 InY, int32 InZ) : X(InX), Y(InY), Z(InZ) {}
	constexpr bool operator==(const FIntVector& P) const { return X == P.X && Y == P.Y && Z == P.Z; }
};
