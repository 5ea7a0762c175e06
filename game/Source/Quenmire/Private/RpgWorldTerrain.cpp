#include "RpgWorldLayout.h"

#include "Math/PerlinNoise.h"
#include "RpgLayoutMath.h"

#include <cstring>

using namespace RpgLayoutMath;

namespace
{
constexpr double GridCellWidth = 2048.0;
constexpr double MaxGridCells = 1048576.0;
// A flatten point reaches 1.6 radii; this bound is a little wider, for the roundings.
constexpr double FlattenReachBound = 1.6 * 1.00005;
// Beyond 2880 a town's factor is exactly 1; this bound is a little wider, for the roundings.
constexpr double TownReach = 2880.0 * 1.0001;

// std::nearbyint of a float, in the current rounding mode, without the library call: below 2^23, adding
// and taking away 2^23 leaves the whole number the mode rounds to (a zero's sign aside).
float RoundToWhole(float Value)
{
	constexpr float Shift = 8388608.0f;
	if (!(std::fabs(Value) < Shift))
	{
		// Whole already, or no number.
		return Value;
	}
	return Value >= 0.0f ? (Value + Shift) - Shift : (Value - Shift) + Shift;
}

// The cell of a coordinate along one axis of Count cells from Min: the floor of the fraction, clamped.
int32 CellAlong(double Value, double Min, double Width, int32 Count)
{
	const double Cell = std::floor((Value - Min) / Width);
	return static_cast<int32>(FMath::Clamp(Cell, 0.0, static_cast<double>(Count - 1)));
}

// The cell of a query along one axis, or INDEX_NONE outside the Count cells. For a fraction of at least
// 0 the floor is its truncation (and floor is a library call on the baseline target).
int32 QueryCellAlong(double Value, double Min, double Width, int32 Count)
{
	const double Fraction = (Value - Min) / Width;
	return Fraction >= 0.0 && Fraction < static_cast<double>(Count) ? static_cast<int32>(Fraction) : INDEX_NONE;
}

struct FBiomeRow
{
	FRpgBiome Biome;
	FName Key;
};

const TArray<FBiomeRow>& BiomeTable()
{
	static const TArray<FBiomeRow> Table = []
	{
		const FRpgBiome Rows[] = {
			{"forest", FLinearColor(0.16f, 0.30f, 0.11f, 1.0f), 500.0f, 1600},
			{"swamp", FLinearColor(0.21f, 0.25f, 0.15f, 1.0f), 150.0f, 700},
			{"desert", FLinearColor(0.76f, 0.62f, 0.38f, 1.0f), 650.0f, 250},
			{"tundra", FLinearColor(0.82f, 0.86f, 0.90f, 1.0f), 500.0f, 500},
			{"mountains", FLinearColor(0.43f, 0.41f, 0.38f, 1.0f), 1100.0f, 500},
			{"plains", FLinearColor(0.38f, 0.53f, 0.21f, 1.0f), 300.0f, 350},
			{"coast", FLinearColor(0.78f, 0.72f, 0.52f, 1.0f), 250.0f, 350},
			{"volcanic", FLinearColor(0.16f, 0.13f, 0.12f, 1.0f), 900.0f, 450},
			{"ruins", FLinearColor(0.38f, 0.38f, 0.33f, 1.0f), 350.0f, 700},
			{"caverns", FLinearColor(0.24f, 0.21f, 0.23f, 1.0f), 800.0f, 800},
		};
		TArray<FBiomeRow> Out;
		for (const FRpgBiome& Row : Rows)
		{
			Out.Add(FBiomeRow{Row, FName(Row.Name)});
		}
		return Out;
	}();
	return Table;
}

const FRpgBiome& FindBiomeRef(FName Biome)
{
	static const FRpgBiome Fallback{"", FLinearColor(0.4f, 0.5f, 0.25f, 1.0f), 400.0f, 400};
	for (const FBiomeRow& Row : BiomeTable())
	{
		if (Row.Key == Biome)
		{
			return Row.Biome;
		}
	}
	return Fallback;
}

}

