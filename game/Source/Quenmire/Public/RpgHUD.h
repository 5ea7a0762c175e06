#pragma once

#include "CoreMinimal.h"
#include "GameFramework/HUD.h"
#include "Templates/SharedPointer.h"

class ARpgCombatCharacter;
class ARpgGameState;
class ARpgPlayerCharacter;
class ARpgPlayerController;
class UTexture2D;

// The heads-up display, drawn every frame from live state: the pack status text, the bars over
// enemies, the target frames, the townspeople's name plates, the hero's bars and hotbar, the game
// state's column and message log, the banners, and one of the panels.
UCLASS(Config = Game)
class ARpgHUD : public AHUD
{
	GENERATED_BODY(ARpgHUD, AHUD)

public:
	struct FButtonHitBox
	{
		double Left = 0.0, Top = 0.0, Right = 0.0, Bottom = 0.0;
		FName Name;
	};

	// 0 none, 1 quest journal, 2 inventory, 3 options, 4 menu.
	uint8 OpenPanel = 0;
	// The inventory panel's cells and drag state come with the panel itself.
	TArray<FButtonHitBox> ButtonHitBoxes;
	// Pictures by their path under the pack's art folder (case ignored); a path that failed is never
	// tried again.
	TMap<FString, TSharedPtr<UTexture2D>> Pictures;
	TSet<FString> MissingPictures;

	void DrawHUD() override;
	void SetPanel(uint8 Panel);
	void TogglePanel(uint8 Panel);
	// The options and menu button under the mouse (strictly inside), or none.
	FName HitTestButtons() const;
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
