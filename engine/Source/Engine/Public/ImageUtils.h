#pragma once

#include "CoreMinimal.h"

class UTexture2D;

struct FImageUtils
{
	// Pictures larger than this on either side are refused before they are decoded.
	static constexpr int32 MaxImportSize = 4096;

	// A transient texture (PF_B8G8R8A8, sRGB, the top level only: the renderer makes the smaller ones)
	// from a picture file: PNG, or anything else stb_image reads (JPEG, BMP, TGA, GIF, PSD, HDR, PNM).
	// Null with a warning for a missing, unreadable, undecodable or oversized file. The caller owns
	// the texture, as it owns one from UTexture2D::CreateTransient.
	static UTexture2D* ImportFileAsTexture2D(const FString& Path);
};
