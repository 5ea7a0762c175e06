/*
 * Checks ARpgWorldBuilder by calling its building steps directly and reading back the components
 * they leave on the actor. A test starts a small world, spawns a builder, feeds it literal
 * coordinates or a one-region layout, then inspects the instanced shapes in Shapes, the textures
 * and materials in GroundLooks, or the mesh, box and light components found on the actor. Expected
 * values are worked out by hand in world units, where a scale of 1 means 100 units. Tests that
 * touch ground looks first set up a registered or missing ground material, which has to be in
 * place before the builder makes any ground.
 */
#include "../World/WorldTestPacks.h"
#include "Components/BoxComponent.h"
#include "Components/InstancedStaticMeshComponent.h"
#include "Components/LightComponent.h"
#include "Components/ProceduralMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/Texture2D.h"
#include "Logging/LogMacros.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "RpgGroundTexture.h"
#include "RpgPackSubsystem.h"
#include "UObject/WeakObjectPtr.h"
#include "WorldBuilderTestWorld.h"

#include <memory>

#include <gtest/gtest.h>

using namespace WorldTestPacks;

namespace
{
// A slot without a material gives -1 in all four channels, which equals none of the colours the
// tests compare with, so a missing material fails the comparison instead of passing by chance.
FLinearColor ColourOf(const UPrimitiveComponent* Component, int32 Slot = 0)
{
	FLinearColor Colour(-1, -1, -1, -1);
	const UMaterialInterface* Material = Component->GetMaterial(Slot);
	if (Material)
	{
		Material->GetVectorParameterValue(FName("Color"), Colour);
	}
	return Colour;
}

FTransform InstanceAt(const UInstancedStaticMeshComponent* Component, int32 Index)
{
	FTransform T;
	// The last argument asks for world space, so expected locations can be written as world
	// coordinates.
	Component->GetInstanceTransform(Index, T, true);
	return T;
}

template <typename T>
TArray<T*> ComponentsOf(const AActor* Actor)
{
	TArray<T*> Out;
	Actor->GetComponents(Out);
	return Out;
}

// Sums over all the shapes, so a test can count placed pieces without knowing how mesh, colour and
// collision split them into components.
int32 TotalInstances(const ARpgWorldBuilder* Builder)
{
	int32 N = 0;
	for (const auto& Pair : Builder->Shapes)
	{
		N += Pair.Value->GetInstanceCount();
	}
	return N;
}

// The seed is fixed, so a given biome and id lead to the same layout on each run. Tests comparing
// against HeightAt or IsNearRoadOrTown ask this same layout object that the builder was given.
FRpgWorldLayout OneRegionLayout(const char* Biome, const char* Id = "moor")
{
	FRpgPack Pack;
	Pack.Manifest.Seed = 99;
	Pack.World.Regions.Add(Region(Id, "The Moor", Biome, 1, 3));
	return FRpgWorldLayout::Make(Pack, false);
}
} // namespace

