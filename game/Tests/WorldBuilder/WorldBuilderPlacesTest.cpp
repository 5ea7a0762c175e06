/*
 * Builds towns, camps, landmarks and dungeons from small layouts and checks what the builder left
 * behind, by counting instances and components and measuring where they stand. The builder groups
 * shapes by mesh, colour and collision, and the helpers look groups up by that key, so the colours
 * here must match the builder's own. Several checks rely on build order, taking the first instance
 * or component as a known piece. The tests at the end share one world built from the sample pack,
 * which they read and don't change.
 */
#include "../World/WorldTestPacks.h"
#include "Components/BoxComponent.h"
#include "Components/InstancedStaticMeshComponent.h"
#include "Components/LightComponent.h"
#include "Components/ProceduralMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "RpgPackLoader.h"
#include "WorldBuilderTestWorld.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace WorldTestPacks;

namespace
{
// These colours are half of how shapes are found: a colour that differs from the builder's gives
// another key, and the lookup returns nothing instead of an error.
const FLinearColor Stone(0.5f, 0.5f, 0.52f, 1.0f);
const FLinearColor Glow(0.35f, 0.75f, 1.0f, 1.0f);
const FLinearColor Roof(0.45f, 0.16f, 0.10f, 1.0f);
const FLinearColor HouseWall(0.55f, 0.45f, 0.32f, 1.0f);
const FLinearColor Flame(1.0f, 0.45f, 0.08f, 1.0f);
const FLinearColor Canvas(0.62f, 0.55f, 0.40f, 1.0f);
const FLinearColor Blood(0.35f, 0.05f, 0.05f, 1.0f);
const FLinearColor CaveWalls(0.24f, 0.22f, 0.22f, 1.0f);
const FLinearColor CaveDecor(0.30f, 0.28f, 0.27f, 1.0f);
const FLinearColor CaveCeiling(0.16f, 0.15f, 0.15f, 1.0f);
const FLinearColor HallWalls(0.56f, 0.52f, 0.46f, 1.0f);
const FLinearColor HallDecor(0.38f, 0.27f, 0.17f, 1.0f);

// World transforms of the instances with one look, in index order, which tests use to pair
// instance k with house k. A look that was never built gives an empty array, so absence can be
// tested too.
TArray<FTransform> Instances(const ARpgWorldBuilder* Builder, const UStaticMesh* Mesh, const FLinearColor& Colour, bool bCollide)
{
	TArray<FTransform> Out;
	if (UInstancedStaticMeshComponent* const* Found = Builder->Shapes.Find(ARpgWorldBuilder::ShapeKey(Mesh, Colour, bCollide)))
	{
		for (int32 i = 0; i < (*Found)->GetInstanceCount(); ++i)
		{
			FTransform T;
			(*Found)->GetInstanceTransform(i, T, true);
			Out.Add(T);
		}
	}
	return Out;
}

// -1 counts everything, 1 the solid shapes and 0 those that let characters through.
int32 TotalInstances(const ARpgWorldBuilder* Builder, int32 bCollide = -1)
{
	int32 N = 0;
	for (const auto& Pair : Builder->Shapes)
	{
		// The collision flag is the last part of the shape key, so the suffix is enough to tell
		// solid from ghost.
		const bool bSolid = Pair.Key.EndsWith("|1");
		if (bCollide < 0 || bSolid == (bCollide == 1))
		{
			N += Pair.Value->GetInstanceCount();
		}
	}
	return N;
}

template <typename T>
int32 CountOf(const AActor* Actor)
{
	TArray<T*> Out;
	Actor->GetComponents(Out);
	return Out.Num();
}

// The pack has no map entry for its region, yet the layout still gets a town, as the town test
// asserts before using it.
FRpgWorldLayout OneTownLayout()
{
	FRpgPack Pack;
	Pack.Manifest.Seed = 7;
	Pack.World.Regions.Add(Region("moor", "The Moor", "plains", 1, 4));
	return FRpgWorldLayout::Make(Pack, false);
}
} // namespace

