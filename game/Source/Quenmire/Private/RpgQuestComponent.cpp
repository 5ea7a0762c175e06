/*
 * Keeps the quest journal of one player character and the conversation that character has open.
 * TalkTo is the centre: each call looks at the open Dialogue and the journal, then takes one step,
 * which may accept a quest, hand one in, offer one, remind or chat. Kills and visited places
 * arrive through OnEnemyKilled and OnReachedPlace, which advance counters in Active; finished
 * quests move from Active to Done, and Done in turn unlocks quests that require them. Quest
 * definitions stay in the pack and are looked up by id each time, so an id the pack doesn't know
 * is skipped. SaveState and LoadState carry Active and Done as JSON, while Dialogue is not saved.
 */
#include "RpgQuestComponent.h"

#include "Dom/JsonValue.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "Kismet/GameplayStatics.h"
#include "Net/UnrealNetwork.h"
#include "Quenmire.h"
#include "RpgGameState.h"
#include "RpgNpcCharacter.h"
#include "RpgPackSubsystem.h"
#include "RpgPlayerCharacter.h"
#include "RpgSound.h"
#include "RpgVocabulary.h"

#include <cstdlib>

namespace
{
// Gives the zero vector for a null actor or one without a root component, so distance checks and
// sound positions need no check of their own.
FVector RootLocation(const AActor* Actor)
{
	return Actor && Actor->GetRootComponent() ? Actor->GetActorLocation() : FVector::ZeroVector;
}

FString SpeakerOf(const ARpgNpcCharacter* Npc)
{
	return Npc->RoleText.IsEmpty() ? Npc->GetDisplayName() : FString::Printf("%s, %s", *Npc->GetDisplayName(), *Npc->RoleText);
}

FString JoinList(const TArray<FString>& Items)
{
	FString Out;
	for (int32 i = 0; i < Items.Num(); ++i)
	{
		Out += (i > 0 ? ", " : "") + Items[i];
	}
	return Out;
}
} // namespace

URpgQuestComponent::URpgQuestComponent()
{
	PrimaryComponentTick.bCanEverTick = true;
	// The tick only checks whether the player has walked away from a conversation, so four checks
	// a second are enough.
	SetComponentTickInterval(0.25f);
	SetIsReplicatedByDefault(true);
}

void URpgQuestComponent::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	// Journal and conversation are private to a player: with COND_OwnerOnly they go to the owning
	// client and not to the other clients.
	DOREPLIFETIME_CONDITION(URpgQuestComponent, Active, COND_OwnerOnly);
	DOREPLIFETIME_CONDITION(URpgQuestComponent, Done, COND_OwnerOnly);
	DOREPLIFETIME_CONDITION(URpgQuestComponent, Dialogue, COND_OwnerOnly);
}

const URpgPackSubsystem* URpgQuestComponent::GetPacks() const
{
	const UGameInstance* GameInstance = UGameplayStatics::GetGameInstance(GetOwner());
	return GameInstance ? GameInstance->GetSubsystem<URpgPackSubsystem>() : nullptr;
}

// The pointer leads into the pack's own data, or is null when there is no pack subsystem or no
// such quest. Callers that go on to change the journal copy what they need first.
const FRpgQuestDef* URpgQuestComponent::FindQuest(FName Id) const
{
	const URpgPackSubsystem* Packs = GetPacks();
	return Packs ? Packs->FindQuest(Id) : nullptr;
}

bool URpgQuestComponent::HasActive(FName QuestId) const
{
	return Active.ContainsByPredicate([QuestId](const FRpgActiveQuest& Entry) { return Entry.QuestId == QuestId; });
}

// A quest is on offer when it is neither done nor in the journal and its prerequisite, if it names
// one, is done. TalkTo, the "!" marker and NextMainQuest share this test, so they agree on what is
// available.
bool URpgQuestComponent::CanOfferQuest(const FRpgQuestDef& Quest) const
{
	return !Done.Contains(Quest.Id) && !HasActive(Quest.Id) && (Quest.Requires.IsNone() || Done.Contains(Quest.Requires));
}

