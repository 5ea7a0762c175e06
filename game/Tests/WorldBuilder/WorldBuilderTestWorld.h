/*
 * Gives the world builder tests their surroundings: a running world to spawn a builder in, a
 * temporary pack folder with pictures, and control over whether the ground material can be found.
 * The types do their setup in the constructor and undo it in the destructor, so scope decides how
 * long each holds. The two ground material types register under the same path and should not be
 * alive together, since either one's end unregisters it for both.
 */
#pragma once

#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "Engine/EngineAssets.h"
#include "Materials/MaterialInterface.h"
#include "Misc/FileHelper.h"
#include "RpgWorldBuilder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

// A game instance with one empty standalone world in play.
struct FBuilderTestWorld
{
	std::unique_ptr<UGameInstance> GameInstance;
	std::unique_ptr<UWorld> World;

	FBuilderTestWorld()
	{
		GameInstance.reset(NewObject<UGameInstance>());
		GameInstance->Init();
		World.reset(UWorld::CreateWorld(GameInstance.get(), NM_Standalone));
		World->BeginPlay();
	}
	~FBuilderTestWorld()
	{
		// The world goes before the game instance it was created with, so the instance is still
		// there during cleanup.
		World->CleanupWorld();
		World.reset();
		GameInstance->Shutdown();
	}

	ARpgWorldBuilder* SpawnBuilder() const
	{
		FActorSpawnParameters Params;
		// Spawning must not fail because something already stands at the origin.
		Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
		return World->SpawnActor<ARpgWorldBuilder>(FVector::ZeroVector, FRotator::ZeroRotator, Params);
	}
};

// A folder of its own under the system's temporary folder, removed with the object.
struct FTempFolder
{
	std::filesystem::path Path;

	explicit FTempFolder(const char* Name)
	{
		// The process id keeps test processes running side by side apart. Within one process, a
		// second object of the same name would wipe the first one's folder.
		Path = std::filesystem::temp_directory_path() / (std::string("bm-worldbuilder-") + Name + "-" + std::to_string(::getpid()));
		std::filesystem::remove_all(Path);
		std::filesystem::create_directories(Path);
	}
	~FTempFolder()
	{
		// Taking the error code keeps a failed removal from throwing out of the destructor.
		std::error_code Ignored;
		std::filesystem::remove_all(Path, Ignored);
	}
	FString File(const std::string& Relative) const { return FString((Path / Relative).string().c_str()); }
};

// An uncompressed 24-bit picture of one colour; the picture loader reads it whatever its file name.
inline bool WriteSolidBmp(const FString& Path, int32 Width, int32 Height, uint8 R, uint8 G, uint8 B)
{
	std::filesystem::create_directories(std::filesystem::path(*Path).parent_path());
	// Bitmap rows are padded to a multiple of 4 bytes: 8 pixels take 24 bytes as they are, 5
	// pixels take 15 and are padded to 16.
	const int32 RowBytes = (Width * 3 + 3) & ~3;
	const uint32 PixelBytes = static_cast<uint32>(RowBytes) * static_cast<uint32>(Height);
	TArray<uint8> Bytes;
	auto Put16 = [&Bytes](uint32 V) { Bytes.Add(static_cast<uint8>(V)); Bytes.Add(static_cast<uint8>(V >> 8)); };
	auto Put32 = [&Put16](uint32 V) { Put16(V & 0xFFFF); Put16(V >> 16); };
	Bytes.Add('B');
	Bytes.Add('M');
	Put32(54 + PixelBytes);
	Put32(0);
	Put32(54);
	Put32(40);
	Put32(static_cast<uint32>(Width));
	Put32(static_cast<uint32>(Height));
	Put16(1);
	Put16(24);
	Put32(0);
	Put32(PixelBytes);
	Put32(2835);
	Put32(2835);
	Put32(0);
	Put32(0);
	const int32 Start = Bytes.Num();
	Bytes.SetNum(Start + static_cast<int32>(PixelBytes));
	for (int32 y = 0; y < Height; ++y)
	{
		for (int32 x = 0; x < Width; ++x)
		{
			uint8* P = &Bytes[Start + y * RowBytes + x * 3];
			// Bitmaps store blue first.
			P[0] = B;
			P[1] = G;
			P[2] = R;
		}
	}
	return FFileHelper::SaveArrayToFile(Bytes, *Path);
}

// The build's ground material, registered for the test's length.
struct FGroundMaterialAsset
{
	static constexpr const char* Path = "/Game/Quenmire/Generated/M_RpgGround_v1.M_RpgGround_v1";
	UMaterial* Material = nullptr;

	FGroundMaterialAsset()
	{
		Material = NewObject<UMaterial>(nullptr, FName("M_RpgGround_v1"));
		Material->Shading = EMaterialShading::Ground;
		Material->ScalarDefaults.Add(FName("FarMix"), 0.5f);
		Material->ScalarDefaults.Add(FName("Variety"), 0.75f);
		FEngineAssets::Register(Path, Material);
	}
	~FGroundMaterialAsset() { FEngineAssets::Unregister(Path); }
};

// A build without its ground material, for the test's length.
struct FNoGroundMaterial
{
	// Registers a null under the path, so the lookup finds no material.
	FNoGroundMaterial() { FEngineAssets::Register(FGroundMaterialAsset::Path, nullptr); }
	~FNoGroundMaterial() { FEngineAssets::Unregister(FGroundMaterialAsset::Path); }
};
