/*
 * Works out where everything in the world stands, before any shape is built. Make lines the
 * regions up along x, then places towns, waystones, landmarks, camps and boss sites around the
 * road given by RoadY. Random draws come from two seeded streams in a fixed order, so adding,
 * removing or moving a draw changes what follows in that stream. Places get x and y first with z
 * at 0, and heights are filled in last, because they depend on flatten points and dungeon areas
 * collected along the way. The helpers choose enemies, space out boss sites and build names.
 */
#include "RpgWorldLayout.h"

#include "RpgLayoutMath.h"

#include <cstring>

using namespace RpgLayoutMath;

namespace
{
constexpr float RegionLength = 30000.0f;
constexpr float FirstRegionStart = -6000.0f;

// The walls of the main strip stand at x = -5200 and at EndX - 800 (their inner faces). A boss door or a
// landmark that the placement rules would put behind them is brought back to this margin inside.
constexpr float WestPlaceLimit = -5200.0f + 700.0f;
constexpr float EastPlaceMargin = 800.0f + 700.0f;

// The first world-map entry of each region id.
TMap<FName, const FRpgMapRegion*> FirstMapEntries(const FRpgPack& Pack)
{
	// The values point into Pack.Map, so the map is usable only while the pack is alive and that
	// array unchanged. When a region id appears twice, the later entry is ignored.
	TMap<FName, const FRpgMapRegion*> Entries;
	for (const FRpgMapRegion& Entry : Pack.Map)
	{
		if (!Entries.Contains(Entry.RegionId))
		{
			Entries.Add(Entry.RegionId, &Entry);
		}
	}
	return Entries;
}

float RegionLevelAt(const FRpgLayoutRegion& Region, float H)
{
	// The subtraction is done in 64 bits so that extreme levels can't overflow. Make has already
	// raised MaxLevel to at least MinLevel, so the span is not negative.
	const float Span = static_cast<float>(static_cast<int64>(Region.MaxLevel) - Region.MinLevel);
	return static_cast<float>(Region.MinLevel) + H * Span;
}

// The x of the k-th boss site of a region. The plain rule steps 4000 west per site; past the west wall
// the later sites take the free places between the earlier ones, 1000 apart, so that no door lies behind
// the wall and layouts that never reach it stay exactly as the rule makes them.
float BossSiteX(float RegionEndX, int32 K)
{
	const float First = RegionEndX - 2500.0f;
	const float Plain = First - static_cast<float>(K) * 4000.0f;
	if (Plain >= WestPlaceLimit)
	{
		return Plain;
	}
	// Places counts the spots 1000 apart between First and the west limit, and Slots those the
	// plain rule has used, one in four. A region ending at 24000 has First = 21500, 27 places and
	// 7 slots.
	const int32 Places = SaturatingToInt32(std::floor((static_cast<double>(First) - WestPlaceLimit) / 1000.0)) + 1;
	const int32 Slots = (Places - 1) / 4 + 1;
	TArray<int32> Free;
	// Offset 2 comes first because it lies midway between two plain sites, 2000 from each; offsets
	// 1 and 3 are just 1000 from one. In the example above the eighth site gets place 2, at x =
	// 19500.
	for (const int32 Offset : {2, 1, 3})
	{
		for (int32 Slot = 0; Slot < Slots; ++Slot)
		{
			const int64 Place = static_cast<int64>(Slot) * 4 + Offset;
			if (Place < Places)
			{
				Free.Add(static_cast<int32>(Place));
			}
		}
	}
	const int64 Extra = static_cast<int64>(K) - Slots;
	// Once the free places run out, the remainder starts over from the first, so further sites
	// share an x with earlier ones.
	const int32 Place = Free.Num() > 0 ? Free[static_cast<int32>(Extra % Free.Num())] : 0;
	return First - static_cast<float>(Place) * 1000.0f;
}

bool IsBiome(FName Biome, std::initializer_list<const char*> Names)
{
	const FString Text = Biome.ToString();
	for (const char* Name : Names)
	{
		if (TextEqualsIgnoreCase(Text, Name))
		{
			return true;
		}
	}
	return false;
}

FString FillTemplate(const char* Template, const FString& Argument)
{
	const FString Text(Template);
	const int32 At = Text.Find(FString("{0}"), ESearchCase::CaseSensitive);
	if (At == INDEX_NONE)
	{
		return Text;
	}
	// Only the first {0} is replaced, and 3 is its length. The argument is not scanned again, so a
	// name that contains {0} stays as written.
	return Text.Left(At) + Argument + Text.RightChop(At + 3);
}
}