bool URpgQuestComponent::IsObjectiveComplete(const FRpgActiveQuest& Entry, int32 Index) const
{
	const FRpgQuestDef* Quest = FindQuest(Entry.QuestId);
	// Progress is matched to objectives by index alone, so the index has to fit both arrays; an
	// unknown quest or a bad index counts as not complete.
	if (!Quest || Index < 0 || Index >= Quest->Objectives.Num() || Index >= Entry.Progress.Num())
	{
		return false;
	}
	return Entry.Progress[Index] >= Quest->Objectives[Index].Count;
}

bool URpgQuestComponent::AreObjectivesComplete(const FRpgActiveQuest& Entry) const
{
	// A quest without objectives has no counters and can be handed in at once. This is decided
	// before the lookup, so it holds even for an id the pack doesn't know.
	if (Entry.Progress.IsEmpty())
	{
		return true;
	}
	const FRpgQuestDef* Quest = FindQuest(Entry.QuestId);
	if (!Quest)
	{
		return false;
	}
	for (int32 i = 0; i < Entry.Progress.Num(); ++i)
	{
		// A counter with no matching objective in the pack keeps the quest from counting as
		// complete.
		if (i >= Quest->Objectives.Num() || Entry.Progress[i] < Quest->Objectives[i].Count)
		{
			return false;
		}
	}
	return true;
}

// Returns "?" when a quest can be handed in to this NPC, else "!" when the NPC has one to offer,
// else an empty string. Hand-ins are searched first because TalkTo also settles them before making
// an offer.
FString URpgQuestComponent::GetQuestMarker(FName NpcId) const
{
	for (const FRpgActiveQuest& Entry : Active)
	{
		const FRpgQuestDef* Quest = FindQuest(Entry.QuestId);
		if (Quest && Quest->TurnIn == NpcId && AreObjectivesComplete(Entry))
		{
			return "?";
		}
	}
	const URpgPackSubsystem* Packs = GetPacks();
	if (Packs)
	{
		for (const FRpgQuestDef& Quest : Packs->Pack.Quests)
		{
			if (Quest.Giver == NpcId && CanOfferQuest(Quest))
			{
				return "!";
			}
		}
	}
	return FString();
}

// Takes the first main quest in pack order that can be offered now, so the order of the pack
// decides between several. Null means there is none at the moment.
const FRpgQuestDef* URpgQuestComponent::NextMainQuest() const
{
	const URpgPackSubsystem* Packs = GetPacks();
	if (Packs)
	{
		for (const FRpgQuestDef& Quest : Packs->Pack.Quests)
		{
			if (Quest.bIsMain && CanOfferQuest(Quest))
			{
				return &Quest;
			}
		}
	}
	return nullptr;
}

// Sort predicate: true only for a main quest against a side quest. Two of the same kind give false
// both ways, which lets the stable sort keep them in the order they were taken.
bool URpgQuestComponent::MainQuestsFirst(const FRpgActiveQuest& A, const FRpgActiveQuest& B) const
{
	const FRpgQuestDef* QA = FindQuest(A.QuestId);
	const FRpgQuestDef* QB = FindQuest(B.QuestId);
	return QA && QB && QA->bIsMain && !QB->bIsMain;
}

