/*
 * Writes small pictures to a temporary folder and imports them as textures, checking pixel layout,
 * alpha, size limits and warnings. Complete PNG and BMP bytes come from the stb writers through
 * AppendBytes, while PngHeaderOnly builds headers that claim a size but carry no pixels. A test
 * puts the bytes on disk through FPictureFolder, imports the path, and holds the result in
 * FTextureHolder. Where a warning is expected, the log capture must exist before the import runs.
 */
#include "Engine/Texture2D.h"
#include "ImageUtils.h"
#include "Logging/LogMacros.h"
#include "Misc/FileHelper.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct FPictureFolder
{
	std::filesystem::path Dir;

	FPictureFolder()
	{
		static int32 Counter = 0;
		// The process id keeps test processes running side by side apart, and the counter keeps
		// folders within one process apart.
		Dir = std::filesystem::temp_directory_path() / ("bm_image_test_" + std::to_string(::getpid()) + "_" + std::to_string(Counter++));
		std::filesystem::create_directories(Dir);
	}
	~FPictureFolder()
	{
		// The overload taking an error code reports failure without throwing, which a destructor
		// must not do.
		std::error_code Ec;
		std::filesystem::remove_all(Dir, Ec);
	}
	FString PathOf(const std::string& Name) const { return FString((Dir / Name).string()); }
	FString WriteBytes(const std::string& Name, const std::vector<uint8>& Bytes) const
	{
		const FString Path = PathOf(Name);
		EXPECT_TRUE(FFileHelper::SaveArrayToFile(TArray<uint8>(Bytes.data(), static_cast<int32>(Bytes.size())), *Path));
		return Path;
	}
};

// RGBA pixels where texel i is (i, 2i, 3i, 255 - i), so channel order and position both show.
std::vector<uint8> Ramp(int32 Width, int32 Height)
{
	std::vector<uint8> Pixels(static_cast<size_t>(Width) * Height * 4);
	for (size_t i = 0; i < Pixels.size() / 4; ++i)
	{
		// The casts keep the low eight bits. In the 3 by 2 ramp the last texel, i = 5, is (5, 10,
		// 15, 250).
		Pixels[i * 4 + 0] = static_cast<uint8>(i);
		Pixels[i * 4 + 1] = static_cast<uint8>(i * 2);
		Pixels[i * 4 + 2] = static_cast<uint8>(i * 3);
		Pixels[i * 4 + 3] = static_cast<uint8>(255 - i);
	}
	return Pixels;
}

void AppendBytes(void* Context, void* Data, int Size)
{
	// The writer may deliver its output in several pieces, so each is appended to the vector
	// passed as context.
	auto& Out = *static_cast<std::vector<uint8>*>(Context);
	Out.insert(Out.end(), static_cast<uint8*>(Data), static_cast<uint8*>(Data) + Size);
}

std::vector<uint8> EncodePng(int32 Width, int32 Height, int32 Channels, const std::vector<uint8>& Pixels)
{
	std::vector<uint8> Out;
	// The last argument is the length of a row in bytes. Rows are packed without padding, so three
	// RGBA pixels take 12.
	EXPECT_TRUE(stbi_write_png_to_func(AppendBytes, &Out, Width, Height, Channels, Pixels.data(), Width * Channels));
	return Out;
}

// The signature and an IHDR chunk (with a blank checksum) claiming the given size, and no pixel data.
std::vector<uint8> PngHeaderOnly(uint32 Width, uint32 Height)
{
	std::vector<uint8> Bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
	for (uint32 V : {Width, Height})
	{
		// PNG stores numbers with the high byte first: 5000 is 0x1388 and goes out as 00 00 13 88.
		for (int32 Shift = 24; Shift >= 0; Shift -= 8)
		{
			Bytes.push_back(static_cast<uint8>(V >> Shift));
		}
	}
	// The first five bytes complete the 13 byte header, as eight bits per channel in RGBA; the
	// last four fill the checksum's place.
	for (uint8 B : {8, 6, 0, 0, 0, 0, 0, 0, 0})
	{
		Bytes.push_back(B);
	}
	return Bytes;
}

