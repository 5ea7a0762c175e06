/*
 * Checks the dungeons that FRpgWorldLayout::Make builds for its sites, from two sides. CheckSite
 * works backwards from finished rooms to grid cells and derives doors, gate points, area and camps
 * from them, over many seeds and both modes. The draw-order tests instead replay the site random
 * stream next to the layout: S must take its draws in the same order and number as the generator,
 * because a single extra or missing draw shifts all later values. A change to the order of draws
 * in the generator therefore has to be repeated here.
 */
#include "RpgWorldLayout.h"
#include "WorldTestPacks.h"

#include <gtest/gtest.h>

#include <set>

using namespace WorldTestPacks;

namespace
{
// Door bits: 1 for +x, 2 for -x, 4 for +y, 8 for -y. The step must be a single move along one
// axis, since a zero step would also give 8.
uint8 Bit(int32 DX, int32 DY)
{
	return DX > 0 ? 1 : DX < 0 ? 2 : DY > 0 ? 4 : 8;
}

// Gives three sites in a fixed order: the king in heath, then ettin and wyrm in tors. The bosses'
// level ranges deliberately differ from their regions' ranges, which
// BossLevelClampedToTheBossRange relies on.
FRpgPack DungeonPack(int64 Seed)
{
	FRpgPack Pack;
	Pack.Manifest.Seed = Seed;
	Pack.World.Regions.Add(Region("heath", "Heath", "plains", 3, 9));
	Pack.World.Regions.Add(Region("tors", "The Tors", "mountains", 10, 14));
	Pack.Enemies.Add(Enemy("rat", {"heath"}, 1, 12));
	Pack.Enemies.Add(Enemy("hob", {"heath", "tors"}, 6, 14));
	Pack.Enemies.Add(Enemy("king", {"heath"}, 11, 13, true, "The King"));
	Pack.Enemies.Add(Enemy("ettin", {"tors"}, 2, 30, true, "Ettin"));
	Pack.Enemies.Add(Enemy("wyrm", {"tors"}, 5, 8, true, "Wyrm"));
	return Pack;
}

void CheckSite(const FRpgWorldLayout& L, int32 a, const FString& Where)
{
	const FRpgLayoutSite& Site = L.Sites[a];
	const FRpgLayoutRegion& Region = L.Regions[Site.RegionIndex];
	const int32 N = Site.Rooms.Num();
	ASSERT_TRUE(N == 5 || N == 6) << *Where;
	// Sites are stacked along y by index, 40000 apart, so the row follows from a alone.
	const double RowY = 48000.0 + 40000.0 * a;

	TArray<FIntPoint> Cells;
	std::set<std::pair<int32, int32>> Seen;
	for (int32 i = 0; i < N; ++i)
	{
		const FRpgLayoutRoom& Room = Site.Rooms[i];
		const double CX = (Room.Center.X - Site.Location.X) / 2800.0;
		const double CY = (Room.Center.Y - RowY) / 2800.0;
		// Rooms sit exactly on a 2800 grid counted from the first room. The exact comparison makes
		// the cast to int32 below lossless.
		ASSERT_EQ(CX, std::round(CX)) << *Where;
		ASSERT_EQ(CY, std::round(CY)) << *Where;
		const FIntPoint Cell(static_cast<int32>(CX), static_cast<int32>(CY));
		EXPECT_GE(Cell.Y, 0) << *Where;
		EXPECT_TRUE(Seen.insert({Cell.X, Cell.Y}).second) << *Where << " cell used twice";
		Cells.Add(Cell);
		EXPECT_EQ(Room.Center.Z, 0.0);
		if (i == 0)
		{
			EXPECT_EQ(Room.HalfX, 700.0);
			EXPECT_EQ(Room.HalfY, 700.0);
			EXPECT_EQ(Room.CampIndex, -1);
		}
		else if (i == N - 1)
		{
			// The largest neighbours, 1150 and just under 950, take up less than 2100 of the 2800
			// between centres, so at least 700 remains between two rooms.
			EXPECT_EQ(Room.HalfX, 1150.0);
			EXPECT_EQ(Room.HalfY, 1150.0);
		}
		else
		{
			EXPECT_GE(Room.HalfX, 650.0);
			EXPECT_LT(Room.HalfX, 950.0);
			EXPECT_GE(Room.HalfY, 650.0);
			EXPECT_LT(Room.HalfY, 950.0);
		}
	}
	ASSERT_EQ(Cells[0], FIntPoint(0, 0));
	for (int32 i = 0; i < N; ++i)
	{
		// The expected doors come from the path alone: one toward the previous room and one toward
		// the next. A step to +x gives bit 1 in the room being left and bit 2 in the room being
		// entered. The first and last rooms get one bit each; their outer gates are not part of
		// the mask.
		uint8 Mask = 0;
		if (i > 0)
		{
			const FIntPoint Step = Cells[i - 1] - Cells[i];
			// Consecutive rooms must share a side, not just a corner.
			EXPECT_EQ(std::abs(Step.X) + std::abs(Step.Y), 1) << *Where;
			EXPECT_GE(Cells[i].Y, Cells[i - 1].Y) << *Where << " a step toward -y";
			Mask |= Bit(Step.X, Step.Y);
		}
		if (i + 1 < N)
		{
			const FIntPoint Step = Cells[i + 1] - Cells[i];
			Mask |= Bit(Step.X, Step.Y);
		}
		EXPECT_EQ(Site.Rooms[i].DoorMask, Mask) << *Where << " room " << i;
	}

	// Points and the area.
	const FRpgLayoutRoom& First = Site.Rooms[0];
	const FRpgLayoutRoom& Last = Site.Rooms[N - 1];
	const FIntPoint LastStep = Cells[N - 1] - Cells[N - 2];
	// The way in is on the -y side of the first room. The gate stands 120 inside that edge and the
	// entry point 650 inside it, so a player arrives beyond the gate, 50 short of the centre.
	EXPECT_EQ(Site.EntryPoint, FVector(First.Center.X, First.Center.Y - 700.0 + 650.0, 0.0));
	EXPECT_EQ(Site.FirstGatePoint, FVector(First.Center.X, First.Center.Y - 700.0 + 120.0, 0.0));
	EXPECT_EQ(Site.LastGateDirection, Bit(LastStep.X, LastStep.Y));
	// Since the path never steps toward -y, 8 cannot occur.
	EXPECT_TRUE(Site.LastGateDirection == 1 || Site.LastGateDirection == 2 || Site.LastGateDirection == 4);
	// The last gate continues the direction of the final step, so it faces the door the path came
	// in by. 1030 is the half size of 1150 less the same 120 inset.
	EXPECT_EQ(Site.LastGatePoint, FVector(Last.Center.X + LastStep.X * 1030.0, Last.Center.Y + LastStep.Y * 1030.0, 0.0));

	const double K = Site.bUnderground ? 600.0 : 3000.0;
	FBox2D Expected;
	for (const FRpgLayoutRoom& Room : Site.Rooms)
	{
		Expected += FVector2D(Room.Center.X - Room.HalfX - K, Room.Center.Y - Room.HalfY - K);
		Expected += FVector2D(Room.Center.X + Room.HalfX + K, Room.Center.Y + Room.HalfY + K);
	}
	EXPECT_TRUE(Site.Area.bIsValid);
	EXPECT_EQ(Site.Area.Min, Expected.Min);
	EXPECT_EQ(Site.Area.Max, Expected.Max);
	// The tallest case is six rooms in a straight line above ground: 5 * 2800 between the end
	// centres, 700 and 1150 for the end rooms and 3000 of margin on both sides make 21850. That is
	// well below the 40000 between rows, so areas of different sites cannot meet.
	EXPECT_LE(Site.Area.Max.Y - Site.Area.Min.Y, 21850.0);
	for (const FVector& P : {Site.EntryPoint, Site.FirstGatePoint, Site.LastGatePoint})
	{
		EXPECT_EQ(L.AreaIndexAt(P), a) << *Where;
		EXPECT_EQ(L.HeightAt(static_cast<float>(P.X), static_cast<float>(P.Y)), 0.0f);
	}

	// Encounters.
	const int32 C = FMath::Max(Region.MaxLevel - 2, Region.MinLevel);
	for (int32 i = 1; i < N; ++i)
	{
		const int32 CampIndex = Site.Rooms[i].CampIndex;
		ASSERT_TRUE(L.Camps.IsValidIndex(CampIndex)) << *Where;
		const FRpgLayoutCamp& Camp = L.Camps[CampIndex];
		EXPECT_EQ(Camp.SiteIndex, a);
		EXPECT_EQ(Camp.Radius, 3500.0f);
		EXPECT_EQ(Camp.RegionIndex, Site.RegionIndex);
		EXPECT_EQ(Camp.Location, Site.Rooms[i].Center);
		if (i == N - 1)
		{
			EXPECT_EQ(Site.BossCamp, CampIndex);
			EXPECT_EQ(Camp.bBoss, !Site.BossId.IsNone());
			if (Camp.bBoss)
			{
				EXPECT_EQ(Camp.EnemyIds, TArray<FName>({Site.BossId}));
			}
			else
			{
				EXPECT_EQ(Camp.EnemyIds.Num(), 5);
				EXPECT_EQ(Camp.Level, Region.MaxLevel);
			}
		}
		else
		{
			// Runs from 0 in the first middle room to 1 in the last. For heath (3 to 9) C is 7, so
			// five rooms give levels 7, 8, 9 and six rooms give 7, 8, 8, 9. N is at least 5 here,
			// so the divisor is never zero.
			const float G = static_cast<float>(i - 1) / static_cast<float>(N - 3);
			EXPECT_EQ(Camp.Level, static_cast<int32>(std::floor(static_cast<float>(C) + G * static_cast<float>(Region.MaxLevel - C) + 0.5f)));
			EXPECT_TRUE(Camp.EnemyIds.Num() == 2 || Camp.EnemyIds.Num() == 3);
			EXPECT_FALSE(Camp.bBoss);
		}
	}
}

TEST(DungeonLayout, InvariantsOverManySeeds)
{
	int32 Sixes = 0;
	int32 Above = 0;
	for (int64 Seed = 0; Seed < 220; ++Seed)
	{
		for (const bool bTest : {false, true})
		{
			// The first seed is -500, so a negative one is covered too.
			const FRpgWorldLayout L = FRpgWorldLayout::Make(DungeonPack(Seed * 7919 - 500), bTest);
			ASSERT_EQ(L.Sites.Num(), 3);
			for (int32 a = 0; a < L.Sites.Num(); ++a)
			{
				CheckSite(L, a, FString::Printf("seed %lld test %d site %d", static_cast<long long>(Seed), bTest ? 1 : 0, a));
				Sixes += L.Sites[a].Rooms.Num() == 6 ? 1 : 0;
				Above += L.Sites[a].bUnderground ? 0 : 1;
				for (int32 b = 0; b < a; ++b)
				{
					// Comparing with earlier sites only still covers each pair once.
					EXPECT_FALSE(L.Sites[a].Area.Intersect(L.Sites[b].Area));
				}
			}
		}
	}
	// Both room counts and both kinds occur.
	EXPECT_GT(Sixes, 100);
	EXPECT_GT(Above, 100);
}

TEST(DungeonLayout, BossLevelClampedToTheBossRange)
{
	const FRpgWorldLayout L = FRpgWorldLayout::Make(DungeonPack(3), false);
	// king: region heath (max 9), boss range 11..13 -> its minimum 11.
	// ettin: region tors (max 14), boss range 2..30 -> the region's maximum 14.
	// wyrm: region tors, boss range 5..8 -> max(5, min(14, 8)) = 8.
	const int32 Expected[] = {11, 14, 8};
	for (int32 a = 0; a < 3; ++a)
	{
		EXPECT_EQ(L.Camps[L.Sites[a].BossCamp].Level, Expected[a]) << a;
	}
}

TEST(DungeonLayout, DrawOrderOfTheRooms)
{
	// One practice site in the dungeon test: its site stream draws are the name draw, then the dungeon.
	FRpgPack Pack;
	Pack.Manifest.Seed = 31337;
	Pack.World.Regions.Add(Region("heath", "Heath", "plains", 4, 8));
	Pack.Enemies.Add(Enemy("rat", {"heath"}, 1, 20));
	const FRpgWorldLayout L = FRpgWorldLayout::Make(Pack, true);
	// The addition is done unsigned so that a seed near the int32 limit wraps round instead of
	// overflowing.
	FRandomStream S(static_cast<int32>(static_cast<uint32>(L.Seed) + 7u));
	S.GetFraction(); // the name draw of site 0
	const FRpgLayoutSite& Site = L.Sites[0];
	// A fraction below 0.5 gives five rooms, anything else six.
	const int32 N = 5 + static_cast<int32>(S.GetFraction() * 2.0f);
	ASSERT_EQ(Site.Rooms.Num(), N);
	for (int32 i = 1; i < N; ++i)
	{
		// The value is not needed, but one draw per step has to be taken to stay level with the
		// generator.
		S.GetFraction(); // walk
	}
	for (int32 i = 1; i + 1 < N; ++i)
	{
		// HalfY is drawn before HalfX. These must stay two separate statements in this order, or
		// the values would be compared with the wrong side. All sizes are drawn before the first
		// encounter.
		EXPECT_EQ(Site.Rooms[i].HalfY, 650.0 + 300.0 * static_cast<double>(S.GetFraction()));
		EXPECT_EQ(Site.Rooms[i].HalfX, 650.0 + 300.0 * static_cast<double>(S.GetFraction()));
	}
	for (int32 i = 1; i + 1 < N; ++i)
	{
		// Each middle room draws its enemy count and then one value per enemy, so a wrong count
		// would misalign everything after it; the ASSERT below stops there.
		const int32 Count = 2 + static_cast<int32>(S.GetFraction() * 2.0f);
		ASSERT_EQ(L.Camps[Site.Rooms[i].CampIndex].EnemyIds.Num(), Count);
		for (int32 e = 0; e < Count; ++e)
		{
			S.GetFraction();
		}
	}
	// The last room has no boss here and takes five enemies, with one draw each and none for the
	// count.
	for (int32 e = 0; e < 5; ++e)
	{
		S.GetFraction();
	}
	// Site 1 follows: its name draw, then its room count.
	S.GetFraction();
	EXPECT_EQ(L.Sites[1].Rooms.Num(), 5 + static_cast<int32>(S.GetFraction() * 2.0f));
}
}