// One press of the talk key. The steps run in a fixed order and the first that speaks ends the
// call: accept an open offer, credit talk objectives (which doesn't end it), hand in, offer,
// remind, chat. Crediting comes before the hand-in so that a quest whose last step is talking to
// its TurnIn NPC completes in the same press.
void URpgQuestComponent::TalkTo(ARpgNpcCharacter* Npc)
{
	const URpgPackSubsystem* Packs = GetPacks();
	const FRpgNpcDef* Def = Packs && Npc ? Packs->FindNpc(Npc->GetNpcId()) : nullptr;
	if (!Def)
	{
		return;
	}
	const FName NpcId = Def->Id;
	const bool bContinuing = Dialogue.bOpen && Dialogue.Npc.Get() == Npc;

	// Talking again to the same NPC while the offer is open is how the player accepts. The quest
	// is tested again, since the journal may have changed since the offer was made; if it no
	// longer qualifies, the press falls through to the steps below.
	if (bContinuing && Dialogue.Kind == ERpgDialogueKind::Offer)
	{
		const FRpgQuestDef* Offered = Packs->FindQuest(Dialogue.OfferedQuest);
		if (Offered && CanOfferQuest(*Offered))
		{
			const FRpgQuestDef Quest = *Offered;
			AddQuest(Quest);
			Say(Npc, ERpgDialogueKind::Accepted, Quest.Summary, FString::Printf("Quest accepted: %s. Press J to see it in your journal.", *Quest.Name), "quest_" + Quest.Id.ToString() + "_accepted");
			return;
		}
	}

	for (FRpgActiveQuest& Entry : Active)
	{
		const FRpgQuestDef* Quest = Packs->FindQuest(Entry.QuestId);
		if (!Quest)
		{
			continue;
		}
		// Talk objectives count only once all the earlier ones are complete. With "kill 3" at 2
		// followed by "talk", the talk step stays open; at 3 it is credited.
		bool bEarlierComplete = true;
		for (int32 i = 0; i < Quest->Objectives.Num() && i < Entry.Progress.Num(); ++i)
		{
			const FRpgQuestObjective& Objective = Quest->Objectives[i];
			const bool bComplete = IsObjectiveComplete(Entry, i);
			if (Objective.Type == RpgVocabulary::Talk && Objective.Target == NpcId && !bComplete && bEarlierComplete)
			{
				Entry.Progress[i] = Objective.Count;
				ReportProgress(Entry, i);
			}
			// Tested again after the possible credit, so two talk steps in a row with the same NPC
			// are both credited in one press.
			bEarlierComplete = bEarlierComplete && IsObjectiveComplete(Entry, i);
		}
	}

	for (int32 i = 0; i < Active.Num(); ++i)
	{
		const FRpgQuestDef* Quest = Packs->FindQuest(Active[i].QuestId);
		if (Quest && Quest->TurnIn == NpcId && AreObjectivesComplete(Active[i]))
		{
			// Text and id are taken before CompleteQuest, which removes entry i from Active. After
			// that, i means another quest or none, so the loop must not go on; one quest is handed
			// in per press.
			const FString Text = Quest->Complete;
			const FString Id = Quest->Id.ToString();
			const FString Note = CompleteQuest(i);
			Say(Npc, ERpgDialogueKind::Complete, Text, Note, "quest_" + Id + "_complete");
			return;
		}
	}

	const FRpgQuestDef* Chosen = nullptr;
	for (const FRpgQuestDef& Quest : Packs->Pack.Quests)
	{
		// The first offerable quest in pack order wins, except that a main quest replaces a side
		// quest. For side A, main B, main C the choice is B.
		if (Quest.Giver == NpcId && CanOfferQuest(Quest) && (!Chosen || (Quest.bIsMain && !Chosen->bIsMain)))
		{
			Chosen = &Quest;
		}
	}
	if (Chosen)
	{
		const FName Id = Chosen->Id;
		Say(Npc, ERpgDialogueKind::Offer, Chosen->Offer, FString::Printf("%s quest: %s (level %d).   E: accept   Walk away: not now", Chosen->bIsMain ? "Main" : "Side", *Chosen->Name, Chosen->Level), "quest_" + Id.ToString() + "_offer");
		// Set after Say, because Say starts from a fresh FRpgDialogue and would wipe it. The next
		// press reads it to know which quest is being accepted.
		Dialogue.OfferedQuest = Id;
		return;
	}

	// A player who has just accepted a quest, seen the reminder or begun to chat goes on to the
	// chat. Without this, an unfinished quest would bring the same reminder on every press and the
	// NPC's other lines could not be reached.
	const bool bSkipReminder = bContinuing && (Dialogue.Kind == ERpgDialogueKind::Chat || Dialogue.Kind == ERpgDialogueKind::Accepted || Dialogue.Kind == ERpgDialogueKind::Progress);
	if (!bSkipReminder)
	{
		for (const FRpgActiveQuest& Entry : Active)
		{
			const FRpgQuestDef* Quest = Packs->FindQuest(Entry.QuestId);
			if (Quest && Quest->TurnIn == NpcId)
			{
				Say(Npc, ERpgDialogueKind::Progress, Quest->Progress, FString::Printf("%s is not finished yet (J: journal).", *Quest->Name), "quest_" + Quest->Id.ToString() + "_progress");
				return;
			}
		}
	}

	if (bContinuing && Dialogue.Kind == ERpgDialogueKind::Chat)
	{
		if (Dialogue.ChatIndex >= Def->Lines.Num())
		{
			CloseDialogue();
			return;
		}
		const FString Line = Def->Lines[Dialogue.ChatIndex];
		// Raised before Say, so the speech ids count from 1: Lines[0] asks for "<npc>_line_1".
		Dialogue.ChatIndex += 1;
		Say(Npc, ERpgDialogueKind::Chat, Line, "E: more", FString::Printf("%s_line_%d", *NpcId.ToString(), Dialogue.ChatIndex));
		return;
	}

	// Say carries ChatIndex over from one chat line to the next, so it has to be cleared here, or
	// a greeting could inherit the position of a chat with another NPC.
	Dialogue.ChatIndex = 0;
	Say(Npc, ERpgDialogueKind::Chat, Def->Greeting, Def->Lines.IsEmpty() ? "E: goodbye" : "E: more", NpcId.ToString() + "_greeting");
}