FString MakePlaceName(const FString& Text)
{
	// Lowers a leading article so the name can stand inside a sentence: "The Hollow" becomes "the
	// Hollow". The space in the test keeps words that merely begin with those letters unchanged.
	if (Text.StartsWith(FString("The "), ESearchCase::IgnoreCase))
	{
		return FString("the ") + Text.RightChop(4);
	}
	return Text;
}

TArray<const FRpgEnemyDef*> PickEnemiesForTag(const FRpgPack& Pack, FName RegionId, int32 Level)
{
	TArray<const FRpgEnemyDef*> Result;
	// Widened to 64 bits so that L + 1, L - 1 and the distances below can't overflow.
	const int64 L = Level;
	for (const FRpgEnemyDef& Def : Pack.Enemies)
	{
		// First choice: ordinary enemies of this region whose level range comes within one level
		// of the wanted one.
		if (!Def.bIsBoss && Def.RegionIds.Contains(RegionId) && Def.MinLevel <= L + 1 && Def.MaxLevel >= L - 1)
		{
			Result.Add(&Def);
		}
	}
	if (Result.Num() > 0)
	{
		return Result;
	}
	// Second choice: the region's ordinary enemies at any level.
	for (const FRpgEnemyDef& Def : Pack.Enemies)
	{
		if (!Def.bIsBoss && Def.RegionIds.Contains(RegionId))
		{
			Result.Add(&Def);
		}
	}
	if (Result.Num() > 0)
	{
		return Result;
	}
	// Last resort: enemies of any region, keeping all that tie for the smallest gap in level. For
	// level 10, a range of 3 to 6 is 4 away and 12 to 15 is 2 away, so the second wins. The result
	// is empty only if the pack has no ordinary enemy.
	int64 Best = INT64_MAX;
	for (const FRpgEnemyDef& Def : Pack.Enemies)
	{
		if (Def.bIsBoss)
		{
			continue;
		}
		const int64 Distance = L < Def.MinLevel ? Def.MinLevel - L : (L > Def.MaxLevel ? L - Def.MaxLevel : 0);
		if (Distance < Best)
		{
			Best = Distance;
			Result.Reset();
		}
		if (Distance == Best)
		{
			Result.Add(&Def);
		}
	}
	return Result;
}

void FRpgWorldLayout::AddSite(int32 RegionIndex, float X, float Side, FName BossId)
{
	const float C = RoadY(X);
	// Where the road swings far from the middle, the requested side is overruled so the site lies
	// back toward y = 0. With the road at 2000, Side becomes -1 and the door stands at 600.
	if (std::fabs(C) > 1500.0f)
	{
		Side = C > 0.0f ? -1.0f : 1.0f;
	}
	FRpgLayoutSite& Site = Sites.AddDefaulted_GetRef();
	Site.RegionIndex = RegionIndex;
	Site.BossId = BossId;
	Site.Side = Side;
	Site.Location = FVector(X, static_cast<double>(Side * 1400.0f + C), 0.0);
	// The approach point is 450 nearer the road than the door, so 950 from the road. The flatten
	// point goes 500 the other way, under the entrance's bulk.
	Site.Approach = FVector(X, Site.Location.Y - static_cast<double>(Side) * 450.0, 0.0);
	FlattenPoints.Add(FVector(X, Site.Location.Y + static_cast<double>(Side) * 500.0, 1400.0));
}