FRpgBiome FindBiome(FName Biome)
{
	return FindBiomeRef(Biome);
}

int32 FRpgWorldLayout::RegionIndexAt(float X) const
{
	const int32 Num = Regions.Num();
	if (Num == 0)
	{
		return 0;
	}
	// Floor of (X + 6000) / 30000 the way the engine floors: rint of twice the value less a half, halved,
	// and clamped to the regions. A negative whole number (or no number) halves to below 0, one from
	// 2 (Num - 1) on to Num - 1 or beyond; in between it converts exactly.
	const float Rounded = RoundToWhole((X + 6000.0f) * (1.0f / 15000.0f) - 0.5f);
	if (!(Rounded >= 0.0f))
	{
		return 0;
	}
	if (static_cast<double>(Rounded) >= 2.0 * (Num - 1))
	{
		return Num - 1;
	}
	return static_cast<int32>(Rounded) >> 1;
}

float FRpgWorldLayout::EndX() const
{
	const int32 Num = Regions.Num();
	return Num == 0 ? -6000.0f : Regions.GetData()[Num - 1].EndX;
}

float FRpgWorldLayout::RoadY(float X) const
{
	const bool bKnownPhase = QueryIndex.NumPoints >= 0 && std::memcmp(&QueryIndex.RoadPhase, &RoadPhase, sizeof(float)) == 0;
	const float SinPhase = bKnownPhase ? QueryIndex.SinRoadPhase : std::sin(RoadPhase);
	return (std::sin(X * (1.0f / 9000.0f) + RoadPhase) - SinPhase) * 1920.0f;
}

float FRpgWorldLayout::HillHeight(float X) const
{
	const int32 NumRegions = Regions.Num();
	if (NumRegions == 0)
	{
		return 0.0f;
	}
	const FRpgLayoutRegion* RegionData = Regions.GetData();
	const FRpgLayoutQueryIndex& Cache = QueryIndex;
	const int32 NumCached = Cache.RegionBiomes.Num();
	const FName* CachedBiomes = Cache.RegionBiomes.GetData();
	const float* CachedReliefs = Cache.RegionReliefs.GetData();
	auto Relief = [RegionData, NumCached, CachedBiomes, CachedReliefs](int32 Index)
	{
		const FName Biome = RegionData[Index].Biome;
		if (Index < NumCached && CachedBiomes[Index] == Biome)
		{
			return CachedReliefs[Index];
		}
		return FindBiomeRef(Biome).Relief;
	};
	const int32 i = RegionIndexAt(X);
	const FRpgLayoutRegion& Region = RegionData[i];
	const float H = Relief(i);
	if (X - Region.StartX < 4000.0f && i > 0)
	{
		const float S = Smoothstep01((X - Region.StartX) * 0.00025f);
		return H + (1.0f - S) * (Relief(i - 1) - H) * 0.5f;
	}
	if (Region.EndX - X < 4000.0f && i + 1 < NumRegions)
	{
		const float S = Smoothstep01((Region.EndX - X) * 0.00025f);
		return H + (1.0f - S) * (Relief(i + 1) - H) * 0.5f;
	}
	return H;
}

float FRpgWorldLayout::HillNoise(float X, float Y) const
{
	const double DX = X;
	const double DY = Y;
	const FVector2D& O = NoiseOffset;
	const double Scale17 = static_cast<double>(1.7f);
	const double Scale23 = static_cast<double>(2.3f);
	const float N1 = PerlinNoise::Noise2D(DX * (1.0 / 12000.0) + O.X, DY * (1.0 / 12000.0) + O.Y);
	const float N2 = PerlinNoise::Noise2D(O.X * Scale17 + DX * 0.00025, O.Y * Scale17 + DY * 0.00025);
	const float N3 = PerlinNoise::Noise2D(DX * (1.0 / 1300.0) + O.X * Scale23, DY * (1.0 / 1300.0) + O.Y * Scale23);
	return HillHeight(X) * (N1 * 0.7f + N2 * 0.26f + N3 * 0.04f);
}

