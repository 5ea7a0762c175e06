/*
 * Checks the questions asked of a finished layout: biome and region at a point, hill and ground
 * height, dungeon areas, towns, play area and closeness to the road. Most tests share one layout
 * of three regions and probe both sides of each limit. HeightAt can use an index made by Make or
 * BuildQueryIndex, and has to answer bit for bit as a walk over all flatten points and towns does.
 * When points or towns are added later, the index no longer matches and the walk must take over
 * until it is rebuilt.
 */
#include "RpgWorldLayout.h"
#include "WorldTestPacks.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <limits>

using namespace WorldTestPacks;

namespace
{
// The regions meet at x = 24000 and 54000 and end at 84000. Without map entries only region 0 has
// a town, and regions 1 and 2 get waystones; the single boss gives one site in region b and, with
// no ordinary enemies, there are no camps in the open.
FRpgWorldLayout ThreeRegions(const char* MiddleBiome = "swamp")
{
	FRpgPack Pack;
	Pack.Manifest.Seed = 2024;
	Pack.World.Regions.Add(Region("a", "A", "plains", 1, 3));
	Pack.World.Regions.Add(Region("b", "B", MiddleBiome, 4, 6));
	Pack.World.Regions.Add(Region("c", "C", "mountains", 7, 9));
	Pack.Enemies.Add(Enemy("boss", {"b"}, 5, 5, true, "Boss"));
	return FRpgWorldLayout::Make(Pack, false);
}

TEST(TerrainQueries, BiomeTable)
{
	EXPECT_EQ(FindBiome(FName("forest")).Relief, 500.0f);
	EXPECT_EQ(FindBiome(FName("FOREST")).PropCount, 1600);
	EXPECT_EQ(FindBiome(FName("Mountains")).Relief, 1100.0f);
	EXPECT_EQ(FindBiome(FName("caverns")).GroundColor, FLinearColor(0.24f, 0.21f, 0.23f, 1.0f));
	// A biome outside the table, or an empty name, gets default values instead of an error. Names
	// match in any case.
	const FRpgBiome Fallback = FindBiome(FName("glacier"));
	EXPECT_EQ(Fallback.Relief, 400.0f);
	EXPECT_EQ(Fallback.PropCount, 400);
	EXPECT_EQ(Fallback.GroundColor, FLinearColor(0.4f, 0.5f, 0.25f, 1.0f));
	EXPECT_EQ(FindBiome(FName()).Relief, 400.0f);
}

TEST(TerrainQueries, RegionIndexAt)
{
	const FRpgWorldLayout L = ThreeRegions();
	// A border belongs to the region on its east side, so 24000 gives 1. Points past either end
	// take the nearest region, and NaN gives 0.
	const std::pair<float, int32> Cases[] = {
		{-6000.0f, 0}, {23999.9f, 0}, {24000.0f, 1}, {53999.0f, 1}, {54000.0f, 2}, {1e9f, 2}, {-1e9f, 0},
		{-7000.0f, 0}, {std::numeric_limits<float>::infinity(), 2}, {-std::numeric_limits<float>::infinity(), 0}, {NAN, 0},
	};
	for (const auto& [X, Index] : Cases)
	{
		EXPECT_EQ(L.RegionIndexAt(X), Index) << X;
	}
	EXPECT_EQ(FRpgWorldLayout().RegionIndexAt(50000.0f), 0);
}

TEST(TerrainQueries, HillHeightBlendsAtBorders)
{
	const FRpgWorldLayout L = ThreeRegions("glacier");
	// Relief is 300 for plains and 1100 for mountains, and blends across a border within 4000 on
	// each side. At 24000 it is (300 + 400) / 2 = 350 and at 54000 (400 + 1100) / 2 = 750; at
	// 20000 and 28000 each region is back to its own value.
	EXPECT_EQ(L.HillHeight(9000.0f), 300.0f);
	EXPECT_EQ(L.HillHeight(39000.0f), 400.0f) << "a biome outside the table has relief 400";
	EXPECT_EQ(L.HillHeight(69000.0f), 1100.0f);
	EXPECT_EQ(L.HillHeight(24000.0f), 350.0f) << "both sides meet at the mean";
	EXPECT_NEAR(L.HillHeight(23999.0f), 350.0f, 0.01f);
	EXPECT_EQ(L.HillHeight(54000.0f), 750.0f);
	EXPECT_EQ(L.HillHeight(28000.0f), 400.0f);
	EXPECT_EQ(L.HillHeight(20000.0f), 300.0f);
	EXPECT_EQ(L.HillHeight(80000.0f), 1100.0f) << "no blending past the last region's end";
	EXPECT_EQ(FRpgWorldLayout().HillHeight(0.0f), 0.0f);
}

TEST(TerrainQueries, HeightAtTheStatedPoints)
{
	const FRpgWorldLayout L = ThreeRegions();
	// A town centre is exactly 20.
	for (const FRpgLayoutTown& Town : L.Towns)
	{
		EXPECT_EQ(L.HeightAt(static_cast<float>(Town.Location.X), static_cast<float>(Town.Location.Y)), 20.0f);
	}
	// On the road, away from towns, flatten points and the rim: 0.3 of the noise, plus 20.
	for (const float X : {10000.0f, 14000.0f, 17000.0f})
	{
		const float Y = L.RoadY(X);
		EXPECT_EQ(L.HeightAt(X, Y), L.HillNoise(X, Y) * 0.3f + 20.0f) << X;
	}
	// 2000 and more off the road: the full noise.
	EXPECT_EQ(L.HeightAt(10000.0f, L.RoadY(10000.0f) + 2500.0f), L.HillNoise(10000.0f, L.RoadY(10000.0f) + 2500.0f) + 20.0f);
	// The rim rises toward the edges.
	EXPECT_GT(L.HeightAt(10000.0f, 7900.0f), L.HeightAt(10000.0f, 5000.0f) + 500.0f);
	// x = -5900 is 100 inside the western end, so the rim also rises across the road.
	EXPECT_GT(L.HeightAt(-5900.0f, 0.0f), 500.0f);
}

TEST(TerrainQueries, DungeonAreas)
{
	const FRpgWorldLayout L = ThreeRegions();
	ASSERT_EQ(L.Sites.Num(), 1);
	const FBox2D& Area = L.Sites[0].Area;
	const FVector2D Centre = Area.GetCenter();
	// The area lies beyond the main strip, has a flat floor at height 0 and still counts as part
	// of the play area.
	EXPECT_EQ(L.AreaIndexAt(FVector(Centre.X, Centre.Y, 0.0)), 0);
	EXPECT_EQ(L.HeightAt(static_cast<float>(Centre.X), static_cast<float>(Centre.Y)), 0.0f);
	EXPECT_TRUE(L.IsInPlayArea(FVector(Centre.X, Centre.Y, 0.0)));

	// The box edge itself is outside; just outside, the ordinary formula (with its steep rim) applies.
	EXPECT_EQ(L.AreaIndexAt(FVector(Area.Min.X, Centre.Y, 0.0)), -1);
	// Clearing the sites removes the areas but leaves the flatten points, so both layouts use the
	// same ordinary formula outside the box.
	FRpgWorldLayout NoSites = L;
	NoSites.Sites.Reset();
	const float OutX = static_cast<float>(Area.Min.X - 10.0);
	const float OutY = static_cast<float>(Centre.Y);
	EXPECT_EQ(L.HeightAt(OutX, OutY), NoSites.HeightAt(OutX, OutY));
	EXPECT_GT(L.HeightAt(OutX, OutY), 1000.0f);
	EXPECT_FALSE(L.IsInPlayArea(FVector(OutX, OutY, 0.0)));

	// A point of the main strip never counts as inside an area, whatever the box says.
	FRpgWorldLayout Odd = L;
	Odd.Sites[0].Area = FBox2D(FVector2D(-1e6, -1e6), FVector2D(1e6, 1e6));
	// The strip includes y = 8000 itself, so this point is in no area even though the box covers
	// it; at -8000.5 the strip has ended and the box counts.
	EXPECT_EQ(Odd.AreaIndexAt(FVector(100.0, 8000.0, 0.0)), -1);
	EXPECT_EQ(Odd.AreaIndexAt(FVector(100.0, -8000.5, 0.0)), 0);
	// The valid flag is not consulted.
	Odd.Sites[0].Area.bIsValid = false;
	EXPECT_EQ(Odd.AreaIndexAt(FVector(100.0, 9000.0, 0.0)), 0);
}

TEST(TerrainQueries, TownsPlayAreaAndRoad)
{
	const FRpgWorldLayout L = ThreeRegions();
	const FVector Town = L.Towns[0].Location;
	// Distance to a town is measured on the ground, so the 500 of height does not matter. The
	// radius of 2200 is itself outside.
	EXPECT_EQ(L.TownAt(Town + FVector(2199.0, 0.0, 500.0)), 0);
	EXPECT_EQ(L.TownAt(Town + FVector(2200.0, 0.0, 0.0)), -1);
	EXPECT_EQ(L.TownAt(FVector(40000.0, 0.0, 0.0)), -1);

	EXPECT_EQ(L.EndX(), 84000.0f);
	// The limits of the play area belong to it, unlike the edges of a town or a dungeon area.
	EXPECT_TRUE(L.IsInPlayArea(FVector(-6000.0, 8000.0, 0.0)));
	EXPECT_TRUE(L.IsInPlayArea(FVector(84000.0, -8000.0, 0.0)));
	EXPECT_FALSE(L.IsInPlayArea(FVector(84000.5, 0.0, 0.0)));
	EXPECT_FALSE(L.IsInPlayArea(FVector(-6000.5, 0.0, 0.0)));
	EXPECT_FALSE(L.IsInPlayArea(FVector(0.0, 8000.5, 0.0)));

	const float X = 15000.0f;
	EXPECT_TRUE(L.IsNearRoadOrTown(X, L.RoadY(X) + 799.0f));
	// The point is about 2193 from the town centre, just inside the 2200 that TownAt uses.
	EXPECT_TRUE(L.IsNearRoadOrTown(static_cast<float>(Town.X) + 2000.0f, static_cast<float>(Town.Y) + 900.0f));
	const FVector& Flat = L.FlattenPoints[0];
	// Z is the radius of the flatten point, here 700, so this point lies 299 beyond the circle and
	// still counts as near. It is about 2000 from the road, too far for the road to explain the
	// result.
	EXPECT_TRUE(L.IsNearRoadOrTown(static_cast<float>(Flat.X), static_cast<float>(Flat.Y + Flat.Z + 299.0)));
	EXPECT_FALSE(L.IsNearRoadOrTown(X, L.RoadY(X) - 5000.0f));
}

TEST(TerrainQueries, NoRegions)
{
	const FRpgWorldLayout L;
	// With no regions the strip ends where it starts, so no point lies in the play area.
	EXPECT_EQ(L.EndX(), -6000.0f);
	EXPECT_EQ(L.HillHeight(1234.0f), 0.0f);
	EXPECT_FALSE(L.IsInPlayArea(FVector(0.0, 0.0, 0.0)));
	EXPECT_FALSE(L.IsInPlayArea(FVector(0.0, 50000.0, 0.0)));
	EXPECT_EQ(L.AreaIndexAt(FVector(0.0, 50000.0, 0.0)), -1);
	EXPECT_EQ(L.TownAt(FVector::ZeroVector), -1);
	EXPECT_TRUE(std::isfinite(L.HeightAt(0.0f, 0.0f)));
}

TEST(TerrainQueries, FlattenPointsFlattenTowardTheirCentre)
{
	const FRpgWorldLayout L = ThreeRegions();
	// The waystone of region 1 (no town there).
	const FVector& P = L.FlattenPoints[0];
	ASSERT_EQ(P.Z, 700.0);
	const float PX = static_cast<float>(P.X);
	const float PY = static_cast<float>(P.Y);
	// The flat height comes from the noise at the centre, so it is the same throughout the inner
	// circle. 0.6 * 700 = 420, which takes in the point 400 away.
	const float Flat = L.HillNoise(PX, PY) * 0.3f + 20.0f;
	EXPECT_EQ(L.HeightAt(PX, PY), Flat);
	EXPECT_EQ(L.HeightAt(PX + 400.0f, PY), Flat) << "flat within 0.6 R";
}
}