TEST(WorldBuilderPlacesTest, TownHasEightHousesRoundItsCentreAndAWell)
{
	FBuilderTestWorld World;
	ARpgWorldBuilder* Builder = World.SpawnBuilder();
	const FRpgWorldLayout Layout = OneTownLayout();
	ASSERT_EQ(Layout.Towns.Num(), 1);
	// The town's centre is at x = y = 0, which is why angles below are taken straight from a
	// body's own coordinates.
	const FVector C = Layout.Towns[0].Location;
	EXPECT_TRUE(C.Equals(FVector(0, 0, 20)));
	Builder->BuildTown(Layout, Layout.Towns[0]);

	const TArray<FTransform> Bodies = Instances(Builder, Builder->Cube, HouseWall, true);
	const TArray<FTransform> Roofs = Instances(Builder, Builder->Cone, Roof, true);
	ASSERT_EQ(Bodies.Num(), 8);
	ASSERT_EQ(Roofs.Num(), 8);
	const float Angles[8] = {35, 75, 115, 150, 215, 250, 290, 325};
	for (int32 k = 0; k < 8; ++k)
	{
		const FVector Body = Bodies[k].GetLocation();
		EXPECT_NEAR(FVector::Dist2D(Body, C), 1150.0, 0.01) << k;
		// atan2 gives -180..180 degrees, so houses on the negative y side need a full turn added:
		// the one at 215 comes out as -145 first.
		EXPECT_NEAR(FMath::RadiansToDegrees(std::atan2(Body.Y, Body.X)) + (Body.Y < 0 ? 360.0 : 0.0), Angles[k], 1e-3) << k;
		// On the flattened town ground, close to 20 so near the centre.
		const float H = Layout.HeightAt(static_cast<float>(Body.X), static_cast<float>(Body.Y));
		EXPECT_NEAR(H, 20.0f, 5.0f) << k;
		// The body is 300 tall and sunk 20 into the ground. With H = 20 its centre is at 150 and
		// its top at 300; the roof, 250 tall, has its centre at 20 + 280 + 125 = 425 and so starts
		// exactly at 300.
		EXPECT_NEAR(Body.Z, H - 20.0f + 150.0f, 1e-3) << k;
		EXPECT_NEAR(Roofs[k].GetLocation().Z, H + 280.0f + 125.0f, 1e-3) << k;
		EXPECT_TRUE(Bodies[k].GetScale3D().Equals(FVector(k % 2 ? 5 : 4, 4, 3)));
		EXPECT_TRUE(Roofs[k].GetScale3D().Equals(FVector(k % 2 ? 7.5 : 6, 6, 2.5)));
		// Yaw may come back a full turn away from the expected angle: 325 + 90 = 415 is the same
		// heading as 55. Normalising the difference removes that.
		EXPECT_NEAR(FRotator::NormalizeAxis(Bodies[k].Rotator().Yaw - (Angles[k] + 90.0)), 0.0, 1e-3) << k;
	}
	const TArray<FTransform> Well = Instances(Builder, Builder->Cylinder, Stone, true);
	ASSERT_EQ(Well.Num(), 1);
	EXPECT_TRUE(Well[0].GetLocation().Equals(FVector(300, -350, 10 + 45), 1e-3));
	// 8 bodies, 8 roofs and the well: a stray extra shape fails here even if its look is not one
	// of those checked above.
	EXPECT_EQ(TotalInstances(Builder), 17);
}

