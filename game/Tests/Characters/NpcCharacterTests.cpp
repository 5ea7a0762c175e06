/*
 * Checks that townspeople stay put, standing on the ground, and take no part in fights. Each test
 * builds a small world with a slab of ground, spawns one townsperson, gives it a definition and
 * then ticks to see that nothing moves it. The ground has to exist before the definition is
 * applied, because InitFromDef looks for the height to stand at.
 */
#include "Components/BoxComponent.h"
#include "Components/CapsuleComponent.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "RpgCombatComponent.h"
#include "RpgNpcCharacter.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A flat slab of world-static ground whose top lies at z = 0.
class ATestGround : public AActor
{
	GENERATED_BODY(ATestGround, AActor)

public:
	// The extent is half the size, so the slab is 100 thick; spawned with its centre at z = -50,
	// it has its top at 0.
	ATestGround()
	{
		Box = CreateDefaultSubobject<UBoxComponent>(FName("Box"));
		Box->SetBoxExtent(FVector(5000.0, 5000.0, 50.0));
		Box->SetCollisionProfileName(FName("BlockAll"));
		RootComponent = Box;
	}
	UBoxComponent* Box = nullptr;
};

struct FTownWorld
{
	std::unique_ptr<UGameInstance> GameInstance;
	std::unique_ptr<UWorld> World;
	FTownWorld()
	{
		GameInstance.reset(NewObject<UGameInstance>());
		GameInstance->Init();
		World.reset(UWorld::CreateWorld(GameInstance.get(), NM_Standalone));
		World->BeginPlay();
		World->SpawnActor<ATestGround>(FVector(0.0, 0.0, -50.0), FRotator::ZeroRotator);
	}
	~FTownWorld()
	{
		// The world goes first, since it was created with a raw pointer to the game instance.
		World.reset();
		GameInstance->Shutdown();
	}
	void Tick(float Delta, int32 Frames)
	{
		for (int32 i = 0; i < Frames; ++i)
		{
			World->Tick(LEVELTICK_All, Delta);
		}
	}
};

FRpgNpcDef MakeNpc(const char* Role)
{
	FRpgNpcDef Def;
	Def.Id = "elder_mara";
	Def.Name = "Elder Mara";
	Def.Role = Role;
	return Def;
}
} // namespace

TEST(TownspersonTest, StandsOnTheGroundAndNeverFalls)
{
	FTownWorld Town;
	ARpgNpcCharacter* Npc = Town.World->SpawnActor<ARpgNpcCharacter>(FVector(100.0, 200.0, 3000.0), FRotator::ZeroRotator);
	ASSERT_NE(Npc, nullptr);
	Npc->InitFromDef(MakeNpc("Village elder"));
	// Spawned 3000 up, the townsperson must be set down by InitFromDef itself, before any tick:
	// its centre ends one capsule half-height plus a gap of 5 above the ground.
	const double StandZ = Npc->GetCapsuleComponent()->GetScaledCapsuleHalfHeight() + 5.0;
	EXPECT_NEAR(Npc->GetActorLocation().Z, StandZ, 1e-3);
	// Sixty frames of 1/30 make two seconds, long enough for a fall through the 5-unit gap to
	// show.
	Town.Tick(1.0f / 30.0f, 60);
	EXPECT_NEAR(Npc->GetActorLocation().Z, StandZ, 1e-3);
	EXPECT_EQ(Npc->GetActorLocation().X, 100.0);
	EXPECT_EQ(Npc->GetCharacterMovement()->GravityScale, 0.0f);
	EXPECT_EQ(Npc->GetDisplayName(), FString("Elder Mara"));
	EXPECT_EQ(Npc->RoleText, FString("Village elder"));
	EXPECT_EQ(Npc->GetNpcId(), FName("elder_mara"));
}

TEST(TownspersonTest, NeverHostileAndUnharmed)
{
	FTownWorld Town;
	ARpgNpcCharacter* Npc = Town.World->SpawnActor<ARpgNpcCharacter>(FVector(0.0, 0.0, 100.0), FRotator::ZeroRotator);
	ASSERT_NE(Npc, nullptr);
	Npc->ApplyNpcDef(MakeNpc(""));
	EXPECT_TRUE(Npc->RoleText.IsEmpty());
	URpgCombatComponent* Combat = Npc->Combat;
	EXPECT_EQ(Combat->Team, URpgCombatComponent::TeamTownspeople);
	URpgCombatComponent* Other = NewObject<URpgCombatComponent>(Town.GameInstance.get());
	// Hostility is asked in both directions, since either side could start a fight.
	for (const int32 Team : {URpgCombatComponent::TeamHeroes, URpgCombatComponent::TeamEnemies})
	{
		Other->Team = Team;
		EXPECT_FALSE(Other->IsHostile(Combat));
		EXPECT_FALSE(Combat->IsHostile(Other));
	}
	// The loop leaves Other on the enemies' team, so even a blow from there must do no damage.
	EXPECT_EQ(Combat->ApplyDamage(500.0f, Other), 0.0f);
	EXPECT_EQ(Combat->Health, Combat->MaxHealth);
	Town.Tick(1.0f / 30.0f, 10);
	EXPECT_EQ(Npc->GetVelocity().Size(), 0.0) << "it never walks";
}
