/*
 * Writes a world layout out as plain text, one key and value per line, and hashes both that text
 * and a grid of sampled ground heights. LayoutText walks the layout's arrays in a fixed order and
 * gathers the lines in one FDumpWriter, whose static formatters turn each kind of value into text.
 * HeightGridDigest feeds its samples straight into an MD5 and keeps none of them. FullReport joins
 * the two. Equal fields give equal lines, so comparing two reports shows which field differs.
 */
#include "RpgLayoutDump.h"

#include "Misc/MD5.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Gathers the dump in Out. The formatters are static and only return text, so a line's value can
// be put together from several of them before Line appends it.
class FDumpWriter
{
public:
	std::string Out;

	void Line(const std::string& Key, const std::string& Value)
	{
		Out += Key;
		Out += ' ';
		Out += Value;
		Out += '\n';
	}

	// Writes the exact bits in hex and then a readable decimal: 1.0f becomes "f:3f800000 (1)".
	// Nine significant digits tell any two finite floats apart, and the hex also separates NaNs
	// with different bits. The bits are taken with memcpy because reading a float through an
	// integer pointer is undefined behaviour.
	static std::string Float(float Value)
	{
		uint32 Bits;
		std::memcpy(&Bits, &Value, sizeof(Bits));
		char Buffer[64];
		std::snprintf(Buffer, sizeof(Buffer), "f:%08x (%.9g)", Bits, static_cast<double>(Value));
		return Buffer;
	}
	// The same form for doubles, with the 17 digits they need: 1.0 becomes "d:3ff0000000000000
	// (1)".
	static std::string Double(double Value)
	{
		uint64 Bits;
		std::memcpy(&Bits, &Value, sizeof(Bits));
		char Buffer[80];
		std::snprintf(Buffer, sizeof(Buffer), "d:%016llx (%.17g)", static_cast<unsigned long long>(Bits), Value);
		return Buffer;
	}
	static std::string Int(int64 Value) { return std::to_string(Value); }
	static std::string Bool(bool Value) { return Value ? "true" : "false"; }
	static std::string Vector(const FVector& V) { return Double(V.X) + ' ' + Double(V.Y) + ' ' + Double(V.Z); }
	static std::string Vector2(const FVector2D& V) { return Double(V.X) + ' ' + Double(V.Y); }
	// Lower-cased because FName comparison ignores case, so two spellings of one name must not
	// show up as a difference. An unset name is written without quotes, which keeps it apart from
	// real names.
	static std::string Name(const FName& N)
	{
		if (N.IsNone())
		{
			return "none";
		}
		return Text(N.ToString().ToLower());
	}
	// Quotes and escapes the text so that a value stays on its own line: a line feed becomes \x0a
	// and a quote becomes \". Bytes from 0x80 up pass unchanged.
	static std::string Text(const FString& S)
	{
		std::string Quoted = "\"";
		for (const char C : S.ToStdString())
		{
			// Where char is signed, bytes from 0x80 up are negative and would pass the "below
			// 0x20" test, so the range is checked on the unsigned value.
			const unsigned char U = static_cast<unsigned char>(C);
			if (C == '"' || C == '\\')
			{
				Quoted += '\\';
				Quoted += C;
			}
			else if (U < 0x20 || U == 0x7f)
			{
				// Room for the four characters of an escape such as \x1f and the terminator.
				char Buffer[8];
				std::snprintf(Buffer, sizeof(Buffer), "\\x%02x", U);
				Quoted += Buffer;
			}
			else
			{
				Quoted += C;
			}
		}
		Quoted += '"';
		return Quoted;
	}
};

// Key("Camps", 3, "Level") gives "Camps[3].Level".
std::string Key(const char* Array, int32 Index, const char* Field)
{
	return std::string(Array) + '[' + std::to_string(Index) + "]." + Field;
}
}