TEST(WorldBuilderPlacesTest, MarkersAndOpenCampsButNotDungeonEncounters)
{
	FBuilderTestWorld World;
	ARpgWorldBuilder* Builder = World.SpawnBuilder();
	const FRpgWorldLayout Layout = FRpgWorldLayout::Make(Generated(3, 41), false);
	int32 OpenCamps = 0;
	for (const FRpgLayoutCamp& Camp : Layout.Camps)
	{
		// A camp with a site index belongs to a dungeon and must get no fire or tents from the
		// region markers.
		OpenCamps += Camp.SiteIndex == -1 ? 1 : 0;
	}
	ASSERT_GT(OpenCamps, 0);
	ASSERT_LT(OpenCamps, Layout.Camps.Num()) << "the fixture has dungeon encounters too";
	Builder->BuildRegionMarkers(Layout);
	EXPECT_EQ(Instances(Builder, Builder->Cube, Stone, true).Num(), 3);
	const TArray<FTransform> Pillars = Instances(Builder, Builder->Cylinder, Glow, true);
	ASSERT_EQ(Pillars.Num(), 3);
	EXPECT_TRUE(Pillars[1].GetLocation().Equals(Layout.Regions[1].Marker + FVector(0, 0, 30 + 225), 1e-3));
	// Collision is part of the key, so these ghost cylinders are counted apart from any solid
	// stone ones.
	EXPECT_EQ(Instances(Builder, Builder->Cylinder, Stone, false).Num(), OpenCamps) << "fire rings";
	EXPECT_EQ(Instances(Builder, Builder->Sphere, Flame, false).Num(), OpenCamps) << "flames";
	const TArray<FTransform> Tents = Instances(Builder, Builder->Cone, Canvas, true);
	ASSERT_EQ(Tents.Num(), 2 * OpenCamps);
	// Pairs the first tent with the first camp, so it needs camp 0 to be an open one and camps to
	// be built in layout order.
	EXPECT_NEAR(FVector::Dist2D(Tents[0].GetLocation(), Layout.Camps[0].Location), 750.0, 0.05);
}

TEST(WorldBuilderPlacesTest, LandmarksByKindIgnoringCase)
{
	struct FCase
	{
		const char* Kind;
		int32 Solid;
		int32 Ghost;
	};
	const FCase Cases[] = {
		{"tower", 2, 0}, {"TOWER", 2, 0}, {"ruin", 5, 0}, {"Shrine", 6, 1}, {"standing_stones", 7, 0},
		{"statue", 3, 0}, {"obelisk", 3, 0}, {"great_tree", 2, 0}, {"crater", 12, 1}, {"cave", 1, 1},
		{"watchtower", 4, 0},  // a row's word inside a longer one matches no row
		{"cairn", 4, 0},
	};
	FRpgPack Pack = Generated(1, 5);
	// Generated gives landmarks to odd regions only, so region 0 has none until one is put in
	// here.
	Pack.Map[0].Landmarks = {Landmark("mark", 0.5f, "left")};
	const FRpgWorldLayout Base = FRpgWorldLayout::Make(Pack, false);
	ASSERT_EQ(Base.Landmarks.Num(), 1);
	for (const FCase& C : Cases)
	{
		// A new world for each kind, because the totals below cover everything its builder has
		// made.
		FBuilderTestWorld World;
		ARpgWorldBuilder* Builder = World.SpawnBuilder();
		// Only the kind changes on a copy of the landmark, so place and ground are the same for
		// all rows.
		FRpgLayoutLandmark Mark = Base.Landmarks[0];
		Mark.Kind = FName(C.Kind);
		Builder->BuildLandmark(Base, Mark);
		EXPECT_EQ(TotalInstances(Builder, 1), C.Solid) << C.Kind;
		EXPECT_EQ(TotalInstances(Builder, 0), C.Ghost) << C.Kind;
	}
	// The cave's mouth opens toward the road: this landmark lies on the lower-y side.
	FBuilderTestWorld World;
	ARpgWorldBuilder* Builder = World.SpawnBuilder();
	FRpgLayoutLandmark Cave = Base.Landmarks[0];
	Cave.Kind = FName("cave");
	Builder->BuildLandmark(Base, Cave);
	const TArray<FTransform> Mouth = Instances(Builder, Builder->Cube, FLinearColor(0.02f, 0.02f, 0.02f, 1.0f), false);
	ASSERT_EQ(Mouth.Num(), 1);
	// The mouth is 560 further along +y than the landmark itself, which is the road's direction
	// from this side.
	EXPECT_NEAR(Mouth[0].GetLocation().Y, static_cast<float>(Cave.Location.Y) + 560.0f, 1e-3);
}

