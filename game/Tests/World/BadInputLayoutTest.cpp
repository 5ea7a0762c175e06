/*
 * Feeds FRpgWorldLayout::Make packs with absurd levels, seeds, positions and enemy lists, and
 * checks that the layout stays usable. The first test spoils a fresh generated pack per case,
 * builds it in both modes and passes the result to CheckSound, which asks for finite points and
 * heights and for sites and landmarks between the walls. The other two pin exact positions where
 * the ordinary placement rule would leave the walls: crowded boss sites and landmarks at a
 * region's edge.
 */
#include "RpgLayoutDump.h"
#include "RpgWorldLayout.h"
#include "WorldTestPacks.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace WorldTestPacks;

namespace
{
// The world starts at X = -6000, and this wall stands 800 inside it, just as the east wall stands
// 800 short of EndX().
constexpr float WestWall = -5200.0f;
constexpr float Inf = std::numeric_limits<float>::infinity();

bool Finite(const FVector& V)
{
	// Rejects NaN as well as both infinities.
	return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}

// Whatever the pack holds: every point finite, every door and landmark inside the walls, heights finite.
void CheckSound(const FRpgWorldLayout& L, const char* What)
{
	// The east wall moves with the number of regions, so it has to come from the layout: one
	// region ends at 24000, which puts the wall at 23200.
	const float EastWall = L.EndX() - 800.0f;
	for (const FRpgLayoutTown& Town : L.Towns)
	{
		EXPECT_TRUE(Finite(Town.Location)) << What;
	}
	for (const FRpgLayoutCamp& Camp : L.Camps)
	{
		EXPECT_TRUE(Finite(Camp.Location)) << What;
		// A camp with nothing to spawn must not be created at all, so a pack without enemies may
		// have no camps but never an empty one.
		EXPECT_GT(Camp.EnemyIds.Num(), 0) << What;
	}
	for (const FRpgLayoutLandmark& Landmark : L.Landmarks)
	{
		EXPECT_TRUE(Finite(Landmark.Location)) << What;
		EXPECT_GT(Landmark.Location.X, WestWall) << What;
		EXPECT_LT(Landmark.Location.X, EastWall) << What;
	}
	for (const FRpgLayoutSite& Site : L.Sites)
	{
		EXPECT_TRUE(Finite(Site.Location) && Finite(Site.Approach) && Finite(Site.EntryPoint) && Finite(Site.LastGatePoint)) << What;
		EXPECT_GT(Site.Location.X, WestWall) << What;
		EXPECT_LT(Site.Location.X, EastWall) << What;
		EXPECT_TRUE(Site.Rooms.Num() == 5 || Site.Rooms.Num() == 6) << What;
	}
	for (const FVector& P : L.FlattenPoints)
	{
		EXPECT_TRUE(Finite(P)) << What;
	}
	// The grid reaches past both ends of the world, since heights must be finite outside the walls
	// too. The ASSERT inside leaves this function at the first bad height, and the caller goes on
	// with its next layout.
	for (float X = -7000.0f; X < L.EndX() + 1000.0f; X += 1700.0f)
	{
		for (float Y = -9000.0f; Y <= 9000.0f; Y += 900.0f)
		{
			ASSERT_TRUE(std::isfinite(L.HeightAt(X, Y))) << What << " at " << X << ", " << Y;
		}
	}
}

struct FBadCase
{
	const char* What;
	// Changes the pack in place, before the layout is made from it.
	std::function<void(FRpgPack&)> Spoil;
};

TEST(LayoutBadInput, ExtremePacksGiveSoundLayouts)
{
	// Several cases aim at arithmetic limits. A level range from -2000000000 to 2147483647 spans
	// 4147483647, more than an int32 holds; a seed of 2147483645 overflows once 3 is added; and
	// 2^62 + 12345 has no exact double. The reversed ranges swap the ends and then add 10, so 3 to
	// 9 becomes 19 to 3 and even a one-level range ends up reversed. The "horde" bosses all share
	// one id, which tests duplicates as well as crowding.
	const FBadCase Cases[] = {
		{"reversed level ranges", [](FRpgPack& P) { for (FRpgRegion& R : P.World.Regions) { std::swap(R.MinLevel, R.MaxLevel); R.MinLevel += 10; } for (FRpgEnemyDef& E : P.Enemies) { E.MinLevel = 40; E.MaxLevel = -3; } }},
		{"levels in the millions", [](FRpgPack& P) { P.World.Regions[0].MinLevel = -2000000000; P.World.Regions[0].MaxLevel = 2147483647; for (FRpgEnemyDef& E : P.Enemies) { E.MinLevel = INT32_MIN; E.MaxLevel = INT32_MAX; } }},
		{"huge levels everywhere", [](FRpgPack& P) { for (FRpgRegion& R : P.World.Regions) { R.MinLevel = R.MaxLevel = INT32_MAX; } for (FRpgEnemyDef& E : P.Enemies) { E.MinLevel = E.MaxLevel = INT32_MIN; } }},
		{"landmarks far outside", [](FRpgPack& P) {
			 FRpgMapRegion& M = P.Map[1];
			 for (const float Position : {-1e30f, 1e30f, -3.0f, 40.0f, Inf, -Inf, NAN, 0.0f, 1.0f})
			 {
				 M.Landmarks.Add(Landmark("far", Position, "left"));
			 }
		 }},
		{"seed beyond 2^53", [](FRpgPack& P) { P.Manifest.Seed = (int64{1} << 62) + 12345; }},
		{"negative seed", [](FRpgPack& P) { P.Manifest.Seed = INT64_MIN + 3; }},
		{"seed near the int32 limit", [](FRpgPack& P) { P.Manifest.Seed = 2147483645; }},
		{"40 bosses in one region", [](FRpgPack& P) { for (int32 i = 0; i < 40; ++i) { P.Enemies.Add(Enemy("horde", {"region_0"}, 1, 1, true, "The Horde")); } }},
		{"40 bosses in the last region", [](FRpgPack& P) { for (int32 i = 0; i < 40; ++i) { P.Enemies.Add(Enemy("horde", {"region_2"}, 1, 1, true)); } }},
		{"no enemies at all", [](FRpgPack& P) { P.Enemies.Reset(); }},
		{"only bosses", [](FRpgPack& P) { for (FRpgEnemyDef& E : P.Enemies) { E.bIsBoss = true; } }},
		{"map entries for no region and empty names", [](FRpgPack& P) { P.Map.Add(MapEntry("nowhere", true, "")); for (FRpgRegion& R : P.World.Regions) { R.Name = ""; R.Id = FName(); } }},
	};
	for (const FBadCase& Case : Cases)
	{
		// A new pack for each case keeps one case's damage out of the next.
		FRpgPack Pack = Generated(3, 77);
		Case.Spoil(Pack);
		for (const bool bTest : {false, true})
		{
			const FRpgWorldLayout L = FRpgWorldLayout::Make(Pack, bTest);
			CheckSound(L, Case.What);
			EXPECT_FALSE(RpgLayoutDump::FullReport(L).IsEmpty());
		}
	}
}

TEST(LayoutBadInput, CrowdedBossSitesStayInsideTheWalls)
{
	FRpgPack Pack = Generated(1, 5);
	// The generated enemies go first, so that the 40 bosses added below account for all 40 sites.
	Pack.Enemies.Reset();
	Pack.Enemies.Add(Enemy("rat", {"region_0"}, 1, 5));
	for (int32 i = 0; i < 40; ++i)
	{
		Pack.Enemies.Add(Enemy(*FString::Printf("boss_%d", i), {"region_0"}, 1, 1, true));
	}
	const FRpgWorldLayout L = FRpgWorldLayout::Make(Pack, false);
	ASSERT_EQ(L.Sites.Num(), 40);
	// The first seven follow the plain rule, 4000 apart from 2500 short of the region's end.
	for (int32 k = 0; k < 7; ++k)
	{
		EXPECT_EQ(L.Sites[k].Location.X, 21500.0 - 4000.0 * k);
	}
	// The eighth would stand behind the west wall; it takes the first place between the earlier ones.
	EXPECT_EQ(L.Sites[7].Location.X, 19500.0);
	EXPECT_EQ(L.Sites[8].Location.X, 15500.0);
	TArray<double> Xs;
	for (const FRpgLayoutSite& Site : L.Sites)
	{
		EXPECT_GE(Site.Location.X, -4500.0);
		EXPECT_LE(Site.Location.X, 21500.0);
		Xs.AddUnique(Site.Location.X);
	}
	// From 21500 to -4500 is 26000, which gives 27 places at steps of 1000. With 40 sites some
	// must share an X, so distinct values are counted.
	EXPECT_EQ(Xs.Num(), 27) << "every place 1000 apart from 21500 down to -4500 is used";
	CheckSound(L, "40 bosses");
}

TEST(LayoutBadInput, LandmarksBehindTheWallsComeInside)
{
	FRpgPack Pack = Generated(2, 5);
	Pack.Map[0].Landmarks.Add(Landmark("west", 0.0f, "left"));
	Pack.Map[0].Landmarks.Add(Landmark("inside", 0.1f, "left"));
	Pack.Map[1].Landmarks.Add(Landmark("east", 1.0f, "left"));
	Pack.Map[1].Landmarks.Add(Landmark("neighbour", -0.5f, "left"));
	const FRpgWorldLayout L = FRpgWorldLayout::Make(Pack, false);
	// Returns a reference into L. For an unknown id it records a failure and returns a static
	// empty landmark, so the reference stays valid and the remaining checks still run.
	auto Find = [&L](const char* Id) -> const FRpgLayoutLandmark&
	{
		for (const FRpgLayoutLandmark& M : L.Landmarks)
		{
			if (M.Id == FName(Id))
			{
				return M;
			}
		}
		static FRpgLayoutLandmark None;
		ADD_FAILURE() << Id;
		return None;
	};
	// Position is a fraction of the region's 30000 width. Here 0.0 gives -6000, which is moved to
	// 1500 inside the world's end; 0.1 gives -3000 and needs no move.
	EXPECT_EQ(Find("west").Location.X, -4500.0);
	EXPECT_EQ(Find("inside").Location.X, -3000.0) << "a landmark inside the walls is placed by the plain rule";
	EXPECT_EQ(Find("east").Location.X, 54000.0 - 1500.0);
	// Region 1 starts at 24000, and -0.5 * 30000 leads back to 9000, inside region 0.
	EXPECT_EQ(Find("neighbour").Location.X, 9000.0) << "another region is still inside the walls";
}
}
