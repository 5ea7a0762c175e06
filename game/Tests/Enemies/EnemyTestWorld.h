#pragma once

#include "Components/BoxComponent.h"
#include "Components/CapsuleComponent.h"
#include "Engine/DebugDrawList.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "Misc/CommandLine.h"
#include "RpgCombatComponent.h"
#include "RpgEnemyCharacter.h"
#include "RpgPackSubsystem.h"
#include "RpgPlayerCharacter.h"
#include "RpgSound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

// A wide slab of world-static ground whose top lies at z = 0.
class AEnemyTestGround : public AActor
{
	GENERATED_BODY(AEnemyTestGround, AActor)

public:
	AEnemyTestGround()
	{
		Box = CreateDefaultSubobject<UBoxComponent>(FName("Box"));
		Box->SetBoxExtent(FVector(30000.0, 30000.0, 50.0));
		Box->SetCollisionProfileName(FName("BlockAll"));
		RootComponent = Box;
	}
	UBoxComponent* Box = nullptr;
};

// A hero without a controller: it stays wherever the test puts it.
class AEnemyTestHero : public ARpgPlayerCharacter
{
	GENERATED_BODY(AEnemyTestHero, ARpgPlayerCharacter)
};

// A fighter of the heroes' team that is not a player's hero: enemies leave it alone.
class AEnemyTestAlly : public ARpgCombatCharacter
{
	GENERATED_BODY(AEnemyTestAlly, ARpgCombatCharacter)

public:
	AEnemyTestAlly() { Combat->Team = URpgCombatComponent::TeamHeroes; }
};

// A pack folder of its own for the enemies' sounds.
class FEnemySoundFolder
{
public:
	FEnemySoundFolder()
	{
		std::string Template = (std::filesystem::temp_directory_path() / "bm-enemies-XXXXXX").string();
		Root = mkdtemp(Template.data());
	}
	~FEnemySoundFolder()
	{
		std::error_code Ec;
		std::filesystem::remove_all(Root, Ec);
	}
	FString Dir() const { return FString(Root.c_str()); }

	// A tenth of a second of silent 16-bit mono at 8 kHz.
	void WriteSound(const std::string& Folder, const std::string& Name) const
	{
		const uint32_t Rate = 8000;
		const uint32_t DataBytes = 1600;
		std::string Wav;
		auto U16 = [&Wav](uint32_t V) {
			Wav.push_back(static_cast<char>(V & 0xff));
			Wav.push_back(static_cast<char>((V >> 8) & 0xff));
		};
		auto U32 = [&U16](uint32_t V) {
			U16(V & 0xffff);
			U16(V >> 16);
		};
		Wav += "RIFF";
		U32(36 + DataBytes);
		Wav += "WAVEfmt ";
		U32(16);
		U16(1);
		U16(1);
		U32(Rate);
		U32(Rate * 2);
		U16(2);
		U16(16);
		Wav += "data";
		U32(DataBytes);
		Wav.append(DataBytes, '\0');
		const std::filesystem::path Path = Root / "audio" / Folder / (Name + ".wav");
		std::filesystem::create_directories(Path.parent_path());
		std::ofstream(Path, std::ios::binary | std::ios::trunc) << Wav;
	}

private:
	std::filesystem::path Root;
};

// One standalone world on flat ground with a loaded pack (only what a test puts in it) and null audio
// that remembers what it played. Time moves only when the test ticks it.
struct FEnemyWorld
{
	FEnemySoundFolder Folder;
	std::unique_ptr<UGameInstance> GameInstance;
	std::unique_ptr<UWorld> World;

	FEnemyWorld()
	{
		FCommandLine::Set("-nosound");
		GameInstance.reset(NewObject<UGameInstance>());
		GameInstance->Init();
		URpgPackSubsystem* Packs = Pack();
		Packs->PackDirectory = Folder.Dir();
		Packs->bLoaded = true;
		World.reset(UWorld::CreateWorld(GameInstance.get(), NM_Standalone));
		World->BeginPlay();
		World->SpawnActor<AEnemyTestGround>(FVector(0.0, 0.0, -50.0), FRotator::ZeroRotator);
	}
	~FEnemyWorld()
	{
		World.reset();
		GameInstance->Shutdown();
	}

