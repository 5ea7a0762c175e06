#include "Engine/GameInstance.h"
#include "Engine/ProjectSettings.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "GameFramework/GameModeBase.h"
#include "HttpModule.h"
#include "Kismet/GameplayStatics.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Misc/Paths.h"
#include "RpgEnemyCharacter.h"
#include "RpgGameState.h"
#include "RpgPackSubsystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

class AEnemyReplicationTestMode : public AGameModeBase
{
	GENERATED_BODY(AEnemyReplicationTestMode, AGameModeBase)

public:
	AEnemyReplicationTestMode() { GameStateClass = ARpgGameState::StaticClass(); }
};

namespace
{
// One copy of the game in this process, with the sample pack loaded.
struct FEnemyCopy
{
	std::unique_ptr<UGameInstance> GameInstance;

	FEnemyCopy()
	{
		GameInstance.reset(NewObject<UGameInstance>());
		FProjectSettings Settings;
		Settings.GameDefaultMap = "/Game/Maps/Template";
		Settings.ServerDefaultMap = Settings.GameDefaultMap;
		Settings.GlobalDefaultGameMode = "EnemyReplicationTestMode";
		GameInstance->SetProjectSettings(Settings);
		GameInstance->Init();
		TArray<FString> Errors;
		const FString Sample = FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectDir(), "..", "packs", "sample"));
		EXPECT_TRUE(Packs()->LoadPack(Sample, Errors));
	}
	~FEnemyCopy() { GameInstance->Shutdown(); }

	UWorld* World() const { return GameInstance->GetWorld(); }
	URpgPackSubsystem* Packs() const { return GameInstance->GetSubsystem<URpgPackSubsystem>(); }
	ARpgEnemyCharacter* FindEnemy(FName Id) const
	{
		for (TActorIterator<ARpgEnemyCharacter> It(World()); It; ++It)
		{
			if (It->EnemyId == Id)
			{
				return *It;
			}
		}
		return nullptr;
	}
};

bool Pump(const TArray<FEnemyCopy*>& Copies, const std::function<bool()>& Done, double MaxSeconds = 5.0)
{
	const auto Start = std::chrono::steady_clock::now();
	while (std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count() < MaxSeconds)
	{
		for (FEnemyCopy* Copy : Copies)
		{
			Copy->GameInstance->Tick(1.0f / 30.0f);
		}
		FHttpModule::Get().Tick();
		if (Done())
		{
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return Done();
}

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
	constexpr int32 Port = 17961;
	FEnemyCopy Host;
	const TArray<FRpgEnemyDef>& Enemies = Host.Packs()->Pack.Enemies;
	ASSERT_GE(Enemies.Num(), 2);
	const FRpgEnemyDef& Known = Enemies[0];
	const FRpgEnemyDef& Unknown = Enemies[1];
	FString Error;
	ASSERT_TRUE(Host.GameInstance->LoadMap("/Game/Maps/Template", FString::Printf("?listen?port=%d", Port), Error)) << *Error;
	for (const FRpgEnemyDef* Def : {&Known, &Unknown})
	{
		ARpgEnemyCharacter* Enemy = Host.World()->SpawnActor<ARpgEnemyCharacter>(FVector(500.0, 300.0 * (Def == &Known ? 1 : -1), 400.0), FRotator::ZeroRotator);
		ASSERT_NE(Enemy, nullptr);
		Enemy->ApplyEnemyDefAtLevel(*Def, 3);
	}
	const ARpgEnemyCharacter* HostEnemy = Host.FindEnemy(Known.Id);
	ASSERT_NE(HostEnemy, nullptr);

	FEnemyCopy Client;
	// This client's pack lacks the second enemy.
	Client.Packs()->EnemyIndexById.Remove(Unknown.Id);
	ASSERT_TRUE(Client.GameInstance->LoadDefaultMap(Error)) << *Error;
	UGameplayStatics::OpenLevel(Client.World(), FName(FString::Printf("127.0.0.1:%d", Port)), true, "RpgVersion=alpha1");
	ASSERT_TRUE(Pump({&Host, &Client}, [&] {
		return Client.World() && Client.World()->GetNetMode() == NM_Client && Client.FindEnemy(Known.Id) && Client.FindEnemy(Unknown.Id) &&
			!Client.FindEnemy(Known.Id)->GetDisplayName().IsEmpty();
	}));
	const ARpgEnemyCharacter* Dressed = Client.FindEnemy(Known.Id);
	EXPECT_EQ(Dressed->GetDisplayName(), Known.Name);
	EXPECT_EQ(Dressed->Behaviour, Known.Behaviour);
	EXPECT_EQ(Dressed->GetActorScale3D(), HostEnemy->GetActorScale3D());
	EXPECT_EQ(TintOf(Dressed), TintOf(HostEnemy));
	EXPECT_FALSE(Dressed->HasAuthority());

	const ARpgEnemyCharacter* Plain = Client.FindEnemy(Unknown.Id);
	EXPECT_TRUE(Plain->GetDisplayName().IsEmpty()) << "the plain default look";
	EXPECT_EQ(Plain->BodyMaterial, nullptr);
}
