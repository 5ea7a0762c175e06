/*
 * Checks the data that gameplay code prepares for rendering by reading it back, not by looking at
 * an image. Assets and materials are loaded by path, while instanced and procedural meshes are
 * registered in a test world and probed with line traces. Debug shapes and canvas calls land in
 * lists whose entries are counted and compared. The last test writes material files to a temporary
 * project folder and points the engine there for its duration.
 */
#include "Components/InstancedStaticMeshComponent.h"
#include "Components/LightComponent.h"
#include "Components/ProceduralMeshComponent.h"
#include "DrawDebugHelpers.h"
#include "Engine/Canvas.h"
#include "Engine/EngineAssets.h"
#include "Engine/StaticMesh.h"
#include "Engine/Texture2D.h"
#include "EngineTestHelpers.h"
#include "GameFramework/HUD.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "UObject/WeakObjectPtr.h"

#include <filesystem>
#include <unistd.h>

namespace
{
// A bare owner whose root gives the mesh components something to attach to.
class ABuilder : public AActor
{
	GENERATED_BODY(ABuilder, AActor)

public:
	ABuilder() { RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root")); }
};

class ACountingHUD : public AHUD
{
	GENERATED_BODY(ACountingHUD, AHUD)

public:
	void DrawHUD() override
	{
		// The order of these two calls matters: the canvas test expects the rectangle as item 0
		// and the text as item 1. The text scale of 2 must match the one that test measures with.
		DrawRect(FLinearColor(0, 0, 0, 0.5f), 10, 20, 100, 50);
		DrawText("Hello", FLinearColor::White, 5, 5, nullptr, 2.0f);
	}
};
} // namespace

TEST(RenderDataTest, BasicShapesAndMaterialsByPath)
{
	for (const char* Shape : {"Cube", "Sphere", "Cylinder", "Cone"})
	{
		// An asset path is the package followed by the object inside it, so the shape's name
		// appears twice.
		UStaticMesh* Mesh = LoadObject<UStaticMesh>(nullptr, FString::Printf("/Engine/BasicShapes/%s.%s", Shape, Shape));
		ASSERT_NE(Mesh, nullptr) << Shape;
		EXPECT_EQ(Mesh->GetName(), Shape);
		// The extent is half the size: 50 on each axis means a shape 100 units across. The trace
		// heights in the instancing test depend on this.
		EXPECT_TRUE(Mesh->BoundsExtent.Equals(FVector(50.0)));
	}
	UMaterialInterface* Basic = LoadObject<UMaterialInterface>(nullptr, "/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial");
	ASSERT_NE(Basic, nullptr);
	// A miss is expected here, so the flags ask for no complaint in the log.
	EXPECT_EQ(LoadObject<UMaterialInterface>(nullptr, "/Game/Nowhere/M_Nothing.M_Nothing", FString(), LOAD_Quiet | LOAD_NoWarn), nullptr);
	EXPECT_FALSE(FPackageName::DoesPackageExist("/Game/Nowhere/M_Nothing"));
	EXPECT_TRUE(FPackageName::DoesPackageExist("/Engine/BasicShapes/Cube"));

	UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Basic, nullptr);
	FLinearColor Color;
	ASSERT_TRUE(Instance->GetVectorParameterValue(FName("Color"), Color));
	EXPECT_FLOAT_EQ(Color.R, 1.0f) << "the parent's default shows through";
	// Set as "color" and read back as "Color": FName comparison ignores case, so both name the
	// same parameter.
	Instance->SetVectorParameterValue(FName("color"), FLinearColor(0.2f, 0.3f, 0.4f));
	Instance->SetScalarParameterValue(FName("TileMetres"), 4.0f);
	ASSERT_TRUE(Instance->GetVectorParameterValue(FName("Color"), Color));
	EXPECT_FLOAT_EQ(Color.G, 0.3f);
	float Tile = 0.0f;
	EXPECT_TRUE(Instance->GetScalarParameterValue(FName("TileMetres"), Tile));
	EXPECT_FLOAT_EQ(Tile, 4.0f);
	// An instance needs a parent to fall back on, so creating one without it gives null.
	EXPECT_EQ(UMaterialInstanceDynamic::Create(nullptr, nullptr), nullptr);