// The order of the lines is part of the result: adding, moving or renaming one changes the
// layout-md5 of every layout. Each array starts with a line holding its count, so an empty array
// still leaves a trace.
FString RpgLayoutDump::LayoutText(const FRpgWorldLayout& L)
{
	FDumpWriter W;
	using D = FDumpWriter;
	W.Line("Regions", D::Int(L.Regions.Num()));
	for (int32 i = 0; i < L.Regions.Num(); ++i)
	{
		const FRpgLayoutRegion& R = L.Regions[i];
		W.Line(Key("Regions", i, "Index"), D::Int(R.Index));
		W.Line(Key("Regions", i, "Id"), D::Name(R.Id));
		W.Line(Key("Regions", i, "Name"), D::Text(R.Name));
		W.Line(Key("Regions", i, "Biome"), D::Name(R.Biome));
		W.Line(Key("Regions", i, "MinLevel"), D::Int(R.MinLevel));
		W.Line(Key("Regions", i, "MaxLevel"), D::Int(R.MaxLevel));
		W.Line(Key("Regions", i, "StartX"), D::Float(R.StartX));
		W.Line(Key("Regions", i, "EndX"), D::Float(R.EndX));
		W.Line(Key("Regions", i, "Marker"), D::Vector(R.Marker));
	}
	W.Line("Camps", D::Int(L.Camps.Num()));
	for (int32 i = 0; i < L.Camps.Num(); ++i)
	{
		const FRpgLayoutCamp& C = L.Camps[i];
		W.Line(Key("Camps", i, "Location"), D::Vector(C.Location));
		W.Line(Key("Camps", i, "RegionIndex"), D::Int(C.RegionIndex));
		W.Line(Key("Camps", i, "Level"), D::Int(C.Level));
		// All ids share one line, with their count in front: ids a and b give 2 "a" "b", and an
		// empty list gives 0.
		std::string Ids = D::Int(C.EnemyIds.Num());
		for (const FName& Id : C.EnemyIds)
		{
			Ids += ' ' + D::Name(Id);
		}
		W.Line(Key("Camps", i, "EnemyIds"), Ids);
		W.Line(Key("Camps", i, "bBoss"), D::Bool(C.bBoss));
		W.Line(Key("Camps", i, "SiteIndex"), D::Int(C.SiteIndex));
		W.Line(Key("Camps", i, "Radius"), D::Float(C.Radius));
	}
	W.Line("Towns", D::Int(L.Towns.Num()));
	for (int32 i = 0; i < L.Towns.Num(); ++i)
	{
		const FRpgLayoutTown& T = L.Towns[i];
		W.Line(Key("Towns", i, "Name"), D::Text(T.Name));
		W.Line(Key("Towns", i, "Description"), D::Text(T.Description));
		W.Line(Key("Towns", i, "Location"), D::Vector(T.Location));
		W.Line(Key("Towns", i, "RegionIndex"), D::Int(T.RegionIndex));
	}
	W.Line("Landmarks", D::Int(L.Landmarks.Num()));
	for (int32 i = 0; i < L.Landmarks.Num(); ++i)
	{
		const FRpgLayoutLandmark& M = L.Landmarks[i];
		W.Line(Key("Landmarks", i, "Id"), D::Name(M.Id));
		W.Line(Key("Landmarks", i, "Name"), D::Text(M.Name));
		W.Line(Key("Landmarks", i, "Kind"), D::Name(M.Kind));
		W.Line(Key("Landmarks", i, "Description"), D::Text(M.Description));
		W.Line(Key("Landmarks", i, "Location"), D::Vector(M.Location));
		W.Line(Key("Landmarks", i, "RegionIndex"), D::Int(M.RegionIndex));
	}
	W.Line("Sites", D::Int(L.Sites.Num()));
	for (int32 i = 0; i < L.Sites.Num(); ++i)
	{
		const FRpgLayoutSite& S = L.Sites[i];
		W.Line(Key("Sites", i, "Name"), D::Text(S.Name));
		W.Line(Key("Sites", i, "bUnderground"), D::Bool(S.bUnderground));
		W.Line(Key("Sites", i, "RegionIndex"), D::Int(S.RegionIndex));
		W.Line(Key("Sites", i, "BossId"), D::Name(S.BossId));
		W.Line(Key("Sites", i, "Location"), D::Vector(S.Location));
		W.Line(Key("Sites", i, "Approach"), D::Vector(S.Approach));
		W.Line(Key("Sites", i, "Side"), D::Float(S.Side));
		W.Line(Key("Sites", i, "EntryPoint"), D::Vector(S.EntryPoint));
		W.Line(Key("Sites", i, "FirstGatePoint"), D::Vector(S.FirstGatePoint));
		W.Line(Key("Sites", i, "LastGatePoint"), D::Vector(S.LastGatePoint));
		W.Line(Key("Sites", i, "LastGateDirection"), D::Int(S.LastGateDirection));
		W.Line(Key("Sites", i, "FloorZ"), D::Float(S.FloorZ));
		W.Line(Key("Sites", i, "Rooms"), D::Int(S.Rooms.Num()));
		for (int32 r = 0; r < S.Rooms.Num(); ++r)
		{
			const FRpgLayoutRoom& Room = S.Rooms[r];
			// Room keys nest inside the site's key, as in "Sites[2].Rooms[0].Center".
			const std::string Prefix = Key("Sites", i, "Rooms") + '[' + std::to_string(r) + "].";
			W.Line(Prefix + "Center", D::Vector(Room.Center));
			W.Line(Prefix + "HalfX", D::Double(Room.HalfX));
			W.Line(Prefix + "HalfY", D::Double(Room.HalfY));
			W.Line(Prefix + "DoorMask", D::Int(Room.DoorMask));
			W.Line(Prefix + "CampIndex", D::Int(Room.CampIndex));
		}
		W.Line(Key("Sites", i, "Area"), D::Vector2(S.Area.Min) + ' ' + D::Vector2(S.Area.Max) + ' ' + D::Bool(S.Area.bIsValid));
		W.Line(Key("Sites", i, "BossCamp"), D::Int(S.BossCamp));
	}
	W.Line("bDungeonTest", D::Bool(L.bDungeonTest));
	W.Line("StartPoint", D::Vector(L.StartPoint));
	W.Line("Seed", D::Int(L.Seed));
	W.Line("FlattenPoints", D::Int(L.FlattenPoints.Num()));
	for (int32 i = 0; i < L.FlattenPoints.Num(); ++i)
	{
		W.Line("FlattenPoints[" + std::to_string(i) + "]", D::Vector(L.FlattenPoints[i]));
	}
	W.Line("NoiseOffset", D::Vector2(L.NoiseOffset));
	W.Line("RoadPhase", D::Float(L.RoadPhase));
	return FString(std::move(W.Out));
}

