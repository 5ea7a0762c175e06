/*
 * Sets up a character who stands still and takes its looks from a pack definition. InitFromDef
 * sets NpcId and applies the definition directly; clients receive only NpcId, and OnRep_NpcId
 * looks the definition up in their own pack. Both ways end in ApplyNpcDef.
 */
#include "RpgNpcCharacter.h"

#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "Kismet/GameplayStatics.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "Net/UnrealNetwork.h"
#include "RpgCombatComponent.h"
#include "RpgGameMode.h"
#include "RpgPackSubsystem.h"

ARpgNpcCharacter::ARpgNpcCharacter()
{
	AutoPossessAI = EAutoPossessAI::Disabled;
	Combat->Team = URpgCombatComponent::TeamTownspeople;
	BaseWalkSpeed = 0.0f;
}

void ARpgNpcCharacter::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME_WITH_NOTIFY(ARpgNpcCharacter, NpcId, OnRep_NpcId);
}

void ARpgNpcCharacter::InitFromDef(const FRpgNpcDef& Def)
{
	NpcId = Def.Id;
	ApplyNpcDef(Def);
	// ApplyNpcDef has switched gravity and movement off, so nothing else would bring the character
	// down to the ground.
	SnapToGround(this);
}

bool ARpgNpcCharacter::ApplyNpcDef(const FRpgNpcDef& Def)
{
	DisplayName = Def.Name;
	RoleText = Def.Role;
	if (UCharacterMovementComponent* Movement = GetCharacterMovement())
	{
		Movement->GravityScale = 0.0f;
		Movement->DisableMovement();
	}
	SetBodyColor(FLinearColor(0.85f, 0.7f, 0.35f, 1.0f));
	return SetStandee("npcs", Def.Id);
}

void ARpgNpcCharacter::OnRep_NpcId()
{
	const UGameInstance* GameInstance = UGameplayStatics::GetGameInstance(this);
	const URpgPackSubsystem* Packs = GameInstance ? GameInstance->GetSubsystem<URpgPackSubsystem>() : nullptr;
	// Without a pack or a matching definition, name and looks stay as they were.
	if (const FRpgNpcDef* Def = Packs ? Packs->FindNpc(NpcId) : nullptr)
	{
		ApplyNpcDef(*Def);
	}
}

FString ARpgNpcCharacter::GetDisplayName() const
{
	return DisplayName;
}