	// A texture that belongs to nothing is kept by the instance and goes with it.
	UTexture2D* Rock = UTexture2D::CreateTransient(4, 4);
	TWeakObjectPtr<UTexture2D> WeakRock(Rock);
	Instance->SetTextureParameterValue(FName("Rock"), Rock);
	UTexture* Found = nullptr;
	ASSERT_TRUE(Instance->GetTextureParameterValue(FName("Rock"), Found));
	EXPECT_EQ(Found, Rock);
	delete Instance;
	EXPECT_FALSE(WeakRock.IsValid());
}

TEST(RenderDataTest, InstancedMeshKeepsInstancesAndCollidesAtEach)
{
	FTestWorld World;
	// The builder stands away from the origin so that world and local space differ. The instance's
	// world position (1000, 500, 100) is (0, 500, 100) relative to it, and mixing up the two
	// spaces would show in the position read back.
	ABuilder* Builder = World->SpawnActor<ABuilder>(FVector(1000, 0, 0), FRotator::ZeroRotator);
	UInstancedStaticMeshComponent* Mounds = NewObject<UInstancedStaticMeshComponent>(Builder);
	Mounds->SetupAttachment(Builder->GetRootComponent());
	Mounds->SetStaticMesh(FEngineAssets::GetBasicShape("Cube"));
	Mounds->SetCollisionProfileName(UCollisionProfile::BlockAll_ProfileName);
	// Set after the profile so that this object type has the last word. The trace below looks for
	// WorldDynamic objects and would miss the mesh under another type.
	Mounds->SetCollisionObjectType(ECC_WorldDynamic);
	Mounds->SetCullDistances(0, 30000);
	Mounds->RegisterComponent();
	const FTransform Wall(FRotator(0, 45, 0), FVector(1000, 500, 100), FVector(4, 0.6, 2));
	EXPECT_EQ(Mounds->AddInstance(Wall, true), 0);
	// A transform that is not finite is refused with INDEX_NONE and takes no slot, so the count
	// stays at 1.
	EXPECT_EQ(Mounds->AddInstance(FTransform(FVector(std::nan(""), 0, 0)), true), INDEX_NONE);
	EXPECT_EQ(Mounds->GetInstanceCount(), 1);
	FTransform Back;
	ASSERT_TRUE(Mounds->GetInstanceTransform(0, Back, true));
	EXPECT_TRUE(Back.GetLocation().Equals(FVector(1000, 500, 100), 1e-6));
	EXPECT_EQ(Mounds->InstanceEndCullDistance, 30000);

	FHitResult Hit;
	ASSERT_TRUE(World->LineTraceSingleByObjectType(Hit, FVector(1000, 500, 1000), FVector(1000, 500, -1000), FCollisionObjectQueryParams(ECC_WorldDynamic)));
	EXPECT_NEAR(Hit.ImpactPoint.Z, 200.0, 0.1) << "a 100-unit cube scaled 2 in z, centred at 100";
	EXPECT_EQ(Hit.GetActor(), Builder);
	// Item carries the index of the instance that was hit, which is how a caller tells apart
	// instances sharing one component.
	EXPECT_EQ(Hit.Item, 0);
}