TEST(WorldBuilderTest, ShapesShareOneComponentPerMeshColourAndCollision)
{
	FBuilderTestWorld World;
	ARpgWorldBuilder* Builder = World.SpawnBuilder();
	ASSERT_NE(Builder, nullptr);
	ASSERT_NE(Builder->Cube, nullptr);
	EXPECT_FALSE(Builder->PrimaryActorTick.bCanEverTick);
	EXPECT_EQ(Builder->GetRootComponent()->GetName(), "Root");
	const FLinearColor Stone(0.5f, 0.5f, 0.52f, 1.0f);

	Builder->AddShape(Builder->Cube, Stone, FVector(100, 200, 10), FVector(2, 3, 4), 30.0f, true);
	Builder->AddShape(Builder->Cube, Stone, FVector(0, 0, 0), FVector(1, 1, 1), 0.0f, false);
	Builder->AddShape(Builder->Cube, Stone, FVector(5, 5, 5), FVector(1, 1, 1), 0.0f, true);
	// A null mesh is ignored: it adds neither an instance nor an entry, which is why the four
	// calls leave two shapes. The first and third calls share one, the second differs in collision
	// alone and gets its own.
	Builder->AddShape(nullptr, Stone, FVector(5, 5, 5), FVector(1, 1, 1), 0.0f, true);
	ASSERT_EQ(Builder->Shapes.Num(), 2);

	// The key joins mesh name, colour text and 1 or 0 for collision. Other tests lean on that last
	// part when they look for keys ending in "|1" or "|0".
	const FString SolidKey = FString::Printf("Cube|%s|1", *Stone.ToString());
	ASSERT_TRUE(Builder->Shapes.Contains(SolidKey));
	// ShapeKey itself accepts a null mesh and writes None for it, although AddShape makes no shape
	// from one.
	EXPECT_EQ(ARpgWorldBuilder::ShapeKey(nullptr, Stone, false), FString::Printf("None|%s|0", *Stone.ToString()));
	UInstancedStaticMeshComponent* Solid = Builder->Shapes[SolidKey];
	UInstancedStaticMeshComponent* Ghost = Builder->Shapes[FString::Printf("Cube|%s|0", *Stone.ToString())];
	EXPECT_EQ(Solid->GetInstanceCount(), 2);
	EXPECT_EQ(Ghost->GetInstanceCount(), 1);
	EXPECT_EQ(Solid->GetCollisionProfileName(), FName("BlockAll"));
	EXPECT_EQ(Ghost->GetCollisionProfileName(), FName("NoCollision"));
	EXPECT_EQ(Solid->GetCollisionObjectType(), ECC_WorldDynamic);
	EXPECT_EQ(Ghost->GetCollisionObjectType(), ECC_WorldDynamic);
	EXPECT_EQ(Solid->GetMobility(), EComponentMobility::Static);
	EXPECT_EQ(Solid->InstanceEndCullDistance, 30000);
	EXPECT_TRUE(ColourOf(Solid).Equals(Stone));
	EXPECT_TRUE(Solid->IsRegistered());

	// The location names the bottom centre of the 100-unit shape.
	const FTransform First = InstanceAt(Solid, 0);
	// The shape is 4 * 100 = 400 high, so its centre lies 200 above the given height of 10, at
	// 210.
	EXPECT_TRUE(First.GetLocation().Equals(FVector(100, 200, 10 + 4 * 50)));
	EXPECT_TRUE(First.GetScale3D().Equals(FVector(2, 3, 4)));
	EXPECT_NEAR(First.Rotator().Yaw, 30.0, 1e-4);
}

// A wall becomes one cube scaled to length / 100, 0.6 and height / 100. It is turned by 90 degrees
// when its extent along y is the larger one, and is left out when its length or height is below 1.
TEST(WorldBuilderTest, WallsAreAxisAlignedBoxesSixtyThick)
{
	struct FCase
	{
		FVector2D A, B;
		float Height;
		int32 Instances;
		double Yaw;
		FVector Scale;
	};
	// In the second case the wall runs 300 along y, so it is turned and its length scale is 3. The
	// diagonal one is sqrt(300 * 300 + 300 * 300) = 424.26 long yet keeps a yaw of 0. The extents
	// of 0.5 give a length of 0.71, which is too short.
	const FCase Cases[] = {
		{{0, 0}, {400, 0}, 500, 1, 0, {4, 0.6, 5}},
		{{0, 0}, {0, -300}, 250, 1, 90, {3, 0.6, 2.5}},
		{{0, 0}, {300, 300}, 500, 1, 0, {4.2426405, 0.6, 5}},  // equal extents: not turned
		{{0, 0}, {0.5, 0.5}, 500, 0, 0, {}},                   // shorter than 1
		{{0, 0}, {400, 0}, 0.5f, 0, 0, {}},                     // lower than 1
	};
	// Each case gets a fresh world, so the first entry in Shapes can only be the wall of that
	// case.
	for (const FCase& C : Cases)
	{
		FBuilderTestWorld World;
		ARpgWorldBuilder* Builder = World.SpawnBuilder();
		Builder->AddWall(C.A, C.B, 100.0f, C.Height, FLinearColor::Red);
		EXPECT_EQ(TotalInstances(Builder), C.Instances) << C.B.X << "," << C.B.Y;
		// A rejected wall leaves Shapes empty, so there is no first entry to read.
		if (C.Instances == 1)
		{
			const FTransform T = InstanceAt(Builder->Shapes.begin()->Value, 0);
			EXPECT_NEAR(T.Rotator().Yaw, C.Yaw, 1e-4);
			EXPECT_TRUE(T.GetScale3D().Equals(C.Scale, 1e-4)) << *T.GetScale3D().ToString();
			// The wall stands on the base height of 100: with a height of 500 its centre is at 100
			// + 250 = 350.
			EXPECT_TRUE(T.GetLocation().Equals(FVector((C.A.X + C.B.X) / 2, (C.A.Y + C.B.Y) / 2, 100 + C.Height * 0.5), 1e-3));
			EXPECT_EQ(Builder->Shapes.begin()->Value->GetCollisionProfileName(), FName("BlockAll"));
		}
	}
}