// Replaces the whole Dialogue, so fields not set here, OfferedQuest among them, return to their
// defaults. It then plays the recorded line, or one of the NPC's babble sounds if PlaySoundAt
// reports that there is none.
void URpgQuestComponent::Say(ARpgNpcCharacter* Npc, ERpgDialogueKind Kind, const FString& Text, const FString& Note, const FString& SpeechId)
{
	// Saved before the reset below. Only chat keeps its place; the other kinds start again from 0.
	const int32 ChatIndex = Dialogue.ChatIndex;
	Dialogue = FRpgDialogue();
	Dialogue.bOpen = true;
	Dialogue.Npc = Npc;
	Dialogue.Speaker = SpeakerOf(Npc);
	Dialogue.Text = Text;
	Dialogue.Note = Note;
	Dialogue.Kind = Kind;
	Dialogue.ChatIndex = Kind == ERpgDialogueKind::Chat ? ChatIndex : 0;

	const FVector At = RootLocation(Npc);
	if (PlaySoundAt(this, FName(*SpeechId), TOptional<FVector>(At), "speech"))
	{
		return;
	}
	if (!SpeechId.IsEmpty())
	{
		UE_LOG(LogQuenmire, Log, "No spoken line audio/speech/%s.wav, so %s babbles (run quenmire audio, then restart Unreal)", *SpeechId, *Npc->GetDisplayName());
	}
	// Picks 1, 2 or 3. The result of this second try is ignored, so an NPC without babble sounds
	// is simply silent.
	const int32 Babble = 1 + std::rand() % 3;
	PlaySoundAt(this, FName(*FString::Printf("%s_talk_%d", *Npc->GetNpcId().ToString(), Babble)), TOptional<FVector>(At), "npcs");
}

void URpgQuestComponent::MessageOwner(const FString& Text) const
{
	if (ARpgPlayerCharacter* Hero = Cast<ARpgPlayerCharacter>(GetOwner()))
	{
		Hero->TellPlayer(Text);
	}
}

// Starts with one zero counter per objective. The sort can move entries, so indexes and references
// into Active from before this call no longer hold.
void URpgQuestComponent::AddQuest(const FRpgQuestDef& Quest)
{
	FRpgActiveQuest Entry;
	Entry.QuestId = Quest.Id;
	Entry.Progress.Init(0, Quest.Objectives.Num());
	Active.Add(Entry);
	Active.StableSort([this](const FRpgActiveQuest& A, const FRpgActiveQuest& B) { return MainQuestsFirst(A, B); });
	MessageOwner(FString::Printf("New quest: %s. %s", *Quest.Name, *Quest.Summary));
}