// The digest depends on the order of the samples as well as their values, so changing a loop, a
// step or a margin changes it for an unchanged layout.
FString RpgLayoutDump::HeightGridDigest(const FRpgWorldLayout& Layout)
{
	FMD5 Md5;
	auto Sample = [&Md5, &Layout](float X, float Y)
	{
		const float H = Layout.HeightAt(X, Y);
		uint32 Bits;
		std::memcpy(&Bits, &H, sizeof(Bits));
		// The bytes are cut out by shifts, lowest first, so the digest doesn't depend on the
		// machine's byte order. 1.0f is fed in as 00 00 80 3f.
		const uint8 Bytes[4] = {static_cast<uint8>(Bits), static_cast<uint8>(Bits >> 8), static_cast<uint8>(Bits >> 16), static_cast<uint8>(Bits >> 24)};
		Md5.Update(Bytes, 4);
	};
	// Columns run from X -7000 to about 1000 past EndX in steps of 250. With EndX at 10000 this is
	// 18000 / 250 + 1 = 73 columns, the last at -7000 + 72 * 250 = 11000.
	const int32 Columns = SaturatingToInt32((static_cast<double>(Layout.EndX()) + 8000.0) / 250.0) + 1;
	for (int32 i = 0; i < Columns && i < 400000; ++i)
	{
		const float X = -7000.0f + static_cast<float>(i) * 250.0f;
		// 73 rows, both ends included: Y runs from -9000 to 9000.
		for (int32 j = 0; j <= 72; ++j)
		{
			Sample(X, -9000.0f + static_cast<float>(j) * 250.0f);
		}
	}
	// Each site with a valid area gets a grid of its own, in steps of 500, reaching 1000 beyond
	// the area on every side.
	for (const FRpgLayoutSite& Site : Layout.Sites)
	{
		if (!Site.Area.bIsValid)
		{
			continue;
		}
		const double MinX = Site.Area.Min.X - 1000.0;
		const double MinY = Site.Area.Min.Y - 1000.0;
		// An area 3000 wide gives (3000 + 2000) / 500 + 1 = 11 points along X. The loops below
		// stop at 1000 points per axis.
		const int32 NX = SaturatingToInt32((Site.Area.Max.X + 1000.0 - MinX) / 500.0) + 1;
		const int32 NY = SaturatingToInt32((Site.Area.Max.Y + 1000.0 - MinY) / 500.0) + 1;
		for (int32 i = 0; i < NX && i < 1000; ++i)
		{
			for (int32 j = 0; j < NY && j < 1000; ++j)
			{
				Sample(static_cast<float>(MinX + i * 500.0), static_cast<float>(MinY + j * 500.0));
			}
		}
	}
	uint8 Digest[16];
	Md5.Final(Digest);
	return FMD5::DigestToHex(Digest);
}

// The text is built once, so the hash covers exactly the lines that are printed. The two md5 lines
// themselves are not part of it.
FString RpgLayoutDump::FullReport(const FRpgWorldLayout& Layout)
{
	const FString Text = LayoutText(Layout);
	return Text + "layout-md5 " + FMD5::HashString(Text) + "\nheight-md5 " + HeightGridDigest(Layout) + "\n";
}
