#include "Components/LightComponent.h"
#include "Components/ProceduralMeshComponent.h"
#include "Engine/Canvas.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Render/Renderer.h"
#include "RenderTestHelpers.h"

#include <stb_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace
{
// The offscreen video driver gives Mesa's software OpenGL without any display.
std::unique_ptr<IRenderer> MakeOffscreenRenderer(int32 Width, int32 Height, FString& OutReason)
{
	setenv("SDL_VIDEODRIVER", "offscreen", 1);
	FRendererOptions Options;
	Options.Width = Width;
	Options.Height = Height;
	Options.bHiddenWindow = true;
	Options.bVSync = false;
	return FRenderer::Create(Options, &OutReason);
}

bool Decode(const TArray<uint8>& Bytes, FRenderImage& Out)
{
	int W = 0, H = 0, Channels = 0;
	stbi_uc* Pixels = stbi_load_from_memory(Bytes.GetData(), Bytes.Num(), &W, &H, &Channels, 4);
	if (!Pixels)
	{
		return false;
	}
	Out.Width = W;
	Out.Height = H;
	Out.Pixels.SetNum(W * H * 4);
	std::memcpy(Out.Pixels.GetData(), Pixels, static_cast<size_t>(W) * H * 4);
	stbi_image_free(Pixels);
	return true;
}

FString TempDir(const char* Name)
{
	const std::filesystem::path Dir = std::filesystem::temp_directory_path() / (std::string("bm-render-") + Name + "-" + std::to_string(getpid()));
	std::filesystem::remove_all(Dir);
	return FString(Dir.string().c_str());
}

// Ground as the world makes it: corners 250 cm apart, Rows x Columns of them from (X0, Y0), the
// triangles facing up and their turned-round twins; and a component to hold its sections, each in the
// same green.
struct FTestLattice
{
	TArray<FVector> Vertices;
	TArray<FVector> Normals;
	TArray<int32> Up;
	TArray<int32> Down;

	template <typename FHeight>
	FTestLattice(int32 Rows, int32 Columns, double X0, double Y0, FHeight Height)
	{
		for (int32 i = 0; i < Rows; ++i)
		{
			for (int32 j = 0; j < Columns; ++j)
			{
				const double X = X0 + 250.0 * i, Y = Y0 + 250.0 * j;
				Vertices.Add(FVector(X, Y, Height(X, Y)));
				Normals.Add(FVector(Height(X - 50.0, Y) - Height(X + 50.0, Y), Height(X, Y - 50.0) - Height(X, Y + 50.0), 100.0).GetSafeNormal());
			}
		}
		for (int32 i = 0; i + 1 < Rows; ++i)
		{
			for (int32 j = 0; j + 1 < Columns; ++j)
			{
				const int32 A = i * Columns + j;
				Up.Append({A, A + Columns + 1, A + Columns, A + Columns + 1, A, A + 1});
				Down.Append({A, A + Columns, A + Columns + 1, A + Columns + 1, A + 1, A});
			}
		}
	}
};

UProceduralMeshComponent* AddGround(UWorld* World, int32 NumSections)
{
	World->SpawnActor<ADirectionalLight>(FVector(0, 0, 500), FRotator(-60, 30, 0));
	AActor* Holder = World->SpawnActor<AActor>(FVector::ZeroVector, FRotator::ZeroRotator);
	USceneComponent* Root = NewObject<USceneComponent>(Holder);
	Holder->SetRootComponent(Root);
	Root->RegisterComponent();
	UProceduralMeshComponent* Ground = NewObject<UProceduralMeshComponent>(Holder);
	Ground->SetupAttachment(Root);
	Ground->RegisterComponent();
	UMaterialInstanceDynamic* Material = UMaterialInstanceDynamic::Create(FEngineAssets::GetBasicShapeMaterial(), Ground);
	Material->SetVectorParameterValue(FName("Color"), FLinearColor(0.2f, 0.6f, 0.2f));
	for (int32 Section = 0; Section < NumSections; ++Section)
	{
		Ground->SetMaterial(Section, Material);
	}
	return Ground;
}

::testing::AssertionResult Near(const FColor& Got, const FColor& Want, int32 Tolerance)
{
	if (std::abs(Got.R - Want.R) <= Tolerance && std::abs(Got.G - Want.G) <= Tolerance && std::abs(Got.B - Want.B) <= Tolerance)
	{
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << "got (" << int(Got.R) << "," << int(Got.G) << "," << int(Got.B) << ") want (" << int(Want.R) << "," << int(Want.G) << "," << int(Want.B) << ")";
}
} // namespace

TEST(PngTest, WritesPicturesThatReadBackExactly)
{
	FRenderImage Image;
	Image.Width = 3;
	Image.Height = 2;
	Image.Pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 40, 255, 255, 255, 0, 1, 2, 3, 4};
	TArray<uint8> Bytes;
	ASSERT_TRUE(Image.EncodePNG(Bytes));
	FRenderImage Back;
	ASSERT_TRUE(Decode(Bytes, Back));
	EXPECT_EQ(Back.Width, 3);
	EXPECT_EQ(Back.Height, 2);
	EXPECT_EQ(Back.Pixels, Image.Pixels);

	const FString Dir = TempDir("png");
	const FString Path = FPaths::Combine(Dir, "Nested", "Shot.png");
	ASSERT_TRUE(Image.SavePNG(Path)) << "folders are made on the way";
	TArray<uint8> FromDisk;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(FromDisk, Path));
	ASSERT_TRUE(Decode(FromDisk, Back));
	EXPECT_EQ(Back.Pixels, Image.Pixels);

	// A folder where the file should go: the write fails and says so.
	EXPECT_FALSE(Image.SavePNG(FPaths::Combine(Dir, "Nested")));
	FRenderImage Empty;
	EXPECT_FALSE(Empty.EncodePNG(Bytes));
	EXPECT_EQ(Bytes.Num(), 0);
	std::filesystem::remove_all(*Dir);
}

