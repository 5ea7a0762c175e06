#pragma once

#include "Components/ActorComponent.h"
#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Net/NetSerialization.h"
#include "RpgPackTypes.h"
#include "UObject/WeakObjectPtr.h"

class ARpgNpcCharacter;
class ARpgPlayerCharacter;
class URpgPackSubsystem;

UENUM()
enum class ERpgDialogueKind : uint8
{
	Chat = 0,
	Offer = 1,
	Accepted = 2,
	Progress = 3,
	Complete = 4,
};

// A taken quest: its id and one count per objective, in objective order.
USTRUCT()
struct FRpgActiveQuest
{
	GENERATED_BODY()

	FName QuestId;
	TArray<int32> Progress;

	bool operator==(const FRpgActiveQuest&) const = default;
	BM_NET_FIELDS(QuestId, Progress)
};

// The one open dialogue of a hero with a townsperson.
USTRUCT()
struct FRpgDialogue
{
	GENERATED_BODY()

	bool bOpen = false;
	TWeakObjectPtr<ARpgNpcCharacter> Npc;
	FString Speaker;
	FString Text;
	FString Note;
	ERpgDialogueKind Kind = ERpgDialogueKind::Chat;
	FName OfferedQuest;
	// Chat lines said since the greeting.
	int32 ChatIndex = 0;

	bool operator==(const FRpgDialogue&) const = default;
	BM_NET_FIELDS(bOpen, Npc, Speaker, Text, Note, Kind, OfferedQuest, ChatIndex)
};

// A hero's quest journal and its dialogue with townspeople. The rules run where the hero has authority;
// the owning client only reads what replicates to it.
UCLASS()
class URpgQuestComponent : public UActorComponent
{
	GENERATED_BODY(URpgQuestComponent, UActorComponent)

public:
	URpgQuestComponent();

	static constexpr float TalkRange = 350.0f;

	const TArray<FRpgActiveQuest>& GetActive() const { return Active; }
	const TArray<FName>& GetDone() const { return Done; }
	const FRpgDialogue& GetDialogue() const { return Dialogue; }

	bool CanOfferQuest(const FRpgQuestDef& Quest) const;
	bool IsObjectiveComplete(const FRpgActiveQuest& Entry, int32 Index) const;
	bool AreObjectivesComplete(const FRpgActiveQuest& Entry) const;
	// "?" for a finished quest to hand in here, "!" for one to take, else empty.
	FString GetQuestMarker(FName NpcId) const;
	// Inside the loaded pack: valid until the pack is replaced.
	const FRpgQuestDef* NextMainQuest() const;
	bool MainQuestsFirst(const FRpgActiveQuest& A, const FRpgActiveQuest& B) const;

	void TalkTo(ARpgNpcCharacter* Npc);
	void AddQuest(const FRpgQuestDef& Quest);
	FString CompleteQuest(int32 Index);
	void ReportProgress(const FRpgActiveQuest& Entry, int32 Index);
	void OnEnemyKilled(FName EnemyId);
	void OnReachedPlace(FName PlaceId);
	void CloseDialogue();
	void ResetQuests();
	void TestFinishQuest();
	TSharedPtr<FJsonObject> SaveState() const;
	void LoadState(const FJsonObject& Object);
	void Say(ARpgNpcCharacter* Npc, ERpgDialogueKind Kind, const FString& Text, const FString& Note, const FString& SpeechId);
	void MessageOwner(const FString& Text) const;

	void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

private:
	const URpgPackSubsystem* GetPacks() const;
	const FRpgQuestDef* FindQuest(FName Id) const;
	bool HasActive(FName QuestId) const;

	TArray<FRpgActiveQuest> Active;
	TArray<FName> Done;
	FRpgDialogue Dialogue;
};