TEST(WorldBuilderTest, DoorwaySplitsTheWallUnderALintel)
{
	FBuilderTestWorld World;
	ARpgWorldBuilder* Builder = World.SpawnBuilder();
	// The opening reaches 200 to either side of the middle at x = 500, from 300 to 700. That
	// leaves one piece from 0 to 300 centred on 150 and another from 700 to 1000 centred on 850,
	// each 300 long.
	Builder->AddWallWithDoor(FVector2D(0, 0), FVector2D(1000, 0), true, 10.0f, 500.0f, FLinearColor::Blue, 200.0f);
	ASSERT_EQ(Builder->Shapes.Num(), 1);
	UInstancedStaticMeshComponent* Walls = Builder->Shapes.begin()->Value;
	ASSERT_EQ(Walls->GetInstanceCount(), 3);
	EXPECT_TRUE(InstanceAt(Walls, 0).GetLocation().Equals(FVector(150, 0, 10 + 250)));
	EXPECT_TRUE(InstanceAt(Walls, 0).GetScale3D().Equals(FVector(3, 0.6, 5), 1e-5));
	EXPECT_TRUE(InstanceAt(Walls, 1).GetLocation().Equals(FVector(850, 0, 10 + 250)));
	// The lintel spans the 400-wide gap from 330 above the floor to the wall's top.
	EXPECT_TRUE(InstanceAt(Walls, 2).GetLocation().Equals(FVector(500, 0, 340 + 85), 1e-3));
	// The wall's top is 10 + 500 = 510 and the lintel starts at 10 + 330 = 340, so it is 170 high
	// and its scale is 1.7.
	EXPECT_TRUE(InstanceAt(Walls, 2).GetScale3D().Equals(FVector(4, 0.6, 1.7), 1e-5));

	// Same mesh, colour and collision as before, so the new wall joins the existing component and
	// the count goes from 3 to 4 although this wall runs along y.
	Builder->AddWallWithDoor(FVector2D(0, 0), FVector2D(0, 1000), false, 10.0f, 500.0f, FLinearColor::Blue, 200.0f);
	EXPECT_EQ(Walls->GetInstanceCount(), 4) << "without a doorway one whole wall";
}