TEST(ScreenshotTest, DrawsARedCubeAheadWithLeftRightAndUpTheRightWayRound)
{
	FString Reason;
	std::unique_ptr<IRenderer> Renderer = MakeOffscreenRenderer(256, 144, Reason);
	if (!Renderer)
	{
		GTEST_SKIP() << "No OpenGL context here: " << *Reason;
	}
	FRenderTestWorld World;
	World.AddShape("Cube", FVector(300, 0, 0), FLinearColor(1, 0, 0));
	World.AddShape("Cube", FVector(300, 150, 0), FLinearColor(0, 1, 0), FVector(0.6));
	World.AddShape("Cube", FVector(400, 0, 120), FLinearColor(0, 0, 1), FVector(0.6));
	// The sun shines the way the camera looks.
	World->SpawnActor<ADirectionalLight>(FVector(0, 0, 500), FRotator::ZeroRotator);

	std::unique_ptr<UCanvas> Canvas(NewObject<UCanvas>());
	Canvas->Init(256, 144);
	const bool bHasFont = FRenderer::InstallTextMeasure(*Canvas);
	FMinimalViewInfo View;
	View.FOV = 90.0f;
	Canvas->BeginFrame(View);
	// A half-transparent white veil over the bottom-left corner.
	Canvas->DrawRect(FLinearColor(1, 1, 1, 0.5f), 0, 124, 20, 20);
	// Text fills exactly the box the canvas measures for it.
	float TextW = 0.0f, TextH = 0.0f;
	Canvas->TextSize(nullptr, "MMMM", TextW, TextH, 1.0f);
	Canvas->DrawText("MMMM", FLinearColor::White, 10, 4, nullptr, 1.0f);

	Renderer->BeginFrame();
	Renderer->DrawWorld(World.World.get(), View);
	Renderer->DrawCanvas(*Canvas);
	Renderer->EndFrame();

	FRenderImage Image;
	ASSERT_TRUE(Renderer->ReadPixels(Image));
	ASSERT_EQ(Image.Width, 256);
	ASSERT_EQ(Image.Height, 144);
	const FColor Centre = Image.GetPixel(128, 72);
	EXPECT_GT(Centre.R, 200) << "the red cube fills the centre";
	EXPECT_LT(Centre.G, 60);
	EXPECT_LT(Centre.B, 60);
	// Clear sky without a sky light: linear (0.35, 0.45, 0.6) stored as sRGB.
	const FColor Sky(160, 180, 203);
	EXPECT_TRUE(Near(Image.GetPixel(250, 2), Sky, 3)) << "the top right corner is sky";
	const FColor Right = Image.GetPixel(204, 72);
	EXPECT_GT(Right.G, 150) << "the +y cube is on the right";
	EXPECT_LT(Right.R, 80);
	const FColor Up = Image.GetPixel(128, 28);
	EXPECT_GT(Up.B, 150) << "the +z cube is above";
	EXPECT_LT(Up.R, 80);
	const FColor Veil = Image.GetPixel(5, 139);
	EXPECT_GT(Veil.R, Sky.R + 20) << "the veil lightens the sky";
	EXPECT_LT(Veil.R, 250) << "but lets it show through";

	if (bHasFont)
	{
		int32 Lit = 0;
		for (int32 Y = 4; Y < 4 + static_cast<int32>(TextH); ++Y)
		{
			for (int32 X = 10; X < 10 + static_cast<int32>(TextW); ++X)
			{
				const FColor P = Image.GetPixel(X, Y);
				Lit += P.R > 230 && P.G > 230 && P.B > 230 ? 1 : 0;
			}
			EXPECT_TRUE(Near(Image.GetPixel(8, Y), Sky, 3)) << "left of the text, row " << Y;
			EXPECT_TRUE(Near(Image.GetPixel(10 + static_cast<int32>(TextW) + 1, Y), Sky, 3)) << "right of the text, row " << Y;
		}
		EXPECT_GT(Lit, 20) << "the letters are drawn";
	}

	const FString Dir = TempDir("shot");
	const FString Path = FPaths::Combine(Dir, "Cube.png");
	ASSERT_TRUE(Renderer->SaveScreenshot(Path));
	TArray<uint8> Bytes;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, Path));
	FRenderImage Back;
	ASSERT_TRUE(Decode(Bytes, Back));
	EXPECT_EQ(Back.Pixels, Image.Pixels);
	std::filesystem::remove_all(*Dir);
}