namespace
{
struct FSiteCounts
{
	int32 Lights = 0;
	int32 Quads = 0;
	int32 Spires = 0;
	int32 Ceilings = 0;
	int32 Pillars = 0;
	int32 WallPieces = 0;
	// How many random numbers the rooms used up. A change here shifts whatever is later drawn from
	// the same stream.
	uint32 DrawsTaken = 0;
};

// Builds one site's rooms and gathers the counts. The world comes from the caller because the
// returned builder lives in it and is still inspected afterwards.
FSiteCounts BuildRooms(const FRpgWorldLayout& Layout, const FRpgLayoutSite& Site, ARpgWorldBuilder*& OutBuilder, FBuilderTestWorld& World)
{
	ARpgWorldBuilder* Builder = World.SpawnBuilder();
	OutBuilder = Builder;
	FRandomStream Stream(321);
	Builder->BuildDungeonRooms(Layout, Site, Stream);
	FRandomStream Fresh(321);
	FSiteCounts Counts;
	// The stream doesn't report its draws, so a second one with the same seed is stepped until the
	// states agree, and the steps are the answer. The cap of 1000 ends the loop if the state is
	// never met.
	while (Fresh.GetCurrentState() != Stream.GetCurrentState() && Counts.DrawsTaken < 1000)
	{
		Fresh.GetFraction();
		++Counts.DrawsTaken;
	}
	Counts.Lights = CountOf<UPointLightComponent>(Builder);
	Counts.Quads = CountOf<UProceduralMeshComponent>(Builder);
	const bool bUnder = Site.bUnderground;
	// The look depends on the kind of site: above ground this searches for cones in the hall's
	// colour, where none are expected.
	Counts.Spires = Instances(Builder, Builder->Cone, bUnder ? CaveDecor : HallDecor, true).Num();
	Counts.Ceilings = Instances(Builder, Builder->Cube, CaveCeiling, true).Num();
	Counts.Pillars = Instances(Builder, Builder->Cube, HallDecor, true).Num();
	Counts.WallPieces = Instances(Builder, Builder->Cube, bUnder ? CaveWalls : HallWalls, true).Num();
	return Counts;
}
} // namespace

