/*
 * Turns a picture file into a transient texture, or returns null when any step fails. The file's
 * size is checked before the whole file is loaded, then its header is read, and the pixels are
 * decoded after the header's dimensions pass. The decoded bytes are copied into the texture's
 * first mip with red and blue swapped, and the render resource is updated last.
 */
#include "ImageUtils.h"

#include "Engine/Texture2D.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"

#include <stb_image.h>

DEFINE_LOG_CATEGORY_STATIC(LogImageUtils, Log, All);

namespace
{
// A full-size 16-bit RGBA picture without compression stays below this; anything larger is no picture
// we could show, and the decoder takes its length as an int.
constexpr int64 MaxImportFileBytes = 256ll * 1024 * 1024;
} // namespace

UTexture2D* FImageUtils::ImportFileAsTexture2D(const FString& Path)
{
	const int64 FileSize = IFileManager::Get().FileSize(*Path);
	if (FileSize < 0)
	{
		UE_LOG(LogImageUtils, Warning, "Can't import picture %s: the file is missing", *Path);
		return nullptr;
	}
	if (FileSize == 0 || FileSize > MaxImportFileBytes)
	{
		UE_LOG(LogImageUtils, Warning, "Can't import picture %s: at %lld bytes it is no picture", *Path, static_cast<long long>(FileSize));
		return nullptr;
	}
	TArray<uint8> Bytes;
	// The file can change after its size was asked, so an empty read is refused here as well.
	if (!FFileHelper::LoadFileToArray(Bytes, *Path) || Bytes.Num() == 0)
	{
		UE_LOG(LogImageUtils, Warning, "Can't import picture %s: the file can't be read", *Path);
		return nullptr;
	}

	// The header is read first so that a file claiming a huge size is refused before any allocation.
	int Width = 0;
	int Height = 0;
	int Channels = 0;
	if (!stbi_info_from_memory(Bytes.GetData(), Bytes.Num(), &Width, &Height, &Channels))
	{
		UE_LOG(LogImageUtils, Warning, "Can't import picture %s: %s", *Path, stbi_failure_reason());
		return nullptr;
	}
	if (Width < 1 || Height < 1 || Width > MaxImportSize || Height > MaxImportSize)
	{
		UE_LOG(LogImageUtils, Warning, "Can't import picture %s: %dx%d is outside 1x1 to %dx%d", *Path, Width, Height, MaxImportSize, MaxImportSize);
		return nullptr;
	}

	int DecodedWidth = 0;
	int DecodedHeight = 0;
	// The last argument asks for four channels whatever the file holds, so Pixels has four bytes
	// per pixel, while Channels receives the file's own count. From here on each exit must release
	// Pixels with stbi_image_free.
	stbi_uc* Pixels = stbi_load_from_memory(Bytes.GetData(), Bytes.Num(), &DecodedWidth, &DecodedHeight, &Channels, 4);
	if (!Pixels)
	{
		UE_LOG(LogImageUtils, Warning, "Can't import picture %s: %s", *Path, stbi_failure_reason());
		return nullptr;
	}
	// The copy below is sized by the header's dimensions; a smaller decoded picture would be read
	// past its end.
	if (DecodedWidth != Width || DecodedHeight != Height)
	{
		stbi_image_free(Pixels);
		UE_LOG(LogImageUtils, Warning, "Can't import picture %s: its header and its pixels disagree on its size", *Path);
		return nullptr;
	}

	UTexture2D* Texture = UTexture2D::CreateTransient(Width, Height, PF_B8G8R8A8);
	if (!Texture)
	{
		stbi_image_free(Pixels);
		return nullptr;
	}
	TArray<uint8>& Data = Texture->GetPlatformData()->Mips[0].Data;
	// Widened before multiplying, so the product is not computed in 32 bits.
	const int64 NumBytes = static_cast<int64>(Width) * static_cast<int64>(Height) * 4;
	check(static_cast<int64>(Data.Num()) == NumBytes);
	uint8* Out = Data.GetData();
	// The decoder writes R, G, B, A and the texture stores B, G, R, A: the bytes 10, 20, 30, 255
	// become 30, 20, 10, 255.
	for (int64 i = 0; i < NumBytes; i += 4)
	{
		Out[i + 0] = Pixels[i + 2];
		Out[i + 1] = Pixels[i + 1];
		Out[i + 2] = Pixels[i + 0];
		Out[i + 3] = Pixels[i + 3];
	}
	stbi_image_free(Pixels);
	Texture->UpdateResource();
	return Texture;
}