TEST(ScreenshotTest, OneSidedSurfacesShowOnlyTheirFront)
{
	FString Reason;
	std::unique_ptr<IRenderer> Renderer = MakeOffscreenRenderer(64, 64, Reason);
	if (!Renderer)
	{
		GTEST_SKIP() << "No OpenGL context here: " << *Reason;
	}
	FRenderTestWorld World;
	World.AddShape("Plane", FVector::ZeroVector, FLinearColor(1, 0, 0), FVector(4));
	World->SpawnActor<ADirectionalLight>(FVector(0, 0, 500), FRotator(-90, 0, 0));
	struct FCase
	{
		const char* Name;
		FVector Location;
		FRotator Rotation;
		bool bSeesPlane;
	};
	const FCase Cases[] = {
		{"from above", FVector(0, 0, 300), FRotator(-90, 0, 0), true},
		{"from below", FVector(0, 0, -300), FRotator(90, 0, 0), false},
	};
	for (const FCase& Case : Cases)
	{
		FMinimalViewInfo View;
		View.Location = Case.Location;
		View.Rotation = Case.Rotation;
		Renderer->BeginFrame();
		Renderer->DrawWorld(World.World.get(), View);
		Renderer->EndFrame();
		FRenderImage Image;
		ASSERT_TRUE(Renderer->ReadPixels(Image));
		const FColor Centre = Image.GetPixel(32, 32);
		EXPECT_EQ(Centre.R > 200 && Centre.G < 60, Case.bSeesPlane) << Case.Name << ": " << int(Centre.R) << "," << int(Centre.G) << "," << int(Centre.B);
	}
}

