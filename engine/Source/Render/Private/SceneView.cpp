/*
 * Builds one camera's view and projection matrices in doubles and maps world points to pixels
 * through them. Make repairs the size and field of view first, then fills both matrices and
 * multiplies them with the projection on the left, because vectors are columns. The view matrix
 * holds rotation only: Project subtracts ViewOrigin before it multiplies, and other users of these
 * matrices have to do the same.
 */
#include "Render/SceneView.h"

#include <cmath>

FRenderMatrix FRenderMatrix::Identity()
{
	FRenderMatrix Out;
	for (int32 i = 0; i < 4; ++i)
	{
		Out.M[i][i] = 1.0;
	}
	return Out;
}

FRenderMatrix FRenderMatrix::operator*(const FRenderMatrix& B) const
{
	FRenderMatrix Out;
	for (int32 Row = 0; Row < 4; ++Row)
	{
		for (int32 Col = 0; Col < 4; ++Col)
		{
			double Sum = 0.0;
			for (int32 k = 0; k < 4; ++k)
			{
				Sum += M[Row][k] * B.M[k][Col];
			}
			Out.M[Row][Col] = Sum;
		}
	}
	return Out;
}

void FRenderMatrix::Transform(const double In[4], double Out[4]) const
{
	for (int32 Row = 0; Row < 4; ++Row)
	{
		Out[Row] = M[Row][0] * In[0] + M[Row][1] * In[1] + M[Row][2] * In[2] + M[Row][3] * In[3];
	}
}

void FRenderMatrix::ToFloats(float Out[16]) const
{
	for (int32 Col = 0; Col < 4; ++Col)
	{
		for (int32 Row = 0; Row < 4; ++Row)
		{
			// The translation column ends up last: M[0][3] goes to Out[12].
			Out[Col * 4 + Row] = static_cast<float>(M[Row][Col]);
		}
	}
}

FSceneViewProjection FSceneViewProjection::Make(const FMinimalViewInfo& View, double InWidth, double InHeight)
{
	FSceneViewProjection Out;
	Out.ViewOrigin = View.Location;
	// NaN and infinity fail this test too and become 1, so the aspect ratio below stays finite and
	// above zero.
	Out.Width = std::isfinite(InWidth) && InWidth >= 1.0 ? InWidth : 1.0;
	Out.Height = std::isfinite(InHeight) && InHeight >= 1.0 ? InHeight : 1.0;
	const double Fov = std::isfinite(View.FOV) ? static_cast<double>(View.FOV) : 90.0;
	// At 0 degrees the tangent below would be 0 and its inverse infinite; near 180 the scale would
	// shrink to nothing.
	Out.FOV = FMath::Clamp(Fov, 1.0, 170.0);

	// The camera's axes in world space; eye space is (right, up, -forward).
	const FVector Forward = View.Rotation.RotateVector(FVector(1.0, 0.0, 0.0));
	const FVector Right = View.Rotation.RotateVector(FVector(0.0, 1.0, 0.0));
	const FVector Up = View.Rotation.RotateVector(FVector(0.0, 0.0, 1.0));
	FRenderMatrix& V = Out.ViewMatrix;
	V.M[0][0] = Right.X;
	V.M[0][1] = Right.Y;
	V.M[0][2] = Right.Z;
	V.M[1][0] = Up.X;
	V.M[1][1] = Up.Y;
	V.M[1][2] = Up.Z;
	V.M[2][0] = -Forward.X;
	V.M[2][1] = -Forward.Y;
	V.M[2][2] = -Forward.Z;
	V.M[3][3] = 1.0;

	// Square pixels: the horizontal field of view fixes the focal length for both axes.
	const double XScale = 1.0 / std::tan(FMath::DegreesToRadians(Out.FOV) * 0.5);
	// For 1280 x 720 at 90 degrees XScale is 1 and YScale 1.78, a vertical view of about 59
	// degrees.
	const double YScale = XScale * Out.Width / Out.Height;
	const double N = Out.NearClip;
	const double F = Out.FarClip;
	FRenderMatrix& P = Out.ProjectionMatrix;
	P.M[0][0] = XScale;
	P.M[1][1] = YScale;
	// With w = -z from the last row, these two terms send eye z = -N to depth -1 and z = -F to +1.
	P.M[2][2] = (F + N) / (N - F);
	P.M[2][3] = 2.0 * F * N / (N - F);
	P.M[3][2] = -1.0;

	Out.ViewProjectionMatrix = Out.ProjectionMatrix * Out.ViewMatrix;
	return Out;
}

FVector FSceneViewProjection::Project(const FVector& WorldLocation, bool bClampToZeroPlane) const
{
	const FVector Relative = WorldLocation - ViewOrigin;
	const double In[4] = {Relative.X, Relative.Y, Relative.Z, 1.0};
	double Clip[4];
	ViewProjectionMatrix.Transform(In, Clip);
	// Clip w is the distance along the view direction.
	const double Depth = Clip[3];
	// The negated test also catches NaN, which would pass a plain "Depth <= 0" check and reach the
	// divisions.
	if (!(Depth > 0.0))
	{
		return FVector(0.0, 0.0, bClampToZeroPlane || !std::isfinite(Depth) ? 0.0 : Depth);
	}
	const double NdcX = Clip[0] / Depth;
	const double NdcY = Clip[1] / Depth;
	return FVector((NdcX + 1.0) * 0.5 * Width, (1.0 - NdcY) * 0.5 * Height, Depth);
}
