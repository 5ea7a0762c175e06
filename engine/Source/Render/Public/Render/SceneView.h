#pragma once

#include "Camera/PlayerCameraManager.h"
#include "CoreMinimal.h"

// A 4x4 matrix of doubles applied to column vectors (p' = M p); M[Row][Column].
struct FRenderMatrix
{
	double M[4][4] = {};

	static FRenderMatrix Identity();
	FRenderMatrix operator*(const FRenderMatrix& B) const;
	// Out = M (X, Y, Z, W).
	void Transform(const double In[4], double Out[4]) const;
	// Column-major floats, as OpenGL takes them.
	void ToFloats(float Out[16]) const;
};

// The frame's one view and projection. The 3-D renderer draws with these matrices and the HUD projects
// world points with them, so a name plate sits exactly over its actor.
//
// Positions are taken relative to the view origin (in doubles) before they reach the matrices, so large
// world coordinates lose no precision on the GPU. The view matrix maps the engine's frame (x forward,
// y right, z up, left-handed) to OpenGL eye space (X right, Y up, looking down -Z): eye = (right, up,
// -forward). That is a single reflection, so lower-y things show on the left.
struct FSceneViewProjection
{
	FVector ViewOrigin;
	double Width = 1280.0;
	double Height = 720.0;
	// Horizontal field of view in degrees, as the camera gives it.
	double FOV = 90.0;
	double NearClip = 10.0;
	double FarClip = 400000.0;
	// View-origin-relative world (engine axes) to eye space.
	FRenderMatrix ViewMatrix;
	// Eye space to clip space.
	FRenderMatrix ProjectionMatrix;
	// ProjectionMatrix * ViewMatrix.
	FRenderMatrix ViewProjectionMatrix;

	// A view over a Width x Height pixel surface (sizes below 1 count as 1).
	static FSceneViewProjection Make(const FMinimalViewInfo& View, double InWidth, double InHeight);

	// Screen x and y in pixels from the top left, and the depth along the view direction in z; a point
	// at or behind the camera gives (0, 0, 0) with bClampToZeroPlane, else (0, 0, depth).
	FVector Project(const FVector& WorldLocation, bool bClampToZeroPlane = true) const;
};