// Each draw is lit only by the lights found to reach it and shapes out of view are skipped: a lamp must
// still light the cube beside it (and not the one beyond its radius), and a cube whose centre is off
// screen must still show the side that is on it.
TEST(ScreenshotTest, LampsLightWhatTheyReachAndShapesAtTheEdgeStillShow)
{
	FString Reason;
	std::unique_ptr<IRenderer> Renderer = MakeOffscreenRenderer(128, 72, Reason);
	if (!Renderer)
	{
		GTEST_SKIP() << "No OpenGL context here: " << *Reason;
	}
	FRenderTestWorld World;
	World.AddShape("Cube", FVector(400, -120, 0), FLinearColor(1, 0, 0), FVector(0.8));
	World.AddShape("Cube", FVector(400, 120, 0), FLinearColor(1, 0, 0), FVector(0.8));
	World.AddShape("Cube", FVector(300, 330, 0), FLinearColor(0, 1, 0));
	APointLight* Lamp = World->SpawnActor<APointLight>(FVector(300, -120, 0), FRotator::ZeroRotator);
	UPointLightComponent* Light = Lamp->GetPointLightComponent();
	Light->SetIntensityUnits(ELightUnits::Candelas);
	Light->SetIntensity(60.0f);
	Light->SetAttenuationRadius(150.0f);

	FMinimalViewInfo View;
	View.FOV = 90.0f;
	Renderer->BeginFrame();
	Renderer->DrawWorld(World.World.get(), View);
	Renderer->EndFrame();
	FRenderImage Image;
	ASSERT_TRUE(Renderer->ReadPixels(Image));
	const FColor Near = Image.GetPixel(46, 36);
	const FColor Beyond = Image.GetPixel(82, 36);
	EXPECT_GT(Near.R, Beyond.R + 60) << "the lamp lights the cube beside it: " << int(Near.R) << " against " << int(Beyond.R);
	EXPECT_GT(Beyond.R, 60) << "the cube beyond the lamp's radius is lit by the sky alone";
	EXPECT_LT(Beyond.G, 40);
	const FColor Edge = Image.GetPixel(127, 36);
	EXPECT_GT(Edge.G, 60) << "the cube at the right edge shows: " << int(Edge.R) << "," << int(Edge.G) << "," << int(Edge.B);
	EXPECT_LT(Edge.R, 60);
}

// Ground made as the world makes it: a grid of hills and, on the same corners, its turned-round twin so
// that it shows from below too. Pieces of it that face away from the eye are skipped before OpenGL
// sees them; what is drawn must be the very picture of the side that faces the eye.
TEST(ScreenshotTest, GroundFacingAwayIsSkippedAndThePictureKept)
{
	FString Reason;
	std::unique_ptr<IRenderer> Renderer = MakeOffscreenRenderer(160, 90, Reason);
	if (!Renderer)
	{
		GTEST_SKIP() << "No OpenGL context here: " << *Reason;
	}
	FRenderTestWorld World;
	UProceduralMeshComponent* Ground = AddGround(World.World.get(), 2);
	constexpr int32 Columns = 41;
	constexpr int32 Quads = (Columns - 1) * (Columns - 1);
	const FTestLattice Lattice(Columns, Columns, -5000.0, -5000.0, [](double X, double Y) { return 150.0 * std::sin(X / 900.0) * std::cos(Y / 1100.0); });
	Ground->CreateMeshSection_LinearColor(0, Lattice.Vertices, Lattice.Up, Lattice.Normals, {}, {}, {}, false);
	Ground->CreateMeshSection_LinearColor(1, Lattice.Vertices, Lattice.Down, Lattice.Normals, {}, {}, {}, false);

	struct FCase
	{
		const char* Name;
		FVector Location;
		FRotator Rotation;
		// The ground mirrored in z: its faces turn round in the mesh's own space, not on the screen.
		bool bMirrored;
		// The twin facing the eye, and whether the other is skipped whole.
		int32 Facing;
		bool bSkipsTheOther;
	};
	const FCase Cases[] = {
		{"high above", FVector(0, 0, 3000), FRotator(-90, 0, 0), false, 0, true},
		{"just over the hills, looking along", FVector(-4500, 0, 400), FRotator(-8, 10, 0), false, 0, false},
		{"below", FVector(0, 0, -3000), FRotator(90, 0, 0), false, 1, true},
		{"high above, mirrored", FVector(0, 0, 3000), FRotator(-90, 0, 0), true, 0, true},
		{"below, mirrored", FVector(0, 0, -3000), FRotator(90, 0, 0), true, 1, true},
	};
	for (const FCase& Case : Cases)
	{
		Ground->SetRelativeScale3D(FVector(1.0, 1.0, Case.bMirrored ? -1.0 : 1.0));
		FMinimalViewInfo View;
		View.Location = Case.Location;
		View.Rotation = Case.Rotation;
		FRenderImage Pictures[2];
		int64 Sent[2] = {};
		for (int32 bBoth = 0; bBoth < 2; ++bBoth)
		{
			Ground->SetMeshSectionVisible(1 - Case.Facing, bBoth == 1);
			Renderer->BeginFrame();
			Renderer->DrawWorld(World.World.get(), View);
			Renderer->EndFrame();
			Sent[bBoth] = Renderer->GetTrianglesSent();
			ASSERT_TRUE(Renderer->ReadPixels(Pictures[bBoth]));
		}
		Ground->SetMeshSectionVisible(1 - Case.Facing, true);
		const FColor Centre = Pictures[1].GetPixel(80, 60);
		EXPECT_TRUE(Centre.G > Centre.R + 25 && Centre.G > Centre.B + 25) << Case.Name << ": the ground shows, not the sky: " << int(Centre.R) << "," << int(Centre.G) << "," << int(Centre.B);
		EXPECT_EQ(Pictures[1].Pixels, Pictures[0].Pixels) << Case.Name << ": the twin facing away changes nothing";
		EXPECT_GT(Sent[0], 0) << Case.Name;
		EXPECT_LE(Sent[0], Quads * 2) << Case.Name;
		if (Case.bSkipsTheOther)
		{
			EXPECT_EQ(Sent[1], Sent[0]) << Case.Name << ": the twin facing away is skipped whole";
		}
		else
		{
			EXPECT_LT(Sent[1], Sent[0] + Quads * 2) << Case.Name << ": the twin's pieces near the eye are skipped";
		}
	}
}

