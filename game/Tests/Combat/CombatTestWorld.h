#pragma once

#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/Character.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "RpgCombatComponent.h"

#include <gtest/gtest.h>

#include <memory>

// A character that fights: the combat component is its "Combat", as on every combat character.
class ACombatTestCharacter : public ACharacter
{
	GENERATED_BODY(ACombatTestCharacter, ACharacter)

public:
	ACombatTestCharacter() { Combat = CreateDefaultSubobject<URpgCombatComponent>(FName("Combat")); }

	URpgCombatComponent* Combat = nullptr;
};

struct FRpgCombatTestAccess
{
	static float& NetSpeedMultiplier(URpgCombatComponent& C) { return C.NetSpeedMultiplier; }
	static float& NetArmorBonus(URpgCombatComponent& C) { return C.NetArmorBonus; }
	static bool& NetStunned(URpgCombatComponent& C) { return C.bNetStunned; }
	static TArray<FRpgNetCooldown>& NetCooldowns(URpgCombatComponent& C) { return C.NetCooldowns; }
	static void OnRepCooldowns(URpgCombatComponent& C) { C.OnRep_Cooldowns(); }
};

// One standalone world in play; time moves only when the test ticks it.
struct FCombatWorld
{
	std::unique_ptr<UGameInstance> GameInstance;
	std::unique_ptr<UWorld> World;

	FCombatWorld()
	{
		GameInstance.reset(NewObject<UGameInstance>());
		GameInstance->Init();
		World.reset(UWorld::CreateWorld(GameInstance.get(), NM_Standalone));
		World->BeginPlay();
	}
	~FCombatWorld()
	{
		World.reset();
		GameInstance->Shutdown();
	}

	URpgCombatComponent* Spawn(int32 Team, FVector Location = FVector::ZeroVector, FRotator Rotation = FRotator::ZeroRotator)
	{
		ACombatTestCharacter* Character = World->SpawnActor<ACombatTestCharacter>(Location, Rotation);
		EXPECT_NE(Character, nullptr);
		Character->Combat->Team = Team;
		// Nothing moves unless a test moves it.
		Character->GetCharacterMovement()->GravityScale = 0.0f;
		return Character->Combat;
	}

	// Frames of Delta seconds each.
	void Tick(float Delta, int32 Frames = 1)
	{
		for (int32 i = 0; i < Frames; ++i)
		{
			World->Tick(LEVELTICK_All, Delta);
		}
	}
	double Now() const { return World->GetTimeSeconds(); }
};
