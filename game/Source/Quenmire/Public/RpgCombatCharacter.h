#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Character.h"
#include "Templates/SharedPointer.h"

class UMaterialInstanceDynamic;
class UMaterialInterface;
class UProceduralMeshComponent;
class URpgCombatComponent;
class UStaticMeshComponent;
class UTexture2D;

// The base of every fighting character (heroes, enemies, townspeople): a combatant with a plain body
// of engine shapes (a cylinder, and a small box as a nose showing where it faces), or a picture card
// when the pack has front and back pictures for it. Its walking speed follows the combat speed
// multiplier on every copy. Only subclasses are made; the constructor is protected for that.
UCLASS(Abstract, Config = Game)
class ARpgCombatCharacter : public ACharacter
{
	GENERATED_BODY(ARpgCombatCharacter, ACharacter)

public:
	UPROPERTY(VisibleAnywhere)
	URpgCombatComponent* Combat = nullptr;
	UPROPERTY(VisibleAnywhere)
	UStaticMeshComponent* Body = nullptr;
	UPROPERTY(VisibleAnywhere)
	UStaticMeshComponent* Nose = nullptr;
	// Section 0 the front picture, section 1 the back; hidden until pictures are set.
	UPROPERTY(VisibleAnywhere)
	UProceduralMeshComponent* Standee = nullptr;
	// Parent of the card faces (texture parameter "SlateUI").
	UPROPERTY(Transient)
	UMaterialInterface* StandeeMaterial = nullptr;
	// Before the combat speed multiplier.
	UPROPERTY(EditAnywhere)
	float BaseWalkSpeed = 600.0f;
	// Shared by Body and Nose, made by the first SetBodyColor.
	UPROPERTY(Transient)
	UMaterialInstanceDynamic* BodyMaterial = nullptr;

	// Shown over the head and in target frames.
	virtual FString GetDisplayName() const;

	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;
	void SetBase(UPrimitiveComponent* NewBase, const FName BoneName = NAME_None, bool bNotifyActor = true) override;

	// Body and nose always share one tint.
	void SetBodyColor(const FLinearColor& Color);
	// Shows the pack pictures art/<Folder>/<Id>_front.png and _back.png as a card; true when both
	// were found. Otherwise the plain body is shown again and false returned. Changes nothing and
	// gives false without a loaded pack, without the card material, or on a dedicated server.
	bool SetStandee(const FString& Folder, FName Id);

protected:
	ARpgCombatCharacter();

	// Bound to Combat's OnDeath, so it runs on the authority only.
	UFUNCTION()
	virtual void HandleDeath(URpgCombatComponent* Victim, URpgCombatComponent* Killer);

private:
	void BuildStandeeFace(int32 Section, UTexture2D* Picture, float Side);

	// The pictures the card shows: the picture cache only remembers them weakly, so the card keeps
	// them alive while it shows them.
	TSharedPtr<UTexture2D> FrontPicture;
	TSharedPtr<UTexture2D> BackPicture;
};

// A pack picture by file path, shared: one import per copy of the game while anything holds it, and
// imported again once everything has let it go. A file missing under its exact name is taken under a
// name differing only in case. Null when there is no such file or it can't be imported (tried again on
// the next request). Without a world context the picture is imported but not remembered.
TSharedPtr<UTexture2D> LoadPicture(const UObject* WorldContextObject, const FString& Path);
