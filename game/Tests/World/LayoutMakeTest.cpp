/*
 * Builds small packs by hand, turns them into layouts with FRpgWorldLayout::Make and compares
 * towns, waystones, landmarks, camps, sites and names with values worked out here. Two random
 * streams lie behind the results: one seeded with the folded pack seed feeds the terrain numbers
 * and then the camps, and one seeded with that value plus 7 feeds the sites. Several tests replay
 * a stream draw by draw, so a change in the number or order of draws breaks them. Exact
 * comparisons also pin the order of the float arithmetic, and stored heights must agree with the
 * finished layout.
 */
#include "RpgLayoutDump.h"
#include "RpgWorldLayout.h"
#include "WorldTestPacks.h"

#include <gtest/gtest.h>

using namespace WorldTestPacks;

namespace
{
// Gives one region for levels 1 to 4, with no map entry and no enemies. Such a pack yields a town
// and nothing else, so each test adds just the enemies or map entry whose effect it measures.
FRpgPack OneRegion(int64 Seed = 0)
{
	FRpgPack Pack;
	Pack.Manifest.Seed = Seed;
	Pack.World.Regions.Add(Region("heath", "Hollow Heath", "plains", 1, 4));
	return Pack;
}

TEST(WorldLayout, SeedAndTerrainNumbersFromTheFirstDraws)
{
	const FRpgWorldLayout L = FRpgWorldLayout::Make(OneRegion(0), false);
	EXPECT_EQ(L.Seed, 0);
	// For seed 0 the first three fractions are about 0.2113, 0.6150 and 0.9572. Y takes the first,
	// 0.2113 * 1000 - 500 = -288.7, and X the second, 0.6150 * 1000 - 500 = 115.0; the third times
	// two pi gives the road phase. Swapping the two offset draws would move the terrain.
	EXPECT_EQ(L.NoiseOffset.X, 114.97712135314941);
	EXPECT_EQ(L.NoiseOffset.Y, -288.67518901824951);
	EXPECT_EQ(L.RoadPhase, 6.01447392f);
	EXPECT_EQ(L.RoadY(0.0f), 0.0f);

	FRpgPack Pack = OneRegion(0);
	// The 64-bit pack seed is folded to 32 bits by XOR of its halves. For -1 both halves are
	// 0xFFFFFFFF and cancel to 0; for INT64_MIN they are 0x80000000 and 0, which leaves INT32_MIN.
	Pack.Manifest.Seed = (int64{0x12345678} << 32) | int64{0x0F0F0F0F};
	EXPECT_EQ(FRpgWorldLayout::Make(Pack, false).Seed, 0x12345678 ^ 0x0F0F0F0F);
	Pack.Manifest.Seed = -1;
	EXPECT_EQ(FRpgWorldLayout::Make(Pack, false).Seed, 0);
	Pack.Manifest.Seed = INT64_MIN;
	EXPECT_EQ(FRpgWorldLayout::Make(Pack, false).Seed, INT32_MIN);
}

TEST(WorldLayout, EqualSeedHalvesGiveEqualLayouts)
{
	// Both packs fold to 6, since 3 ^ 5 = 6 and 6 ^ 0 = 6, so their reports must match. The later
	// seed 7 stays 7 and must change the text, which shows that the report depends on the seed at
	// all.
	FRpgPack A = Generated(4, (int64{0x00000003} << 32) | 0x00000005);
	FRpgPack B = Generated(4, (int64{0x00000006} << 32) | 0x00000000);
	const FString TextA = RpgLayoutDump::FullReport(FRpgWorldLayout::Make(A, false));
	EXPECT_EQ(TextA, RpgLayoutDump::FullReport(FRpgWorldLayout::Make(A, false)));
	EXPECT_EQ(TextA, RpgLayoutDump::FullReport(FRpgWorldLayout::Make(B, false)));
	B.Manifest.Seed = 7;
	EXPECT_NE(TextA, RpgLayoutDump::FullReport(FRpgWorldLayout::Make(B, false)));
}

TEST(WorldLayout, OneRegionWithoutAMapGetsTheTown)
{
	const FRpgWorldLayout L = FRpgWorldLayout::Make(OneRegion(42), false);
	ASSERT_EQ(L.Towns.Num(), 1);
	EXPECT_EQ(L.Towns[0].Name, FString("the town"));
	EXPECT_TRUE(L.Towns[0].Description.IsEmpty());
	EXPECT_EQ(L.Towns[0].Location, FVector(0.0, 0.0, 20.0));
	EXPECT_EQ(L.StartPoint, L.Towns[0].Location);
	EXPECT_EQ(L.Regions[0].Marker.X, 0.0);
	EXPECT_EQ(L.Regions[0].Marker.Y, 600.0);
	EXPECT_TRUE(L.FlattenPoints.Num() == 0) << "no waystone, landmark, camp or site";
	// Regions are 30000 long and follow each other from x = -6000, so region i starts at -6000 +
	// 30000 * i: 24000 for index 1, 54000 for index 2.
	EXPECT_EQ(L.Regions[0].StartX, -6000.0f);
	EXPECT_EQ(L.Regions[0].EndX, 24000.0f);
}

TEST(WorldLayout, NoRegionsIsTheEmptyLayout)
{
	FRpgPack Pack;
	// A boss and the dungeon-test flag both lead to sites once a region exists. Without one
	// nothing is placed, but the flag is still recorded.
	Pack.Enemies.Add(Enemy("boss", {}, 1, 1, true));
	const FRpgWorldLayout L = FRpgWorldLayout::Make(Pack, true);
	EXPECT_EQ(L.Regions.Num() + L.Towns.Num() + L.Camps.Num() + L.Sites.Num() + L.Landmarks.Num(), 0);
	EXPECT_EQ(L.StartPoint, FVector::ZeroVector);
	EXPECT_TRUE(L.bDungeonTest);
}

TEST(WorldLayout, TownsAndWaystones)
{
	FRpgPack Pack;
	Pack.World.Regions.Add(Region("a", "A", "plains", 1, 2));
	Pack.World.Regions.Add(Region("b", "B", "forest", 3, 4));
	Pack.World.Regions.Add(Region("c", "C", "forest", 5, 6));
	Pack.World.Regions.Add(Region("d", "D", "forest", 7, 8));
	FRpgMapRegion First = MapEntry("A", true, "Hobb's Cross");
	First.TownDescription = "A market cross.";
	Pack.Map.Add(First);
	// This entry and the next both match region c, and the first one wins, so the town stays.
	// Region b has no entry and region d has one without a town; both get a waystone instead.
	Pack.Map.Add(MapEntry("c", true, "Stiltwick"));
	Pack.Map.Add(MapEntry("C", false, "ignored: not the first entry"));
	Pack.Map.Add(MapEntry("d", false, "no town"));
	const FRpgWorldLayout L = FRpgWorldLayout::Make(Pack, false);

	ASSERT_EQ(L.Towns.Num(), 2);
	EXPECT_EQ(L.Towns[0].Name, FString("Hobb's Cross"));
	EXPECT_EQ(L.Towns[0].Description, FString("A market cross."));
	EXPECT_EQ(L.Towns[1].Name, FString("Stiltwick"));
	EXPECT_EQ(L.Towns[1].RegionIndex, 2);
	// The town stands on the road, 3500 past the start of its region at 54000.
	EXPECT_EQ(L.Towns[1].Location.X, 54000.0 + 3500.0);
	EXPECT_EQ(L.Towns[1].Location.Y, static_cast<double>(L.RoadY(57500.0f)));
	EXPECT_EQ(L.Regions[2].Marker.Y, L.Towns[1].Location.Y + 600.0);

	// Regions 1 and 3 have waystones, in region order, before any other flatten point.
	for (const int32 i : {1, 3})
	{
		// A waystone stands 1500 past the region's start, so x = 25500 for region 1, and 1000 to
		// the side of the road. The y sum is done in float and widened afterwards; adding in
		// double could miss the exact match.
		const float X = L.Regions[i].StartX + 1500.0f;
		EXPECT_EQ(L.Regions[i].Marker.X, X);
		EXPECT_EQ(L.Regions[i].Marker.Y, static_cast<double>(L.RoadY(X) + 1000.0f));
		EXPECT_EQ(L.Regions[i].Marker.Z, static_cast<double>(L.HeightAt(X, static_cast<float>(L.Regions[i].Marker.Y))));
	}
	ASSERT_GE(L.FlattenPoints.Num(), 2);
	// A flatten point is not a position in space: X and Y are its centre and Z holds its radius.
	// Waystones use 700, landmarks 1100, camps 1200 and sites 1400.
	EXPECT_EQ(L.FlattenPoints[0], FVector(L.Regions[1].Marker.X, L.Regions[1].Marker.Y, 700.0));
	EXPECT_EQ(L.FlattenPoints[1], FVector(L.Regions[3].Marker.X, L.Regions[3].Marker.Y, 700.0));
}

TEST(WorldLayout, LandmarkSides)
{
	FRpgPack Pack = OneRegion(3);
	FRpgMapRegion Entry = MapEntry("heath", true, "T");
	// The side is compared as a whole word, ignoring case: "Left" gives -2300 from the road, while
	// "leftward" and the empty string fall through to +2300.
	Entry.Landmarks.Add(Landmark("a", 0.5f, "Left"));
	Entry.Landmarks.Add(Landmark("b", 0.5f, "right"));
	Entry.Landmarks.Add(Landmark("c", 0.5f, "leftward"));
	Entry.Landmarks.Add(Landmark("d", 0.25f, ""));
	Pack.Map.Add(Entry);
	const FRpgWorldLayout L = FRpgWorldLayout::Make(Pack, false);
	ASSERT_EQ(L.Landmarks.Num(), 4);
	// A landmark's position is a fraction of its region: -6000 + 0.5 * 30000 = 9000, and 0.25
	// gives 1500.
	const float Middle = 9000.0f;
	EXPECT_EQ(L.Landmarks[0].Location.X, Middle);
	EXPECT_EQ(L.Landmarks[0].Location.Y, static_cast<double>(L.RoadY(Middle) - 2300.0f));
	EXPECT_EQ(L.Landmarks[1].Location.Y, static_cast<double>(L.RoadY(Middle) + 2300.0f));
	EXPECT_EQ(L.Landmarks[2].Location.Y, static_cast<double>(L.RoadY(Middle) + 2300.0f));
	EXPECT_EQ(L.Landmarks[3].Location.X, 1500.0);
	for (int32 i = 0; i < 4; ++i)
	{
		// The region has a town instead of a waystone, so the landmarks take the first flatten
		// points, in map order.
		EXPECT_EQ(L.FlattenPoints[i], FVector(L.Landmarks[i].Location.X, L.Landmarks[i].Location.Y, 1100.0));
		EXPECT_EQ(L.Landmarks[i].Location.Z, static_cast<double>(L.HeightAt(static_cast<float>(L.Landmarks[i].Location.X), static_cast<float>(L.Landmarks[i].Location.Y))));
	}
}

TEST(WorldLayout, CampLevelsAcrossTheRange)
{
	FRpgPack Pack = OneRegion(9);
	Pack.Enemies.Add(Enemy("rat", {"heath"}, 1, 4));
	const FRpgWorldLayout L = FRpgWorldLayout::Make(Pack, false);
	ASSERT_EQ(L.Camps.Num(), 5);
	// The camps sit at fractions 0.1, 0.3, 0.5, 0.7 and 0.9 of the level range. 1 + 3 * fraction
	// gives 1.3, 1.9, 2.5, 3.1 and 3.7, which round to these levels with the half going up.
	const int32 Expected[] = {1, 2, 3, 3, 4};
	for (int32 k = 0; k < 5; ++k)
	{
		EXPECT_EQ(L.Camps[k].Level, Expected[k]) << k;
		EXPECT_EQ(L.Camps[k].SiteIndex, -1);
		EXPECT_EQ(L.Camps[k].Radius, 7000.0f);
		EXPECT_FALSE(L.Camps[k].bBoss);
		// A camp has two enemies, one more past fraction 0.6, and a drawn extra of 0 to 2. That
		// makes 2 to 4 for the first three camps and 3 to 5 for the last two.
		EXPECT_GE(L.Camps[k].EnemyIds.Num(), k < 3 ? 2 : 3);
		EXPECT_LE(L.Camps[k].EnemyIds.Num(), k < 3 ? 4 : 5);
		EXPECT_LE(std::fabs(L.Camps[k].Location.Y), 4300.0);
	}
}

// The camp draws, done by hand from the layout stream: j, s, r, c and one pick per enemy.
TEST(WorldLayout, CampDrawOrder)
{
	FRpgPack Pack = OneRegion(1234);
	Pack.Enemies.Add(Enemy("rat", {"heath"}, 1, 9));
	Pack.Enemies.Add(Enemy("hob", {"heath"}, 1, 9));
	const FRpgWorldLayout L = FRpgWorldLayout::Make(Pack, false);
	ASSERT_EQ(L.Camps.Num(), 5);

	FRandomStream Stream(L.Seed);
	// Skips the draws for the noise offset and the road phase, which come from the same stream
	// before the first camp.
	Stream.GetFraction();
	Stream.GetFraction();
	Stream.GetFraction();
	// Camps begin 6500 past the town at x = 0 or 4000 past the region's start, whichever lies
	// further east: max(6500, -2000) = 6500. The first camp then aims at (19000 - 6500) * 0.1 +
	// 6500 = 7750, moved by up to 1200 either way.
	const float Base = FMath::Max(0.0f + 6500.0f, -6000.0f + 4000.0f);
	for (int32 k = 0; k < 5; ++k)
	{
		const float H = static_cast<float>(k) * 0.2f + 0.1f;
		// Each draw has its own statement, because C++ does not in general fix the order of calls
		// within one expression. All four come before the enemy picks, so the next camp's draws
		// start only after this camp's last pick.
		const float J = Stream.GetFraction();
		const float S = Stream.GetFraction();
		const float R = Stream.GetFraction();
		const float C = Stream.GetFraction();
		const float X = ((24000.0f - 5000.0f) - Base) * H + Base + (J * 2400.0f - 1200.0f);
		const float Side = S >= 0.5f ? 1.0f : -1.0f;
		// The drawn distance from the road is 1300 to 3000. The clamp acts on the final y, so
		// where the road swings wide a camp can end up nearer to it.
		const float Y = FMath::Clamp(L.RoadY(X) + (R * 1700.0f + 1300.0f) * Side, -4300.0f, 4300.0f);
		const int32 Count = 2 + (H > 0.6f ? 1 : 0) + static_cast<int32>(C * 3.0f);
		EXPECT_EQ(L.Camps[k].Location.X, X) << k;
		EXPECT_EQ(L.Camps[k].Location.Y, Y) << k;
		ASSERT_EQ(L.Camps[k].EnemyIds.Num(), Count) << k;
		for (int32 e = 0; e < Count; ++e)
		{
			// Both enemies fit each camp level of this region, so the choice is between two in
			// pack order and a fraction below 0.5 takes the first.
			EXPECT_EQ(L.Camps[k].EnemyIds[e], FName(Stream.GetFraction() < 0.5f ? "rat" : "hob"));
		}
		EXPECT_EQ(L.FlattenPoints[k], FVector(X, Y, 1200.0));
	}
}

TEST(WorldLayout, CampsTurnAwayFromLandmarks)
{
	// Same seed with and without a landmark on the first camp's side: the camp swaps sides.
	FRpgPack Pack = OneRegion(1234);
	Pack.Enemies.Add(Enemy("rat", {"heath"}, 1, 9));
	const FRpgWorldLayout Plain = FRpgWorldLayout::Make(Pack, false);
	const FRpgLayoutCamp& Camp = Plain.Camps[0];
	const float X = static_cast<float>(Camp.Location.X);
	const float Offset = static_cast<float>(Camp.Location.Y) - Plain.RoadY(X);

	FRpgMapRegion Entry = MapEntry("heath", true, "T");
	// Turns the camp's x back into a fraction of the region, for example 13750 / 30000 = 0.4583
	// for x = 7750, and puts the landmark on the camp's own side. Landmarks take nothing from the
	// stream, so the camp keeps its x and its enemies and only its side changes.
	Entry.Landmarks.Add(Landmark("stone", (X + 6000.0f) / 30000.0f, Offset > 0.0f ? "right" : "left"));
	Pack.Map.Add(Entry);
	const FRpgWorldLayout Turned = FRpgWorldLayout::Make(Pack, false);
	ASSERT_EQ(Turned.Camps.Num(), 5);
	EXPECT_NEAR(Turned.Camps[0].Location.X, X, 0.01);
	const float TurnedOffset = static_cast<float>(Turned.Camps[0].Location.Y) - Turned.RoadY(static_cast<float>(Turned.Camps[0].Location.X));
	// The offsets are measured from the road, as the road itself may lie on either side of y = 0.
	// Opposite sides give a negative product.
	EXPECT_LT(Offset * TurnedOffset, 0.0f);
	EXPECT_EQ(Turned.Camps[0].EnemyIds, Camp.EnemyIds);
}

TEST(WorldLayout, NoOrdinaryEnemiesMeansNoCampsAndNoDraws)
{
	FRpgPack Pack = OneRegion(77);
	Pack.Enemies.Add(Enemy("king", {"heath"}, 3, 3, true, "The Drowned King"));
	const FRpgWorldLayout L = FRpgWorldLayout::Make(Pack, false);
	ASSERT_EQ(L.Sites.Num(), 1);
	// Only the boss encounter: no camp in the open, no encounter in the middle rooms.
	ASSERT_EQ(L.Camps.Num(), 1);
	EXPECT_TRUE(L.Camps[0].bBoss);
	EXPECT_EQ(L.Camps[0].EnemyIds, TArray<FName>({FName("king")}));
	EXPECT_EQ(L.Sites[0].BossCamp, 0);
	for (int32 r = 1; r + 1 < L.Sites[0].Rooms.Num(); ++r)
	{
		EXPECT_EQ(L.Sites[0].Rooms[r].CampIndex, -1);
	}

	// Camps draw only from the layout stream, so the sites come out the same with or without them.
	FRpgPack WithCamps = Pack;
	// The rat neither lives in this region nor comes near its levels, yet it fills the camps,
	// because the choice falls back to the nearest level range in the whole pack.
	WithCamps.Enemies.Add(Enemy("rat", {"elsewhere"}, 50, 60));
	const FRpgWorldLayout Other = FRpgWorldLayout::Make(WithCamps, false);
	// Five camps in the open, one boss encounter, and one encounter for each room between the
	// first and the last.
	EXPECT_EQ(Other.Camps.Num(), 5 + 1 + (Other.Sites[0].Rooms.Num() - 2));
	EXPECT_EQ(Other.Sites[0].Location.X, L.Sites[0].Location.X);
	EXPECT_EQ(Other.Sites[0].Name, L.Sites[0].Name);
	EXPECT_EQ(Other.Sites[0].bUnderground, L.Sites[0].bUnderground);
	EXPECT_EQ(Other.Sites[0].Rooms.Num(), L.Sites[0].Rooms.Num());
}

TEST(WorldLayout, BossSitesStepWestFromTheRegionEnd)
{
	FRpgPack Pack;
	Pack.Manifest.Seed = 5;
	Pack.World.Regions.Add(Region("a", "A", "plains", 1, 5));
	Pack.World.Regions.Add(Region("b", "B", "forest", 6, 10));
	// Level 8 would point to region b, and b is also listed first, so landing in region 0 shows
	// that neither level nor list order decides.
	Pack.Enemies.Add(Enemy("b1", {"B", "a"}, 8, 8, true, "One"));
	Pack.Enemies.Add(Enemy("b2", {}, 7, 9, true, "Two"));
	Pack.Enemies.Add(Enemy("b3", {"nowhere"}, 99, 99, true, "Three"));
	Pack.Enemies.Add(Enemy("b4", {}, 2, 2, true, "Four"));
	const FRpgWorldLayout L = FRpgWorldLayout::Make(Pack, false);
	ASSERT_EQ(L.Sites.Num(), 4);
	// b1: the lowest region among its ids; b2: by level; b3: the last region; b4: by level.
	EXPECT_EQ(L.Sites[0].RegionIndex, 0);
	EXPECT_EQ(L.Sites[1].RegionIndex, 1);
	EXPECT_EQ(L.Sites[2].RegionIndex, 1);
	EXPECT_EQ(L.Sites[3].RegionIndex, 0);
	// The first site of a region lies 2500 before its end and the next one 4000 further west, so
	// 21500 and then 17500 in region a. The count is kept for each region: b4 comes last in the
	// pack but is the second site of its region.
	EXPECT_EQ(L.Sites[0].Location.X, 24000.0 - 2500.0);
	EXPECT_EQ(L.Sites[1].Location.X, 54000.0 - 2500.0);
	EXPECT_EQ(L.Sites[2].Location.X, 54000.0 - 6500.0);
	EXPECT_EQ(L.Sites[3].Location.X, 24000.0 - 6500.0);

	FRandomStream SiteStream(L.Seed + 7);
	for (int32 i = 0; i < 4; ++i)
	{
		const FRpgLayoutSite& Site = L.Sites[i];
		const float X = static_cast<float>(Site.Location.X);
		const float C = L.RoadY(X);
		// The sides of all sites are drawn first, one after another, before any other draw for a
		// site. The draw is taken even where the road's swing overrides it; skipping it would
		// shift the sides of the sites that follow.
		float Side = SiteStream.GetFraction() >= 0.5f ? 1.0f : -1.0f;
		if (std::fabs(C) > 1500.0f)
		{
			Side = C > 0.0f ? -1.0f : 1.0f;
		}
		EXPECT_EQ(Site.Side, Side) << i;
		EXPECT_EQ(Site.Location.Y, static_cast<double>(Side * 1400.0f + C)) << i;
		EXPECT_EQ(Site.Approach.Y, Site.Location.Y - Side * 450.0) << i;
		EXPECT_EQ(Site.Location.Z, static_cast<double>(L.HeightAt(X, static_cast<float>(Site.Location.Y))));
		// Site points come last in the list, so counting from the end passes over the waystone of
		// region b. The flattened circle is centred 500 beyond the site, away from the road.
		EXPECT_EQ(L.FlattenPoints[L.FlattenPoints.Num() - 4 + i], FVector(X, Site.Location.Y + Side * 500.0, 1400.0));
	}
}

TEST(WorldLayout, SitesWhereTheRoadSwingsFarLieTowardTheMiddle)
{
	FRpgWorldLayout L;
	L.RoadPhase = 0.0f;
	// With phase 0 the road swings furthest one way at 9000 * pi / 2, about 14137, and furthest
	// the other way at three times that. AddSite is called directly, so no pack or region is
	// needed.
	const float Crest = 9000.0f * 1.5707964f;
	ASSERT_GT(L.RoadY(Crest), 1500.0f);
	ASSERT_LT(L.RoadY(3.0f * Crest), -1500.0f);
	L.AddSite(0, Crest, 1.0f, FName());
	L.AddSite(0, 3.0f * Crest, -1.0f, FName());
	// Here the road is close to y = 0, so the requested side is kept.
	L.AddSite(0, 100.0f, -1.0f, FName());
	EXPECT_EQ(L.Sites[0].Side, -1.0f);
	EXPECT_EQ(L.Sites[1].Side, 1.0f);
	EXPECT_EQ(L.Sites[2].Side, -1.0f);
	EXPECT_EQ(L.Sites[0].Location.Y, static_cast<double>(-1400.0f + L.RoadY(Crest)));
	EXPECT_EQ(L.FlattenPoints.Num(), 3);
}

TEST(WorldLayout, DungeonTestPracticeSites)
{
	FRpgPack Pack = OneRegion(11);
	// The capitals check that a leading article is put in lower case before the name goes into a
	// site name.
	Pack.World.Regions[0].Name = "THE Hollow Heath";
	Pack.Enemies.Add(Enemy("rat", {"heath"}, 1, 4));
	const FRpgWorldLayout Plain = FRpgWorldLayout::Make(Pack, false);
	EXPECT_EQ(Plain.Sites.Num(), 0);

	const FRpgWorldLayout L = FRpgWorldLayout::Make(Pack, true);
	// Practice sites appear only with the flag set and no boss in the pack. They share one x and
	// lie across the road from each other.
	ASSERT_EQ(L.Sites.Num(), 2);
	EXPECT_TRUE(L.Sites[0].bUnderground);
	EXPECT_FALSE(L.Sites[1].bUnderground);
	for (int32 i = 0; i < 2; ++i)
	{
		const FRpgLayoutSite& Site = L.Sites[i];
		EXPECT_EQ(Site.Location.X, 3200.0);
		EXPECT_EQ(Site.RegionIndex, 0);
		EXPECT_TRUE(Site.BossId.IsNone());
		EXPECT_TRUE(Site.Name.StartsWith(FString("Practice: the "), ESearchCase::CaseSensitive)) << *Site.Name;
		EXPECT_TRUE(Site.Name.EndsWith(FString("of the Hollow Heath"), ESearchCase::CaseSensitive) || Site.Name.EndsWith(FString("beneath the Hollow Heath"), ESearchCase::CaseSensitive)) << *Site.Name;
		// A practice site's last room: five ordinary enemies at the region's top level.
		const FRpgLayoutCamp& Last = L.Camps[Site.BossCamp];
		// BossCamp is an index into Camps even when, as here, the encounter has no boss.
		EXPECT_FALSE(Last.bBoss);
		EXPECT_EQ(Last.EnemyIds.Num(), 5);
		EXPECT_EQ(Last.Level, 4);
	}
	const float C = L.RoadY(3200.0f);
	// Beyond 1500 the road's swing decides the sides, so the fixed ones are checked only within
	// it.
	if (std::fabs(C) <= 1500.0f)
	{
		EXPECT_EQ(L.Sites[0].Side, 1.0f);
		EXPECT_EQ(L.Sites[1].Side, -1.0f);
	}
	// Everything but the sites and their encounters is the same as without the test.
	EXPECT_EQ(L.Towns[0].Location, Plain.Towns[0].Location);
	// Index 4 is the last camp in the open; encounters inside sites are stored after it, which
	// keeps the earlier indices unchanged.
	EXPECT_EQ(L.Camps[4].Location.X, Plain.Camps[4].Location.X);
}

TEST(WorldLayout, DungeonTestKeepsBossSitesAndFixesTheirKinds)
{
	FRpgPack Pack = OneRegion(21);
	Pack.Enemies.Add(Enemy("king", {"heath"}, 3, 3, true, "The King"));
	Pack.Enemies.Add(Enemy("queen", {"heath"}, 3, 3, true, "Queen"));
	Pack.Enemies.Add(Enemy("jack", {"heath"}, 3, 3, true, "Jack"));
	const FRpgWorldLayout L = FRpgWorldLayout::Make(Pack, true);
	ASSERT_EQ(L.Sites.Num(), 3);
	// With bosses present the flag adds no sites. It makes the first one underground and the
	// second one not, whatever their draws say; the kind of the third is not checked.
	EXPECT_TRUE(L.Sites[0].bUnderground);
	EXPECT_FALSE(L.Sites[1].bUnderground);
	for (const FRpgLayoutSite& Site : L.Sites)
	{
		EXPECT_FALSE(Site.Name.StartsWith(FString("Practice")));
		EXPECT_TRUE(L.Camps[Site.BossCamp].bBoss);
	}
}

TEST(WorldLayout, SiteNamesFromTheNameDraw)
{
	// Reproduce the site stream for one boss in a "ruins" region and check the template and argument.
	for (int64 Seed = 0; Seed < 40; ++Seed)
	{
		FRpgPack Pack = OneRegion(Seed);
		Pack.World.Regions[0].Biome = FName("Ruins");
		Pack.World.Regions[0].Name = "The Old Heath";
		Pack.Enemies.Add(Enemy("king", {"heath"}, 3, 3, true, "the Drowned King"));
		const FRpgWorldLayout L = FRpgWorldLayout::Make(Pack, false);
		// The sum is done unsigned so that a seed near INT32_MAX wraps round instead of
		// overflowing. The first draw, skipped below, is the side.
		FRandomStream S(static_cast<int32>(static_cast<uint32>(L.Seed) + 7u));
		S.GetFraction();
		const bool bUnderground = S.GetFraction() < 0.35f;
		const int32 T = static_cast<int32>(S.GetFraction() * 4.0f);
		static const char* const Under[4] = {"the Caves beneath {0}", "the Barrow of {0}", "the Deep Crypt of {0}", "the Sunken Halls of {0}"};
		static const char* const Above[4] = {"the Keep of {0}", "the Manor of {0}", "the Old Fortress of {0}", "the Hall of {0}"};
		// The caves, the keep and the manor are named after the region, the other templates after
		// the boss. A third draw of 0.3 gives 0.3 * 4 = 1.2, so template 1: "the Barrow of the
		// Drowned King" underground, "the Manor of the Old Heath" above.
		const bool bRegion = T == 0 || (T == 1 && !bUnderground);
		const FString Expected = FString(bUnderground ? Under[T] : Above[T]).Replace("{0}", bRegion ? "the Old Heath" : "the Drowned King", ESearchCase::CaseSensitive);
		EXPECT_EQ(L.Sites[0].bUnderground, bUnderground) << Seed;
		EXPECT_TRUE(L.Sites[0].Name.Equals(Expected, ESearchCase::CaseSensitive)) << *L.Sites[0].Name << " vs " << *Expected;
	}
}

TEST(WorldLayout, MakePlaceName)
{
	// Only a leading "The" followed by a space is changed, in whatever case it is written, so
	// "Theatre Row" and a bare "The" stay. The check must respect case, or "The Tors" would pass
	// for "the Tors".
	const std::pair<const char*, const char*> Cases[] = {
		{"The Sallowmere", "the Sallowmere"},
		{"THE Tors", "the Tors"},
		{"tHe fen", "the fen"},
		{"the moor", "the moor"},
		{"Theatre Row", "Theatre Row"},
		{"The", "The"},
		{"The ", "the "},
		{"", ""},
		{"Hollin Moor", "Hollin Moor"},
	};
	for (const auto& [In, Out] : Cases)
	{
		EXPECT_TRUE(MakePlaceName(FString(In)).Equals(FString(Out), ESearchCase::CaseSensitive)) << In;
	}
}

TEST(WorldLayout, PickEnemiesForTagTiers)
{
	FRpgPack Pack;
	Pack.Enemies.Add(Enemy("low", {"heath"}, 1, 2));
	Pack.Enemies.Add(Enemy("mid", {"HEATH", "fen"}, 4, 6));
	// Lives in the heath and covers levels 1 to 20, so it would turn up in the heath cases below
	// if bosses were not left out.
	Pack.Enemies.Add(Enemy("boss", {"heath"}, 1, 20, true));
	Pack.Enemies.Add(Enemy("far_a", {"tor"}, 10, 12));
	Pack.Enemies.Add(Enemy("far_b", {"tor"}, 14, 16));
	Pack.Enemies.Add(Enemy("far_c", {"tor"}, 2, 8));

	struct FCase
	{
		const char* Region;
		int32 Level;
		std::initializer_list<const char*> Expected;
	};
	// For moor at 13, far_a ends at 12 and far_b starts at 14, both 1 away, while far_c is 5 away.
	// At 5 both mid and far_c contain the level, so their distance is 0. At -100 low is 101 away
	// and far_c 102, so low stands alone.
	const FCase Cases[] = {
		{"heath", 1, {"low"}},          // level fits within one
		{"heath", 3, {"low", "mid"}},   // 3 is within one of both ranges
		{"heath", 9, {"low", "mid"}},   // none fits: every ordinary enemy of the region
		{"fen", 1, {"mid"}},
		{"moor", 13, {"far_a", "far_b"}}, // no enemy of the region: the nearest ranges, ties in pack order
		{"moor", 5, {"mid", "far_c"}},
		{"moor", -100, {"low"}},
	};
	for (const FCase& Case : Cases)
	{
		TArray<FName> Got;
		for (const FRpgEnemyDef* Def : PickEnemiesForTag(Pack, FName(Case.Region), Case.Level))
		{
			Got.Add(Def->Id);
		}
		TArray<FName> Want;
		for (const char* Id : Case.Expected)
		{
			Want.Add(FName(Id));
		}
		// The order counts as well, because a camp's draw selects an enemy by its place in this
		// list.
		EXPECT_EQ(Got, Want) << Case.Region << " level " << Case.Level;
	}
	FRpgPack OnlyBosses;
	OnlyBosses.Enemies.Add(Enemy("boss", {"heath"}, 1, 20, true));
	EXPECT_EQ(PickEnemiesForTag(OnlyBosses, FName("heath"), 5).Num(), 0);
	EXPECT_EQ(PickEnemiesForTag(FRpgPack(), FName("heath"), 5).Num(), 0);
}

TEST(WorldLayout, HeightsAreSetLast)
{
	const FRpgPack Pack = Generated(3, 99);
	const FRpgWorldLayout L = FRpgWorldLayout::Make(Pack, false);
	// Each flatten point changes the ground around it, so a height stored before the last point
	// was added could differ from what the finished layout answers. The casts match the float
	// parameters of HeightAt.
	auto Ground = [&L](const FVector& P) { return static_cast<double>(L.HeightAt(static_cast<float>(P.X), static_cast<float>(P.Y))); };
	for (const FRpgLayoutTown& Town : L.Towns)
	{
		EXPECT_EQ(Town.Location.Z, Ground(Town.Location));
	}
	for (const FRpgLayoutCamp& Camp : L.Camps)
	{
		EXPECT_EQ(Camp.Location.Z, Ground(Camp.Location));
		if (Camp.SiteIndex >= 0)
		{
			EXPECT_EQ(Camp.Location.Z, 0.0) << "dungeon encounters stand on the dungeon floor";
		}
	}
	for (const FRpgLayoutSite& Site : L.Sites)
	{
		EXPECT_EQ(Site.Approach.Z, Ground(Site.Approach));
	}
	// The height is compared too, so the start point must be copied after the town has received
	// its z.
	EXPECT_EQ(L.StartPoint, L.Towns[0].Location);
}
}