// Moves the quest from Active to Done, pays the rewards and returns the note for the dialogue. An
// invalid index or unknown quest gives an empty string and changes nothing. It doesn't check the
// objectives; TalkTo has done that before calling.
FString URpgQuestComponent::CompleteQuest(int32 Index)
{
	if (!Active.IsValidIndex(Index))
	{
		return FString();
	}
	const FRpgQuestDef* Found = FindQuest(Active[Index].QuestId);
	if (!Found)
	{
		return FString();
	}
	const FRpgQuestDef Quest = *Found;
	// The journal is updated before any reward is paid, so code that runs during the payout
	// already finds the quest done.
	Active.RemoveAt(Index);
	Done.AddUnique(Quest.Id);
	ARpgPlayerCharacter* Hero = Cast<ARpgPlayerCharacter>(GetOwner());
	if (Hero)
	{
		PlaySoundForPlayer(Hero, FName("quest"));
	}
	const URpgPackSubsystem* Packs = GetPacks();
	// A reward item the pack doesn't know is left out of both the list and the payout.
	const FRpgItemDef* Item = Packs && !Quest.RewardItem.IsNone() ? Packs->FindItem(Quest.RewardItem) : nullptr;
	TArray<FString> Rewards;
	if (Quest.RewardGold > 0)
	{
		Rewards.Add(FString::Printf("%d gold", Quest.RewardGold));
	}
	if (Quest.RewardXp > 0)
	{
		Rewards.Add(FString::Printf("%d XP", Quest.RewardXp));
	}
	if (Item)
	{
		Rewards.Add(Item->Name);
	}
	const FString List = JoinList(Rewards);
	MessageOwner(FString::Printf("Quest complete: %s.%s", *Quest.Name, Rewards.IsEmpty() ? "" : *FString::Printf(" You get %s.", *List)));
	if (Hero)
	{
		// The sum is made in double because it may not fit an int32: 2147483600 + 100 is above the
		// limit of 2147483647. A negative reward counts as 0, so a quest can't take gold away.
		Hero->Gold = SaturatingToInt32(static_cast<double>(Hero->Gold) + FMath::Max(Quest.RewardGold, 0));
		if (Item)
		{
			Hero->TellPlayer(Hero->ReceiveLoot(*Item));
		}
		Hero->AddXp(Quest.RewardXp);
	}
	return Rewards.IsEmpty() ? FString("Quest complete!   E: continue") : FString::Printf("Quest complete! Rewards: %s.   E: continue", *List);
}

// Called after a counter has changed. If that completed the quest, the player is told where to
// return instead of getting the line for the single step.
void URpgQuestComponent::ReportProgress(const FRpgActiveQuest& Entry, int32 Index)
{
	const URpgPackSubsystem* Packs = GetPacks();
	const FRpgQuestDef* Quest = Packs ? Packs->FindQuest(Entry.QuestId) : nullptr;
	if (!Quest)
	{
		return;
	}
	if (AreObjectivesComplete(Entry))
	{
		const FRpgNpcDef* TurnIn = Packs->FindNpc(Quest->TurnIn);
		const ARpgGameState* GS = GetWorld() ? GetWorld()->GetGameState<ARpgGameState>() : nullptr;
		const FString Town = GS ? GS->GetNpcTownName(Quest->TurnIn) : FString();
		MessageOwner(FString::Printf("%s: all done. Return to %s%s.", *Quest->Name, TurnIn ? *TurnIn->Name : "whoever gave it to you", Town.IsEmpty() ? "" : *(" in " + Town)));
		return;
	}
	if (!Quest->Objectives.IsValidIndex(Index) || !Entry.Progress.IsValidIndex(Index))
	{
		return;
	}
	const FRpgQuestObjective& Objective = Quest->Objectives[Index];
	// A step that needs one action just reads as done, while larger ones show the count, such as
	// "3 / 5".
	MessageOwner(Objective.Count < 2 ? FString::Printf("%s: done.", *Objective.Text) : FString::Printf("%s: %d / %d", *Objective.Text, Entry.Progress[Index], Objective.Count));
}