TEST(WorldBuilderTest, QuadHasAnUnseenCollidingUnderside)
{
	// Has to exist before AddQuad runs, because the expected plain colour depends on the ground
	// material being absent at that moment.
	FNoGroundMaterial NoMaterial;
	FBuilderTestWorld World;
	ARpgWorldBuilder* Builder = World.SpawnBuilder();
	const FLinearColor Floor(0.2f, 0.19f, 0.19f, 1.0f);
	Builder->AddQuad(FBox2D(FVector2D(-100, -50), FVector2D(300, 150)), 7.0f, MakeDungeonFloorTexture(1), Floor, false);
	const TArray<UProceduralMeshComponent*> Meshes = ComponentsOf<UProceduralMeshComponent>(Builder);
	ASSERT_EQ(Meshes.Num(), 1);
	const UProceduralMeshComponent* Quad = Meshes[0];
	ASSERT_EQ(Quad->GetNumSections(), 2);
	const FProcMeshSection* Top = Quad->GetProcMeshSection(0);
	const FProcMeshSection* Under = Quad->GetProcMeshSection(1);
	EXPECT_EQ(Top->Triangles, TArray<int32>({0, 1, 2, 2, 3, 0}));
	// The same corners as the top, wound the other way round, so this section faces down. It alone
	// carries the collision; giving the top collision too would break the split that the next two
	// checks hold.
	EXPECT_EQ(Under->Triangles, TArray<int32>({0, 2, 1, 2, 0, 3}));
	EXPECT_FALSE(Top->bEnableCollision);
	EXPECT_TRUE(Under->bEnableCollision);
	// Corner 2 is the box's maximum at the quad's height, and it takes the far end of the texture
	// at (1, 1), so the texture spans the quad exactly once.
	EXPECT_TRUE(Top->Vertices[2].Equals(FVector(300, 150, 7)));
	EXPECT_TRUE(Top->Normals[0].Equals(FVector(0, 0, 1)));
	EXPECT_TRUE(Top->UV0[2].Equals(FVector2D(1, 1)));
	EXPECT_EQ(Quad->GetCollisionProfileName(), FName("BlockAll"));
	EXPECT_EQ(Quad->GetCollisionObjectType(), ECC_WorldDynamic);
	EXPECT_FALSE(Quad->bUseAsyncCooking);
	// Without the ground material the floor shows its plain colour.
	EXPECT_TRUE(ColourOf(Quad, 0).Equals(Floor));
	EXPECT_TRUE(ColourOf(Quad, 1).Equals(Floor));
}

TEST(WorldBuilderTest, QuadWithTheGroundMaterialKeepsItsLooks)
{
	// Declared before the world, so it is destroyed after it and the material stays registered for
	// as long as the builder exists.
	FGroundMaterialAsset Asset;
	FBuilderTestWorld World;
	ARpgWorldBuilder* Builder = World.SpawnBuilder();
	UTexture2D* Planks = MakeDungeonFloorTexture(0);
	Builder->AddQuad(FBox2D(FVector2D(0, 0), FVector2D(100, 100)), 0.0f, Planks, FLinearColor::Red, false);
	// Differs from the first quad only in the last argument, which changes TileMetres from 4 to 7.
	Builder->AddQuad(FBox2D(FVector2D(0, 0), FVector2D(100, 100)), 0.0f, Planks, FLinearColor::Red, true);
	// Two quads with one texture give the texture, then the first material, then the second.
	// Adding the texture again for the second quad would make it four.
	ASSERT_EQ(Builder->GroundLooks.Num(), 3) << "the texture once, and a material per quad";
	EXPECT_EQ(Builder->GroundLooks[0], Planks);
	EXPECT_EQ(Planks->GetOuter(), Builder) << "the world keeps what it made alive";
	const TArray<UProceduralMeshComponent*> Meshes = ComponentsOf<UProceduralMeshComponent>(Builder);
	ASSERT_EQ(Meshes.Num(), 2);
	float Tile = 0.0f;
	ASSERT_TRUE(Meshes[0]->GetMaterial(0)->GetScalarParameterValue(FName("TileMetres"), Tile));
	EXPECT_FLOAT_EQ(Tile, 4.0f);
	// Reads slot 1 here and slot 0 above, so both the top and the underside are seen to carry the
	// ground material.
	ASSERT_TRUE(Meshes[1]->GetMaterial(1)->GetScalarParameterValue(FName("TileMetres"), Tile));
	EXPECT_FLOAT_EQ(Tile, 7.0f);
	EXPECT_EQ(Meshes[1]->GetMaterial(0)->GetShading(), EMaterialShading::Ground);
}