namespace
{
// Without ordinary enemies the middle rooms stay empty and take no draws, so the next site's dungeon
// continues straight from the previous one's room sizes.
TEST(DungeonLayout, EmptyRoomsTakeNoDraws)
{
	// Both enemies are bosses, so there is nothing to fill the middle rooms with.
	for (int64 Seed = 0; Seed < 30; ++Seed)
	{
		FRpgPack Pack;
		Pack.Manifest.Seed = Seed * 1000003;
		Pack.World.Regions.Add(Region("heath", "Heath", "plains", 2, 6));
		Pack.Enemies.Add(Enemy("king", {"heath"}, 5, 5, true, "King"));
		Pack.Enemies.Add(Enemy("queen", {"heath"}, 5, 5, true, "Queen"));
		const FRpgWorldLayout L = FRpgWorldLayout::Make(Pack, false);
		ASSERT_EQ(L.Sites.Num(), 2);
		ASSERT_EQ(L.Camps.Num(), 2) << "only the two boss encounters";

		FRandomStream S(static_cast<int32>(static_cast<uint32>(L.Seed) + 7u));
		// The sides of all sites are drawn before the first dungeon, not at the start of each
		// site.
		S.GetFraction(); // side of site 0
		S.GetFraction(); // side of site 1
		for (int32 a = 0; a < 2; ++a)
		{
			// About a third of the sites lie underground. This draw comes before the name draw.
			EXPECT_EQ(L.Sites[a].bUnderground, S.GetFraction() < 0.35f);
			S.GetFraction(); // name
			const int32 N = 5 + static_cast<int32>(S.GetFraction() * 2.0f);
			ASSERT_EQ(L.Sites[a].Rooms.Num(), N) << Seed;
			for (int32 i = 1; i < N; ++i)
			{
				S.GetFraction(); // walk
			}
			// Sizes are the last draws of a site, as a boss encounter takes none either. A site
			// thus uses 13 draws with five rooms and 16 with six, and the next pass starts on the
			// following one.
			for (int32 i = 1; i + 1 < N; ++i)
			{
				EXPECT_EQ(L.Sites[a].Rooms[i].HalfY, 650.0 + 300.0 * static_cast<double>(S.GetFraction()));
				EXPECT_EQ(L.Sites[a].Rooms[i].HalfX, 650.0 + 300.0 * static_cast<double>(S.GetFraction()));
				EXPECT_EQ(L.Sites[a].Rooms[i].CampIndex, -1);
			}
		}
	}
}
}
