/*
 * Turns the places stored in a world layout into coloured cubes, cylinders, cones and spheres,
 * plus the floors, walls, lamps and gates of dungeon interiors. The layout is only read, and its
 * points must already carry ground heights: some pieces take Z straight from them, others ask
 * HeightAt under their own x and y. The numbers treat a position as the bottom of a piece and a
 * scale of 1 as 100 units, which is how stacked parts are made to meet. A dungeon has two halves,
 * an entrance and its rooms, and both follow the site's bUnderground flag. Random numbers are
 * drawn just for room decoration, from the stream the caller passes in.
 */
#include "RpgGroundTexture.h"
#include "RpgWorldBuilder.h"

#include <cmath>

// Towns, waystones, camps, landmarks and dungeons, all made of the builder's basic pieces.

namespace
{
const FLinearColor Stone(0.5f, 0.5f, 0.52f, 1.0f);
const FLinearColor Glow(0.35f, 0.75f, 1.0f, 1.0f);
const FLinearColor Roof(0.45f, 0.16f, 0.10f, 1.0f);
const FLinearColor Wall(0.55f, 0.45f, 0.32f, 1.0f);
const FLinearColor Flame(1.0f, 0.45f, 0.08f, 1.0f);
const FLinearColor Canvas(0.62f, 0.55f, 0.40f, 1.0f);
const FLinearColor Blood(0.35f, 0.05f, 0.05f, 1.0f);
const FLinearColor Dark(0.02f, 0.02f, 0.02f, 1.0f);
const FLinearColor Keep(0.56f, 0.53f, 0.48f, 1.0f);

// The colours and floor pattern shared by the rooms and corridors of one dungeon.
// BuildDungeonRooms picks one of the two constants below by bUnderground.
struct FDungeonLook
{
	FLinearColor Walls;
	FLinearColor Decor;
	// Read just for underground dungeons, since rooms and corridors above ground get no ceiling.
	FLinearColor Ceiling;
	FLinearColor Floor;
	int32 FloorStyle = 0;
};

const FDungeonLook UndergroundLook{FLinearColor(0.24f, 0.22f, 0.22f, 1.0f), FLinearColor(0.30f, 0.28f, 0.27f, 1.0f), FLinearColor(0.16f, 0.15f, 0.15f, 1.0f), FLinearColor(0.20f, 0.19f, 0.19f, 1.0f), 1};
const FDungeonLook AboveGroundLook{FLinearColor(0.56f, 0.52f, 0.46f, 1.0f), FLinearColor(0.38f, 0.27f, 0.17f, 1.0f), FLinearColor(0.0f, 0.0f, 0.0f, 1.0f), FLinearColor(0.40f, 0.27f, 0.15f, 1.0f), 0};

// A point Distance from the centre, turned by Degrees from +x toward +y, in single precision.
FVector2f Around(double CenterX, double CenterY, float Distance, float Degrees)
{
	// The trigonometry runs in double, and each offset is rounded to float before it is added to
	// the centre. Rounding at another step could shift pieces by tiny amounts.
	const double Radians = FMath::DegreesToRadians(static_cast<double>(Degrees));
	const float OffsetX = static_cast<float>(static_cast<double>(Distance) * std::cos(Radians));
	const float OffsetY = static_cast<float>(static_cast<double>(Distance) * std::sin(Radians));
	return FVector2f(static_cast<float>(CenterX + OffsetX), static_cast<float>(CenterY + OffsetY));
}

// Asks for the height under the piece itself, so parts placed away from a centre follow the slope
// instead of floating or sinking.
float Ground(const FRpgWorldLayout& Layout, const FVector2f& P)
{
	return Layout.HeightAt(P.X, P.Y);
}

FVector At(const FVector2f& P, float Z)
{
	return FVector(P.X, P.Y, Z);
}

// Case is ignored, so data that says "Tower" and data that says "tower" take the same branch.
bool IsKind(FName Kind, const char* Name)
{
	return Kind.ToString().Equals(FString(Name), ESearchCase::IgnoreCase);
}
} // namespace