TEST(WorldBuilderTest, RegionGroundCoversTheStripWithTheTerrain)
{
	FNoGroundMaterial NoMaterial;
	FBuilderTestWorld World;
	ARpgWorldBuilder* Builder = World.SpawnBuilder();
	const FRpgWorldLayout Layout = OneRegionLayout("tundra");
	Builder->BuildRegionGround(Layout, Layout.Regions[0]);
	const TArray<UProceduralMeshComponent*> Meshes = ComponentsOf<UProceduralMeshComponent>(Builder);
	ASSERT_EQ(Meshes.Num(), 1);
	const FProcMeshSection* Top = Meshes[0]->GetProcMeshSection(0);
	const FProcMeshSection* Under = Meshes[0]->GetProcMeshSection(1);
	// The grid has 121 columns along x and 65 vertices along y in each. That makes 120 * 64 cells
	// of two triangles, which is the 15360 expected of both sections.
	ASSERT_EQ(Top->Vertices.Num(), 121 * 65);
	EXPECT_EQ(Top->NumTriangles(), 15360);
	EXPECT_EQ(Under->NumTriangles(), 15360);
	EXPECT_FALSE(Top->bEnableCollision);
	EXPECT_TRUE(Under->bEnableCollision);
	// These are the first vertex, the end of the first column, the start of the second, one inside
	// and the last. Index 3000 is column 46, row 10, so it lies at x = -6000 + 11500 = 5500 and y
	// = -8000 + 2500 = -5500. The last one lands on 24000, 8000.
	for (const int32 Index : {0, 64, 65, 3000, 121 * 65 - 1})
	{
		const FVector& V = Top->Vertices[Index];
		EXPECT_FLOAT_EQ(V.X, -6000.0f + 250.0f * (Index / 65));
		EXPECT_FLOAT_EQ(V.Y, -8000.0f + 250.0f * (Index % 65));
		EXPECT_FLOAT_EQ(V.Z, Layout.HeightAt(V.X, V.Y));
		EXPECT_NEAR(Top->Normals[Index].Size(), 1.0, 1e-6);
		EXPECT_TRUE(Top->UV0[Index].Equals(FVector2D(Index / 65, Index % 65)));
	}
	// The first triangle goes from the corner to its neighbour along x (65) and then to the one
	// diagonally across (66). The underside swaps the last two to face down.
	EXPECT_EQ(TArray<int32>({Top->Triangles[0], Top->Triangles[1], Top->Triangles[2]}), TArray<int32>({0, 65, 66}));
	EXPECT_EQ(TArray<int32>({Under->Triangles[0], Under->Triangles[1], Under->Triangles[2]}), TArray<int32>({0, 66, 65}));
	// No pack and no ground material: the generated texture is kept, the ground shows the biome's colour.
	EXPECT_TRUE(ColourOf(Meshes[0]).Equals(FindBiome(FName("tundra")).GroundColor));
	ASSERT_EQ(Builder->GroundLooks.Num(), 1);
	// Asking again with the same biome and builder has to return the object already made, so this
	// compares pointers and not pictures.
	EXPECT_EQ(Builder->GroundLooks[0], MakeBiomeGroundTexture(FName("tundra"), Builder));
}

TEST(WorldBuilderTest, EachCopyOfTheGameKeepsItsOwnGroundTextures)
{
	FNoGroundMaterial NoMaterial;
	const FRpgWorldLayout Layout = OneRegionLayout("swamp");
	// Held by pointer so that this world can be torn down halfway through the test while the
	// client's lives on.
	auto Host = std::make_unique<FBuilderTestWorld>();
	FBuilderTestWorld Client;
	ARpgWorldBuilder* HostBuilder = Host->SpawnBuilder();
	ARpgWorldBuilder* ClientBuilder = Client.SpawnBuilder();
	HostBuilder->BuildRegionGround(Layout, Layout.Regions[0]);
	ClientBuilder->BuildRegionGround(Layout, Layout.Regions[0]);
	ASSERT_EQ(HostBuilder->GroundLooks.Num(), 1);
	ASSERT_EQ(ClientBuilder->GroundLooks.Num(), 1);
	EXPECT_NE(HostBuilder->GroundLooks[0], ClientBuilder->GroundLooks[0]);
	// Weak pointers are taken before the host goes, since they can be asked afterwards whether
	// their object still exists. HostBuilder itself must not be used after the reset.
	TWeakObjectPtr<UObject> ClientTexture(ClientBuilder->GroundLooks[0]);
	TWeakObjectPtr<UObject> HostTexture(HostBuilder->GroundLooks[0]);
	Host.reset();
	EXPECT_FALSE(HostTexture.IsValid()) << "a world's textures go with it";
	EXPECT_TRUE(ClientTexture.IsValid()) << "and never take another copy's with them";
	// The upper-case name finds the client's existing texture, so the lookup ignores case and was
	// not emptied when the host's world went.
	EXPECT_EQ(MakeBiomeGroundTexture(FName("SWAMP"), ClientBuilder), ClientTexture.Get());
}

