#pragma once

#include "CoreMinimal.h"
#include "GameFramework/HUD.h"
#include "RpgPlayerCharacter.h"
#include "Templates/SharedPointer.h"

class ARpgCombatCharacter;
class ARpgGameState;
class ARpgPlayerCharacter;
class ARpgPlayerController;
class UTexture2D;
struct FRpgItemDef;

// The heads-up display, drawn every frame from live state: the pack status text, the bars over
// enemies, the target frames, the townspeople's name plates, the hero's bars and hotbar, the game
// state's column and message log, the banners, and one of the panels.
UCLASS(Config = Game)
class ARpgHUD : public AHUD
{
	GENERATED_BODY(ARpgHUD, AHUD)

public:
	struct FInventoryHitBox
	{
		double Left = 0.0, Top = 0.0, Right = 0.0, Bottom = 0.0;
		FRpgInventorySlot Slot;
	};
	struct FButtonHitBox
	{
		double Left = 0.0, Top = 0.0, Right = 0.0, Bottom = 0.0;
		FName Name;
	};

	// 0 none, 1 quest journal, 2 inventory, 3 options, 4 menu.
	uint8 OpenPanel = 0;
	// The inventory cells of the last drawn frame, in drawing order.
	TArray<FInventoryHitBox> InventoryHitBoxes;
	TArray<FButtonHitBox> ButtonHitBoxes;
	// Where the primary button went down over an item (the start of a drag), and the mouse there.
	FRpgInventorySlot PressedSlot;
	FVector2D PressPosition = FVector2D(0.0, 0.0);
	// Pictures by their path under the pack's art folder (case ignored); a path that failed is never
	// tried again.
	TMap<FString, TSharedPtr<UTexture2D>> Pictures;
	TSet<FString> MissingPictures;

	void DrawHUD() override;
	void SetPanel(uint8 Panel);
	void TogglePanel(uint8 Panel);
	// The options and menu button under the mouse (strictly inside), or none.
	FName HitTestButtons() const;
	// The inventory cell under the mouse (edges count as inside), or the none slot.
	FRpgInventorySlot HitTestInventory() const;
	// The owning controller's mouse, or (-1, -1) without one.
	FVector2D GetMousePosition() const;

	void DrawBar(float X, float Y, float Width, float Height, float Fraction, const FLinearColor& Fill, const FString& Text);
	void DrawHudText(const FString& Text, float X, float Y, const FLinearColor& Color, float Scale);
	TArray<FString> WrapText(const FString& Text, float MaxWidth, float Scale) const;
	UTexture2D* GetPicture(const FString& Path);
	static FLinearColor RarityColor(FName Rarity);

	// Panel 3: a line per rebindable action, mouse inversion and speed, reset, credits, close.
	void DrawOptions(const ARpgPlayerController* PC, float W, float H);
	// Panel 4: resume, options, credits, quit.
	void DrawPauseMenu(float W, float H);
	// One line of the quest journal.
	struct FJournalLine
	{
		FString Text;
		FLinearColor Color;
		float Scale = 1.0f;
		float Indent = 0.0f;
	};
	// The journal's lines for a hero, in drawing order; empty without a Game Pack.
	TArray<FJournalLine> BuildJournalLines(const ARpgPlayerCharacter* Hero, float PanelWidth) const;
	// The inventory panel. It changes nothing itself: clicks and drops call the hero's inventory
	// operations and show the answer to the player.
	void DrawInventory(ARpgPlayerCharacter* Hero, float W, float H);
	void DrawInventoryCell(const FInventoryHitBox& Box, const FRpgItemDef* Item, const FString& Label, int32 Count, bool bEnabled);
	void DrawItemTooltip(const ARpgPlayerCharacter* Hero, const FRpgInventorySlot& Slot, float W, float H);
	// Inside the loaded pack: valid until the pack is replaced.
	const FRpgItemDef* GetSlotItem(const ARpgPlayerCharacter* Hero, const FRpgInventorySlot& Slot) const;
	void OnInventoryPressed();
	void OnInventoryReleased();
	void OnInventorySecondaryClick();
	void ClickInventorySlot(ARpgPlayerCharacter* Hero, const FRpgInventorySlot& Slot);
	void HandleInventoryDrop(ARpgPlayerCharacter* Hero, const FRpgInventorySlot& Source, const FRpgInventorySlot& Target);

private:
	friend void DrawLiveOverlay(ARpgHUD* HUD, const ARpgPlayerController* PC, const ARpgGameState* GS, float W, float H);
	// Registers a clickable rectangle; true when the mouse lies strictly inside it.
	bool AddButton(FName Name, double Left, double Top, double Width, double Height);
	void DrawEnemyFrame(const ARpgPlayerController* PC);
	void DrawTargetFrame(const ARpgPlayerController* PC);
	void DrawFriendFrame(const ARpgPlayerController* PC);
	void DrawNpcNamePlates(const ARpgPlayerCharacter* Hero);
	void DrawHeroBlock(ARpgPlayerCharacter* Hero, const ARpgPlayerController* PC);
	void DrawGameStateElements(const ARpgGameState* GS, const ARpgPlayerCharacter* Hero, const ARpgPlayerController* PC);
	void DrawTalkPrompt(const ARpgPlayerCharacter* Hero, float W, float H);
	void DrawQuestJournal(const ARpgPlayerCharacter* Hero, float W, float H);
	void DrawFrameBox(const ARpgCombatCharacter* Character, float Y, const FString& Title, const FLinearColor& TitleColor);
};