void ARpgWorldBuilder::BuildTown(const FRpgWorldLayout& Layout, const FRpgLayoutTown& Town)
{
	const FVector& C = Town.Location;
	// The wide gaps around 0 and 180 degrees keep the x direction open, which is the way the road
	// passes through. The nearest house, at 150 degrees, still has its centre 575 to the side
	// (1150 * sin 150).
	static const float Angles[8] = {35.0f, 75.0f, 115.0f, 150.0f, 215.0f, 250.0f, 290.0f, 325.0f};
	for (int32 k = 0; k < 8; ++k)
	{
		const FVector2f P = Around(C.X, C.Y, 1150.0f, Angles[k]);
		const float H = Ground(Layout, P);
		const bool bLong = k % 2 == 1;
		// Adding 90 degrees lays the longer side of a house across the line to the town centre, so
		// the houses form a ring.
		AddShape(Cube, Wall, At(P, H - 20.0f), FVector(bLong ? 5.0 : 4.0, 4.0, 3.0), Angles[k] + 90.0f, true);
		// The roof begins where the walls end: they start at H - 20 and are 300 high, giving H +
		// 280. It is 1.5 times as wide as the walls, so it overhangs them.
		AddShape(Cone, Roof, At(P, H + 280.0f), FVector(bLong ? 7.5 : 6.0, 6.0, 2.5), Angles[k] + 90.0f, true);
	}
	AddShape(Cylinder, Stone, FVector(C.X + 300.0, C.Y - 350.0, C.Z - 10.0), FVector(1.6, 1.6, 0.9), 0.0f, true);
}

void ARpgWorldBuilder::BuildRegionMarkers(const FRpgWorldLayout& Layout)
{
	for (const FRpgLayoutRegion& Region : Layout.Regions)
	{
		const FVector& M = Region.Marker;
		// The plinth starts 10 below the marker and is 40 high, so the glowing column starts on
		// top of it at M.Z + 30.
		AddShape(Cube, Stone, FVector(M.X, M.Y, M.Z - 10.0), FVector(2.0, 2.0, 0.4), 0.0f, true);
		AddShape(Cylinder, Glow, FVector(M.X, M.Y, M.Z + 30.0), FVector(0.7, 0.7, 4.5), 0.0f, true);
	}
	for (const FRpgLayoutCamp& Camp : Layout.Camps)
	{
		// Camps that belong to a dungeon site are skipped, because BuildDungeonRooms dresses their
		// rooms; drawing them here as well would add tents and a second fire.
		if (Camp.SiteIndex != -1)
		{
			continue;
		}
		const FVector& L = Camp.Location;
		AddShape(Cylinder, Stone, FVector(L.X, L.Y, L.Z - 5.0), FVector(1.4, 1.4, 0.25), 0.0f, false);
		AddShape(Sphere, Flame, FVector(L.X, L.Y, L.Z + 10.0), FVector(0.8, 0.8, 1.1), 0.0f, false);
		// Both tents stand on the -x side of the fire, about 257 back and 705 to either side,
		// which leaves the +x side open.
		for (const float Angle : {110.0f, 250.0f})
		{
			const FVector2f P = Around(L.X, L.Y, 750.0f, Angle);
			AddShape(Cone, Canvas, At(P, Ground(Layout, P) - 10.0f), FVector(3.0, 3.0, 2.5), 0.0f, true);
		}
	}
}

