/*
 * Runs a host and a client copy of the game side by side and joins them over a local port, to
 * check how an enemy spawned on the host looks on the client. Both copies load the sample pack,
 * but the client then loses its index entry for one enemy. The host must be listening and the
 * client's pack must be altered before the join, because the client looks enemies up by id in its
 * own pack as they arrive.
 */
#include "Engine/World.h"
#include "GameFramework/GameModeBase.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Misc/Paths.h"
#include "RpgEnemyCharacter.h"
#include "RpgGameState.h"
#include "RpgPackSubsystem.h"
#include "NetTestHelpers.h"

#include <gtest/gtest.h>

// Gives the host world the game state class of the real game. The test passes its name to Host as
// a string, without the leading A.
class AEnemyReplicationTestMode : public AGameModeBase
{
	GENERATED_BODY(AEnemyReplicationTestMode, AGameModeBase)

public:
	AEnemyReplicationTestMode() { GameStateClass = ARpgGameState::StaticClass(); }
};

namespace
{
// Loads the sample pack into the copy, as the game does before play.
void LoadSamplePack(FNetCopy& Copy)
{
	TArray<FString> Errors;
	const FString Sample = FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectDir(), "..", "packs", "sample"));
	ASSERT_TRUE(Copy.GameInstance->GetSubsystem<URpgPackSubsystem>()->LoadPack(Sample, Errors));
}

const FRpgPack& PackOf(const FNetCopy& Copy)
{
	return Copy.GameInstance->GetSubsystem<URpgPackSubsystem>()->Pack;
}

ARpgEnemyCharacter* FindEnemy(const FNetCopy& Copy, FName Id)
{
	for (ARpgEnemyCharacter* Enemy : Copy.All<ARpgEnemyCharacter>())
	{
		if (Enemy->EnemyId == Id)
		{
			return Enemy;
		}
	}
	return nullptr;
}

// An enemy without a body material gives transparent black.
FLinearColor TintOf(const ARpgEnemyCharacter* Enemy)
{
	FLinearColor Color(0.0f, 0.0f, 0.0f, 0.0f);
	if (Enemy->BodyMaterial)
	{
		Enemy->BodyMaterial->GetVectorParameterValue("Color", Color);
	}
	return Color;
}
} // namespace

TEST(EnemyReplicationTest, ClientsDressEnemiesFromTheirOwnPack)
{
	FNetCopy Host;
	LoadSamplePack(Host);
	const TArray<FRpgEnemyDef>& Enemies = PackOf(Host).Enemies;
	ASSERT_GE(Enemies.Num(), 2);
	// Known and Unknown refer into the host's pack array, so nothing may be added to or removed
	// from it while they are in use.
	const FRpgEnemyDef& Known = Enemies[0];
	const FRpgEnemyDef& Unknown = Enemies[1];
	const int32 Port = FreePort();
	ASSERT_TRUE(Host.Host(Port, "EnemyReplicationTestMode"));
	// The two enemies stand at y = 300 and y = -300, clear of each other.
	for (const FRpgEnemyDef* Def : {&Known, &Unknown})
	{
		ARpgEnemyCharacter* Enemy = Host.World()->SpawnActor<ARpgEnemyCharacter>(FVector(500.0, 300.0 * (Def == &Known ? 1 : -1), 400.0), FRotator::ZeroRotator);
		ASSERT_NE(Enemy, nullptr);
		Enemy->ApplyEnemyDefAtLevel(*Def, 3);
	}
	const ARpgEnemyCharacter* HostEnemy = FindEnemy(Host, Known.Id);
	ASSERT_NE(HostEnemy, nullptr);

	FNetCopy Client;
	LoadSamplePack(Client);
	// This client's pack lacks the second enemy.
	Client.GameInstance->GetSubsystem<URpgPackSubsystem>()->EnemyIndexById.Remove(Unknown.Id);
	Client.Join(Port);
	// An enemy can exist on the client before its name is filled in, so the wait covers the known
	// one's name as well. The unknown one is only awaited as an actor, since its name stays empty.
	ASSERT_TRUE(Pump({&Host, &Client}, [&] {
		return Client.World() && Client.World()->GetNetMode() == NM_Client && FindEnemy(Client, Known.Id) && FindEnemy(Client, Unknown.Id) &&
			!FindEnemy(Client, Known.Id)->GetDisplayName().IsEmpty();
	}, 5.0));
	const ARpgEnemyCharacter* Dressed = FindEnemy(Client, Known.Id);
	EXPECT_EQ(Dressed->GetDisplayName(), Known.Name);
	EXPECT_EQ(Dressed->Behaviour, Known.Behaviour);
	EXPECT_EQ(Dressed->GetActorScale3D(), HostEnemy->GetActorScale3D());
	EXPECT_EQ(TintOf(Dressed), TintOf(HostEnemy));
	EXPECT_FALSE(Dressed->HasAuthority());

	const ARpgEnemyCharacter* Plain = FindEnemy(Client, Unknown.Id);
	EXPECT_TRUE(Plain->GetDisplayName().IsEmpty()) << "the plain default look";
	// A null material shows that no tint from any record was applied.
	EXPECT_EQ(Plain->BodyMaterial, nullptr);
}