TEST(WorldBuilderPlacesTest, UndergroundAndAboveGroundDungeonRooms)
{
	// The dungeon test gives a practice site underground and one above ground.
	const FRpgWorldLayout Layout = FRpgWorldLayout::Make(Generated(1, 12), true);
	const FRpgLayoutSite* Under = nullptr;
	const FRpgLayoutSite* Above = nullptr;
	for (const FRpgLayoutSite& Site : Layout.Sites)
	{
		(Site.bUnderground ? Under : Above) = &Site;
	}
	// The loop keeps the last site of each kind, and both kinds are needed for the comparison.
	ASSERT_TRUE(Under && Above);
	{
		FBuilderTestWorld World;
		ARpgWorldBuilder* Builder = nullptr;
		const FSiteCounts C = BuildRooms(Layout, *Under, Builder, World);
		const int32 N = Under->Rooms.Num();
		EXPECT_EQ(C.Lights, 2 * N + 2) << "two lamps a room and the two gates";
		EXPECT_EQ(C.Spires, 2 * N);
		// Four draws a room, so 4 rooms use 16. The above-ground site must use none.
		EXPECT_EQ(C.DrawsTaken, static_cast<uint32>(4 * N));
		// Rooms form a chain, so N rooms have N - 1 corridors; the floor and wall counts below use
		// the same rule.
		EXPECT_EQ(C.Ceilings, N + (N - 1)) << "rooms and corridors";
		EXPECT_EQ(C.Pillars, 0);
		EXPECT_EQ(C.Quads, N + (N - 1)) << "room and corridor floors, no grounds";
		// Four walls a room, two pieces more for each doorway (two per corridor), two walls a corridor.
		EXPECT_EQ(C.WallPieces, 4 * N + 4 * (N - 1) + 2 * (N - 1));
	}
	{
		FBuilderTestWorld World;
		ARpgWorldBuilder* Builder = nullptr;
		const FSiteCounts C = BuildRooms(Layout, *Above, Builder, World);
		const int32 N = Above->Rooms.Num();
		EXPECT_EQ(C.Lights, 2) << "only the gates";
		EXPECT_EQ(C.Spires, 0);
		EXPECT_EQ(C.DrawsTaken, 0u);
		EXPECT_EQ(C.Ceilings, 0);
		EXPECT_EQ(C.Pillars, 4 * N);
		EXPECT_EQ(C.Quads, 1 + N + (N - 1)) << "one grounds quad under the whole area";
		EXPECT_EQ(C.WallPieces, 4 * N + 4 * (N - 1) + 2 * (N - 1));
		TArray<UProceduralMeshComponent*> Quads;
		Builder->GetComponents(Quads);
		// Relies on the grounds being the first mesh the builder adds. Vertices 0 and 2 are
		// opposite corners, so together they fix the whole rectangle, and it lies 3 below the
		// floor height so as not to share a plane with floors at that height.
		const FProcMeshSection* Grounds = Quads[0]->GetProcMeshSection(0);
		EXPECT_TRUE(Grounds->Vertices[0].Equals(FVector(Above->Area.Min.X, Above->Area.Min.Y, Above->FloorZ - 3.0f)));
		EXPECT_TRUE(Grounds->Vertices[2].Equals(FVector(Above->Area.Max.X, Above->Area.Max.Y, Above->FloorZ - 3.0f)));
	}
}

TEST(WorldBuilderPlacesTest, DoorwaysOnlyInTheWallsTheDoorBitsName)
{
	const FRpgWorldLayout Layout = FRpgWorldLayout::Make(Generated(1, 77), true);
	for (const FRpgLayoutSite& Site : Layout.Sites)
	{
		FBuilderTestWorld World;
		ARpgWorldBuilder* Builder = World.SpawnBuilder();
		FRandomStream Stream(1);
		Builder->BuildDungeonRooms(Layout, Site, Stream);
		const TArray<FTransform> Pieces = Instances(Builder, Builder->Cube, Site.bUnderground ? CaveWalls : HallWalls, true);
		// A lintel is known by its shape: centred on the given spot, 1.7 in height scale and 330 +
		// 85 above the floor. That is a piece 170 tall over an opening 330 high, reaching up to
		// 500. The 0 passed as height is ignored by Dist2D.
		auto HasLintelAt = [&](double X, double Y) {
			for (const FTransform& T : Pieces)
			{
				if (FVector::Dist2D(T.GetLocation(), FVector(X, Y, 0)) < 0.5 && FMath::Abs(T.GetScale3D().Z - 1.7) < 1e-4 && FMath::Abs(T.GetLocation().Z - (Site.FloorZ + 330 + 85)) < 1e-3)
				{
					return true;
				}
			}
			return false;
		};
		for (const FRpgLayoutRoom& Room : Site.Rooms)
		{
			// Wall centres run 30 outside the room: a room centred on x = 1000 with HalfX 600 has
			// them at 370 and 1630.
			const double X0 = static_cast<float>(Room.Center.X - Room.HalfX - 30.0);
			const double X1 = static_cast<float>(Room.Center.X + Room.HalfX + 30.0);
			const double Y0 = static_cast<float>(Room.Center.Y - Room.HalfY - 30.0);
			const double Y1 = static_cast<float>(Room.Center.Y + Room.HalfY + 30.0);
			// The door bits are 8 for the low y wall, 4 for high y, 2 for low x and 1 for high x.
			// A mask of 3 means doorways in both x walls. Comparing for equality catches a missing
			// doorway as well as one too many.
			EXPECT_EQ(HasLintelAt((X0 + X1) / 2, Y0), (Room.DoorMask & 8) != 0);
			EXPECT_EQ(HasLintelAt((X0 + X1) / 2, Y1), (Room.DoorMask & 4) != 0);
			EXPECT_EQ(HasLintelAt(X0, (Y0 + Y1) / 2), (Room.DoorMask & 2) != 0);
			EXPECT_EQ(HasLintelAt(X1, (Y0 + Y1) / 2), (Room.DoorMask & 1) != 0);
		}
	}
}