void ARpgWorldBuilder::BuildLandmark(const FRpgWorldLayout& Layout, const FRpgLayoutLandmark& Landmark)
{
	const FVector2f C(static_cast<float>(Landmark.Location.X), static_cast<float>(Landmark.Location.Y));
	const double X = C.X;
	const double Y = C.Y;
	const double Z = Landmark.Location.Z;
	// Make fills Location.Z from HeightAt at these same float coordinates, so H and Z agree in a
	// finished layout. A change to one of them must keep that match, since stacked parts mix the
	// two.
	const float H = Ground(Layout, C);
	const FName Kind = Landmark.Kind;

	if (IsKind(Kind, "tower"))
	{
		AddShape(Cylinder, Stone, FVector(X, Y, H - 20.0f), FVector(4, 4, 14), 0.0f, true);
		AddShape(Cone, Roof, FVector(X, Y, Z + 1400.0), FVector(5, 5, 4), 0.0f, true);
	}
	else if (IsKind(Kind, "ruin"))
	{
		static const float Heights[4] = {5.0f, 2.0f, 3.5f, 1.2f};
		for (int32 i = 0; i < 4; ++i)
		{
			const FVector2f P = Around(X, Y, 600.0f, 90.0f * static_cast<float>(i));
			const FVector Scale = i % 2 == 0 ? FVector(9, 1, Heights[i]) : FVector(1, 9, Heights[i]);
			AddShape(Cube, Stone, At(P, Ground(Layout, P) - 20.0f), Scale, 0.0f, true);
		}
		const FVector2f Block(static_cast<float>(X + 250.0), static_cast<float>(Y + 150.0));
		AddShape(Cube, Stone, At(Block, Ground(Layout, Block) - 20.0f), FVector(2, 1.5, 1), 30.0f, true);
	}
	else if (IsKind(Kind, "shrine"))
	{
		AddShape(Cube, Stone, FVector(X, Y, H - 20.0f), FVector(6, 6, 0.6), 0.0f, true);
		for (int32 i = 0; i < 4; ++i)
		{
			// The extra 45 degrees moves the pillars toward the corners of the square base. Each
			// lands about 170 from the centre in x and in y (240 * cos 45), inside the base's half
			// width of 300.
			const FVector2f P = Around(X, Y, 240.0f, 90.0f * static_cast<float>(i) + 45.0f);
			AddShape(Cylinder, Stone, At(P, Ground(Layout, P) + 40.0f), FVector(0.6, 0.6, 4), 0.0f, true);
		}
		AddShape(Cube, Stone, FVector(X, Y, Z + 460.0), FVector(6, 6, 0.5), 0.0f, true);
		AddShape(Sphere, Glow, FVector(X, Y, Z + 100.0), FVector(1.2, 1.2, 1.2), 0.0f, false);
	}
	else if (IsKind(Kind, "standing_stones"))
	{
		for (int32 i = 0; i < 7; ++i)
		{
			// The step is 360 / 7 degrees, so seven stones close the circle evenly. Each is also
			// turned by its own angle, and the heights cycle through 3.5, 4.5 and 5.5.
			const float A = static_cast<float>(i) * 51.428574f;
			const FVector2f P = Around(X, Y, 700.0f, A);
			AddShape(Cube, Stone, At(P, Ground(Layout, P) - 20.0f), FVector(1.2, 0.8, static_cast<double>(i % 3) + 3.5), A, true);
		}
	}
	else if (IsKind(Kind, "statue"))
	{
		// The parts stack without gaps: the base ends at -20 + 200 = 180, where the body starts,
		// and the body ends at 180 + 600 = 780, where the head starts. Changing one height means
		// moving everything above it.
		AddShape(Cube, Stone, FVector(X, Y, H - 20.0f), FVector(4, 4, 2), 0.0f, true);
		AddShape(Cylinder, Stone, FVector(X, Y, Z + 180.0), FVector(2, 2, 6), 0.0f, true);
		AddShape(Sphere, Stone, FVector(X, Y, Z + 780.0), FVector(2, 2, 2), 0.0f, true);
	}
	else if (IsKind(Kind, "obelisk"))
	{
		AddShape(Cube, Stone, FVector(X, Y, H - 20.0f), FVector(3, 3, 0.6), 0.0f, true);
		AddShape(Cube, Stone, FVector(X, Y, Z + 40.0), FVector(1.6, 1.6, 14), 0.0f, true);
		AddShape(Cone, Stone, FVector(X, Y, Z + 1440.0), FVector(1.6, 1.6, 1.5), 45.0f, true);
	}
	else if (IsKind(Kind, "great_tree"))
	{
		AddShape(Cylinder, FLinearColor(0.3f, 0.2f, 0.12f, 1.0f), FVector(X, Y, H - 20.0f), FVector(3, 3, 11), 0.0f, true);
		// The trunk reaches 1080 above the ground, so a crown that starts at 900 hides its top.
		AddShape(Sphere, FLinearColor(0.12f, 0.3f, 0.1f, 1.0f), FVector(X, Y, Z + 900.0), FVector(16, 16, 9), 0.0f, true);
	}
	else if (IsKind(Kind, "crater"))
	{
		AddShape(Cylinder, FLinearColor(0.08f, 0.07f, 0.07f, 1.0f), FVector(X, Y, H - 5.0f), FVector(16, 16, 0.1), 0.0f, false);
		for (int32 i = 0; i < 12; ++i)
		{
			// The disc has a radius of 800. Rocks 250 wide centred at 850 reach from 725 to 975
			// and so cover its edge, each sunk 80 into the ground at its own spot.
			const FVector2f P = Around(X, Y, 850.0f, 30.0f * static_cast<float>(i));
			AddShape(Sphere, Stone, At(P, Ground(Layout, P) - 80.0f), FVector(2.5, 2.5, 1.6), 0.0f, true);
		}
	}
	else if (IsKind(Kind, "cave"))
	{
		AddShape(Sphere, Stone, FVector(X, Y, H - 320.0f), FVector(12, 12, 9), 0.0f, true);
		// The mouth goes on the side that faces the road. With the cave at y = -2300 and the road
		// at 0, it lands at -1740, near the surface of the mound, whose radius is 600.
		const FVector2f Mouth(C.X, C.Y < Layout.RoadY(C.X) ? C.Y + 560.0f : C.Y - 560.0f);
		AddShape(Cube, Dark, At(Mouth, Ground(Layout, Mouth) - 20.0f), FVector(3, 1, 3), 0.0f, false);
	}
	else
	{
		for (int32 i = 0; i < 3; ++i)
		{
			// Any kind not named above gets this stepped shrine. The steps are 800, 550 and 300
			// wide, and each starts 120 above the last, which is exactly one step's height.
			const double Side = 8.0 - 2.5 * i;
			AddShape(Cube, Stone, FVector(X, Y, H - 20.0f + 120.0f * static_cast<float>(i)), FVector(Side, Side, 1.2), 0.0f, true);
		}
		AddShape(Sphere, Glow, FVector(X, Y, Z + 420.0), FVector(1.5, 1.5, 1.5), 0.0f, true);
	}
}