// An attempt uses up its random draws even when its spot is rejected. The stream's state after
// scattering thus depends on the number of attempts alone, and a changed road or town can't shift
// what is drawn later from the same stream.
TEST(WorldBuilderTest, PropsTakeSixDrawsPerAttemptAndStayOffTheRoad)
{
	struct FCase
	{
		const char* Biome;
		int32 Attempts;
		int32 Kinds;
	};
	for (const FCase& C : {FCase{"swamp", 700, 2}, FCase{"desert", 250, 2}, FCase{"glass_wastes", 400, 1}})
	{
		FBuilderTestWorld World;
		ARpgWorldBuilder* Builder = World.SpawnBuilder();
		const FRpgWorldLayout Layout = OneRegionLayout(C.Biome);
		FRandomStream Stream(1234);
		Builder->ScatterProps(Layout, Layout.Regions[0], Stream);
		FRandomStream Expected(1234);
		// Steps a second stream with the same seed by the expected number of draws, 700 * 6 = 4200
		// for the swamp. One draw more or less in ScatterProps makes the two states differ.
		for (int32 i = 0; i < C.Attempts * 6; ++i)
		{
			Expected.GetFraction();
		}
		EXPECT_EQ(Stream.GetCurrentState(), Expected.GetCurrentState()) << C.Biome;
		const int32 Placed = TotalInstances(Builder);
		EXPECT_GT(Placed, 0) << C.Biome;
		EXPECT_LT(Placed, C.Attempts) << C.Biome << ": some attempts fall on the road or in the town";
		// Props of one kind share mesh, colour and collision and so one component. It is an upper
		// limit because a kind might never be picked.
		EXPECT_LE(Builder->Shapes.Num(), C.Kinds);
		for (const auto& Pair : Builder->Shapes)
		{
			EXPECT_TRUE(Pair.Key.EndsWith("|1")) << "props are solid";
			for (int32 i = 0; i < Pair.Value->GetInstanceCount(); ++i)
			{
				const FVector L = InstanceAt(Pair.Value, i).GetLocation();
				EXPECT_FALSE(Layout.IsNearRoadOrTown(static_cast<float>(L.X), static_cast<float>(L.Y)));
			}
		}
	}
	// A biome without its own row scatters grey-brown rocks only.
	const TArray<FRpgPropKind> Rocks = ARpgWorldBuilder::PropsForBiome(FName("glass_wastes"));
	ASSERT_EQ(Rocks.Num(), 1);
	EXPECT_EQ(Rocks[0].Mesh, 1);
	EXPECT_TRUE(Rocks[0].Color.Equals(FLinearColor(0.35f, 0.35f, 0.32f, 1.0f)));
	EXPECT_EQ(ARpgWorldBuilder::PropsForBiome(FName("FOREST"))[0].Mesh, 3) << "biome rows ignore case";
}

// The four boxes overlap at the corners so that no gap is left. The long ones reach from 9000 -
// 14400 = -5400 to 23400 in x, which are the outer faces of the end boxes.
TEST(WorldBuilderTest, BoundaryIsFourInvisibleBlockingBoxes)
{
	FBuilderTestWorld World;
	ARpgWorldBuilder* Builder = World.SpawnBuilder();
	const FRpgWorldLayout Layout = OneRegionLayout("plains");
	Builder->BuildBoundary(Layout);
	const TArray<UBoxComponent*> Boxes = ComponentsOf<UBoxComponent>(Builder);
	ASSERT_EQ(Boxes.Num(), 4);
	// One region ends at x = 24000.
	const FVector Centres[4] = {{9000, -7300, 0}, {9000, 7300, 0}, {-5300, 0, 0}, {23300, 0, 0}};
	// Extents are half sizes: a side box centred on y = 7300 is 200 thick and its inner face is at
	// 7200. The end boxes reach 7400 in y, level with the outer faces of the side boxes.
	const FVector Extents[4] = {{14400, 100, 30000}, {14400, 100, 30000}, {100, 7400, 30000}, {100, 7400, 30000}};
	// Boxes are matched by index, so the order in which BuildBoundary creates them matters here:
	// low y, high y, low x, high x.
	for (int32 i = 0; i < 4; ++i)
	{
		EXPECT_TRUE(Boxes[i]->GetRelativeLocation().Equals(Centres[i], 1e-3)) << i << " " << *Boxes[i]->GetRelativeLocation().ToString();
		EXPECT_TRUE(Boxes[i]->GetUnscaledBoxExtent().Equals(Extents[i], 1e-3)) << i;
		EXPECT_EQ(Boxes[i]->GetCollisionProfileName(), FName("BlockAll"));
		EXPECT_EQ(Boxes[i]->GetCollisionObjectType(), ECC_WorldDynamic);
		EXPECT_TRUE(Boxes[i]->bHiddenInGame);
	}
}