float FRpgWorldLayout::HeightAt(float X, float Y) const
{
	if (std::fabs(Y) > 8000.0f)
	{
		const int32 Area = AreaIndexAt(FVector(X, Y, 0.0));
		if (Area != INDEX_NONE)
		{
			return Sites[Area].FloorZ;
		}
	}
	const float B = HillNoise(X, Y);
	const float Low = B * 0.3f;
	const float RoadT = Smoothstep01((std::fabs(Y - RoadY(X)) - 500.0f) * (1.0f / 1500.0f));
	float H = Low + (B - Low) * RoadT;

	// One flatten point, when the query lies within its reach; Flat is its flat height, or NaN to work it out.
	auto Flatten = [this, X, Y, &H](const FVector& P, float Flat)
	{
		const double DX = static_cast<double>(X) - P.X;
		const double DY = static_cast<double>(Y) - P.Y;
		const double DD = DX * DX + DY * DY;
		// Passed over on the squared distance alone: the bound is wider than every rounding of the radius and
		// the distance to single precision, so exactly the points the plain test keeps are kept.
		if (P.Z > 0.0 && DD > P.Z * P.Z * (FlattenReachBound * FlattenReachBound))
		{
			return;
		}
		const float R = static_cast<float>(P.Z);
		const float D = static_cast<float>(std::sqrt(DD));
		if (D >= R * 1.6f)
		{
			return;
		}
		const float A = Flat == Flat ? Flat : HillNoise(static_cast<float>(P.X), static_cast<float>(P.Y)) * 0.3f;
		const float S = Smoothstep01((D - 0.6f * R) / (1.6f * R - 0.6f * R));
		H = A + (H - A) * S;
	};
	// A town's factor.
	auto Town = [X, Y, &H](const FRpgLayoutTown& T)
	{
		const double DX = static_cast<double>(X) - T.Location.X;
		const double DY = static_cast<double>(Y) - T.Location.Y;
		const double DD = DX * DX + DY * DY;
		if (DD > 2880.0 * 2880.0 * 1.0001)
		{
			return;
		}
		const float D = static_cast<float>(std::sqrt(DD));
		H = H * Smoothstep01((D - 1080.0f) * (1.0f / 1800.0f));
	};
	const FRpgLayoutQueryIndex& Index = QueryIndex;
	if (Index.NumPoints == FlattenPoints.Num() && Index.NumTowns == Towns.Num() && std::isfinite(X))
	{
		if (std::isfinite(Y))
		{
			// Only the cell's points and towns can change the height here.
			const int32 CX = QueryCellAlong(X, Index.GridMinX, GridCellWidth, Index.GridX);
			const int32 CY = QueryCellAlong(Y, Index.GridMinY, GridCellWidth, Index.GridY);
			if (CX != INDEX_NONE && CY != INDEX_NONE)
			{
				const int32 C = CY * Index.GridX + CX;
				const FVector* Points = FlattenPoints.GetData();
				const float* FlatHeights = Index.FlatHeight.GetData();
				const int32* Start = Index.CellStart.GetData();
				const int32* CellPoints = Index.CellPoints.GetData();
				for (int32 k = Start[C]; k < Start[C + 1]; ++k)
				{
					const int32 i = CellPoints[k];
					Flatten(Points[i], FlatHeights[i]);
				}
				const int32* TownStart = Index.TownStart.GetData();
				const int32* CellTowns = Index.CellTowns.GetData();
				const FRpgLayoutTown* TownData = Towns.GetData();
				for (int32 k = TownStart[C]; k < TownStart[C + 1]; ++k)
				{
					Town(TownData[CellTowns[k]]);
				}
			}
		}
		// At an infinite y no point or town reaches. At a y that is no number every distance test passes,
		// but the height is +0 here then (no noise, no road), each point leaves it a zero and each town's
		// factor is 1, so the height comes out the same.
	}
	else
	{
		for (const FVector& P : FlattenPoints)
		{
			Flatten(P, NAN);
		}
		for (const FRpgLayoutTown& T : Towns)
		{
			Town(T);
		}
	}

	const float E = FMath::Max3(X - (EndX() - 2500.0f), -3500.0f - X, std::fabs(Y) - 5500.0f);
	if (E > 0.0f)
	{
		H = H + E * E * 0.00024f;
	}
	return H + 20.0f;
}