TEST(RenderDataTest, ProceduralSectionsKeepMaterialsAndCollideWhenAsked)
{
	FTestWorld World;
	ABuilder* Builder = World->SpawnActor<ABuilder>();
	UProceduralMeshComponent* Ground = NewObject<UProceduralMeshComponent>(Builder);
	Ground->SetupAttachment(Builder->GetRootComponent());
	Ground->SetCollisionProfileName(UCollisionProfile::BlockAll_ProfileName);
	Ground->SetCollisionObjectType(ECC_WorldDynamic);
	Ground->RegisterComponent();
	const TArray<FVector> Vertices = {FVector(0, 0, 10), FVector(1000, 0, 10), FVector(0, 1000, 10), FVector(1000, 1000, 10)};
	// Up and Down are the same two triangles wound in opposite directions, so both sections cover
	// the same square at z = 10.
	const TArray<int32> Up = {0, 2, 1, 1, 2, 3};
	const TArray<int32> Down = {0, 1, 2, 1, 3, 2};
	UMaterialInterface* Basic = FEngineAssets::GetBasicShapeMaterial();
	// Given to slot 1 before any section exists. Creating the section later must not clear it.
	Ground->SetMaterial(1, Basic);
	// The last argument asks for collision. Section 0 goes without it and section 1 has it, though
	// they lie in the same place.
	Ground->CreateMeshSection_LinearColor(0, Vertices, Up, {}, {}, {}, {}, false);
	Ground->CreateMeshSection_LinearColor(1, Vertices, Down, {}, {}, {}, {}, true);
	EXPECT_EQ(Ground->GetNumSections(), 2);
	EXPECT_EQ(Ground->GetMaterial(1), Basic);
	ASSERT_NE(Ground->GetProcMeshSection(1), nullptr);
	EXPECT_EQ(Ground->GetProcMeshSection(1)->NumTriangles(), 2);

	FHitResult Hit;
	ASSERT_TRUE(World->LineTraceSingleByChannel(Hit, FVector(300, 300, 500), FVector(300, 300, -500), ECC_WorldDynamic));
	EXPECT_NEAR(Hit.ImpactPoint.Z, 10.0, 0.01);
	// Both sections lie under the ray, so an Item of 1 shows that only the one made with collision
	// was hit.
	EXPECT_EQ(Hit.Item, 1);

	// Re-made without collision: the section is gone from queries, its material stays.
	Ground->CreateMeshSection_LinearColor(1, Vertices, Down, {}, {}, {}, {}, false);
	EXPECT_FALSE(World->LineTraceSingleByChannel(Hit, FVector(300, 300, 500), FVector(300, 300, -500), ECC_WorldDynamic));
	EXPECT_EQ(Ground->GetMaterial(1), Basic);

	// A triangle pointing past the vertices refuses the section.
	Ground->CreateMeshSection_LinearColor(2, Vertices, {0, 1, 9}, {}, {}, {}, {}, true);
	// With four vertices the valid indices are 0 to 3, so 9 is out of range. The section can still
	// be looked up, but it holds no triangles.
	EXPECT_EQ(Ground->GetProcMeshSection(2)->NumTriangles(), 0);
}

TEST(RenderDataTest, TransientTexturesHoldMipsAndRefuseAbsurdSizes)
{
	// The texture belongs to no other object, so the test owns it and frees it through the smart
	// pointer.
	std::unique_ptr<UTexture2D> Texture(UTexture2D::CreateTransient(512, 512, PF_B8G8R8A8));
	ASSERT_NE(Texture, nullptr);
	ASSERT_NE(Texture->GetPlatformData(), nullptr);
	EXPECT_EQ(Texture->GetNumMips(), 1);
	// Four bytes per pixel in this format: 512 * 512 * 4 = 1048576.
	EXPECT_EQ(Texture->GetPlatformData()->Mips[0].Data.Num(), 512 * 512 * 4);
	// The reference points into the mip array, so it is good only while nothing more is added
	// there. Each further mip halves both sides, here from 512 to 256.
	FTexture2DMipMap& Next = Texture->GetPlatformData()->Mips.AddDefaulted_GetRef();
	Next.SizeX = Next.SizeY = 256;
	Next.Data.SetNum(256 * 256 * 4);
	Texture->UpdateResource();
	EXPECT_EQ(Texture->GetNumMips(), 2);
	// One UpdateResource call moves the version to 1. The texture's size still comes from the
	// first mip.
	EXPECT_EQ(Texture->ResourceVersion, 1);
	EXPECT_EQ(Texture->GetSizeX(), 512);
	for (int32 Size : {0, -1, 4097})
	{
		EXPECT_EQ(UTexture2D::CreateTransient(Size, 16), nullptr) << Size;
	}
}

TEST(RenderDataTest, PointLightTakesItsColourAsSRGB)
{
	UPointLightComponent Light;
	Light.SetIntensityUnits(ELightUnits::Candelas);
	Light.SetIntensity(60.0f);
	Light.SetAttenuationRadius(1700.0f);
	Light.SetLightColor(FLinearColor(1.0f, 0.62f, 0.32f));
	Light.SetCastShadows(false);
	// The channels are read as sRGB and come back linear: ((0.62 + 0.055) / 1.055) ^ 2.4 is about
	// 0.342, and 0.32 becomes about 0.084 in the same way. A full channel of 1.0 would not change.
	EXPECT_NEAR(Light.GetLightColor().G, 0.342f, 0.01f);
	EXPECT_NEAR(Light.GetLightColor().B, 0.084f, 0.01f);
	EXPECT_FALSE(Light.CastShadows);
	EXPECT_FLOAT_EQ(Light.AttenuationRadius, 1700.0f);
}