struct FTextureDeleter
{
	// The test owns the texture an import returns, so the holder deletes it at the end of its
	// scope.
	void operator()(UTexture2D* Texture) const { delete Texture; }
};
using FTextureHolder = std::unique_ptr<UTexture2D, FTextureDeleter>;
} // namespace

TEST(ImageImportTest, PngBecomesBgraTextureWithItsPixels)
{
	FPictureFolder Folder;
	const std::vector<uint8> Pixels = Ramp(3, 2);
	const FString Path = Folder.WriteBytes("ramp.png", EncodePng(3, 2, 4, Pixels));

	FTextureHolder Texture(FImageUtils::ImportFileAsTexture2D(Path));
	ASSERT_TRUE(Texture);
	EXPECT_EQ(Texture->GetSizeX(), 3);
	EXPECT_EQ(Texture->GetSizeY(), 2);
	EXPECT_EQ(Texture->GetPixelFormat(), PF_B8G8R8A8);
	EXPECT_FLOAT_EQ(Texture->GetSurfaceWidth(), 3.0f);
	ASSERT_EQ(Texture->GetNumMips(), 1);
	const TArray<uint8>& Data = Texture->GetPlatformData()->Mips[0].Data;
	ASSERT_EQ(Data.Num(), 3 * 2 * 4);
	for (int32 i = 0; i < 6; ++i)
	{
		SCOPED_TRACE(i);
		// Red and blue trade places while green and alpha stay: texel 1 is (1, 2, 3, 254) in the
		// file and (3, 2, 1, 254) in the texture.
		EXPECT_EQ(Data[i * 4 + 0], Pixels[i * 4 + 2]);
		EXPECT_EQ(Data[i * 4 + 1], Pixels[i * 4 + 1]);
		EXPECT_EQ(Data[i * 4 + 2], Pixels[i * 4 + 0]);
		EXPECT_EQ(Data[i * 4 + 3], Pixels[i * 4 + 3]);
	}
}

TEST(ImageImportTest, OtherLayoutsAndFormatsBecomeOpaqueOrKeepAlpha)
{
	struct FCase
	{
		const char* Name;
		int32 Channels;
		bool bBmp;
		uint8 Alpha;
	};
	const FCase Cases[] = {
		{"grey.png", 1, false, 255},
		{"grey_alpha.png", 2, false, 77},
		{"rgb.png", 3, false, 255},
		{"rgb.bmp", 3, true, 255},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FPictureFolder Folder;
		// Every colour byte is 200, so grey and RGB sources share one expectation. Only the two
		// channel case has alpha, in the odd bytes.
		std::vector<uint8> Pixels(static_cast<size_t>(4 * 4 * Case.Channels), 200);
		if (Case.Channels == 2)
		{
			for (size_t i = 1; i < Pixels.size(); i += 2)
			{
				Pixels[i] = 77;
			}
		}
		std::vector<uint8> Bytes;
		if (Case.bBmp)
		{
			ASSERT_TRUE(stbi_write_bmp_to_func(AppendBytes, &Bytes, 4, 4, Case.Channels, Pixels.data()));
		}
		else
		{
			Bytes = EncodePng(4, 4, Case.Channels, Pixels);
		}
		FTextureHolder Texture(FImageUtils::ImportFileAsTexture2D(Folder.WriteBytes(Case.Name, Bytes)));
		ASSERT_TRUE(Texture);
		const TArray<uint8>& Data = Texture->GetPlatformData()->Mips[0].Data;
		// Whatever the source held, the texture has four bytes per pixel: 64 for 4 by 4.
		ASSERT_EQ(Data.Num(), 4 * 4 * 4);
		EXPECT_EQ(Data[0], 200);
		EXPECT_EQ(Data[1], 200);
		EXPECT_EQ(Data[2], 200);
		EXPECT_EQ(Data[3], Case.Alpha);
	}
}