// One kill counts for every matching objective in every active quest, whatever the order of the
// steps. The completeness check stops a counter at its goal: 2 of 3 becomes 3, and a fourth kill
// changes nothing and sends no message.
void URpgQuestComponent::OnEnemyKilled(FName EnemyId)
{
	for (int32 q = 0; q < Active.Num(); ++q)
	{
		const FRpgQuestDef* Quest = FindQuest(Active[q].QuestId);
		for (int32 i = 0; Quest && i < Quest->Objectives.Num() && i < Active[q].Progress.Num(); ++i)
		{
			const FRpgQuestObjective& Objective = Quest->Objectives[i];
			if (Objective.Type == RpgVocabulary::Kill && Objective.Target == EnemyId && !IsObjectiveComplete(Active[q], i))
			{
				Active[q].Progress[i] += 1;
				ReportProgress(Active[q], i);
			}
		}
	}
}

void URpgQuestComponent::OnReachedPlace(FName PlaceId)
{
	for (int32 q = 0; q < Active.Num(); ++q)
	{
		const FRpgQuestDef* Quest = FindQuest(Active[q].QuestId);
		for (int32 i = 0; Quest && i < Quest->Objectives.Num() && i < Active[q].Progress.Num(); ++i)
		{
			const FRpgQuestObjective& Objective = Quest->Objectives[i];
			if (Objective.Type == RpgVocabulary::GoTo && Objective.Target == PlaceId && !IsObjectiveComplete(Active[q], i))
			{
				// Arriving once fulfils the step, so the counter jumps to its goal instead of
				// rising by one.
				Active[q].Progress[i] = Objective.Count;
				ReportProgress(Active[q], i);
			}
		}
	}
}

void URpgQuestComponent::CloseDialogue()
{
	Dialogue = FRpgDialogue();
}

void URpgQuestComponent::ResetQuests()
{
	Active.Empty();
	Done.Empty();
	CloseDialogue();
}

// Fills in the first unfinished quest of the journal and stops. The quest stays active, so it
// still has to be handed in through TalkTo.
void URpgQuestComponent::TestFinishQuest()
{
	for (FRpgActiveQuest& Entry : Active)
	{
		const FRpgQuestDef* Quest = FindQuest(Entry.QuestId);
		if (!Quest || AreObjectivesComplete(Entry))
		{
			continue;
		}
		for (int32 i = 0; i < Quest->Objectives.Num() && i < Entry.Progress.Num(); ++i)
		{
			Entry.Progress[i] = Quest->Objectives[i].Count;
		}
		MessageOwner(FString::Printf("Test: finished the steps of %s.", *Quest->Name));
		ReportProgress(Entry, Quest->Objectives.Num() - 1);
		return;
	}
	MessageOwner(Active.IsEmpty() ? "Test: no quest to finish. Take one from a townsperson with a ! over their head." : "Test: every quest in the journal is ready to hand in.");
}

// Progress is written as a plain list in objective order, and LoadState reads it back by position.
// Reordering a quest's objectives in the pack would therefore assign saved counts to other steps.
TSharedPtr<FJsonObject> URpgQuestComponent::SaveState() const
{
	TArray<TSharedPtr<FJsonValue>> ActiveJson;
	for (const FRpgActiveQuest& Entry : Active)
	{
		TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
		Object->SetStringField("id", Entry.QuestId.ToString());
		TArray<TSharedPtr<FJsonValue>> Counts;
		for (int32 Count : Entry.Progress)
		{
			Counts.Add(MakeShared<FJsonValueNumber>(Count));
		}
		Object->SetArrayField("progress", Counts);
		ActiveJson.Add(MakeShared<FJsonValueObject>(Object));
	}
	TArray<TSharedPtr<FJsonValue>> DoneJson;
	for (FName Id : Done)
	{
		DoneJson.Add(MakeShared<FJsonValueString>(Id.ToString()));
	}
	TSharedPtr<FJsonObject> Out = MakeShared<FJsonObject>();
	Out->SetArrayField("active", ActiveJson);
	Out->SetArrayField("done", DoneJson);
	return Out;
}