TEST(RenderDataTest, DebugShapesLastTheirTime)
{
	FTestWorld World;
	DrawDebugLine(World.World.get(), FVector(0, 0, 0), FVector(100, 0, 0), FColor::Red, false, 1.0f);
	DrawDebugSphere(World.World.get(), FVector(0, 0, 0), 50.0f, 8, FColor::Green, false, 0.5f);
	DrawDebugCircle(World.World.get(), FVector(0, 0, 0), 50.0f, 24, FColor::Blue, false, 2.0f, 0, 0.0f, FVector(1, 0, 0), FVector(0, 1, 0), false);
	DrawDebugCone(World.World.get(), FVector(0, 0, 0), FVector(1, 0, 0), 100.0f, 0.5f, 0.2617994f, 8, FColor::White, false, 2.0f);
	DrawDebugDirectionalArrow(World.World.get(), FVector(0, 0, 0), FVector(0, 0, 100), 20.0f, FColor::Yellow, false, 0.0f);
	DrawDebugString(World.World.get(), FVector(0, 0, 100), "-42", nullptr, FColor::White, 1.5f, true, 1.2f);
	DrawDebugLine(World.World.get(), FVector(std::nan(""), 0, 0), FVector(0, 0, 0), FColor::Red, false, 1.0f);
	DrawDebugLine(nullptr, FVector(0, 0, 0), FVector(1, 0, 0), FColor::Red);
	// A reference to the world's own list, so the counts below follow each tick. Six of the eight
	// calls were kept: the line with a NaN end and the one without a world were dropped.
	const FDebugDrawList& List = World->GetDebugDrawList();
	EXPECT_EQ(List.Num(), 6);
	EXPECT_EQ(List.CountKind(EDebugDrawKind::Circle), 1);
	const FDebugDrawItem* Circle = List.GetItems().FindByPredicate([](const FDebugDrawItem& I) { return I.Kind == EDebugDrawKind::Circle; });
	EXPECT_EQ(Circle->Segments.Num(), 48) << "24 segments, two points each";

	World.Tick(0.25f);
	EXPECT_EQ(List.Num(), 5) << "the one-frame arrow is gone";
	// Total time is now 0.75 s, past the sphere's 0.5 s. At 1.25 s the 1 s line goes too, and at
	// 2.25 s the string (1.5 s), the circle and the cone (2 s each) have all run out.
	World.Tick(0.5f);
	EXPECT_EQ(List.Num(), 4);
	World.Tick(0.5f);
	EXPECT_EQ(List.Num(), 3);
	World.Tick(1.0f);
	EXPECT_EQ(List.Num(), 0);
}

TEST(RenderDataTest, CanvasRecordsCallsMeasuresTextAndProjects)
{
	FTestWorld World;
	ACountingHUD* HUD = World->SpawnActor<ACountingHUD>();
	std::unique_ptr<UCanvas> Canvas(NewObject<UCanvas>());
	Canvas->Init(1000, 500);
	FMinimalViewInfo View;
	View.Location = FVector(0, 0, 0);
	View.Rotation = FRotator(0, 0, 0);
	View.FOV = 90.0f;
	// The view must be set before anything is projected, since Project turns world points into
	// pixels of this camera. PostRender then gives the HUD this canvas and has it draw.
	Canvas->BeginFrame(View);
	HUD->PostRender(Canvas.get());
	ASSERT_EQ(Canvas->GetItems().Num(), 2);
	EXPECT_EQ(Canvas->GetItems()[0].Kind, ECanvasItemKind::Rect);
	EXPECT_EQ(Canvas->GetItems()[1].Text, "Hello");
	float W = 0.0f;
	float H = 0.0f;
	HUD->GetTextSize("Hello", W, H, nullptr, 2.0f);
	EXPECT_FLOAT_EQ(W, Canvas->GetItems()[1].W) << "measure and draw agree";
	EXPECT_FLOAT_EQ(H, Canvas->GetItems()[1].H);

	const FVector Ahead = HUD->Project(FVector(100, 0, 0));
	// A point straight ahead lands in the middle of the 1000 by 500 canvas, at (500, 250).
	EXPECT_NEAR(Ahead.X, 500.0, 1e-6);
	EXPECT_NEAR(Ahead.Y, 250.0, 1e-6);
	EXPECT_GT(Ahead.Z, 0.0);
	// At 90 degrees, a point 45 degrees to the right lands on the right edge; up is up the screen.
	const FVector Right = HUD->Project(FVector(100, 100, 0));
	// The tangent of 45 degrees is 1, so the point lies a full half width from the middle: 500 +
	// 500 = 1000.
	EXPECT_NEAR(Right.X, 1000.0, 1e-6);
	EXPECT_LT(HUD->Project(FVector(100, 0, 10)).Y, 250.0);
	// The sign of Z is what tells a caller that a point is behind the camera, so it needs checking
	// before X and Y are used.
	EXPECT_LE(HUD->Project(FVector(-100, 0, 0)).Z, 0.0) << "behind the camera";
}