void ARpgWorldBuilder::BuildDungeonEntrance(const FRpgWorldLayout& Layout, const FRpgLayoutSite& Site)
{
	const double X = Site.Location.X;
	const double Y = Site.Location.Y;
	// Side is +1 or -1 and points away from the road, so multiplying the y offsets by it mirrors
	// the whole entrance and keeps its front toward the road.
	const double S = Site.Side;
	// Every piece stands on the ground at its own x and y.
	auto Piece = [](double PX, double PY) { return FVector2f(static_cast<float>(PX), static_cast<float>(PY)); };
	// Lift counts from the ground under this one point, so stacked parts meet only where the
	// ground is level. AddSite puts a flatten point just behind the door for each site.
	auto On = [&Layout](const FVector2f& P, float Lift) { return FVector(P.X, P.Y, Layout.HeightAt(P.X, P.Y) + Lift); };

	if (Site.bUnderground)
	{
		AddShape(Sphere, Stone, On(Piece(X, Y + 700.0 * S), -350.0f), FVector(11, 11, 7), 0.0f, true);
		AddShape(Cube, Dark, On(Piece(X, Y + 230.0 * S), -20.0f), FVector(3.4, 1.6, 3.2), 0.0f, false);
		for (const double U : {-330.0, 330.0})
		{
			AddShape(Cube, Stone, On(Piece(X + U, Y + 180.0 * S), -20.0f), FVector(0.9, 0.9, 4), 0.0f, true);
			AddLamp(On(Piece(X + 1.6 * U, Y + 120.0 * S), 210.0f));
		}
		// The lintel rests on the posts, whose tops are at -20 + 400 = 380. Its half width of 375
		// ends flush with their outer faces, at 330 + 45.
		AddShape(Cube, Stone, On(Piece(X, Y + 180.0 * S), 380.0f), FVector(7.5, 1.1, 0.8), 0.0f, true);
		return;
	}
	// The keep is 900 deep and centred 650 back, so its front face lies at 200. Its top, -20 + 700
	// = 680, is where the battlements start; in the same way the towers end at 980, where their
	// roofs start.
	AddShape(Cube, Keep, On(Piece(X, Y + 650.0 * S), -20.0f), FVector(12, 9, 7), 0.0f, true);
	for (int32 i = 0; i < 6; ++i)
	{
		AddShape(Cube, Keep, On(Piece(X - 500.0 + 200.0 * i, Y + 230.0 * S), 680.0f), FVector(0.9, 0.7, 0.8), 0.0f, true);
	}
	for (const double U : {-650.0, 650.0})
	{
		AddShape(Cylinder, Keep, On(Piece(X + U, Y + 250.0 * S), -20.0f), FVector(3.6, 3.6, 10), 0.0f, true);
		AddShape(Cone, Roof, On(Piece(X + U, Y + 250.0 * S), 980.0f), FVector(4.4, 4.4, 3.5), 0.0f, true);
	}
	// Centred on the keep's front face and 60 deep, the dark doorway stands 30 proud of the wall.
	// Flush with it, the two surfaces would flicker.
	AddShape(Cube, Dark, On(Piece(X, Y + 200.0 * S), -20.0f), FVector(3.4, 0.6, 3.8), 0.0f, false);
	AddLamp(On(Piece(X - 260.0, Y + 170.0 * S), 240.0f));
	AddLamp(On(Piece(X + 260.0, Y + 170.0 * S), 240.0f));
}