TEST(WorldBuilderTest, LampsAndGatesLightTheirSurroundings)
{
	FBuilderTestWorld World;
	ARpgWorldBuilder* Builder = World.SpawnBuilder();
	Builder->AddLamp(FVector(100, 200, 300));
	// Added after the lamp, so its light comes second in the list and in the expected values
	// below.
	Builder->AddGate(FVector(0, 1000, 0), FVector2D(1, 0));
	const TArray<UPointLightComponent*> Lights = ComponentsOf<UPointLightComponent>(Builder);
	ASSERT_EQ(Lights.Num(), 2);
	struct FLightCase
	{
		FVector Location;
		float Intensity;
		float Radius;
		FLinearColor SrgbColour;
	};
	// The lamp's light sits 40 above the given point and the gate's 200 above it.
	const FLightCase Expected[2] = {{{100, 200, 340}, 60.0f, 1700.0f, FLinearColor(1.0f, 0.62f, 0.32f, 1.0f)}, {{0, 1000, 200}, 40.0f, 1000.0f, FLinearColor(0.35f, 0.75f, 1.0f, 1.0f)}};
	for (int32 i = 0; i < 2; ++i)
	{
		EXPECT_TRUE(Lights[i]->GetRelativeLocation().Equals(Expected[i].Location)) << i;
		EXPECT_FLOAT_EQ(Lights[i]->Intensity, Expected[i].Intensity);
		EXPECT_FLOAT_EQ(Lights[i]->AttenuationRadius, Expected[i].Radius);
		EXPECT_EQ(Lights[i]->IntensityUnits, ELightUnits::Candelas);
		EXPECT_FALSE(Lights[i]->CastShadows);
		EXPECT_EQ(Lights[i]->GetMobility(), EComponentMobility::Movable);
		// An unattached light takes the same colour through the same sRGB conversion, so the test
		// needs no converted numbers of its own.
		UPointLightComponent Reference;
		Reference.SetLightColor(Expected[i].SrgbColour, true);
		EXPECT_TRUE(Lights[i]->LightColor.Equals(Reference.LightColor)) << "given as sRGB";
	}
	// Two lamp pieces and five gate pieces, none of them in the way.
	EXPECT_EQ(TotalInstances(Builder), 7);
	for (const auto& Pair : Builder->Shapes)
	{
		EXPECT_TRUE(Pair.Key.EndsWith("|0")) << *Pair.Key;
	}
	// A gate facing along x is turned, its posts stand either side in y, 120 behind the point.
	const FLinearColor Stone(0.5f, 0.5f, 0.52f, 1.0f);
	// The posts are the only cylinders of this colour without collision, so the key finds just
	// those two. They stand 190 to either side of y = 1000, at 810 and 1190.
	UInstancedStaticMeshComponent* Posts = Builder->Shapes[ARpgWorldBuilder::ShapeKey(Builder->Cylinder, Stone, false)];
	ASSERT_EQ(Posts->GetInstanceCount(), 2);
	EXPECT_TRUE(InstanceAt(Posts, 0).GetLocation().Equals(FVector(-120, 810, 165)));
	EXPECT_TRUE(InstanceAt(Posts, 1).GetLocation().Equals(FVector(-120, 1190, 165)));
	UInstancedStaticMeshComponent* Lintel = Builder->Shapes[ARpgWorldBuilder::ShapeKey(Builder->Cube, Stone, false)];
	EXPECT_NEAR(InstanceAt(Lintel, 0).Rotator().Yaw, 90.0, 1e-4);
}