// The project's content describes its own materials; the engine makes them on first lookup.
TEST(ProjectContentTest, MaterialsFromTheContentFolder)
{
	// The process id keeps test runs going on at the same time out of each other's folder.
	const std::filesystem::path Project = std::filesystem::temp_directory_path() / ("bm-content-" + std::to_string(::getpid()));
	std::filesystem::create_directories(Project / "Content" / "Looks");
	// A failed ASSERT inside the lambda returns only from the lambda, so the test itself would
	// carry on.
	auto Write = [&](const char* Name, const char* Text) { ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(Text), (Project / "Content" / "Looks" / Name).c_str())); };
	Write("M_Stone.json", "{ \"Shading\": \"Ground\", \"TwoSided\": true, \"Scalars\": { \"TileMetres\": 6 }, \"Vectors\": { \"Color\": [0.5, 0.25, 1] } }");
	// Valid JSON, but "Scalars" is a number where an object is needed, so the file parses and is
	// still refused.
	Write("M_Broken.json", "{ \"Scalars\": 3 }");
	// This is a static setting, so it redirects /Game lookups everywhere in the process until it
	// is set again at the end.
	FPaths::SetProjectDirOverride(FString(Project.string()));

	EXPECT_TRUE(FPackageName::DoesPackageExist("/Game/Looks/M_Stone"));
	UMaterial* Stone = LoadObject<UMaterial>(nullptr, "/Game/Looks/M_Stone.M_Stone");
	ASSERT_NE(Stone, nullptr);
	EXPECT_EQ(Stone->Shading, EMaterialShading::Ground);
	EXPECT_TRUE(Stone->bTwoSided);
	float Tile = 0.0f;
	EXPECT_TRUE(Stone->GetScalarParameterValue(FName("TileMetres"), Tile));
	EXPECT_EQ(Tile, 6.0f);
	FLinearColor Color;
	EXPECT_TRUE(Stone->GetVectorParameterValue(FName("Color"), Color));
	// The file gives three components, and the missing alpha becomes 1.
	EXPECT_EQ(Color, FLinearColor(0.5f, 0.25f, 1.0f, 1.0f));
	EXPECT_EQ(LoadObject<UMaterial>(nullptr, "/Game/Looks/M_Stone.M_Stone"), Stone) << "made once";

	FLogCapture Log;
	EXPECT_EQ(LoadObject<UMaterial>(nullptr, "/Game/Looks/M_Broken.M_Broken", FString(), LOAD_Quiet), nullptr);
	// LOAD_Quiet does not silence this: a file that exists but cannot be used still gets a warning
	// naming it.
	EXPECT_TRUE(Log.Contains(FString((Project / "Content" / "Looks" / "M_Broken.json").string()) + " is not a material description", ELogVerbosity::Warning));
	EXPECT_FALSE(FPackageName::DoesPackageExist("/Game/Looks/M_Missing"));
	// A path that climbs with ".." is not resolved to the material, even though its last part
	// names a real file.
	EXPECT_FALSE(FPackageName::DoesPackageExist("/Game/../Looks/M_Stone"));

	// Registering none hides the content's own material.
	FEngineAssets::Register("/Game/Looks/M_Stone.M_Stone", nullptr);
	EXPECT_FALSE(FPackageName::DoesPackageExist("/Game/Looks/M_Stone"));
	// Removes the null entry itself, so lookup falls through to the content file again.
	FEngineAssets::Unregister("/Game/Looks/M_Stone.M_Stone");
	EXPECT_TRUE(FPackageName::DoesPackageExist("/Game/Looks/M_Stone"));

	FPaths::SetProjectDirOverride(FString());
	std::filesystem::remove_all(Project);
}
