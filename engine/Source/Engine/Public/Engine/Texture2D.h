#pragma once

#include "UObject/Object.h"

#include <memory>

enum EPixelFormat : uint8
{
	PF_Unknown = 0,
	PF_B8G8R8A8,
	PF_R8G8B8A8,
};

enum TextureAddress : uint8
{
	TA_Wrap = 0,
	TA_Clamp,
	TA_Mirror,
};

enum TextureGroup : uint8
{
	TEXTUREGROUP_World = 0,
	TEXTUREGROUP_UI,
};

enum TextureMipGenSettings : uint8
{
	TMGS_FromTextureGroup = 0,
	TMGS_NoMipmaps,
};

// One mip level's bytes (4 per texel for the 8-bit formats).
struct FTexture2DMipMap
{
	int32 SizeX = 0;
	int32 SizeY = 0;
	TArray<uint8> Data;
};

struct FTexturePlatformData
{
	int32 SizeX = 0;
	int32 SizeY = 0;
	EPixelFormat PixelFormat = PF_Unknown;
	TArray<FTexture2DMipMap> Mips;
};

class UTexture : public UObject
{
	GENERATED_BODY(UTexture, UObject)

public:
	bool SRGB = true;
	bool NeverStream = false;
	TextureGroup LODGroup = TEXTUREGROUP_World;
	TextureMipGenSettings MipGenSettings = TMGS_FromTextureGroup;
	// Counts UpdateResource calls: the renderer uploads again when it changes.
	int32 ResourceVersion = 0;
	virtual void UpdateResource() { ++ResourceVersion; }
	virtual float GetSurfaceWidth() const { return 0.0f; }
	virtual float GetSurfaceHeight() const { return 0.0f; }
};

// A texture from pixels the program makes (or a decoded picture), mips supplied by the caller.
class UTexture2D : public UTexture
{
	GENERATED_BODY(UTexture2D, UTexture)

public:
	TextureAddress AddressX = TA_Wrap;
	TextureAddress AddressY = TA_Wrap;

	// Null for a size outside 1..4096 or an unknown format. Level 0 is made (zeroed).
	static UTexture2D* CreateTransient(int32 InSizeX, int32 InSizeY, EPixelFormat InFormat = PF_B8G8R8A8, FName InName = NAME_None);
	// The same, shared: freed once nothing holds it.
	static std::shared_ptr<UTexture2D> CreateTransientShared(int32 InSizeX, int32 InSizeY, EPixelFormat InFormat = PF_B8G8R8A8, FName InName = NAME_None);

	FTexturePlatformData* GetPlatformData() { return PlatformData.get(); }
	const FTexturePlatformData* GetPlatformData() const { return PlatformData.get(); }
	int32 GetSizeX() const { return PlatformData ? PlatformData->SizeX : 0; }
	int32 GetSizeY() const { return PlatformData ? PlatformData->SizeY : 0; }
	EPixelFormat GetPixelFormat() const { return PlatformData ? PlatformData->PixelFormat : PF_Unknown; }
	int32 GetNumMips() const { return PlatformData ? PlatformData->Mips.Num() : 0; }
	float GetSurfaceWidth() const override { return static_cast<float>(GetSizeX()); }
	float GetSurfaceHeight() const override { return static_cast<float>(GetSizeY()); }

private:
	std::unique_ptr<FTexturePlatformData> PlatformData;
};