int32 FRpgWorldLayout::TownAt(const FVector& Point) const
{
	for (int32 i = 0; i < Towns.Num(); ++i)
	{
		if (FVector::DistSquared2D(Point, Towns[i].Location) < 4840000.0)
		{
			return i;
		}
	}
	return INDEX_NONE;
}

int32 FRpgWorldLayout::AreaIndexAt(const FVector& Point) const
{
	if (!(std::fabs(Point.Y) > 8000.0))
	{
		return INDEX_NONE;
	}
	for (int32 i = 0; i < Sites.Num(); ++i)
	{
		const FBox2D& Area = Sites[i].Area;
		if (Area.Min.X < Point.X && Point.X < Area.Max.X && Area.Min.Y < Point.Y && Point.Y < Area.Max.Y)
		{
			return i;
		}
	}
	return INDEX_NONE;
}

bool FRpgWorldLayout::IsInPlayArea(const FVector& Point) const
{
	if (std::fabs(Point.Y) <= 8000.0 && -6000.0 <= Point.X && Point.X <= static_cast<double>(EndX()))
	{
		return true;
	}
	return AreaIndexAt(Point) != INDEX_NONE;
}

bool FRpgWorldLayout::IsNearRoadOrTown(float X, float Y) const
{
	if (std::fabs(Y - RoadY(X)) < 800.0f)
	{
		return true;
	}
	if (TownAt(FVector(X, Y, 0.0)) != INDEX_NONE)
	{
		return true;
	}
	for (const FVector& P : FlattenPoints)
	{
		const double DX = static_cast<double>(X) - P.X;
		const double DY = static_cast<double>(Y) - P.Y;
		if (std::sqrt(DX * DX + DY * DY) < P.Z + 300.0)
		{
			return true;
		}
	}
	return false;
}