// Plain rectangles, lines and text share batches: each must still show in its own colour and cover what
// was drawn before it, whatever kind that was.
TEST(ScreenshotTest, CanvasItemsOfEveryKindKeepTheirColourAndOrder)
{
	FString Reason;
	std::unique_ptr<IRenderer> Renderer = MakeOffscreenRenderer(96, 32, Reason);
	if (!Renderer)
	{
		GTEST_SKIP() << "No OpenGL context here: " << *Reason;
	}
	std::unique_ptr<UCanvas> Canvas(NewObject<UCanvas>());
	Canvas->Init(96, 32);
	const bool bHasFont = FRenderer::InstallTextMeasure(*Canvas);
	FMinimalViewInfo View;
	Canvas->BeginFrame(View);
	Canvas->DrawText("MMMM", FLinearColor::White, 2, 2, nullptr, 1.5f);
	Canvas->DrawRect(FLinearColor(1, 0, 0), 0, 0, 32, 32);
	Canvas->DrawRect(FLinearColor(0, 0, 1), 32, 0, 32, 32);
	Canvas->DrawText("MMMM", FLinearColor(0, 1, 0), 34, 2, nullptr, 1.5f);
	Canvas->DrawLine(64, 16, 96, 16, FLinearColor(1, 1, 0), 6.0f);
	Renderer->BeginFrame();
	Renderer->DrawCanvas(*Canvas);
	Renderer->EndFrame();
	FRenderImage Image;
	ASSERT_TRUE(Renderer->ReadPixels(Image));
	int32 Red = 0;
	int32 Blue = 0;
	int32 Green = 0;
	for (int32 Y = 0; Y < 32; ++Y)
	{
		for (int32 X = 0; X < 32; ++X)
		{
			Red += Image.GetPixel(X, Y) == FColor(255, 0, 0) ? 1 : 0;
			const FColor P = Image.GetPixel(X + 32, Y);
			Blue += P == FColor(0, 0, 255) ? 1 : 0;
			Green += P.G > 200 && P.R < 40 ? 1 : 0;
		}
	}
	EXPECT_EQ(Red, 32 * 32) << "the red rectangle hides the text drawn before it";
	EXPECT_GT(Blue, 32 * 32 / 2) << "the blue rectangle";
	if (bHasFont)
	{
		EXPECT_GT(Green, 20) << "the text drawn after the blue rectangle shows over it";
	}
	EXPECT_EQ(Image.GetPixel(80, 16), FColor(255, 255, 0)) << "the line";
	EXPECT_EQ(Image.GetPixel(80, 4), FColor(0, 0, 0)) << "beside the line";
}