TEST(ImageImportTest, SizesUpTo4096OnEachSideAreTakenLargerAreRefused)
{
	struct FCase
	{
		int32 Width;
		int32 Height;
		bool bTaken;
	};
	// The limit applies to each side by itself: 4096 by 1 passes, but 4097 by 1 fails despite its
	// tiny area.
	const FCase Cases[] = {{1, 1, true}, {4096, 1, true}, {1, 4096, true}, {4097, 1, false}, {1, 4097, false}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.Width << "x" << Case.Height);
		FPictureFolder Folder;
		const std::vector<uint8> Pixels(static_cast<size_t>(Case.Width) * Case.Height * 4, 9);
		const FString Path = Folder.WriteBytes("strip.png", EncodePng(Case.Width, Case.Height, 4, Pixels));
		FLogCapture Log;
		FTextureHolder Texture(FImageUtils::ImportFileAsTexture2D(Path));
		EXPECT_EQ(Texture != nullptr, Case.bTaken);
		if (Texture)
		{
			EXPECT_EQ(Texture->GetSizeX(), Case.Width);
			EXPECT_EQ(Texture->GetSizeY(), Case.Height);
		}
		else
		{
			const FString Expected = FString::Printf("Can't import picture %s: %dx%d is outside 1x1 to 4096x4096", *Path, Case.Width, Case.Height);
			EXPECT_TRUE(Log.Contains(Expected, ELogVerbosity::Warning));
		}
	}

	// The size is judged from the header, before any pixel is decoded.
	FPictureFolder Folder;
	const FString Path = Folder.WriteBytes("claims.png", PngHeaderOnly(5000, 5000));
	FLogCapture Log;
	EXPECT_EQ(FImageUtils::ImportFileAsTexture2D(Path), nullptr);
	// With no pixel data in the file, decoding would fail too, so the size message shows which
	// check came first.
	EXPECT_TRUE(Log.Contains(FString::Printf("Can't import picture %s: 5000x5000 is outside 1x1 to 4096x4096", *Path), ELogVerbosity::Warning));
}

TEST(ImageImportTest, BadFilesGiveNullWithAWarning)
{
	FPictureFolder Folder;
	std::vector<uint8> Truncated = EncodePng(8, 8, 4, Ramp(8, 8));
	// Cuts off the 12 byte end chunk and the last 8 bytes of the chunk before it. The header stays
	// whole, so the size check passes and decoding has to fail.
	Truncated.resize(Truncated.size() - 20);
	struct FCase
	{
		const char* What;
		FString Path;
	};
	// Building the table writes the files, so Folder must outlive the loop. Joining an empty name
	// gives the folder's own path.
	const FCase Cases[] = {
		{"missing", Folder.PathOf("none.png")},
		{"empty", Folder.WriteBytes("empty.png", {})},
		{"not a picture", Folder.WriteBytes("text.png", {'h', 'e', 'l', 'l', 'o', ' ', 'p', 'n', 'g'})},
		{"truncated", Folder.WriteBytes("truncated.png", Truncated)},
		// 100000 x 100000 would need 40 GB; 65536 x 32768 x 4 wraps a 32-bit size to 0.
		{"huge header", Folder.WriteBytes("huge.png", PngHeaderOnly(100000, 100000))},
		{"size wrapping 32 bits", Folder.WriteBytes("wrap.png", PngHeaderOnly(0x10000, 0x8000))},
		{"a folder", Folder.PathOf("")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		FLogCapture Log;
		EXPECT_EQ(FImageUtils::ImportFileAsTexture2D(Case.Path), nullptr);
		bool bWarned = false;
		for (const FLogLine& Line : Log.GetLines())
		{
			// The reasons differ by case, so only the shared opening and the path are compared.
			bWarned |= Line.Verbosity == ELogVerbosity::Warning && Line.Text.StartsWith("Can't import picture " + Case.Path);
		}
		EXPECT_TRUE(bWarned);
	}
}
