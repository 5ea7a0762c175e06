/*
 * Checks where world points land on the screen, in pixels from the top left. One test takes points
 * whose side, height or exact pixel is known beforehand; the other compares the renderer's
 * projection with the canvas's own on 200 pseudo-random views. Both build their views with
 * MakeView and give both sides the same view and size.
 */
#include "Engine/Canvas.h"
#include "Math/RandomStream.h"
#include "Render/SceneView.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
FMinimalViewInfo MakeView(const FVector& Location, const FRotator& Rotation, float Fov)
{
	FMinimalViewInfo View;
	View.Location = Location;
	View.Rotation = Rotation;
	View.FOV = Fov;
	return View;
}

// Expands the upper-left 3x3 block along its first row, leaving out any translation. A pure
// rotation gives 1, a rotation with one axis flipped gives -1.
double Determinant3(const FRenderMatrix& M)
{
	const auto& A = M.M;
	return A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) - A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) + A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
}
} // namespace

TEST(ViewProjectionTest, RightIsRightAndUpIsUp)
{
	struct FCase
	{
		const char* Name;
		FRotator Rotation;
		FVector Point;
		int32 Side; // -1 left half, 0 centre, +1 right half
		int32 Height; // -1 upper half, 0 centre, +1 lower half
	};
	const FCase Cases[] = {
		{"ahead", FRotator(0, 0, 0), FVector(500, 0, 0), 0, 0},
		{"+y is right", FRotator(0, 0, 0), FVector(500, 100, 0), 1, 0},
		{"-y is left", FRotator(0, 0, 0), FVector(500, -100, 0), -1, 0},
		{"+z is up", FRotator(0, 0, 0), FVector(500, 0, 100), 0, -1},
		{"-z is down", FRotator(0, 0, 0), FVector(500, 0, -100), 0, 1},
		{"facing +y, -x is right", FRotator(0, 90, 0), FVector(-100, 500, 0), 1, 0},
		{"facing +y, +x is left", FRotator(0, 90, 0), FVector(100, 500, 0), -1, 0},
		{"looking down, +x is up", FRotator(-90, 0, 0), FVector(100, 0, -500), 0, -1},
		{"looking down, +y is right", FRotator(-90, 0, 0), FVector(0, 100, -500), 1, 0},
	};
	for (const FCase& Case : Cases)
	{
		const FSceneViewProjection VP = FSceneViewProjection::Make(MakeView(FVector::ZeroVector, Case.Rotation, 90.0f), 1280, 720);
		const FVector S = VP.Project(Case.Point);
		EXPECT_GT(S.Z, 0.0) << Case.Name;
		// One pixel either side of the centre (640, 360) counts as centre, to absorb rounding. The
		// off-centre points lie well outside that: 100 sideways at depth 500 is 640 * 100 / 500 =
		// 128 pixels.
		const int32 Side = S.X > 641.0 ? 1 : S.X < 639.0 ? -1 : 0;
		const int32 Height = S.Y > 361.0 ? 1 : S.Y < 359.0 ? -1 : 0;
		EXPECT_EQ(Side, Case.Side) << Case.Name << " x=" << S.X;
		EXPECT_EQ(Height, Case.Height) << Case.Name << " y=" << S.Y;
		// Two flipped axes would bring the determinant back to 1.
		EXPECT_NEAR(Determinant3(VP.ViewMatrix), -1.0, 1e-9) << "exactly one reflection: " << Case.Name;
	}
	// The horizontal field of view: a point on its edge lands on the screen's edge.
	const FSceneViewProjection VP = FSceneViewProjection::Make(MakeView(FVector::ZeroVector, FRotator::ZeroRotator, 90.0f), 1280, 720);
	EXPECT_NEAR(VP.Project(FVector(500, 500, 0)).X, 1280.0, 1e-6);
	// Half the height is only 360 pixels, so this point lands at -280, above the screen: Project
	// does not clamp.
	EXPECT_NEAR(VP.Project(FVector(500, 0, 500)).Y, 360.0 - 640.0, 1e-6) << "square pixels";
	EXPECT_TRUE(VP.Project(FVector(-100, 0, 0)).Equals(FVector::ZeroVector)) << "behind the camera";
	EXPECT_NEAR(VP.Project(FVector(-100, 0, 0), false).Z, -100.0, 1e-9);
}

TEST(ViewProjectionTest, HudProjectionAgreesWithTheRenderer)
{
	std::unique_ptr<UCanvas> Canvas(NewObject<UCanvas>());
	FRandomStream Random(1234);
	const FVector2D Sizes[] = {FVector2D(1280, 720), FVector2D(640, 480), FVector2D(333, 777)};
	for (int32 i = 0; i < 200; ++i)
	{
		// Wide, 4:3 and taller than wide in turn, so that a mistake in the aspect ratio shows.
		const FVector2D Size = Sizes[i % 3];
		Canvas->Init(static_cast<int32>(Size.X), static_cast<int32>(Size.Y));
		const FMinimalViewInfo View = MakeView(FVector(Random.FRandRange(-50000, 50000), Random.FRandRange(-50000, 50000), Random.FRandRange(0, 3000)), FRotator(Random.FRandRange(-89, 89), Random.FRandRange(-180, 180), Random.FRandRange(-30, 30)), Random.FRandRange(30, 120));
		Canvas->BeginFrame(View);
		const FSceneViewProjection VP = FSceneViewProjection::Make(View, Size.X, Size.Y);
		// A point somewhere in front of the camera.
		const FVector Point = View.Location + View.Rotation.RotateVector(FVector(Random.FRandRange(50, 20000), Random.FRandRange(-5000, 5000), Random.FRandRange(-3000, 3000)));
		// The point is at least 50 ahead, so the zero result for points behind the camera never
		// comes in. It may well be off screen, and the two must agree there too.
		const FVector Hud = Canvas->Project(Point);
		const FVector Ours = VP.Project(Point);
		EXPECT_NEAR(Hud.X, Ours.X, 1e-6) << i;
		EXPECT_NEAR(Hud.Y, Ours.Y, 1e-6) << i;
		EXPECT_NEAR(Hud.Z, Ours.Z, 1e-6) << i;
	}
}