// Ground pictures come from the loaded pack's art/ground folder by region id.
TEST(WorldBuilderTest, GroundPictureFromThePackOrTheGeneratedFallback)
{
	FGroundMaterialAsset Asset;
	FTempFolder Pack("pack");
	// The content is a bitmap despite the file name.
	ASSERT_TRUE(WriteSolidBmp(Pack.File("art/ground/Moor.png"), 8, 8, 90, 120, 60));
	ASSERT_TRUE(WriteSolidBmp(Pack.File("art/ground/fen.png"), 8, 4, 90, 120, 60));
	// Lies in the pack's root, just where art/ground/../../escape.png would lead. The file exists,
	// so a texture size of 512 in that case shows that the id was refused and not merely that
	// nothing was found.
	ASSERT_TRUE(WriteSolidBmp(Pack.File("escape.png"), 8, 8, 90, 120, 60));

	struct FCase
	{
		const char* RegionId;
		int32 TextureSize;
		float TileMetres;
		const char* Warning;
	};
	// A texture size of 8 means that the pack's picture was used, 512 that the generated one took
	// its place. The 8x4 picture is found but turned down with a warning.
	const FCase Cases[] = {
		{"moor", 8, 7.0f, nullptr},  // found although its file name differs in case
		{"fen", 512, 7.0f, "is 8x4"},
		{"bog", 512, 7.0f, nullptr},  // no picture: silent
		{"../../escape", 512, 7.0f, "the id would leave the pack's art folder"},
	};
	for (const FCase& C : Cases)
	{
		FBuilderTestWorld World;
		URpgPackSubsystem* Packs = World.GameInstance->GetSubsystem<URpgPackSubsystem>();
		ASSERT_NE(Packs, nullptr);
		// Setting these two fields takes the place of loading a pack. It has to happen before
		// BuildRegionGround, which looks for the picture in this folder.
		Packs->bLoaded = true;
		Packs->PackDirectory = FString(Pack.Path.string().c_str());
		// One capture for each case, so warnings from an earlier region don't count towards this
		// one.
		FLogCapture Log;
		ARpgWorldBuilder* Builder = World.SpawnBuilder();
		const FRpgWorldLayout Layout = OneRegionLayout("desert", C.RegionId);
		Builder->BuildRegionGround(Layout, Layout.Regions[0]);
		// The texture comes first and its material second, and the casts below rely on that order.
		ASSERT_EQ(Builder->GroundLooks.Num(), 2) << C.RegionId;
		const UTexture2D* Texture = Cast<UTexture2D>(Builder->GroundLooks[0]);
		ASSERT_NE(Texture, nullptr);
		EXPECT_EQ(Texture->GetSizeX(), C.TextureSize) << C.RegionId;
		const UMaterialInterface* Material = Cast<UMaterialInterface>(Builder->GroundLooks[1]);
		ASSERT_NE(Material, nullptr);
		UTexture* Ground = nullptr;
		ASSERT_TRUE(Material->GetTextureParameterValue(FName("Ground"), Ground));
		EXPECT_EQ(Ground, Texture);
		float Tile = 0.0f;
		ASSERT_TRUE(Material->GetScalarParameterValue(FName("TileMetres"), Tile));
		EXPECT_FLOAT_EQ(Tile, C.TileMetres);
		UTexture* Rock = nullptr;
		EXPECT_TRUE(Material->GetTextureParameterValue(FName("Rock"), Rock));
		EXPECT_NE(Rock, nullptr) << "region ground always has rock";
		int32 Warnings = 0;
		// Starts as true when no warning is expected; the count of warnings then has to be 0 for
		// the case to pass.
		bool bFound = C.Warning == nullptr;
		for (const FLogLine& Line : Log.GetLines())
		{
			if (Line.Verbosity == ELogVerbosity::Warning)
			{
				++Warnings;
				bFound = bFound || (C.Warning && Line.Text.Contains(C.Warning));
			}
		}
		EXPECT_EQ(Warnings, C.Warning ? 1 : 0) << C.RegionId;
		EXPECT_TRUE(bFound) << C.RegionId;
	}
}