namespace
{
// The flatten-point index of Make answers exactly as walking every point does.
TEST(TerrainQueries, IndexedHeightsEqualThePlainWalk)
{
	for (const int32 Count : {1, 3, 12})
	{
		const FRpgWorldLayout Indexed = FRpgWorldLayout::Make(Generated(Count, 4242 + Count), false);
		// If Make left the index empty, both layouts below would use the plain walk and the
		// comparison would prove nothing.
		ASSERT_EQ(Indexed.QueryIndex.NumPoints, Indexed.FlattenPoints.Num());
		FRpgWorldLayout Plain = Indexed;
		// An empty index makes HeightAt go through all the points, which gives the reference
		// answers.
		Plain.QueryIndex = FRpgLayoutQueryIndex();
		int32 Mismatches = 0;
		for (float X = -7000.0f; X < Indexed.EndX() + 1000.0f; X += 97.0f)
		{
			for (float Y = -8200.0f; Y <= 8200.0f; Y += 173.0f)
			{
				const float A = Indexed.HeightAt(X, Y);
				const float B = Plain.HeightAt(X, Y);
				// The bytes are compared because NaN never equals itself and because 0 and -0
				// count as equal in a float comparison.
				Mismatches += std::memcmp(&A, &B, sizeof(float)) != 0 ? 1 : 0;
			}
		}
		// Right at every flatten point's and every town's edge, in x, in y and aslant, and where y is no number.
		auto Probe = [&](const FVector& Centre, double Radius, const std::initializer_list<double>& Scales)
		{
			for (const double Scale : Scales)
			{
				// Each direction has length 1, so Radius * Scale is the true distance from the
				// centre, also for the slanted ones.
				for (const FVector2D Dir : {FVector2D(1, 0), FVector2D(-1, 0), FVector2D(0, 1), FVector2D(0, -1), FVector2D(0.6, 0.8), FVector2D(-0.8, -0.6)})
				{
					const float X = static_cast<float>(Centre.X + Radius * Scale * Dir.X);
					const float Y = static_cast<float>(Centre.Y + Radius * Scale * Dir.Y);
					for (const float QY : {Y, NAN, -NAN, std::numeric_limits<float>::infinity()})
					{
						const float A = Indexed.HeightAt(X, QY);
						const float B = Plain.HeightAt(X, QY);
						Mismatches += std::memcmp(&A, &B, sizeof(float)) != 0 ? 1 : 0;
					}
				}
			}
		};
		for (const FVector& P : Indexed.FlattenPoints)
		{
			// A point is flat up to 0.6 of its radius and reaches out to 1.6, so the scales lie on
			// those limits and close to either side of the outer one.
			Probe(P, P.Z, {0.6, 1.0, 1.59999, 1.6, 1.60001});
		}
		for (const FRpgLayoutTown& Town : Indexed.Towns)
		{
			// With a radius of 1 the scales are plain distances. 1080 and 2880 are 0.6 and 1.6
			// times 1800.
			Probe(Town.Location, 1.0, {1080.0, 2600.0, 2750.0, 2879.9, 2880.0, 2880.1, 2880.2});
		}
		EXPECT_EQ(Mismatches, 0) << Count << " regions";
	}
	// A layout whose points or towns changed after the index was made is answered by the plain walk.
	FRpgWorldLayout Edited = FRpgWorldLayout::Make(Generated(2, 1), false);
	FRpgWorldLayout Reference = Edited;
	// The index was made without this point. HeightAt has to notice that and must not answer from
	// the old index.
	Edited.FlattenPoints.Add(FVector(9000.0, 0.0, 3000.0));
	Reference.FlattenPoints.Add(FVector(9000.0, 0.0, 3000.0));
	Reference.QueryIndex = FRpgLayoutQueryIndex();
	EXPECT_EQ(Edited.HeightAt(9000.0f, 100.0f), Reference.HeightAt(9000.0f, 100.0f));
	Edited.BuildQueryIndex();
	EXPECT_EQ(Edited.HeightAt(9000.0f, 100.0f), Reference.HeightAt(9000.0f, 100.0f));
	// This reference points into Edited.Towns and would dangle if the array grew, so the town is
	// copied to Reference before anything else is added.
	FRpgLayoutTown& Town = Edited.Towns.AddDefaulted_GetRef();
	Town.Location = FVector(9500.0, 0.0, 0.0);
	Reference.Towns.Add(Town);
	EXPECT_EQ(Edited.HeightAt(9000.0f, 100.0f), Reference.HeightAt(9000.0f, 100.0f));
	// Shows that the ground really varies here, so the equal heights around it are not trivial.
	EXPECT_NE(Edited.HeightAt(9000.0f, 100.0f), Edited.HeightAt(9000.0f, 4000.0f));
	Edited.BuildQueryIndex();
	EXPECT_EQ(Edited.HeightAt(9000.0f, 100.0f), Reference.HeightAt(9000.0f, 100.0f));
}

// The region index rounds as std::nearbyint does, in every rounding mode, halves and the far ends included.
TEST(TerrainQueries, RegionIndexRoundsAsNearbyint)
{
	const FRpgWorldLayout L = ThreeRegions();
	const int32 Last = L.Regions.Num() - 1;
	auto Expected = [Last](float X)
	{
		// Twice the region fraction less a half is rounded and then halved: x = 24000 gives 1.5,
		// which rounds to 2 and halves to 1, while a little below it rounds to 1 and halves to 0.
		// Rounding downward turns 24000 into 0 as well, so the current mode matters.
		const float Twice = (X + 6000.0f) * (1.0f / 15000.0f) - 0.5f;
		return FMath::Clamp(SaturatingToInt32(static_cast<double>(std::nearbyint(Twice))) >> 1, 0, Last);
	};
	TArray<float> Xs = {NAN, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 3e9f, -3e9f, 1.2e11f, -0.0f, 0.0f};
	for (int32 k = -12; k <= 24; ++k)
	{
		// Where twice the fraction less a half is a half: the ties.
		const float Tie = 15000.0f * static_cast<float>(k) + 9000.0f;
		for (const float X : {Tie, std::nextafter(Tie, -1e9f), std::nextafter(Tie, 1e9f), Tie - 7500.0f})
		{
			Xs.Add(X);
		}
	}
	int32 Mismatches = 0;
	for (const int Mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO})
	{
		ASSERT_EQ(std::fesetround(Mode), 0);
		for (const float X : Xs)
		{
			Mismatches += L.RegionIndexAt(X) == Expected(X) ? 0 : 1;
		}
		// The rounding mode belongs to the whole thread, so it is put back before the result is
		// reported and other tests run.
		std::fesetround(FE_TONEAREST);
	}
	EXPECT_EQ(Mismatches, 0);
}
}