void ARpgWorldBuilder::BuildDungeonRooms(const FRpgWorldLayout& Layout, const FRpgLayoutSite& Site, FRandomStream& Stream)
{
	const float F = Site.FloorZ;
	const bool bUnder = Site.bUnderground;
	const FDungeonLook& Look = bUnder ? UndergroundLook : AboveGroundLook;
	UTexture2D* FloorTexture = MakeDungeonFloorTexture(Look.FloorStyle, this);

	// Above ground the area around the rooms is covered with the region's own ground. It lies 3
	// below the room floors so that the surfaces don't overlap; a site without a valid region goes
	// without.
	if (!bUnder && Layout.Regions.IsValidIndex(Site.RegionIndex))
	{
		const FName Biome = Layout.Regions[Site.RegionIndex].Biome;
		AddQuad(Site.Area, F - 3.0f, MakeBiomeGroundTexture(Biome, this), FindBiome(Biome).GroundColor, true);
	}
	constexpr float WallHeight = 500.0f;
	// Half the width of a doorway. The corridor code below repeats it as 200 for the floor and 230
	// for the walls, so the three must change together.
	constexpr float HalfGap = 200.0f;

	for (const FRpgLayoutRoom& Room : Site.Rooms)
	{
		const double X = Room.Center.X;
		const double Y = Room.Center.Y;
		const double HX = Room.HalfX;
		const double HY = Room.HalfY;
		AddQuad(FBox2D(FVector2D(X - HX, Y - HY), FVector2D(X + HX, Y + HY)), F, FloorTexture, Look.Floor, false);

		// Wall centre lines lie 30 outside the floor edge. The two walls along x run another 30
		// past both ends to fill the corners: with HX = 800 they reach from X - 860 to X + 860.
		const float X0 = static_cast<float>(X - HX - 30.0);
		const float X1 = static_cast<float>(X + HX + 30.0);
		const float Y0 = static_cast<float>(Y - HY - 30.0);
		const float Y1 = static_cast<float>(Y + HY + 30.0);
		// DoorMask has one bit per side: 1 for +x, 2 for -x, 4 for +y and 8 for -y.
		AddWallWithDoor(FVector2D(X0 - 30.0f, Y0), FVector2D(X1 + 30.0f, Y0), (Room.DoorMask & 8) != 0, F, WallHeight, Look.Walls, HalfGap);
		AddWallWithDoor(FVector2D(X0 - 30.0f, Y1), FVector2D(X1 + 30.0f, Y1), (Room.DoorMask & 4) != 0, F, WallHeight, Look.Walls, HalfGap);
		AddWallWithDoor(FVector2D(X0, Y0), FVector2D(X0, Y1), (Room.DoorMask & 2) != 0, F, WallHeight, Look.Walls, HalfGap);
		AddWallWithDoor(FVector2D(X1, Y0), FVector2D(X1, Y1), (Room.DoorMask & 1) != 0, F, WallHeight, Look.Walls, HalfGap);

		if (bUnder)
		{
			// The added 0.6 takes the ceiling out over the walls: with HX = 800, 16.6 + 0.6 gives
			// 1720, or 860 each way. It sits at F + 500, the value of WallHeight.
			AddShape(Cube, Look.Ceiling, FVector(X, Y, F + 500.0f), FVector((X1 - X0) * 0.01f + 0.6f, (Y1 - Y0) * 0.01f + 0.6f, 0.4), 0.0f, true);
			// Lamps take two opposite corners and the rock spires the other two, so they never
			// share a spot.
			AddLamp(FVector(X - HX + 60.0, Y - HY + 60.0, F + 260.0f));
			AddLamp(FVector(X + HX - 60.0, Y + HY - 60.0, F + 260.0f));
			const FVector2D Spires[2] = {FVector2D(X + HX - 170.0, Y - HY + 170.0), FVector2D(X - HX + 170.0, Y + HY - 170.0)};
			for (const FVector2D& Spire : Spires)
			{
				// Two draws per spire, height first and then yaw, so four for an underground room
				// and none for one above ground. Reordering them changes the look of later rooms
				// drawn from the same stream.
				const float Height = 1.5f + 1.7f * Stream.GetFraction();
				const float Yaw = 360.0f * Stream.GetFraction();
				AddShape(Cone, Look.Decor, FVector(Spire.X, Spire.Y, F - 10.0f), FVector(1.4, 1.4, Height), Yaw, true);
			}
		}
		else
		{
			// The pillars stand on the points where the wall lines cross and hide the joints. They
			// rise to F + 645, above the 500 of the walls.
			const FVector2D Corners[4] = {FVector2D(X - HX - 30.0, Y - HY - 30.0), FVector2D(X + HX + 30.0, Y + HY + 30.0), FVector2D(X + HX + 30.0, Y - HY - 30.0), FVector2D(X - HX - 30.0, Y + HY + 30.0)};
			for (const FVector2D& Corner : Corners)
			{
				AddShape(Cube, Look.Decor, FVector(Corner.X, Corner.Y, F - 5.0f), FVector(1.1, 1.1, 6.5), 0.0f, true);
			}
		}

		// An index that is not valid means a room without a camp, which gets no props.
		if (Layout.Camps.IsValidIndex(Room.CampIndex))
		{
			const double CZ = Room.Center.Z;
			if (Layout.Camps[Room.CampIndex].bBoss)
			{
				// Measured from the shorter half side, so the ring fits in both directions. With
				// HX = 1000 and HY = 800 the pillars stand 550 from the centre.
				const float Distance = static_cast<float>(FMath::Min(HX, HY)) - 250.0f;
				for (int32 i = 0; i < 6; ++i)
				{
					const FVector2f P = Around(X, Y, Distance, 30.0f + 60.0f * static_cast<float>(i));
					AddShape(Cylinder, Blood, FVector(P.X, P.Y, CZ), FVector(1, 1, 4.4), 0.0f, true);
				}
			}
			else if (bUnder)
			{
				AddShape(Cylinder, Stone, FVector(X, Y, CZ - 5.0), FVector(1.4, 1.4, 0.25), 0.0f, false);
				AddShape(Sphere, Flame, FVector(X, Y, CZ + 10.0), FVector(0.8, 0.8, 1.1), 0.0f, false);
			}
		}
	}

	// Each room is joined to the one before it, so the order of Rooms is the route through the
	// dungeon.
	for (int32 i = 1; i < Site.Rooms.Num(); ++i)
	{
		const FRpgLayoutRoom& Prev = Site.Rooms[i - 1];
		const FRpgLayoutRoom& Room = Site.Rooms[i];
		const FVector2D From(Prev.Center.X, Prev.Center.Y);
		const FVector2D To(Room.Center.X, Room.Center.Y);
		const FVector2D Delta = To - From;
		const double DistanceSquared = Delta.SizeSquared();
		// Two rooms with the same centre give a zero direction instead of a division by zero.
		const FVector2D U = DistanceSquared <= 1e-8 ? FVector2D(0.0, 0.0) : Delta * (1.0 / std::sqrt(DistanceSquared));
		const double AX = FMath::Abs(U.X);
		const double AY = FMath::Abs(U.Y);
		// For a direction along an axis this picks the matching half size, so Exit and Entry land
		// on the room edges. Rooms at x = 0 and x = 3000 with half sizes 800 and 600 give 800 and
		// 2400.
		const FVector2D Exit = From + U * (AX * Prev.HalfX + AY * Prev.HalfY);
		const FVector2D Entry = To - U * (AX * Room.HalfX + AY * Room.HalfY);

		// The two corners lie diagonally opposite, 200 to either side of the line. Which one is
		// smaller depends on the direction of travel, so the box is sorted with Min and Max.
		const double FX0 = Entry.X - 200.0 * U.Y;
		const double FX1 = Exit.X + 200.0 * U.Y;
		const double FY0 = Entry.Y + 200.0 * U.X;
		const double FY1 = Exit.Y - 200.0 * U.X;
		AddQuad(FBox2D(FVector2D(FMath::Min(FX0, FX1), FMath::Min(FY0, FY1)), FVector2D(FMath::Max(FX0, FX1), FMath::Max(FY0, FY1))), F, FloorTexture, Look.Floor, false);

		for (const double S : {-1.0, 1.0})
		{
			// The side walls start and end 60 from the room edges, just past the thickness of the
			// room walls. Their lines lie 230 out, leaving the 200 of floor clear on each side.
			const FVector2D A(Exit.X - 230.0 * S * U.Y + 60.0 * U.X, Exit.Y + 230.0 * S * U.X + 60.0 * U.Y);
			const FVector2D B(Entry.X - 230.0 * S * U.Y - 60.0 * U.X, Entry.Y + 230.0 * S * U.X - 60.0 * U.Y);
			AddWall(A, B, F, WallHeight, Look.Walls);
		}

		if (bUnder)
		{
			const FVector2D Mid = (Exit + Entry) * 0.5;
			const float L = static_cast<float>(FVector2D::Distance(Exit, Entry)) + 120.0f;
			// AX and AY put the length on the axis of travel and 520 on the other, which is twice
			// 230 + 30. The extra 120 in L carries the ceiling 60 over each room's edge.
			const FVector Scale(L * AX * 0.01 + AY * 5.2, L * AY * 0.01 + AX * 5.2, 0.4);
			AddShape(Cube, Look.Ceiling, FVector(Mid.X, Mid.Y, F + 500.0f), Scale, 0.0f, true);
		}
	}

	AddGate(Site.FirstGatePoint, FVector2D(0.0, 1.0));
	FVector2D LastDirection(0.0, 1.0);
	// The cases use the DoorMask values, and the direction points away from that side's wall, into
	// the room: 1, the +x side, gives (-1, 0). Other values, 8 among them, keep (0, 1).
	switch (Site.LastGateDirection)
	{
	case 1: LastDirection = FVector2D(-1.0, 0.0); break;
	case 2: LastDirection = FVector2D(1.0, 0.0); break;
	case 4: LastDirection = FVector2D(0.0, -1.0); break;
	default: break;
	}
	AddGate(Site.LastGatePoint, LastDirection);
}