// Far pieces of a lattice of ground are drawn with every other row folded away where that strays less
// than half a pixel from the full surface; the picture keeps every pixel of ground (no gap between a
// coarse piece and a full one) and nearly every colour. A mesh that is no lattice is drawn in full.
TEST(ScreenshotTest, FarGroundIsDrawnCoarserWithoutGaps)
{
	FString Reason;
	std::unique_ptr<IRenderer> Renderer = MakeOffscreenRenderer(320, 180, Reason);
	if (!Renderer)
	{
		GTEST_SKIP() << "No OpenGL context here: " << *Reason;
	}
	FRenderTestWorld World;
	UProceduralMeshComponent* Ground = AddGround(World.World.get(), 2);
	const FTestLattice Lattice(241, 65, 0.0, -8000.0, [](double X, double Y) { return 300.0 * std::sin(X / 1500.0) * std::cos(Y / 1900.0) + 40.0 * std::sin(X / 310.0 + Y / 270.0); });
	// One corner more that no triangle uses: the same triangles, but no lattice.
	TArray<FVector> Unlatticed = Lattice.Vertices;
	Unlatticed.Add(FVector(0, 0, -10000));
	TArray<FVector> UnlatticedNormals = Lattice.Normals;
	UnlatticedNormals.Add(FVector(0, 0, 1));
	Ground->CreateMeshSection_LinearColor(0, Lattice.Vertices, Lattice.Up, Lattice.Normals, {}, {}, {}, false);
	Ground->CreateMeshSection_LinearColor(1, Unlatticed, Lattice.Up, UnlatticedNormals, {}, {}, {}, false);

	struct FCase
	{
		const char* Name;
		FVector Location;
		FRotator Rotation;
		bool bCoarser;
	};
	const FCase Cases[] = {
		{"along the ground", FVector(-200, 0, 400), FRotator(-4, 0, 0), true},
		{"close over it", FVector(30000, 0, 900), FRotator(-70, 0, 0), false},
	};
	const FColor Sky(160, 180, 203);
	for (const FCase& Case : Cases)
	{
		FMinimalViewInfo View;
		View.Location = Case.Location;
		View.Rotation = Case.Rotation;
		FRenderImage Pictures[2];
		int64 Sent[2] = {};
		for (int32 Section = 0; Section < 2; ++Section)
		{
			Ground->SetMeshSectionVisible(Section, true);
			Ground->SetMeshSectionVisible(1 - Section, false);
			Renderer->BeginFrame();
			Renderer->DrawWorld(World.World.get(), View);
			Renderer->EndFrame();
			Sent[Section] = Renderer->GetTrianglesSent();
			ASSERT_TRUE(Renderer->ReadPixels(Pictures[Section]));
		}
		int32 GroundPixels = 0, Gaps = 0, Changed = 0;
		for (int32 Y = 0; Y < 180; ++Y)
		{
			for (int32 X = 0; X < 320; ++X)
			{
				const FColor Full = Pictures[1].GetPixel(X, Y);
				const FColor Drawn = Pictures[0].GetPixel(X, Y);
				const bool bFullGround = !Near(Full, Sky, 2);
				GroundPixels += bFullGround ? 1 : 0;
				// Sky with ground above it is a hole (an outline may move by a pixel).
				const bool bHole = Y > 0 && Near(Drawn, Sky, 2) && !Near(Pictures[0].GetPixel(X, Y - 1), Sky, 2);
				Gaps += bFullGround && bHole ? 1 : 0;
				Changed += Near(Drawn, Full, 4) ? 0 : 1;
			}
		}
		EXPECT_GT(GroundPixels, 320 * 180 / 4) << Case.Name;
		EXPECT_EQ(Gaps, 0) << Case.Name << ": the sky shows through the ground";
		EXPECT_LT(Changed, GroundPixels / 200) << Case.Name;
		if (Case.bCoarser)
		{
			EXPECT_LT(Sent[0], Sent[1] * 9 / 10) << Case.Name << ": the far pieces are coarser";
		}
		else
		{
			EXPECT_EQ(Sent[0], Sent[1]) << Case.Name;
			EXPECT_EQ(Pictures[0].Pixels, Pictures[1].Pixels) << Case.Name;
		}
	}
}
