/*
 * Lays out one dungeon as a chain of rooms on a grid, from a first room without enemies to a last
 * room meant for the boss. A random walk picks the cells, neighbouring rooms get matching door
 * bits, later rooms get camps, and the gates and bounding area follow from the finished rooms.
 * Every random choice draws from the one stream in a fixed order, so adding, removing or moving a
 * draw changes everything after it. Camps are appended to the layout's shared list and referred to
 * by index.
 */
#include "RpgWorldLayout.h"

#include "RpgLayoutMath.h"

using namespace RpgLayoutMath;

namespace
{
constexpr float CellPitch = 2800.0f;

// Gives one bit per side: +x 1, -x 2, +y 4, -y 8. X is tested first, so the step should run along
// a single axis.
uint8 DirectionBit(int32 DX, int32 DY)
{
	if (DX > 0)
	{
		return 1;
	}
	if (DX < 0)
	{
		return 2;
	}
	return DY > 0 ? 4 : 8;
}
}

void FRpgWorldLayout::PlaceDungeon(FRpgLayoutSite& Site, int32 SiteIndex, const FRpgPack& Pack, FRandomStream& Stream)
{
	const FRpgLayoutRegion& Region = Regions[Site.RegionIndex];
	const int32 RoomCount = 5 + IndexFromFraction(Stream.GetFraction(), 2);

	// A walk that never steps toward -y, so the cell ahead in +y is always free.
	TArray<FIntPoint> Cells;
	Cells.Add(FIntPoint(0, 0));
	// +y is listed twice to pull the walk forward: it fills two of four candidate slots, or two of
	// three once a sideways step has blocked the way back.
	static const FIntPoint Directions[4] = {FIntPoint(0, 1), FIntPoint(0, 1), FIntPoint(1, 0), FIntPoint(-1, 0)};
	while (Cells.Num() < RoomCount)
	{
		const FIntPoint Last = Cells.Last();
		FIntPoint Candidates[4];
		int32 NumCandidates = 0;
		for (const FIntPoint& Direction : Directions)
		{
			if (!Cells.Contains(Last + Direction))
			{
				Candidates[NumCandidates++] = Direction;
			}
		}
		Cells.Add(Last + Candidates[IndexFromFraction(Stream.GetFraction(), NumCandidates)]);
	}

	// Each site gets its own row: site 0 starts at y 48000 and site 1 at 88000. Six rooms reach at
	// most 5 * 2800 = 14000 further, so rows don't overlap.
	const double RowY = static_cast<double>(static_cast<float>(SiteIndex) * 40000.0f + 48000.0f);
	Site.Rooms.Reset();
	for (int32 i = 0; i < RoomCount; ++i)
	{
		const FIntPoint Cell = Cells[i];
		FRpgLayoutRoom& Room = Site.Rooms.AddDefaulted_GetRef();
		Room.Center = FVector(static_cast<double>(static_cast<float>(Cell.X) * CellPitch) + Site.Location.X,
			RowY + static_cast<double>(static_cast<float>(Cell.Y) * CellPitch), static_cast<double>(Site.FloorZ));
		if (i == 0)
		{
			Room.HalfX = Room.HalfY = 700.0;
		}
		else if (i == RoomCount - 1)
		{
			Room.HalfX = Room.HalfY = 1150.0;
		}
		else
		{
			// Middle rooms have half sizes from 650 to 950. Beside the last room's 1150 that makes
			// at most 2100 of the 2800 pitch, so a gap always remains. HalfY takes its draw before
			// HalfX.
			Room.HalfY = 650.0 + 300.0 * static_cast<double>(Stream.GetFraction());
			Room.HalfX = 650.0 + 300.0 * static_cast<double>(Stream.GetFraction());
		}
		if (i >= 1)
		{
			const FIntPoint Step = Cell - Cells[i - 1];
			// Both sides of the opening are marked: a +y step sets 4 on the previous room and 8 on
			// this one.
			Site.Rooms[i - 1].DoorMask |= DirectionBit(Step.X, Step.Y);
			Room.DoorMask |= DirectionBit(-Step.X, -Step.Y);
		}
	}

	// Encounters in every room but the first.
	const int32 MaxLevel = Region.MaxLevel;
	// Levels start two below the region's maximum, but not under its minimum. The 64-bit
	// subtraction can't overflow.
	const int32 C = static_cast<int32>(FMath::Max<int64>(static_cast<int64>(MaxLevel) - 2, Region.MinLevel));
	const FRpgEnemyDef* Boss = FindEnemyDef(Pack, Site.BossId);
	for (int32 i = 1; i < RoomCount; ++i)
	{
		const bool bLast = i == RoomCount - 1;
		FRpgLayoutCamp Camp;
		if (bLast && Boss != nullptr)
		{
			// The boss's own range wins over the region: with a region maximum of 10 and a boss of
			// 12 to 14, the level is 12.
			Camp.Level = FMath::Max(Boss->MinLevel, FMath::Min(MaxLevel, Boss->MaxLevel));
			Camp.EnemyIds.Add(Boss->Id);
			Camp.bBoss = true;
		}
		else
		{
			if (bLast)
			{
				Camp.Level = MaxLevel;
			}
			else
			{
				// Levels climb evenly over the middle rooms. With six rooms and levels 8 to 10,
				// rooms 1 to 4 get 8, 9, 9 and 10.
				const float G = RoomCount > 3 ? static_cast<float>(i - 1) / static_cast<float>(RoomCount - 3) : 1.0f;
				const float Span = static_cast<float>(static_cast<int64>(MaxLevel) - C);
				Camp.Level = RoundHalfUpToInt(static_cast<float>(C) + FMath::Min(G, 1.0f) * Span);
			}
			const TArray<const FRpgEnemyDef*> Candidates = PickEnemiesForTag(Pack, Region.Id, Camp.Level);
			if (Candidates.Num() == 0)
			{
				// No enemy fits, so the room gets no camp; for the last room, BossCamp is left
				// untouched as well.
				continue;
			}
			const int32 Count = bLast ? 5 : 2 + IndexFromFraction(Stream.GetFraction(), 2);
			for (int32 e = 0; e < Count; ++e)
			{
				Camp.EnemyIds.Add(Candidates[IndexFromFraction(Stream.GetFraction(), Candidates.Num())]->Id);
			}
		}
		Camp.Location = Site.Rooms[i].Center;
		Camp.RegionIndex = Site.RegionIndex;
		Camp.SiteIndex = SiteIndex;
		Camp.Radius = 3500.0f;
		const int32 CampIndex = Camps.Add(std::move(Camp));
		Site.Rooms[i].CampIndex = CampIndex;
		if (bLast)
		{
			Site.BossCamp = CampIndex;
		}
	}

	const FRpgLayoutRoom& First = Site.Rooms[0];
	const FRpgLayoutRoom& LastRoom = Site.Rooms.Last();
	const FIntPoint LastStep = Cells.Last() - Cells[RoomCount - 2];
	// The walk never steps toward -y, so the first room's -y wall has no door and can take the
	// entrance.
	Site.EntryPoint = FVector(First.Center.X, First.Center.Y - First.HalfY + 650.0, First.Center.Z);
	Site.FirstGatePoint = FVector(First.Center.X, First.Center.Y - First.HalfY + 120.0, First.Center.Z);
	// The exit is in the wall straight ahead of the last step, opposite the door into the room.
	Site.LastGateDirection = DirectionBit(LastStep.X, LastStep.Y);
	Site.LastGatePoint = FVector(LastRoom.Center.X + static_cast<double>(LastStep.X) * (LastRoom.HalfX - 120.0),
		LastRoom.Center.Y + static_cast<double>(LastStep.Y) * (LastRoom.HalfY - 120.0), LastRoom.Center.Z);

	const double K = Site.bUnderground ? 600.0 : 3000.0;
	Site.Area = FBox2D();
	for (const FRpgLayoutRoom& Room : Site.Rooms)
	{
		Site.Area += FVector2D(Room.Center.X - Room.HalfX - K, Room.Center.Y - Room.HalfY - K);
		Site.Area += FVector2D(Room.Center.X + Room.HalfX + K, Room.Center.Y + Room.HalfY + K);
	}
}