TEST(WorldBuilderPlacesTest, BossRoomPillarsStandNineHundredFromItsCentre)
{
	const FRpgWorldLayout Layout = FRpgWorldLayout::Make(Generated(1, 3), false);
	ASSERT_EQ(Layout.Sites.Num(), 1);
	const FRpgLayoutSite& Site = Layout.Sites[0];
	ASSERT_TRUE(Layout.Camps.IsValidIndex(Site.BossCamp));
	ASSERT_TRUE(Layout.Camps[Site.BossCamp].bBoss);
	FBuilderTestWorld World;
	ARpgWorldBuilder* Builder = World.SpawnBuilder();
	FRandomStream Stream(9);
	Builder->BuildDungeonRooms(Layout, Site, Stream);
	const TArray<FTransform> Pillars = Instances(Builder, Builder->Cylinder, Blood, true);
	ASSERT_EQ(Pillars.Num(), 6);
	// The boss room is the last of the chain, so the pillars are measured from its centre.
	const FRpgLayoutRoom& Last = Site.Rooms.Last();
	for (const FTransform& T : Pillars)
	{
		EXPECT_NEAR(FVector::Dist2D(T.GetLocation(), Last.Center), 900.0, 0.01);
		EXPECT_NEAR(T.GetLocation().Z, Last.Center.Z + 220.0, 1e-3);
	}
	// Applies only if this seed's site is a cave, since halls have no lamps or campfires to count.
	if (Site.bUnderground)
	{
		// Every other encounter of a cave gets a campfire; the lamp heads share the flame's look.
		int32 Ordinary = 0;
		for (const FRpgLayoutRoom& Room : Site.Rooms)
		{
			// A room may have no camp at all, so the index is tested before it is used. With 4
			// rooms and 2 ordinary camps the expected count is 8 + 2 = 10.
			Ordinary += Layout.Camps.IsValidIndex(Room.CampIndex) && !Layout.Camps[Room.CampIndex].bBoss ? 1 : 0;
		}
		EXPECT_EQ(Instances(Builder, Builder->Sphere, Flame, false).Num(), 2 * Site.Rooms.Num() + Ordinary);
	}
}