void URpgQuestComponent::LoadState(const FJsonObject& Object)
{
	ResetQuests();
	const URpgPackSubsystem* Packs = GetPacks();
	if (!Packs)
	{
		return;
	}
	// A save is the player's own file, and a client's comes over the network: it may list a quest
	// only once, and only a quest its player could have reached, so a crafted file can't hand one in
	// again and again or skip the story.
	TArray<FName> Listed;
	// Finished ids are gathered in full before prerequisites are checked, so their order in the
	// save doesn't matter: for B, which requires A, the list B, A is accepted as well as A, B.
	const TArray<TSharedPtr<FJsonValue>>* DoneJson = nullptr;
	if (Object.TryGetArrayField("done", DoneJson))
	{
		for (const TSharedPtr<FJsonValue>& Value : *DoneJson)
		{
			FString Id;
			if (Value && Value->TryGetString(Id) && Packs->FindQuest(FName(*Id)))
			{
				Listed.AddUnique(FName(*Id));
			}
		}
	}
	for (FName Id : Listed)
	{
		// Not null, since only ids that FindQuest knew were put in Listed.
		const FRpgQuestDef* Quest = Packs->FindQuest(Id);
		if (Quest->Requires.IsNone() || Listed.Contains(Quest->Requires))
		{
			Done.AddUnique(Id);
		}
	}
	const TArray<TSharedPtr<FJsonValue>>* ActiveJson = nullptr;
	if (!Object.TryGetArrayField("active", ActiveJson))
	{
		return;
	}
	for (const TSharedPtr<FJsonValue>& Value : *ActiveJson)
	{
		const TSharedPtr<FJsonObject>* Item = nullptr;
		FString Id;
		if (!Value || !Value->TryGetObject(Item) || !(*Item) || !(*Item)->TryGetStringField("id", Id))
		{
			continue;
		}
		const FRpgQuestDef* Quest = Packs->FindQuest(FName(*Id));
		// Needs Done to be filled already, which is why the finished quests are read first. A
		// second entry for the same quest is dropped by HasActive.
		if (!Quest || Done.Contains(Quest->Id) || HasActive(Quest->Id) || !(Quest->Requires.IsNone() || Done.Contains(Quest->Requires)))
		{
			continue;
		}
		FRpgActiveQuest Entry;
		Entry.QuestId = Quest->Id;
		Entry.Progress.Init(0, Quest->Objectives.Num());
		const TArray<TSharedPtr<FJsonValue>>* Counts = nullptr;
		if ((*Item)->TryGetArrayField("progress", Counts))
		{
			for (int32 i = 0; i < Counts->Num() && i < Quest->Objectives.Num(); ++i)
			{
				double Number = 0.0;
				const int32 Count = (*Counts)[i] && (*Counts)[i]->TryGetNumber(Number) ? SaturatingToInt32(Number) : 0;
				// Saved counts are held between 0 and the goal: for a goal of 5, 7 becomes 5 and
				// -2 becomes 0. A value that isn't a number gives 0, and steps the save doesn't
				// mention stay at 0.
				Entry.Progress[i] = Count < 1 ? 0 : FMath::Min(Count, Quest->Objectives[i].Count);
			}
		}
		Active.Add(Entry);
	}
}

void URpgQuestComponent::TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction)
{
	Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
	const AActor* Owner = GetOwner();
	if (!Owner || !Owner->HasAuthority() || !Dialogue.bOpen)
	{
		return;
	}
	const ARpgNpcCharacter* Npc = Dialogue.Npc.Get();
	// The limit is wider than TalkRange so that a small step back doesn't end the talk; a
	// TalkRange of 250 would give 400. Height is ignored, and an NPC that no longer exists closes
	// the dialogue too.
	const double Limit = static_cast<double>(TalkRange * 1.6f);
	if (!Npc || FVector::Dist2D(RootLocation(Owner), RootLocation(Npc)) > Limit)
	{
		CloseDialogue();
	}
}
