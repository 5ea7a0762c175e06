/*
 * Builds a solid-colour RGBA PNG in memory and writes byte buffers to disk. Header, pixel rows and
 * zlib stream are each finished first, then framed as chunks with length and checksum.
 */
#pragma once

#include "CoreMinimal.h"

#include <filesystem>
#include <fstream>
#include <vector>

// A PNG of one colour, written without compression (stored deflate blocks), so that tests need no
// image library of their own.
inline std::vector<uint8> MakeSolidPng(uint32 Width, uint32 Height, uint8 R, uint8 G, uint8 B, uint8 A)
{
	// The caller passes the seed and inverts the result, as Chunk does with 0xFFFFFFFF at both
	// ends.
	auto Crc = [](const uint8* Data, size_t Size, uint32 C) {
		for (size_t i = 0; i < Size; ++i)
		{
			C ^= Data[i];
			for (int k = 0; k < 8; ++k)
			{
				C = (C & 1) ? 0xEDB88320u ^ (C >> 1) : C >> 1;
			}
		}
		return C;
	};
	std::vector<uint8> Out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
	auto Be32 = [](std::vector<uint8>& To, uint32 V) {
		for (int Shift = 24; Shift >= 0; Shift -= 8)
		{
			To.push_back(static_cast<uint8>(V >> Shift));
		}
	};
	auto Chunk = [&](const char* Type, const std::vector<uint8>& Data) {
		Be32(Out, static_cast<uint32>(Data.size()));
		std::vector<uint8> Typed(Type, Type + 4);
		Typed.insert(Typed.end(), Data.begin(), Data.end());
		Out.insert(Out.end(), Typed.begin(), Typed.end());
		Be32(Out, Crc(Typed.data(), Typed.size(), 0xFFFFFFFFu) ^ 0xFFFFFFFFu);
	};

	std::vector<uint8> Header;
	Be32(Header, Width);
	Be32(Header, Height);
	// Eight bits per channel, colour type 6 (RGBA), then default compression, filter and no
	// interlacing.
	Header.insert(Header.end(), {8, 6, 0, 0, 0});
	Chunk("IHDR", Header);

	std::vector<uint8> Raw;
	for (uint32 Y = 0; Y < Height; ++Y)
	{
		// Each row starts with its filter type; 0 means the bytes are stored as they are.
		Raw.push_back(0);
		for (uint32 X = 0; X < Width; ++X)
		{
			Raw.insert(Raw.end(), {R, G, B, A});
		}
	}
	std::vector<uint8> Z = {0x78, 0x01};
	// A stored block's length has 16 bits. A 200x100 image has 100 * (1 + 800) = 80100 raw bytes,
	// so blocks of 65535 and 14565. At == 0 lets empty data still get its final block.
	for (size_t At = 0; At < Raw.size() || At == 0; At += 65535)
	{
		const size_t Len = std::min<size_t>(65535, Raw.size() - At);
		const bool bLast = At + Len >= Raw.size();
		Z.push_back(bLast ? 1 : 0);
		Z.insert(Z.end(), {static_cast<uint8>(Len), static_cast<uint8>(Len >> 8), static_cast<uint8>(~Len), static_cast<uint8>(~Len >> 8)});
		Z.insert(Z.end(), Raw.begin() + At, Raw.begin() + At + Len);
		if (bLast)
		{
			break;
		}
	}
	uint32 S1 = 1;
	uint32 S2 = 0;
	for (uint8 Byte : Raw)
	{
		// Adler-32 covers the raw bytes, not the block headers.
		S1 = (S1 + Byte) % 65521;
		S2 = (S2 + S1) % 65521;
	}
	Be32(Z, (S2 << 16) | S1);
	Chunk("IDAT", Z);
	Chunk("IEND", {});
	return Out;
}

inline void WriteFileBytes(const std::filesystem::path& Path, const std::vector<uint8>& Bytes)
{
	std::filesystem::create_directories(Path.parent_path());
	std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
	Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}