TEST(WorldBuilderPlacesTest, EntrancesStandAwayFromTheRoad)
{
	for (const bool bUnderground : {true, false})
	{
		FBuilderTestWorld World;
		ARpgWorldBuilder* Builder = World.SpawnBuilder();
		const FRpgWorldLayout Layout = FRpgWorldLayout::Make(Generated(1, 12), true);
		// A copy, so that one and the same place can be built as a cave and as a hall.
		FRpgLayoutSite Site = Layout.Sites[0];
		Site.bUnderground = bUnderground;
		Builder->BuildDungeonEntrance(Layout, Site);
		EXPECT_EQ(CountOf<UPointLightComponent>(Builder), 2);
		const double X = Site.Location.X;
		const double Y = Site.Location.Y;
		// Side carries the sign that turns an offset away from the road, so the same distance
		// works on both sides.
		const double S = Site.Side;
		if (bUnderground)
		{
			EXPECT_EQ(TotalInstances(Builder, 1), 4) << "mound, two posts, lintel";
			EXPECT_EQ(TotalInstances(Builder, 0), 1 + 4) << "the mouth and the lamps";
			const TArray<FTransform> Mound = Instances(Builder, Builder->Sphere, Stone, true);
			ASSERT_EQ(Mound.Num(), 1);
			// Rounded to float first because the height is sampled at this y; a different rounding
			// could read a slightly different height.
			const float MY = static_cast<float>(Y + 700.0 * S);
			EXPECT_NEAR(Mound[0].GetLocation().Y, MY, 1e-3);
			// The two 350s cancel: the mound's centre is at ground height, so the lower half of
			// the sphere is buried.
			EXPECT_NEAR(Mound[0].GetLocation().Z, Layout.HeightAt(static_cast<float>(X), MY) - 350.0f + 350.0f, 1e-3);
		}
		else
		{
			EXPECT_EQ(TotalInstances(Builder, 1), 1 + 6 + 2 + 2) << "hall, merlons, towers and roofs";
			EXPECT_EQ(TotalInstances(Builder, 0), 1 + 4) << "the door and the lamps";
			const TArray<FTransform> Hall = Instances(Builder, Builder->Cube, FLinearColor(0.56f, 0.53f, 0.48f, 1.0f), true);
			// Hall and merlons share one look, 1 + 6 = 7. The check below takes the first instance
			// as the hall, so it must be built before its merlons.
			ASSERT_EQ(Hall.Num(), 7);
			EXPECT_NEAR(Hall[0].GetLocation().Y, static_cast<float>(Y + 650.0 * S), 1e-3);
		}
	}
}

// The sample pack's whole world, built once for the checks below.
class SamplePackWorldTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		TArray<FString> Problems;
		FRpgPack Pack;
		ASSERT_TRUE(LoadPackFromDirectory(WorldTestPacks::InTree("packs/sample"), Pack, Problems));
		Layout = new FRpgWorldLayout(FRpgWorldLayout::Make(Pack, false));
		World = new FBuilderTestWorld();
		Builder = World->SpawnBuilder();
		// Times the build alone, without loading the pack or making the layout. The figure is
		// printed, not tested, so a slow machine doesn't fail.
		const auto Start = std::chrono::steady_clock::now();
		Builder->Build(*Layout);
		BuildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
		std::printf("The sample pack's world took %.2f s to build\n", BuildSeconds);
	}
	static void TearDownTestSuite()
	{
		// The builder is not deleted separately: it was spawned in this world, so its pointer is
		// just cleared.
		delete World;
		delete Layout;
		World = nullptr;
		Layout = nullptr;
		Builder = nullptr;
	}

	// Static because googletest makes a new fixture object for each test, while the built world
	// has to outlast them.
	static FRpgWorldLayout* Layout;
	static FBuilderTestWorld* World;
	static ARpgWorldBuilder* Builder;
	static double BuildSeconds;
};
FRpgWorldLayout* SamplePackWorldTest::Layout = nullptr;
FBuilderTestWorld* SamplePackWorldTest::World = nullptr;
ARpgWorldBuilder* SamplePackWorldTest::Builder = nullptr;
double SamplePackWorldTest::BuildSeconds = 0.0;

TEST_F(SamplePackWorldTest, EveryPieceOfTheLayoutIsThere)
{
	// A pack that fails to load ends the set-up early and leaves this pointer null.
	ASSERT_NE(Builder, nullptr);
	ASSERT_FALSE(Layout->Regions.IsEmpty());
	int32 Lights = 0;
	int32 Quads = 0;
	for (const FRpgLayoutSite& Site : Layout->Sites)
	{
		const int32 N = Site.Rooms.Num();
		// Two entrance lamps and two gates for each site, and two lamps a room in caves. A cave of
		// 4 rooms adds 12 lights and 7 quads; a hall of 4 rooms adds 4 lights and 8 quads, one of
		// them its grounds.
		Lights += 2 + 2 + (Site.bUnderground ? 2 * N : 0);
		Quads += (Site.bUnderground ? 0 : 1) + N + (N - 1);
	}
	EXPECT_EQ(CountOf<UPointLightComponent>(Builder), Lights) << "entrance lamps, gates and cave lamps";
	EXPECT_EQ(CountOf<UProceduralMeshComponent>(Builder), Layout->Regions.Num() + Quads);
	EXPECT_EQ(CountOf<UBoxComponent>(Builder), 4);
	EXPECT_EQ(Instances(Builder, Builder->Cube, HouseWall, true).Num(), 8 * Layout->Towns.Num());
	EXPECT_EQ(Instances(Builder, Builder->Cylinder, Glow, true).Num(), Layout->Regions.Num()) << "a glowing pillar per region";
	EXPECT_LT(Builder->Shapes.Num(), 100) << "one component per look, not per shape";
	EXPECT_GT(TotalInstances(Builder), 1000);
}