	URpgPackSubsystem* Pack() const { return GameInstance->GetSubsystem<URpgPackSubsystem>(); }
	void AddAbility(const FRpgAbilityDef& Ability) const
	{
		URpgPackSubsystem* Packs = Pack();
		Packs->AbilityIndexById.Add(Ability.Id, Packs->Pack.Abilities.Add(Ability));
	}
	void AddEnemy(const FRpgEnemyDef& Def) const
	{
		URpgPackSubsystem* Packs = Pack();
		Packs->EnemyIndexById.Add(Def.Id, Packs->Pack.Enemies.Add(Def));
	}
	URpgSound* Sound() const { return URpgSound::Get(World.get()); }
	bool Played(const char* Id) const { return Sound() && Sound()->LastPlayed.Contains(FName(Id)); }

	// An enemy set up from Def at Level, standing at (X, Y) on the ground.
	ARpgEnemyCharacter* SpawnEnemy(const FRpgEnemyDef& Def, double X = 0.0, double Y = 0.0, int32 Level = 1) const
	{
		ARpgEnemyCharacter* Enemy = World->SpawnActor<ARpgEnemyCharacter>(FVector(X, Y, 200.0), FRotator::ZeroRotator);
		EXPECT_NE(Enemy, nullptr);
		if (Enemy)
		{
			Enemy->ApplyEnemyDefAtLevel(Def, Level);
		}
		return Enemy;
	}
	AEnemyTestHero* SpawnHero(double X, double Y = 0.0, double Z = 96.0) const
	{
		AEnemyTestHero* Hero = World->SpawnActor<AEnemyTestHero>(FVector(X, Y, Z), FRotator::ZeroRotator);
		EXPECT_NE(Hero, nullptr);
		if (Hero)
		{
			// Tough enough to outlast any test.
			Hero->Combat->SetStats(1, 1.0e6f, 100.0f, 0.0f, 0.0f, 0.0f, true);
		}
		return Hero;
	}

	void Tick(float Delta, int32 Frames = 1) const
	{
		for (int32 i = 0; i < Frames; ++i)
		{
			World->Tick(LEVELTICK_All, Delta);
		}
	}
	double Now() const { return World->GetTimeSeconds(); }
	const TArray<FDebugDrawItem>& Drawn() const { return World->GetDebugDrawList().GetItems(); }
};

inline FRpgEnemyDef MakeEnemy(const char* Id, FName Behaviour, float LookScale = 1.0f)
{
	FRpgEnemyDef Def;
	Def.Id = Id;
	Def.Name = FString("The ") + Id;
	Def.Behaviour = Behaviour;
	Def.MinLevel = 1;
	Def.MaxLevel = 10;
	Def.BaseStats.Health = 200.0f;
	Def.BaseStats.Damage = 10.0f;
	Def.LookScale = LookScale;
	return Def;
}

// Places Hero so that the two capsules are Gap apart along +x from Enemy, edge to edge.
inline void PlaceAtGap(ARpgEnemyCharacter* Enemy, ARpgCombatCharacter* Hero, double Gap)
{
	const double Edges = Enemy->GetCapsuleComponent()->GetScaledCapsuleRadius() + Hero->GetCapsuleComponent()->GetScaledCapsuleRadius();
	const FVector At = Enemy->GetActorLocation();
	Hero->SetActorLocation(FVector(At.X + Gap + Edges, At.Y, Hero->GetActorLocation().Z));
}

// Of the movement input the enemy gave on the last frame, the part along +x: +1 towards a hero placed
// by PlaceAtGap, -1 away, 0 none.
inline double InputAlongX(const ARpgEnemyCharacter* Enemy)
{
	return Enemy->GetLastMovementInputVector().X;
}