void FRpgWorldLayout::BuildQueryIndex()
{
	QueryIndex = FRpgLayoutQueryIndex();
	for (const FRpgLayoutRegion& Region : Regions)
	{
		QueryIndex.RegionBiomes.Add(Region.Biome);
		QueryIndex.RegionReliefs.Add(FindBiomeRef(Region.Biome).Relief);
	}
	FBox2D Bounds;
	for (const FVector& P : FlattenPoints)
	{
		if (!std::isfinite(P.X) || !std::isfinite(P.Y) || !std::isfinite(P.Z))
		{
			return;
		}
		// A point of no radius never applies.
		if (P.Z > 0.0)
		{
			const double Reach = P.Z * FlattenReachBound;
			Bounds += FVector2D(P.X - Reach, P.Y - Reach);
			Bounds += FVector2D(P.X + Reach, P.Y + Reach);
		}
	}
	// A town whose place is no number has a factor of exactly 1 (or is passed over) everywhere.
	auto IsFiniteTown = [](const FRpgLayoutTown& T) { return std::isfinite(T.Location.X) && std::isfinite(T.Location.Y); };
	for (const FRpgLayoutTown& T : Towns)
	{
		if (IsFiniteTown(T))
		{
			Bounds += FVector2D(T.Location.X - TownReach, T.Location.Y - TownReach);
			Bounds += FVector2D(T.Location.X + TownReach, T.Location.Y + TownReach);
		}
	}
	FRpgLayoutQueryIndex Index;
	Index.RegionBiomes = QueryIndex.RegionBiomes;
	Index.RegionReliefs = QueryIndex.RegionReliefs;
	Index.RoadPhase = RoadPhase;
	Index.SinRoadPhase = std::sin(RoadPhase);
	auto CountCells = [](double Min, double Max, double Width, int32& Out)
	{
		const double Cells = std::floor((Max - Min) / Width) + 1.0;
		if (!(Cells <= MaxGridCells))
		{
			return false;
		}
		Out = static_cast<int32>(Cells);
		return true;
	};
	if (Bounds.bIsValid)
	{
		if (!CountCells(Bounds.Min.X, Bounds.Max.X, GridCellWidth, Index.GridX) || !CountCells(Bounds.Min.Y, Bounds.Max.Y, GridCellWidth, Index.GridY) || static_cast<double>(Index.GridX) * Index.GridY > MaxGridCells)
		{
			return;
		}
		Index.GridMinX = Bounds.Min.X;
		Index.GridMinY = Bounds.Min.Y;
	}
	// Each item listed in every cell its reach box touches, in layout order.
	const int32 NumCells = Index.GridX * Index.GridY;
	auto Fill = [&Index, NumCells](int32 Count, auto&& ReachOf, TArray<int32>& Start, TArray<int32>& Items)
	{
		auto ForEachCell = [&Index](const FBox2D& Box, auto&& Visit)
		{
			const int32 X0 = CellAlong(Box.Min.X, Index.GridMinX, GridCellWidth, Index.GridX);
			const int32 X1 = CellAlong(Box.Max.X, Index.GridMinX, GridCellWidth, Index.GridX);
			const int32 Y0 = CellAlong(Box.Min.Y, Index.GridMinY, GridCellWidth, Index.GridY);
			const int32 Y1 = CellAlong(Box.Max.Y, Index.GridMinY, GridCellWidth, Index.GridY);
			for (int32 cy = Y0; cy <= Y1; ++cy)
			{
				for (int32 cx = X0; cx <= X1; ++cx)
				{
					Visit(cy * Index.GridX + cx);
				}
			}
		};
		TArray<int32> Counts;
		Counts.SetNum(NumCells + 1);
		FBox2D Box;
		for (int32 i = 0; i < Count; ++i)
		{
			if (ReachOf(i, Box))
			{
				ForEachCell(Box, [&Counts](int32 C) { ++Counts[C + 1]; });
			}
		}
		Start.SetNum(NumCells + 1);
		for (int32 c = 0; c < NumCells; ++c)
		{
			Start[c + 1] = Start[c] + Counts[c + 1];
		}
		Items.SetNum(Start[NumCells]);
		TArray<int32> Next = Start;
		for (int32 i = 0; i < Count; ++i)
		{
			if (ReachOf(i, Box))
			{
				ForEachCell(Box, [&Next, &Items, i](int32 C) { Items[Next[C]++] = i; });
			}
		}
	};
	Fill(FlattenPoints.Num(), [this](int32 i, FBox2D& Out)
	{
		const FVector& P = FlattenPoints[i];
		const double Reach = P.Z * FlattenReachBound;
		Out = FBox2D(FVector2D(P.X - Reach, P.Y - Reach), FVector2D(P.X + Reach, P.Y + Reach));
		return P.Z > 0.0;
	}, Index.CellStart, Index.CellPoints);
	Fill(Towns.Num(), [this, &IsFiniteTown](int32 i, FBox2D& Out)
	{
		const FRpgLayoutTown& T = Towns[i];
		Out = FBox2D(FVector2D(T.Location.X - TownReach, T.Location.Y - TownReach), FVector2D(T.Location.X + TownReach, T.Location.Y + TownReach));
		return IsFiniteTown(T);
	}, Index.TownStart, Index.CellTowns);
	Index.FlatHeight.SetNum(FlattenPoints.Num());
	for (int32 i = 0; i < FlattenPoints.Num(); ++i)
	{
		const FVector& P = FlattenPoints[i];
		Index.FlatHeight[i] = HillNoise(static_cast<float>(P.X), static_cast<float>(P.Y)) * 0.3f;
	}
	Index.NumPoints = FlattenPoints.Num();
	Index.NumTowns = Towns.Num();
	QueryIndex = std::move(Index);
}