TEST_F(SamplePackWorldTest, GroundCollidesUnderneathAndWallsCloseTheStrip)
{
	TArray<UProceduralMeshComponent*> Meshes;
	Builder->GetComponents(Meshes);
	ASSERT_GE(Meshes.Num(), Layout->Regions.Num());
	for (int32 i = 0; i < Layout->Regions.Num(); ++i)
	{
		// Each region's mesh has two sections: section 0 has no collision and section 1 carries
		// it. The index i also assumes that region grounds are the first meshes added, in region
		// order.
		EXPECT_FALSE(Meshes[i]->GetProcMeshSection(0)->bEnableCollision);
		EXPECT_TRUE(Meshes[i]->GetProcMeshSection(1)->bEnableCollision);
		EXPECT_FLOAT_EQ(Meshes[i]->GetProcMeshSection(0)->Vertices[0].X, Layout->Regions[i].StartX);
		EXPECT_EQ(Meshes[i]->GetCollisionProfileName(), FName("BlockAll"));
	}
	TArray<UBoxComponent*> Boxes;
	Builder->GetComponents(Boxes);
	ASSERT_EQ(Boxes.Num(), 4);
	// The walls are told apart by the order they were added, so a changed order in the builder
	// shows up here.
	EXPECT_FLOAT_EQ(Boxes[2]->GetRelativeLocation().X, -5300.0f) << "west wall";
	EXPECT_FLOAT_EQ(Boxes[3]->GetRelativeLocation().X, Layout->EndX() - 700.0f) << "east wall";
	// Every player-facing solid shape collides, every ghost piece lets characters through.
	for (const auto& Pair : Builder->Shapes)
	{
		EXPECT_EQ(Pair.Value->GetCollisionProfileName(), FName(Pair.Key.EndsWith("|1") ? "BlockAll" : "NoCollision")) << *Pair.Key;
	}
}

TEST_F(SamplePackWorldTest, TheSameLayoutBuildsTheSameWorld)
{
	FBuilderTestWorld Other;
	ARpgWorldBuilder* Again = Other.SpawnBuilder();
	Again->Build(*Layout);
	// Equal sizes, together with each key being found in the other map below, mean that both
	// worlds have the same set of looks.
	ASSERT_EQ(Again->Shapes.Num(), Builder->Shapes.Num());
	for (const auto& Pair : Builder->Shapes)
	{
		UInstancedStaticMeshComponent* const* Twin = Again->Shapes.Find(Pair.Key);
		ASSERT_NE(Twin, nullptr) << *Pair.Key;
		ASSERT_EQ((*Twin)->GetInstanceCount(), Pair.Value->GetInstanceCount()) << *Pair.Key;
		for (int32 i = 0; i < Pair.Value->GetInstanceCount(); ++i)
		{
			FTransform A;
			FTransform B;
			Pair.Value->GetInstanceTransform(i, A, true);
			(*Twin)->GetInstanceTransform(i, B, true);
			// Compared exactly, without a tolerance, and index by index: the same layout must give
			// the same numbers in the same order.
			ASSERT_TRUE(A.GetLocation() == B.GetLocation() && A.GetScale3D() == B.GetScale3D()) << *Pair.Key << " " << i;
		}
	}
}