FRpgWorldLayout FRpgWorldLayout::Make(const FRpgPack& Pack, bool bDungeonTest)
{
	FRpgWorldLayout L;
	L.bDungeonTest = bDungeonTest;
	const uint64 Seed64 = static_cast<uint64>(Pack.Manifest.Seed);
	// Folds the 64-bit seed into 32 bits so the upper half counts too. A seed of 42 stays 42,
	// while 2^32 + 5 gives 1 ^ 5 = 4.
	L.Seed = static_cast<int32>(static_cast<uint32>(Seed64 >> 32) ^ static_cast<uint32>(Seed64));
	FRandomStream Stream(L.Seed);

	// Named draws fix their order. The first goes to Y and the second to X, so swapping them would
	// change every world made from a given seed.
	const float D1 = Stream.GetFraction();
	const float D2 = Stream.GetFraction();
	const float D3 = Stream.GetFraction();
	L.NoiseOffset.Y = static_cast<double>(D1) * 1000.0 - 500.0;
	L.NoiseOffset.X = static_cast<double>(D2) * 1000.0 - 500.0;
	L.RoadPhase = D3 * 6.2831855f;

	const TArray<FRpgRegion>& PackRegions = Pack.World.Regions;
	for (int32 i = 0; i < PackRegions.Num(); ++i)
	{
		const FRpgRegion& Source = PackRegions[i];
		FRpgLayoutRegion& Region = L.Regions.AddDefaulted_GetRef();
		Region.Index = i;
		Region.Id = Source.Id;
		Region.Name = Source.Name;
		Region.Biome = Source.Biome;
		Region.MinLevel = Source.MinLevel;
		// A region whose maximum is below its minimum is treated as having a single level.
		Region.MaxLevel = FMath::Max(Source.MaxLevel, Source.MinLevel);
		Region.StartX = static_cast<float>(i) * RegionLength + FirstRegionStart;
		Region.EndX = Region.StartX + RegionLength;
	}
	if (L.Regions.Num() == 0)
	{
		return L;
	}

	// Towns and waystones.
	const TMap<FName, const FRpgMapRegion*> MapEntries = FirstMapEntries(Pack);
	TArray<int32> TownOfRegion;
	TownOfRegion.Init(INDEX_NONE, L.Regions.Num());
	for (int32 i = 0; i < L.Regions.Num(); ++i)
	{
		FRpgLayoutRegion& Region = L.Regions[i];
		const FRpgMapRegion* Entry = MapEntries.FindRef(Region.Id);
		const bool bEntryTown = Entry != nullptr && Entry->bHasTown;
		// The first region gets a town whatever the map says, because StartPoint is taken from
		// Towns[0] at the end. Other regions without a town get a waystone beside the road.
		if (i > 0 && !bEntryTown)
		{
			const float X = Region.StartX + 1500.0f;
			Region.Marker = FVector(X, static_cast<double>(L.RoadY(X) + 1000.0f), 0.0);
			L.FlattenPoints.Add(FVector(Region.Marker.X, Region.Marker.Y, 700.0));
			continue;
		}
		const float X = i == 0 ? 0.0f : Region.StartX + 3500.0f;
		FRpgLayoutTown& Town = L.Towns.AddDefaulted_GetRef();
		Town.Name = bEntryTown ? Entry->TownName : FString("the town");
		Town.Description = bEntryTown ? Entry->TownDescription : FString();
		Town.Location = FVector(X, static_cast<double>(L.RoadY(X)), 0.0);
		Town.RegionIndex = i;
		TownOfRegion[i] = L.Towns.Num() - 1;
		Region.Marker = FVector(X, Town.Location.Y + 600.0, 0.0);
	}

	// Landmarks.
	const float WorldEndX = L.EndX();
	for (int32 i = 0; i < L.Regions.Num(); ++i)
	{
		const FRpgLayoutRegion& Region = L.Regions[i];
		const FRpgMapRegion* Entry = MapEntries.FindRef(Region.Id);
		if (Entry == nullptr)
		{
			continue;
		}
		for (const FRpgLandmark& Source : Entry->Landmarks)
		{
			float X = Source.Position * RegionLength + Region.StartX;
			// Written as a negated test so that a NaN position also ends up at the west limit. In
			// the first region, position 0.02 gives -5400 and is moved to -4500.
			if (!(X >= WestPlaceLimit))
			{
				X = WestPlaceLimit;
			}
			else if (X > WorldEndX - EastPlaceMargin)
			{
				X = WorldEndX - EastPlaceMargin;
			}
			const bool bLeft = Source.Side == FName("left");
			const float Y = bLeft ? L.RoadY(X) - 2300.0f : L.RoadY(X) + 2300.0f;
			FRpgLayoutLandmark& Landmark = L.Landmarks.AddDefaulted_GetRef();
			Landmark.Id = Source.Id;
			Landmark.Name = Source.Name;
			Landmark.Kind = Source.Kind;
			Landmark.Description = Source.Description;
			Landmark.Location = FVector(X, Y, 0.0);
			Landmark.RegionIndex = i;
			L.FlattenPoints.Add(FVector(X, Y, 1100.0));
		}
	}

	// Camps beside the road.
	for (int32 i = 0; i < L.Regions.Num(); ++i)
	{
		const FRpgLayoutRegion& Region = L.Regions[i];
		float Base = Region.StartX + 4000.0f;
		if (TownOfRegion[i] != INDEX_NONE)
		{
			// With a town, camps start at least 6500 past it. The first region's town at x = 0
			// gives a base of 6500 rather than -2000.
			Base = FMath::Max(static_cast<float>(L.Towns[TownOfRegion[i]].Location.X) + 6500.0f, Region.StartX + 4000.0f);
		}
		for (int32 k = 0; k < 5; ++k)
		{
			// The five camps sit at 0.1, 0.3, 0.5, 0.7 and 0.9 of the region, and the same
			// fraction sets their level. For levels 1 to 6 the middle camp gets 3.5, rounded up to
			// 4.
			const float H = static_cast<float>(k) * 0.2f + 0.1f;
			const int32 Level = RoundHalfUpToInt(RegionLevelAt(Region, H));
			const TArray<const FRpgEnemyDef*> Candidates = PickEnemiesForTag(Pack, Region.Id, Level);
			// Skipping before the draws means a camp without candidates uses no random numbers.
			if (Candidates.Num() == 0)
			{
				continue;
			}
			const float J = Stream.GetFraction();
			const float S = Stream.GetFraction();
			const float R = Stream.GetFraction();
			const float C = Stream.GetFraction();
			// The draw moves a camp by up to 1200 either way. Camps in a region are at least 2500
			// apart before that, so they keep their order along the road.
			const float X = ((Region.EndX - 5000.0f) - Base) * H + Base + (J * 2400.0f - 1200.0f);
			float Side = S >= 0.5f ? 1.0f : -1.0f;
			const float Distance = R * 1700.0f + 1300.0f;
			const double ProbeY = static_cast<double>(L.RoadY(X) + Distance * Side);
			for (const FRpgLayoutLandmark& Landmark : L.Landmarks)
			{
				const double DX = Landmark.Location.X - static_cast<double>(X);
				const double DY = Landmark.Location.Y - ProbeY;
				// The limit is 3000 squared. One landmark that close sends the camp across the
				// road, and the loop stops so that a second one can't send it back.
				if (DX * DX + DY * DY < 9000000.0)
				{
					Side = -Side;
					break;
				}
			}
			// Two to four enemies in the first three camps and three to five in the last two. The
			// picks below are independent, so the same enemy can appear more than once.
			const int32 Count = 2 + (H > 0.6f ? 1 : 0) + IndexFromFraction(C, 3);
			FRpgLayoutCamp Camp;
			for (int32 e = 0; e < Count; ++e)
			{
				Camp.EnemyIds.Add(Candidates[IndexFromFraction(Stream.GetFraction(), Candidates.Num())]->Id);
			}
			const float Y = FMath::Clamp(L.RoadY(X) + Distance * Side, -4300.0f, 4300.0f);
			Camp.Location = FVector(X, Y, 0.0);
			Camp.RegionIndex = i;
			Camp.Level = Level;
			L.Camps.Add(std::move(Camp));
			L.FlattenPoints.Add(FVector(X, Y, 1200.0));
		}
	}

	// Boss sites.
	FRandomStream SiteStream(static_cast<int32>(static_cast<uint32>(L.Seed) + 7u));
	TArray<int32> SitesInRegion;
	SitesInRegion.Init(0, L.Regions.Num());
	for (const FRpgEnemyDef& Boss : Pack.Enemies)
	{
		if (!Boss.bIsBoss)
		{
			continue;
		}
		// A boss goes to the first region it lists, else the first whose levels include its
		// MinLevel, else the last region.
		int32 RegionIndex = INDEX_NONE;
		for (int32 i = 0; i < L.Regions.Num() && RegionIndex == INDEX_NONE; ++i)
		{
			if (Boss.RegionIds.Contains(L.Regions[i].Id))
			{
				RegionIndex = i;
			}
		}
		for (int32 i = 0; i < L.Regions.Num() && RegionIndex == INDEX_NONE; ++i)
		{
			if (L.Regions[i].MinLevel <= Boss.MinLevel && Boss.MinLevel <= L.Regions[i].MaxLevel)
			{
				RegionIndex = i;
			}
		}
		if (RegionIndex == INDEX_NONE)
		{
			RegionIndex = L.Regions.Num() - 1;
		}
		const int32 K = SitesInRegion[RegionIndex]++;
		const float X = BossSiteX(L.Regions[RegionIndex].EndX, K);
		const float Side = SiteStream.GetFraction() >= 0.5f ? 1.0f : -1.0f;
		L.AddSite(RegionIndex, X, Side, Boss.Id);
	}

	// Practice sites of the dungeon test: no draws.
	if (bDungeonTest)
	{
		// Adds nothing if the pack already has two bosses. With none, both practice sites stand at
		// the same x and ask for opposite sides.
		while (L.Sites.Num() < 2)
		{
			const float Side = (L.Sites.Num() % 2) == 1 ? -1.0f : 1.0f;
			L.AddSite(0, static_cast<float>(L.StartPoint.X) + 3200.0f, Side, FName());
		}
	}

	// Kinds, names and dungeons, in site order.
	static const char* const UndergroundTemplates[4] = {"the Caves beneath {0}", "the Barrow of {0}", "the Deep Crypt of {0}", "the Sunken Halls of {0}"};
	static const char* const AboveTemplates[4] = {"the Keep of {0}", "the Manor of {0}", "the Old Fortress of {0}", "the Hall of {0}"};
	for (int32 a = 0; a < L.Sites.Num(); ++a)
	{
		FRpgLayoutSite& Site = L.Sites[a];
		const FRpgLayoutRegion& Region = L.Regions[Site.RegionIndex];
		// The first two test sites are set to one underground and one above ground, so both kinds
		// can be visited, and they skip the draw made below.
		if (bDungeonTest && a < 2)
		{
			Site.bUnderground = a == 0;
		}
		else
		{
			float P = 0.5f;
			if (IsBiome(Region.Biome, {"caverns", "mountains", "volcanic"}))
			{
				P = 0.8f;
			}
			else if (IsBiome(Region.Biome, {"ruins", "plains", "coast"}))
			{
				P = 0.35f;
			}
			Site.bUnderground = SiteStream.GetFraction() < P;
		}

		const FString RegionName = MakePlaceName(Region.Name);
		const FRpgEnemyDef* Boss = FindEnemyDef(Pack, Site.BossId);
		const FString BossName = Boss != nullptr ? MakePlaceName(Boss->Name) : RegionName;
		const int32 T = IndexFromFraction(SiteStream.GetFraction(), 4);
		// Template 0 takes the region's name for both kinds, and template 1 only above ground; the
		// rest take the boss's name. So 1 gives "the Manor of" a region but "the Barrow of" a
		// boss.
		const bool bRegionArgument = T == 0 || (T == 1 && !Site.bUnderground);
		const FString& Argument = bRegionArgument ? RegionName : BossName;
		FString Name = FillTemplate(Site.bUnderground ? UndergroundTemplates[T] : AboveTemplates[T], Argument);
		Site.Name = Boss != nullptr ? Name : FString("Practice: ") + Name;

		// The same stream is handed on, so draws made for this dungeon come before the next site's
		// kind and name.
		L.PlaceDungeon(Site, a, Pack, SiteStream);
	}

	// Heights last, once every flatten point and dungeon area is known.
	L.BuildQueryIndex();
	auto GroundZ = [&L](const FVector& P)
	{
		return static_cast<double>(L.HeightAt(static_cast<float>(P.X), static_cast<float>(P.Y)));
	};
	for (FRpgLayoutTown& Town : L.Towns)
	{
		Town.Location.Z = GroundZ(Town.Location);
	}
	L.StartPoint = L.Towns[0].Location;
	for (FRpgLayoutLandmark& Landmark : L.Landmarks)
	{
		Landmark.Location.Z = GroundZ(Landmark.Location);
	}
	for (FRpgLayoutRegion& Region : L.Regions)
	{
		Region.Marker.Z = GroundZ(Region.Marker);
	}
	for (FRpgLayoutCamp& Camp : L.Camps)
	{
		Camp.Location.Z = GroundZ(Camp.Location);
	}
	for (FRpgLayoutSite& Site : L.Sites)
	{
		Site.Location.Z = GroundZ(Site.Location);
		Site.Approach.Z = GroundZ(Site.Approach);
	}
	return L;
}
