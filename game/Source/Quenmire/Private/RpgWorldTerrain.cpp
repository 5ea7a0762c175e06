#include "RpgWorldLayout.h"

#include "RpgLayoutMath.h"

using namespace RpgLayoutMath;

namespace
{
constexpr double FlattenCellWidth = 4096.0;
// A flatten point reaches 1.6 radii; this bound is a little wider, for the roundings.
constexpr double FlattenReachBound = 1.6 * 1.00005;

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
	if (Regions.Num() == 0)
	{
		return 0;
	}
	// Floor of (X + 6000) / 30000 the way the engine floors: rint of twice the value less a half, halved.
	const float Twice = (X + 6000.0f) * (1.0f / 15000.0f) - 0.5f;
	const int32 Rounded = SaturatingToInt32(static_cast<double>(std::nearbyint(Twice)));
	return FMath::Clamp(Rounded >> 1, 0, Regions.Num() - 1);
}

float FRpgWorldLayout::EndX() const
{
	return Regions.Num() == 0 ? -6000.0f : Regions.Last().EndX;
}

float FRpgWorldLayout::HillHeight(float X) const
{
	if (Regions.Num() == 0)
	{
		return 0.0f;
	}
	auto Relief = [this](int32 Index)
	{
		const FName Biome = Regions[Index].Biome;
		const FRpgLayoutQueryIndex& Cache = QueryIndex;
		if (Index < Cache.RegionBiomes.Num() && Cache.RegionBiomes[Index] == Biome)
		{
			return Cache.RegionReliefs[Index];
		}
		return FindBiomeRef(Biome).Relief;
	};
	const int32 i = RegionIndexAt(X);
	const FRpgLayoutRegion& Region = Regions[i];
	const float H = Relief(i);
	if (X - Region.StartX < 4000.0f && i > 0)
	{
		const float S = Smoothstep01((X - Region.StartX) * 0.00025f);
		return H + (1.0f - S) * (Relief(i - 1) - H) * 0.5f;
	}
	if (Region.EndX - X < 4000.0f && i + 1 < Regions.Num())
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
	const float N1 = FMath::PerlinNoise2D(FVector2D(DX * (1.0 / 12000.0) + O.X, DY * (1.0 / 12000.0) + O.Y));
	const float N2 = FMath::PerlinNoise2D(FVector2D(O.X * Scale17 + DX * 0.00025, O.Y * Scale17 + DY * 0.00025));
	const float N3 = FMath::PerlinNoise2D(FVector2D(DX * (1.0 / 1300.0) + O.X * Scale23, DY * (1.0 / 1300.0) + O.Y * Scale23));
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
	const FRpgLayoutQueryIndex& Index = QueryIndex;
	if (Index.NumPoints == FlattenPoints.Num() && std::isfinite(X))
	{
		const double Cell = std::floor((static_cast<double>(X) - Index.MinX) / FlattenCellWidth);
		if (Cell >= 0.0 && Cell < static_cast<double>(Index.CellStart.Num() - 1))
		{
			const int32 C = static_cast<int32>(Cell);
			for (int32 k = Index.CellStart[C]; k < Index.CellStart[C + 1]; ++k)
			{
				const int32 i = Index.CellPoints[k];
				Flatten(FlattenPoints[i], Index.FlatHeight[i]);
			}
		}
	}
	else
	{
		for (const FVector& P : FlattenPoints)
		{
			Flatten(P, NAN);
		}
	}

	// Beyond 2880 a town's factor is exactly 1.
	for (const FRpgLayoutTown& Town : Towns)
	{
		const double DX = static_cast<double>(X) - Town.Location.X;
		const double DY = static_cast<double>(Y) - Town.Location.Y;
		const double DD = DX * DX + DY * DY;
		if (DD > 2880.0 * 2880.0 * 1.0001)
		{
			continue;
		}
		const float D = static_cast<float>(std::sqrt(DD));
		H = H * Smoothstep01((D - 1080.0f) * (1.0f / 1800.0f));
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
	double MinX = std::numeric_limits<double>::infinity();
	double MaxX = -std::numeric_limits<double>::infinity();
	for (const FVector& P : FlattenPoints)
	{
		if (!std::isfinite(P.X) || !std::isfinite(P.Y) || !std::isfinite(P.Z))
		{
			return;
		}
		// A point of no radius never applies.
		if (P.Z > 0.0)
		{
			MinX = FMath::Min(MinX, P.X - P.Z * FlattenReachBound);
			MaxX = FMath::Max(MaxX, P.X + P.Z * FlattenReachBound);
		}
	}
	FRpgLayoutQueryIndex Index;
	Index.RegionBiomes = QueryIndex.RegionBiomes;
	Index.RegionReliefs = QueryIndex.RegionReliefs;
	Index.RoadPhase = RoadPhase;
	Index.SinRoadPhase = std::sin(RoadPhase);
	int32 NumCells = 0;
	if (MinX <= MaxX)
	{
		const double Cells = std::floor((MaxX - MinX) / FlattenCellWidth) + 1.0;
		if (!(Cells <= 1048576.0))
		{
			return;
		}
		NumCells = static_cast<int32>(Cells);
		Index.MinX = MinX;
	}
	auto CellOf = [&Index, NumCells](double X)
	{
		const double Cell = std::floor((X - Index.MinX) / FlattenCellWidth);
		return static_cast<int32>(FMath::Clamp(Cell, 0.0, static_cast<double>(NumCells - 1)));
	};
	TArray<int32> Counts;
	Counts.SetNum(NumCells + 1);
	for (const FVector& P : FlattenPoints)
	{
		if (P.Z > 0.0)
		{
			for (int32 c = CellOf(P.X - P.Z * FlattenReachBound); c <= CellOf(P.X + P.Z * FlattenReachBound); ++c)
			{
				++Counts[c + 1];
			}
		}
	}
	Index.CellStart.SetNum(NumCells + 1);
	for (int32 c = 0; c < NumCells; ++c)
	{
		Index.CellStart[c + 1] = Index.CellStart[c] + Counts[c + 1];
	}
	Index.CellPoints.SetNum(NumCells > 0 ? Index.CellStart[NumCells] : 0);
	TArray<int32> Fill = Index.CellStart;
	Index.FlatHeight.SetNum(FlattenPoints.Num());
	for (int32 i = 0; i < FlattenPoints.Num(); ++i)
	{
		const FVector& P = FlattenPoints[i];
		Index.FlatHeight[i] = HillNoise(static_cast<float>(P.X), static_cast<float>(P.Y)) * 0.3f;
		if (P.Z > 0.0)
		{
			for (int32 c = CellOf(P.X - P.Z * FlattenReachBound); c <= CellOf(P.X + P.Z * FlattenReachBound); ++c)
			{
				Index.CellPoints[Fill[c]++] = i;
			}
		}
	}
	Index.NumPoints = FlattenPoints.Num();
	QueryIndex = std::move(Index);
}
