/*
 * Places one space inside another and moves points, directions and rotations between the two. The
 * inverse methods undo the steps in reverse order, and chains multiply from child to parent.
 * GetRelativeTransform takes a parent back out of such a product, and Inverse is built on it. The
 * rotation must have unit length, because undoing it relies on FQuat::Inverse.
 */
#pragma once

#include "Math/Quat.h"

// Scale, then rotation, then translation. (A * B) applies A first, then B.
struct FTransform
{
	FQuat Rotation;
	FVector Translation;
	// Ones, not zeros, so that a default transform leaves points where they are.
	FVector Scale3D{1.0, 1.0, 1.0};

	FTransform() = default;
	explicit FTransform(const FVector& InTranslation) : Translation(InTranslation) {}
	explicit FTransform(const FQuat& InRotation) : Rotation(InRotation) {}
	explicit FTransform(const FRotator& InRotation) : Rotation(InRotation.Quaternion()) {}
	FTransform(const FQuat& InRotation, const FVector& InTranslation, const FVector& InScale = FVector(1.0)) : Rotation(InRotation), Translation(InTranslation), Scale3D(InScale) {}
	FTransform(const FRotator& InRotation, const FVector& InTranslation, const FVector& InScale = FVector(1.0)) : Rotation(InRotation.Quaternion()), Translation(InTranslation), Scale3D(InScale) {}
	static const FTransform Identity;

	FVector GetLocation() const { return Translation; }
	FVector GetTranslation() const { return Translation; }
	FQuat GetRotation() const { return Rotation; }
	FRotator Rotator() const { return Rotation.Rotator(); }
	FVector GetScale3D() const { return Scale3D; }
	void SetLocation(const FVector& V) { Translation = V; }
	void SetTranslation(const FVector& V) { Translation = V; }
	void SetRotation(const FQuat& Q) { Rotation = Q; }
	void SetScale3D(const FVector& S) { Scale3D = S; }
	bool ContainsNaN() const { return Translation.ContainsNaN() || Rotation.ContainsNaN() || Scale3D.ContainsNaN(); }

	// With scale 2, yaw 90 and translation (10, 0, 0), the point (1, 0, 0) becomes (2, 0, 0), then
	// (0, 2, 0), then (10, 2, 0).
	FVector TransformPosition(const FVector& V) const { return Rotation.RotateVector(Scale3D * V) + Translation; }
	// Directions and offsets have no position, so the translation is left out.
	FVector TransformVector(const FVector& V) const { return Rotation.RotateVector(Scale3D * V); }
	FVector TransformVectorNoScale(const FVector& V) const { return Rotation.RotateVector(V); }
	FVector InverseTransformPosition(const FVector& V) const { return SafeDivide(Rotation.UnrotateVector(V - Translation), Scale3D); }
	FVector InverseTransformVector(const FVector& V) const { return SafeDivide(Rotation.UnrotateVector(V), Scale3D); }
	FQuat TransformRotation(const FQuat& Q) const { return Rotation * Q; }

	FTransform operator*(const FTransform& Parent) const
	{
		FTransform Out;
		// A quaternion product applies its right-hand side first, so the child's rotation stands
		// on the right, opposite to the order of the transforms.
		Out.Rotation = Parent.Rotation * Rotation;
		// Scales combine axis by axis. With a uniform parent scale the product matches applying
		// the two transforms in turn; an uneven one over a rotated child would need shear, which
		// three scale factors cannot hold.
		Out.Scale3D = Scale3D * Parent.Scale3D;
		// The child's origin is carried through the parent like any other point.
		Out.Translation = Parent.Rotation.RotateVector(Parent.Scale3D * Translation) + Parent.Translation;
		return Out;
	}
	// The transform that, applied after Parent, gives this one.
	FTransform GetRelativeTransform(const FTransform& Parent) const
	{
		// The result times Parent gives this transform back, provided no parent scale is 0. With a
		// parent at x = 10 and scale 2, a transform at x = 14 has a relative x of (14 - 10) / 2 =
		// 2.
		FTransform Out;
		const FQuat InvParent = Parent.Rotation.Inverse();
		Out.Rotation = InvParent * Rotation;
		Out.Scale3D = SafeDivide(Scale3D, Parent.Scale3D);
		Out.Translation = SafeDivide(InvParent.RotateVector(Translation - Parent.Translation), Parent.Scale3D);
		return Out;
	}
	// The identity seen from this transform, so T.Inverse() * T is the identity for nonzero
	// scales.
	FTransform Inverse() const { return FTransform().GetRelativeTransform(*this); }
	bool Equals(const FTransform& T, double Tolerance = UE_KINDA_SMALL_NUMBER) const
	{
		return Rotation.Equals(T.Rotation, Tolerance) && Translation.Equals(T.Translation, Tolerance) && Scale3D.Equals(T.Scale3D, Tolerance);
	}

private:
	static FVector SafeDivide(const FVector& A, const FVector& B)
	{
		// A zero scale flattens its axis and the original coordinate cannot be recovered; 0 is
		// returned there to keep infinities and NaN out of the result.
		return {B.X == 0.0 ? 0.0 : A.X / B.X, B.Y == 0.0 ? 0.0 : A.Y / B.Y, B.Z == 0.0 ? 0.0 : A.Z / B.Z};
	}
};

inline const FTransform FTransform::Identity{};
