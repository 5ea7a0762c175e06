/*
 * Paints the heads-up display over the game view, rebuilding everything it shows from live game
 * state on each call of DrawHUD. That method chooses one of three views: pack status text, the
 * live camera overlay, or normal play with frames, hero block and at most one open panel. Later
 * calls paint over earlier ones, so the order inside it is also the layering. The options and
 * pause panels register their buttons in ButtonHitBoxes while they are drawn, and HitTestButtons
 * answers from that list, so a click is judged against the layout last put on screen.
 */
#include "RpgHUD.h"
#include "RpgLiveCamera.h"

#include "Engine/Canvas.h"
#include "Engine/Engine.h"
#include "Engine/Texture2D.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "Misc/Paths.h"
#include "RpgCombatComponent.h"
#include "RpgControls.h"
#include "RpgEnemyCharacter.h"
#include "RpgHUDColors.h"
#include "RpgGameState.h"
#include "RpgNpcCharacter.h"
#include "RpgPackSubsystem.h"
#include "RpgPlayerCharacter.h"
#include "RpgPlayerController.h"
#include "RpgQuestComponent.h"

#include <cmath>

namespace
{
using namespace RpgHUDColors;

// True while a cast is requested or under way: an End of 0 stands for no cast. A null component
// counts as not casting.
bool IsCasting(const URpgCombatComponent* Combat)
{
	return Combat && (Combat->PendingCast.IsSet() || Combat->CastInfo.End > 0.0);
}

// Buttons react only strictly inside their rectangles: a shared edge belongs to neither.
bool StrictlyInside(const ARpgHUD::FButtonHitBox& Box, const FVector2D& Mouse)
{
	return Mouse.X > Box.Left && Mouse.X < Box.Right && Mouse.Y > Box.Top && Mouse.Y < Box.Bottom;
}
} // namespace

// The pressed slot and both hit box lists describe the panel being left, so they are dropped here.
// Otherwise a click arriving before the next draw could land on a button that is gone. DrawHUD
// reads the numbers as 1 journal, 2 inventory, 3 options and 4 pause menu, and 0 leaves every
// panel closed.
void ARpgHUD::SetPanel(uint8 Panel)
{
	OpenPanel = Panel;
	PressedSlot = FRpgInventorySlot();
	InventoryHitBoxes.Reset();
	ButtonHitBoxes.Reset();
}

// Asking for the panel that is already open closes it, and asking for another switches straight
// over: with 2 open, a call with 2 gives 0 and a call with 1 gives 1.
void ARpgHUD::TogglePanel(uint8 Panel)
{
	SetPanel(OpenPanel == Panel ? 0 : Panel);
}

FVector2D ARpgHUD::GetMousePosition() const
{
	const APlayerController* PC = GetOwningPlayerController();
	float X = -1.0f;
	float Y = -1.0f;
	if (!PC || !PC->GetMousePosition(X, Y))
	{
		// This point lies off the top left corner of the screen, so without a cursor no button
		// drawn on screen is hovered or hit.
		return FVector2D(-1.0, -1.0);
	}
	return FVector2D(X, Y);
}

// Walks the boxes in the order they were added and returns the first hit, or NAME_None when the
// mouse is over none of them.
FName ARpgHUD::HitTestButtons() const
{
	const FVector2D Mouse = GetMousePosition();
	for (const FButtonHitBox& Box : ButtonHitBoxes)
	{
		if (StrictlyInside(Box, Mouse))
		{
			return Box.Name;
		}
	}
	return NAME_None;
}

// Records the rectangle for later clicks and reports whether the mouse is over it now. It draws
// nothing, so the caller must paint the same rectangle, and it appends, so a panel has to empty
// the list before adding its buttons.
bool ARpgHUD::AddButton(FName Name, double Left, double Top, double Width, double Height)
{
	FButtonHitBox Box;
	Box.Left = Left;
	Box.Top = Top;
	Box.Right = Left + Width;
	Box.Bottom = Top + Height;
	Box.Name = Name;
	ButtonHitBoxes.Add(Box);
	return StrictlyInside(Box, GetMousePosition());
}

void ARpgHUD::DrawPauseMenu(float W, float H)
{
	ButtonHitBoxes.Reset();
	const float CX = W * 0.5f;
	// Half of the 288 panel height, which centres the panel on the screen.
	const float Top = H * 0.5f - 144.0f;
	DrawRect(FLinearColor(0.0f, 0.0f, 0.0f, 0.85f), CX - 150.0f, Top, 300.0f, 288.0f);
	DrawHudText("Menu", CX - 130.0f, Top + 14.0f, White, 1.3f);
	static const std::pair<const char*, const char*> Buttons[] = {{"Resume", "Option.Close"}, {"Options", "Option.Options"}, {"Credits", "Option.Credits"}, {"Quit game", "Option.Quit"}};
	// The count and the panel height both follow the four entries in the table. Rows are 52 apart
	// and 40 high, so the last one ends at 64 + 156 + 40 = 260, leaving 28 below it. Another entry
	// needs both numbers raised.
	for (int32 k = 0; k < 4; ++k)
	{
		const float Y = Top + 64.0f + 52.0f * k;
		const bool bHover = AddButton(FName(Buttons[k].second), CX - 130.0f, Y, 260.0f, 40.0f);
		DrawRect(bHover ? FLinearColor(0.45f, 0.45f, 0.45f, 0.7f) : FLinearColor(0.3f, 0.3f, 0.3f, 0.5f), CX - 130.0f, Y, 260.0f, 40.0f);
		DrawHudText(Buttons[k].first, CX - 110.0f, Y + 10.0f, White, 0.95f);
	}
}

// Needs a valid controller, which DrawHUD checks before calling. The key names and settings are
// read from it on each draw, so a changed binding shows up at once.
void ARpgHUD::DrawOptions(const ARpgPlayerController* PC, float W, float H)
{
	ButtonHitBoxes.Reset();
	const TArray<FRpgControlAction>& Actions = DefaultActions();
	const int32 N = Actions.Num();
	// Each action takes a 22 high row and the fixed parts take 240, so 10 actions give 460. The
	// top is held at 20 or lower on the screen, so a panel too tall for the window runs off the
	// bottom and keeps its title visible.
	const float Hp = 22.0f * N + 240.0f;
	const float T = FMath::Max(H * 0.5f - Hp * 0.5f, 20.0f);
	const float CX = W * 0.5f;
	const FLinearColor Hover(1.0f, 1.0f, 1.0f, 0.12f);
	// Registers the button and paints the highlight when hovered. Call it before drawing the
	// label, or the highlight would cover the text.
	auto Button = [&](FName Name, float X, float Y, float BW, float BH) {
		if (AddButton(FName(Name), X, Y, BW, BH))
		{
			DrawRect(Hover, X, Y, BW, BH);
		}
	};
	DrawRect(FLinearColor(0.0f, 0.0f, 0.0f, 0.85f), CX - 280.0f, T, 560.0f, Hp);
	DrawHudText("Options", CX - 260.0f, T + 14.0f, White, 1.3f);
	DrawHudText("Click a line, then press the key you want for it. Escape closes.", CX - 260.0f, T + 48.0f, Grey, 0.75f);
	for (int32 i = 0; i < N; ++i)
	{
		const float Y = T + 80.0f + 22.0f * i;
		// The button carries the action's own name, so a hit on a row directly identifies the
		// action to rebind. The remaining buttons use names starting with "Option.".
		Button(Actions[i].Action, CX - 266.0f, Y, 532.0f, 20.0f);
		DrawHudText(Actions[i].Label, CX - 256.0f, Y + 3.0f, White, 0.8f);
		if (PC->RebindingAction == Actions[i].Action)
		{
			DrawHudText("press a key... (Escape: keep)", CX + 20.0f, Y + 3.0f, FLinearColor(1.0f, 0.85f, 0.2f, 1.0f), 0.8f);
		}
		else
		{
			DrawHudText(PC->Controls.KeyLabel(Actions[i].Action), CX + 20.0f, Y + 3.0f, Gold, 0.8f);
		}
	}
	float Y = T + 80.0f + 22.0f * N;
	DrawHudText("Left mouse: ability 1      Right mouse: inventory clicks", CX - 256.0f, Y + 3.0f, Grey, 0.7f);
	Y += 32.0f;
	Button(FName("Option.Invert"), CX - 266.0f, Y, 532.0f, 20.0f);
	DrawHudText("Invert mouse (up looks down)", CX - 256.0f, Y + 3.0f, White, 0.8f);
	DrawHudText(PC->Controls.bInvertMouse ? "On" : "Off", CX + 20.0f, Y + 3.0f, Gold, 0.8f);
	Y += 26.0f;
	DrawHudText("Mouse speed", CX - 256.0f, Y + 3.0f, White, 0.8f);
	Button(FName("Option.Slower"), CX + 20.0f, Y, 30.0f, 20.0f);
	DrawHudText(" -", CX + 24.0f, Y + 1.0f, White, 1.0f);
	DrawHudText(FString::Printf("%.2f", PC->Controls.MouseSpeed), CX + 62.0f, Y + 3.0f, Gold, 0.8f);
	Button(FName("Option.Faster"), CX + 112.0f, Y, 30.0f, 20.0f);
	DrawHudText(" +", CX + 116.0f, Y + 1.0f, White, 1.0f);
	Y += 38.0f;
	// X and LabelX are offsets from the screen centre. The row runs from -266 to 146 + 120 = 266,
	// matching the edges of the 532 wide lines above.
	static const struct
	{
		const char* Name;
		const char* Label;
		float X;
		float Width;
		float LabelX;
	} Bottom[] = {{"Option.Reset", "Reset to defaults", -266.0f, 200.0f, -252.0f}, {"Option.Credits", "Credits", -52.0f, 120.0f, -22.0f}, {"Option.Close", "Close", 146.0f, 120.0f, 180.0f}};
	for (const auto& B : Bottom)
	{
		Button(FName(B.Name), CX + B.X, Y, B.Width, 28.0f);
		// This fill is half transparent, so the hover highlight painted just before it still shows
		// through.
		DrawRect(FLinearColor(0.3f, 0.3f, 0.3f, 0.5f), CX + B.X, Y, B.Width, 28.0f);
		DrawHudText(B.Label, CX + B.LabelX, Y + 5.0f, White, 0.8f);
	}
}

void ARpgHUD::DrawBar(float X, float Y, float Width, float Height, float Fraction, const FLinearColor& Fill, const FString& Text)
{
	DrawRect(Backing, X, Y, Width, Height);
	// A quotient of 0 / 0 is not a number and is shown as a full bar; it is caught before the
	// clamp, whose comparisons cannot order it.
	const float Filled = std::isnan(Fraction) ? 1.0f : FMath::Clamp(Fraction, 0.0f, 1.0f);
	DrawRect(Fill, X + 2.0f, Y + 2.0f, Filled * (Width - 4.0f), Height - 4.0f);
	if (!Text.IsEmpty())
	{
		// Centres the text as if it were 16 high: a 24 high bar puts it 4 below the top edge.
		DrawHudText(Text, X + 6.0f, Y + (Height - 16.0f) * 0.5f, White, 0.9f);
	}
}

void ARpgHUD::DrawHudText(const FString& Text, float X, float Y, const FLinearColor& Color, float Scale)
{
	// The last argument keeps X and Y as given, so Scale changes the size of the letters and not
	// where they start.
	DrawText(Text, Color, X, Y, UEngine::GetMediumFont(), Scale, false);
}

// Fills each line with as many words as fit, measured in the font DrawHudText uses, so pass the
// same scale that the lines will be drawn with. Line breaks in the source become ordinary spaces,
// runs of spaces collapse, and blank text gives no lines.
TArray<FString> ARpgHUD::WrapText(const FString& Text, float MaxWidth, float Scale) const
{
	TArray<FString> Words;
	FString Spaced = Text;
	for (int32 i = 0; i < Spaced.Len(); ++i)
	{
		const char C = Spaced[i];
		if (C == '\n' || C == '\r' || C == '\t' || C == '\v' || C == '\f')
		{
			Spaced[i] = ' ';
		}
	}
	Spaced.ParseIntoArray(Words, " ", true);
	TArray<FString> Lines;
	FString Line;
	for (const FString& Word : Words)
	{
		const FString Candidate = Line.IsEmpty() ? Word : Line + " " + Word;
		float W = 0.0f;
		float H = 0.0f;
		GetTextSize(Candidate, W, H, UEngine::GetMediumFont(), Scale);
		// The second test lets a single word wider than MaxWidth take a line of its own and
		// overhang. Without it an empty line would be added ahead of that word.
		if (W > MaxWidth && !Line.IsEmpty())
		{
			Lines.Add(Line);
			Line = Word;
		}
		else
		{
			Line = Candidate;
		}
	}
	// The loop stores a line when the next word overflows it, so the last one is still waiting
	// here.
	if (!Line.IsEmpty())
	{
		Lines.Add(Line);
	}
	return Lines;
}

// Looks a picture up by its lower-cased path, loading it on first use. Failures are remembered as
// well as successes, so a drawing routine can ask repeatedly without going back to the disk. The
// Pictures map keeps ownership; callers get a plain pointer or null.
UTexture2D* ARpgHUD::GetPicture(const FString& Path)
{
	const FString Key = Path.ToLower();
	if (const TSharedPtr<UTexture2D>* Found = Pictures.Find(Key))
	{
		return Found->get();
	}
	if (MissingPictures.Contains(Key))
	{
		return nullptr;
	}
	const URpgPackSubsystem* Packs = PacksOf(this);
	if (Packs && Packs->IsPackLoaded())
	{
		// The path holds pack ids: every piece must stay a plain name inside the art folder.
		TArray<FString> Pieces;
		// Empty pieces are kept, so a doubled slash is put through the check below as a piece of
		// its own: "a//b" yields three.
		Path.ParseIntoArray(Pieces, "/", false);
		bool bSafe = !Pieces.IsEmpty();
		FString File = FPaths::Combine(Packs->PackDirectory, "art");
		for (const FString& Piece : Pieces)
		{
			// One rejected piece keeps the flag false for the rest of the loop. File goes on being
			// built, but it is not used in that case.
			bSafe = bSafe && FPaths::IsSafePathPiece(Piece);
			File = FPaths::Combine(File, Piece);
		}
		if (bSafe)
		{
			if (TSharedPtr<UTexture2D> Picture = LoadPicture(this, File))
			{
				Pictures.Add(Key, Picture);
				return Picture.get();
			}
		}
	}
	MissingPictures.Add(Key);
	return nullptr;
}

// Any name not listed, NAME_None included, falls through to light grey.
FLinearColor ARpgHUD::RarityColor(FName Rarity)
{
	if (Rarity == FName("uncommon"))
	{
		return FLinearColor(0.3f, 0.85f, 0.3f, 1.0f);
	}
	if (Rarity == FName("rare"))
	{
		return FLinearColor(0.3f, 0.55f, 1.0f, 1.0f);
	}
	if (Rarity == FName("epic"))
	{
		return FLinearColor(0.75f, 0.35f, 1.0f, 1.0f);
	}
	if (Rarity == FName("legendary"))
	{
		return FLinearColor(1.0f, 0.6f, 0.1f, 1.0f);
	}
	return FLinearColor(0.75f, 0.75f, 0.75f, 1.0f);
}

void ARpgHUD::DrawHUD()
{
	Super::DrawHUD();
	// The drawing methods below read Canvas without testing it, so this check covers them.
	if (!Canvas)
	{
		return;
	}
	const float W = Canvas->ClipX;
	const float H = Canvas->ClipY;
	const float CX = W * 0.5f;
	UWorld* World = GetWorld();
	const ARpgGameState* GS = World ? World->GetGameState<ARpgGameState>() : nullptr;
	const ARpgPlayerController* PC = Cast<ARpgPlayerController>(GetOwningPlayerController());

	if (GS)
	{
		const FString Status = GS->GetPackStatusText();
		// While there is status text it replaces the whole display, panels included. It is white
		// during a download and red otherwise, with the first line larger as a heading.
		if (!Status.IsEmpty())
		{
			TArray<FString> Lines;
			Status.ParseIntoArrayLines(Lines, true);
			const FLinearColor Color = GS->Download ? White : FLinearColor(1.0f, 0.0f, 0.0f, 1.0f);
			for (int32 i = 0; i < Lines.Num(); ++i)
			{
				DrawHudText(Lines[i], 40.0f, H * 0.3f + 30.0f * i, Color, i == 0 ? 1.4f : 1.1f);
			}
			return;
		}
	}
	if (PC && PC->LiveCamera)
	{
		DrawLiveOverlay(this, PC, GS, W, H);
		return;
	}

	DrawEnemyFrame(PC);
	if (PC)
	{
		DrawTargetFrame(PC);
		DrawFriendFrame(PC);
	}
	// Null when the player has no pawn of this class. The parts that describe the hero are then
	// skipped, while the options and pause panels still work.
	ARpgPlayerCharacter* Hero = Cast<ARpgPlayerCharacter>(GetOwningPawn());
	if (Hero)
	{
		DrawNpcNamePlates(Hero);
	}
	DrawRect(White, CX - 2.0f, H * 0.5f - 2.0f, 4.0f, 4.0f);
	if (Hero)
	{
		DrawHeroBlock(Hero, PC);
	}
	if (GS)
	{
		DrawGameStateElements(GS, Hero, PC);
	}
	if (Hero)
	{
		DrawTalkPrompt(Hero, W, H);
		if (OpenPanel == 1)
		{
			DrawQuestJournal(Hero, W, H);
		}
		else if (OpenPanel == 2)
		{
			DrawInventory(Hero, W, H);
		}
	}
	// These two panels sit outside the hero check so that they can be used without a pawn.
	if (OpenPanel == 3 && PC)
	{
		DrawOptions(PC, W, H);
	}
	else if (OpenPanel == 4)
	{
		DrawPauseMenu(W, H);
	}
	// Comes last so that the message lies on top of an open panel.
	if (Hero && Hero->Combat && Hero->Combat->bDead)
	{
		DrawHudText("You have fallen", CX - 130.0f, H * 0.35f, HealthRed, 2.0f);
	}
}

// Draws a plate over each living, visible enemy in front of the camera. PC may be null, in which
// case no plate is marked as the current target.
void ARpgHUD::DrawEnemyFrame(const ARpgPlayerController* PC)
{
	UWorld* World = GetWorld();
	if (!World)
	{
		return;
	}
	const ARpgCombatCharacter* Current = PC ? PC->GetTarget() : nullptr;
	for (TActorIterator<ARpgEnemyCharacter> It(World); It; ++It)
	{
		ARpgEnemyCharacter* Enemy = *It;
		const URpgCombatComponent* C = Enemy->Combat;
		if (!C || C->bDead || Enemy->IsHidden())
		{
			continue;
		}
		// The height offset grows with the actor's vertical scale, so a model at scale 2 gets its
		// plate 260 units up instead of 130. A projected Z of 0 or less means the point is behind
		// the camera, where the screen position would be meaningless.
		const FVector Screen = Project(Enemy->GetActorLocation() + FVector(0.0, 0.0, 130.0 * Enemy->GetActorScale3D().Z), true);
		if (Screen.Z <= 0.0)
		{
			continue;
		}
		const float SX = static_cast<float>(Screen.X);
		const float SY = static_cast<float>(Screen.Y);
		const float Width = Enemy->bIsBoss ? 220.0f : 90.0f;
		const float Left = SX - Width * 0.5f;
		if (Enemy == Current)
		{
			// Reaches 3 past the 10 high bar on each side. The bar is drawn over it next, so what
			// remains visible is a thin border.
			DrawRect(Highlight, Left - 3.0f, SY - 3.0f, Width + 6.0f, 16.0f);
			DrawHudText("v", SX - 5.0f, SY - 44.0f, Highlight, 1.2f);
		}
		DrawBar(Left, SY, Width, 10.0f, C->Health / C->MaxHealth, HealthRed, FString());
		DrawHudText(FString::Printf("%s  Lv %d", *Enemy->GetDisplayName(), C->Level), Left, SY - 18.0f, Enemy->bIsBoss ? Gold : White, 0.8f);
		if (IsCasting(C))
		{
			DrawBar(Left, SY + 12.0f, Width, 8.0f, C->GetCastProgress(), CastOrange, FString());
			DrawHudText(C->CastInfo.Name, Left, SY + 22.0f, CastOrange, 0.75f);
		}
	}
}

// Shared by the target and friend frames. Each is 52 high and they start at 18 and 82, which
// leaves a gap of 12 between them when both show. Uses Canvas directly, so it must run inside
// DrawHUD.
void ARpgHUD::DrawFrameBox(const ARpgCombatCharacter* Character, float Y, const FString& Title, const FLinearColor& TitleColor)
{
	const URpgCombatComponent* C = Character->Combat;
	if (!C)
	{
		return;
	}
	const float X0 = Canvas->ClipX * 0.5f - 150.0f;
	DrawRect(Backing, X0 - 8.0f, Y, 316.0f, 52.0f);
	DrawHudText(Title, X0, Y + 6.0f, TitleColor, 0.9f);
	// The lower bound of 1 on the divisor makes a character with 0 / 0 health show an empty bar; a
	// bare division would give DrawBar a value it paints as full.
	DrawBar(X0, Y + 28.0f, 300.0f, 16.0f, C->Health / FMath::Max(C->MaxHealth, 1.0f), HealthRed, FString::Printf("%.0f / %.0f", C->Health, C->MaxHealth));
}

void ARpgHUD::DrawTargetFrame(const ARpgPlayerController* PC)
{
	const ARpgCombatCharacter* Target = PC->GetTarget();
	// Combat is tested here as well as in DrawFrameBox because the title reads the level from it
	// first.
	if (!Target || !Target->Combat)
	{
		return;
	}
	const ARpgEnemyCharacter* Enemy = Cast<ARpgEnemyCharacter>(Target);
	DrawFrameBox(Target, 18.0f, FString::Printf("%s  Lv %d", *Target->GetDisplayName(), Target->Combat->Level), Enemy && Enemy->bIsBoss ? Gold : White);
}

void ARpgHUD::DrawFriendFrame(const ARpgPlayerController* PC)
{
	// Shown for a defensive target the player picked.
	const ARpgPlayerCharacter* Friend = PC->DefensiveTarget.Get();
	if (!Friend || !Friend->Combat)
	{
		return;
	}
	const FString Name = Friend == PC->GetPawn() ? FString("You") : Friend->GetDisplayName();
	DrawFrameBox(Friend, 82.0f, FString::Printf("Defensive: %s  Lv %d", *Name, Friend->Combat->Level), FLinearColor(0.45f, 1.0f, 0.55f, 1.0f));
}

void ARpgHUD::DrawNpcNamePlates(const ARpgPlayerCharacter* Hero)
{
	UWorld* World = GetWorld();
	if (!World)
	{
		return;
	}
	UFont* Font = UEngine::GetMediumFont();
	for (TActorIterator<ARpgNpcCharacter> It(World); It; ++It)
	{
		const ARpgNpcCharacter* Npc = *It;
		// Compares squared distances to avoid a square root: 16000000 is 4000 squared, so name
		// plates show within 4000 units.
		if (FVector::DistSquared(Npc->GetActorLocation(), Hero->GetActorLocation()) > 16000000.0)
		{
			continue;
		}
		const FVector Screen = Project(Npc->GetActorLocation() + FVector(0.0, 0.0, 120.0), true);
		if (Screen.Z <= 0.0)
		{
			continue;
		}
		const float SX = static_cast<float>(Screen.X);
		const float SY = static_cast<float>(Screen.Y);
		float TW = 0.0f, TH = 0.0f;
		const FString Name = Npc->GetDisplayName();
		// Must be measured at the scale used for drawing, since half of this width is what centres
		// the name on the character.
		GetTextSize(Name, TW, TH, Font, 0.85f);
		DrawHudText(Name, SX - TW * 0.5f, SY, White, 0.85f);
		GetTextSize(Npc->RoleText, TW, TH, Font, 0.7f);
		DrawHudText(Npc->RoleText, SX - TW * 0.5f, SY + 18.0f, Grey, 0.7f);
		const FString Marker = Hero->Quests ? Hero->Quests->GetQuestMarker(Npc->GetNpcId()) : FString();
		if (!Marker.IsEmpty())
		{
			DrawHudText(Marker, SX - 8.0f, SY - 46.0f, Highlight, 2.2f);
		}
	}
}

// Draws the player's own vitals at the top left, and the cast bar and hotbar at the bottom centre.
// A null PC is accepted: the potion label then falls back to "Q".
void ARpgHUD::DrawHeroBlock(ARpgPlayerCharacter* Hero, const ARpgPlayerController* PC)
{
	const URpgCombatComponent* C = Hero->Combat;
	if (!C)
	{
		return;
	}
	const float CX = Canvas->ClipX * 0.5f;
	const float H = Canvas->ClipY;
	DrawHudText(FString::Printf("%s   Level %d", *Hero->GetDisplayName(), C->Level), 30.0f, 30.0f, White, 1.2f);
	DrawBar(30.0f, 60.0f, 320.0f, 24.0f, C->Health / C->MaxHealth, HealthRed, FString::Printf("%.0f / %.0f", C->Health, C->MaxHealth));
	if (C->Shield > 0.0f)
	{
		// A thin strip along the bottom inside edge of the health bar, measured against maximum
		// health: a shield of 50 with 200 maximum health is 0.25 * 316 = 79 wide. A shield above
		// maximum health stops at the full width.
		DrawRect(FLinearColor(0.6f, 0.8f, 1.0f, 1.0f), 32.0f, 78.0f, FMath::Clamp(C->Shield / C->MaxHealth, 0.0f, 1.0f) * 316.0f, 4.0f);
	}
	// Without the test, a character with no resource would give 0 / 0, which DrawBar paints as
	// full.
	DrawBar(30.0f, 88.0f, 320.0f, 18.0f, C->MaxResource > 0.0f ? C->Resource / C->MaxResource : 0.0f, ResourceBlue, FString::Printf("%.0f / %.0f", C->Resource, C->MaxResource));
	const int32 ToNext = Hero->GetXpToNextLevel();
	// A value below 1 means there is no further level to fill towards, so the bar is full. The
	// casts avoid integer division, which would turn 50 / 200 into 0.
	DrawBar(30.0f, 110.0f, 320.0f, 12.0f, ToNext < 1 ? 1.0f : static_cast<float>(Hero->Xp) / static_cast<float>(ToNext), Gold, FString());
	const URpgPackSubsystem* Packs = PacksOf(this);
	const bool bBelowCap = Packs && Packs->IsPackLoaded() && C->Level < Packs->Pack.Manifest.LevelCap;
	DrawHudText(bBelowCap ? FString::Printf("XP %d / %d", Hero->Xp, ToNext) : FString("Max level"), 30.0f, 128.0f, Grey, 0.85f);

	const FRpgItemDef* Weapon = Hero->GetEquippedItem(FName("main_hand"));
	const FString PotionKey = PC ? PC->Controls.KeyLabel(FName("Potion")) : FString("Q");
	const float PotionCooldown = Hero->GetConsumableCooldown();
	// Rounded up, so a cooldown with 0.2 seconds left reads 1s and not 0s.
	const FString Cooling = PotionCooldown > 0.0f ? FString::Printf("  on cooldown %.0fs", std::ceil(PotionCooldown)) : FString();
	DrawHudText(FString::Printf("Weapon: %s   Armor %.0f   Gold %d   Potions %d (%s)%s", Weapon ? *Weapon->Name : "none", C->GetEffectiveArmor(), Hero->Gold, Hero->GetConsumableCount(), *PotionKey, *Cooling), 30.0f, 150.0f, Grey, 0.85f);

	if (IsCasting(C))
	{
		DrawBar(CX - 150.0f, H - 120.0f, 300.0f, 22.0f, C->GetCastProgress(), CastOrange, C->CastInfo.Name);
	}

	const TArray<FRpgHotbarSlot> Bar = Hero->GetHotbar();
	const int32 N = FMath::Min(Bar.Num(), ARpgPlayerCharacter::MaxHotbarSlots);
	for (int32 i = 0; i < N; ++i)
	{
		const FRpgHotbarSlot& Slot = Bar[i];
		// Slots are 150 wide and 158 apart, so N of them span 158N - 8 and half of that is 79N -
		// 4. With two slots they start at CX - 154 and CX + 4, and the row ends at CX + 154.
		const float X = CX - (79.0f * N - 4.0f) + 158.0f * i;
		const float Y = H - 86.0f;
		DrawRect(Backing, X, Y, 150.0f, 56.0f);
		const FString Key = AbilityKeyLabel(PC, i);
		const FRpgAbilityDef* A = Slot.Ability;
		// An empty slot keeps its backing, so the other slots stay in place.
		if (!A)
		{
			continue;
		}
		if (!Slot.bUnlocked)
		{
			DrawHudText(FString::Printf("%s  (Lv %d)", *Key, Slot.UnlockLevel), X + 6.0f, Y + 6.0f, Grey, 0.8f);
			DrawHudText(A->Name, X + 6.0f, Y + 28.0f, Grey, 0.75f);
			continue;
		}
		const float Remaining = C->GetCooldownRemaining(A->Id, true);
		if (Remaining > 0.0f && A->CooldownSeconds > 0.0f)
		{
			// The shade shrinks from the right as time runs out: 3 seconds left of 12 covers 37.5
			// of 150. Cooldowns under a second are measured against a full second, so one of 0.5
			// shades half the slot at most.
			DrawRect(FLinearColor(0.3f, 0.3f, 0.3f, 0.6f), X, Y, FMath::Clamp(Remaining / FMath::Max(A->CooldownSeconds, 1.0f), 0.0f, 1.0f) * 150.0f, 56.0f);
		}
		DrawHudText(FString::Printf("%s%s", *Key, i == 0 ? " / LMB" : ""), X + 6.0f, Y + 6.0f, White, 0.8f);
		DrawHudText(A->Name, X + 6.0f, Y + 28.0f, C->Resource >= A->ResourceCost ? White : ResourceBlue, 0.75f);
		// Derived from the ability's shape, cooldown and listed cast time together, so the label
		// can differ from the listed cast time. Zero or less draws no label.
		const double CastSeconds = URpgCombatComponent::CastTime(A->Shape, A->CooldownSeconds, A->CastTimeSeconds);
		if (CastSeconds > 0.0)
		{
			DrawHudText(FString::Printf("%.1fs cast", CastSeconds), X + 6.0f, Y + 42.0f, Grey, 0.6f);
		}
		// Independent of the shade above: an ability with no cooldown of its own still shows the
		// number if the component reports time remaining.
		if (Remaining > 0.0f)
		{
			DrawHudText(FString::Printf("%.1f", Remaining), X + 116.0f, Y + 6.0f, White, 0.8f);
		}
	}
}

// Draws what belongs to the match and not to the hero's body: wave or place, key hints, class
// list, messages, player count and victory. Hero and PC may each be null, and the parts that need
// them are left out.
void ARpgHUD::DrawGameStateElements(const ARpgGameState* GS, const ARpgPlayerCharacter* Hero, const ARpgPlayerController* PC)
{
	const float W = Canvas->ClipX;
	const float H = Canvas->ClipY;
	const float X = W - 220.0f;
	if (GS->bArena)
	{
		// Uses server time, the clock NextWaveTime is compared with. A NextWaveTime of 0 means no
		// countdown. While one runs, the coming wave is named, so 3.2 seconds left during wave 2
		// reads "Wave 3 in 4".
		const double Seconds = GS->NextWaveTime - GS->GetServerWorldTimeSeconds();
		const FString Line = GS->NextWaveTime > 0.0 && Seconds > 0.0 ? FString::Printf("Wave %d in %.0f", GS->Wave + 1, std::ceil(Seconds)) : FString::Printf("Wave %d", GS->Wave);
		DrawHudText(Line, X, 30.0f, White, 1.2f);
	}
	else if (Hero)
	{
		DrawHudText(GS->GetPlaceText(Hero->GetActorLocation()), W - 420.0f, 30.0f, White, 1.1f);
	}
	const URpgPackSubsystem* Packs = PacksOf(this);
	if (Packs && Packs->IsPackLoaded() && PC)
	{
		// Each entry is an action name and its description, parted by a bar. The key is looked up
		// on each draw, so rebinding changes the hint. Five rows of 20 from 64 end just where the
		// fixed lines begin at 164, so a sixth entry would overlap them.
		static const char* Hints[] = {"Target|target", "Journal|quest journal", "Inventory|inventory", "Options|options", "NextClass|change class"};
		float Y = 64.0f;
		for (const char* Hint : Hints)
		{
			FString Action, Description;
			FString(Hint).Split("|", &Action, &Description);
			DrawHudText(FString::Printf("%s: %s", *PC->Controls.KeyLabel(FName(*Action)), *Description), X, Y, Grey, 0.8f);
			Y += 20.0f;
		}
		DrawHudText("L: level up (testing)", X, 164.0f, Grey, 0.8f);
		DrawHudText("PgDn: quest steps (testing)", X, 184.0f, Grey, 0.8f);
		DrawHudText("Delete: start over (testing)", X, 204.0f, Grey, 0.8f);
		const FString HeroName = Hero ? Hero->GetDisplayName() : FString();
		for (int32 i = 0; i < Packs->Pack.Classes.Num(); ++i)
		{
			const FString& Name = Packs->Pack.Classes[i].Name;
			DrawHudText(Name, W - 205.0f, 224.0f + 20.0f * i, Name.Equals(HeroName, ESearchCase::IgnoreCase) ? White : Grey, 0.8f);
		}
	}
	if (PC)
	{
		for (int32 k = 0; k < PC->Messages.Num(); ++k)
		{
			DrawHudText(PC->Messages[k], 30.0f, H * 0.45f + 22.0f * k, MessageColor, 0.9f);
		}
	}
	const int32 Players = GS->CountPlayers();
	if (Players > 1)
	{
		DrawHudText(FString::Printf("%d players", Players), X, H - 120.0f, Grey, 0.8f);
	}
	if (GS->bVictory)
	{
		DrawHudText("VICTORY", W * 0.5f - 90.0f, H * 0.3f, Gold, 3.0f);
	}
}

// An open dialogue takes the place of the talk prompt, which is why that branch returns early.
void ARpgHUD::DrawTalkPrompt(const ARpgPlayerCharacter* Hero, float W, float H)
{
	const float CX = W * 0.5f;
	const FRpgDialogue* Dialogue = Hero->Quests ? &Hero->Quests->GetDialogue() : nullptr;
	if (Dialogue && Dialogue->bOpen)
	{
		const float Wd = FMath::Min(W - 60.0f, 760.0f);
		// The 32 taken off is a margin of 16 on each side. Both scales here match the ones the
		// lines are drawn with below.
		const TArray<FString> T = WrapText(Dialogue->Text, Wd - 32.0f, 0.95f);
		const TArray<FString> M = WrapText(Dialogue->Note, Wd - 32.0f, 0.8f);
		// The fixed 70 is 42 for the speaker, 8 between text and note, and 20 at the bottom. Two
		// text lines and one note line give 48 + 70 + 20 = 138. The bottom edge stays 110 above
		// the screen's, so longer text grows the box upward and away from the hotbar.
		const float Hd = 24.0f * T.Num() + 70.0f + 20.0f * M.Num();
		const float X = CX - Wd * 0.5f;
		float Y = H - 110.0f - Hd;
		DrawRect(FLinearColor(0.0f, 0.0f, 0.0f, 0.75f), X, Y, Wd, Hd);
		DrawHudText(Dialogue->Speaker, X + 16.0f, Y + 12.0f, Highlight, 1.0f);
		Y += 42.0f;
		for (const FString& Line : T)
		{
			DrawHudText(Line, X + 16.0f, Y, White, 0.95f);
			Y += 24.0f;
		}
		Y += 8.0f;
		for (const FString& Line : M)
		{
			DrawHudText(Line, X + 16.0f, Y, Grey, 0.8f);
			Y += 20.0f;
		}
		return;
	}
	if (const ARpgNpcCharacter* Npc = Hero->FindTalkTarget())
	{
		DrawHudText(FString::Printf("E: talk to %s", *Npc->GetDisplayName()), CX - 80.0f, H * 0.5f + 40.0f, White, 1.0f);
	}
}

// Builds the journal as a flat list before anything is painted, because the background needs the
// total height first. The list is empty when there is no pack subsystem or quest component.
TArray<ARpgHUD::FJournalLine> ARpgHUD::BuildJournalLines(const ARpgPlayerCharacter* Hero, float PanelWidth) const
{
	TArray<FJournalLine> Lines;
	const URpgPackSubsystem* Packs = PacksOf(this);
	const URpgQuestComponent* Q = Hero ? Hero->Quests : nullptr;
	if (!Packs || !Q)
	{
		return Lines;
	}
	const FLinearColor Yellow(1.0f, 0.85f, 0.2f, 1.0f);
	const ARpgGameState* GS = GetWorld() ? GetWorld()->GetGameState<ARpgGameState>() : nullptr;
	auto Add = [&Lines](const FString& Text, const FLinearColor& Color, float Scale, float Indent) { Lines.Add(FJournalLine{Text, Color, Scale, Indent}); };
	// Falls back to the raw id when the pack has no such character, and drops the "in" part when
	// no town is known.
	auto PlaceName = [Packs, GS](FName NpcId) {
		const FRpgNpcDef* Npc = Packs->FindNpc(NpcId);
		const FString Name = Npc ? Npc->Name : NpcId.ToString();
		const FString Town = GS ? GS->GetNpcTownName(NpcId) : FString();
		return Town.IsEmpty() ? Name : FString::Printf("%s in %s", *Name, *Town);
	};

	Add("Quest Journal   (J to close)", Yellow, 1.1f, 0.0f);
	if (Packs->Pack.Quests.IsEmpty())
	{
		Add("This Game Pack has no quests. Make them with: quenmire generate --out <pack> --resume", Grey, 0.85f, 0.0f);
	}
	else if (Q->GetActive().IsEmpty())
	{
		Add("No quests yet. Townspeople with a ! over their heads have work for you.", Grey, 0.85f, 0.0f);
	}
	bool bMainShown = false;
	for (const FRpgActiveQuest& Entry : Q->GetActive())
	{
		const FRpgQuestDef* Quest = Packs->FindQuest(Entry.QuestId);
		// A journal entry whose quest is not in the loaded pack is passed over, and does not count
		// as a main quest below.
		if (!Quest)
		{
			continue;
		}
		bMainShown = bMainShown || Quest->bIsMain;
		// A blank line at half scale acts as a spacer: it adds 26 * 0.5 = 13 to the height.
		Add(FString(), White, 0.5f, 0.0f);
		Add(FString::Printf("%s: %s   (level %d)", Quest->bIsMain ? "Main" : "Side", *Quest->Name, Quest->Level), Quest->bIsMain ? Yellow : White, 0.95f, 0.0f);
		for (const FString& Line : WrapText(Quest->Summary, PanelWidth - 60.0f, 0.8f))
		{
			Add(Line, Grey, 0.8f, 16.0f);
		}
		for (int32 k = 0; k < Quest->Objectives.Num(); ++k)
		{
			const FRpgQuestObjective& Objective = Quest->Objectives[k];
			const bool bComplete = Q->IsObjectiveComplete(Entry, k);
			// A journal made under an older pack may count fewer objectives than the quest has now.
			const int32 Count = Entry.Progress.IsValidIndex(k) ? Entry.Progress[k] : 0;
			// A tally appears from a required count of 2 upward, such as "1 / 3"; for a single
			// step the check mark says enough.
			const FString Tally = Objective.Count >= 2 ? FString::Printf("  %d / %d", Count, Objective.Count) : FString();
			Add(FString::Printf("[%s] %s%s", bComplete ? "x" : " ", *Objective.Text, *Tally), bComplete ? Grey : White, 0.85f, 16.0f);
		}
		if (Q->AreObjectivesComplete(Entry))
		{
			Add(FString::Printf("Return to %s.", *PlaceName(Quest->TurnIn)), Yellow, 0.85f, 16.0f);
		}
	}
	// Points to the next main quest giver when no main quest was listed above, so the player is
	// not sent for a new one while still on another.
	if (const FRpgQuestDef* Next = Q->NextMainQuest(); Next && !bMainShown)
	{
		Add(FString(), White, 0.5f, 0.0f);
		Add(FString::Printf("Main story: talk to %s.", *PlaceName(Next->Giver)), Yellow, 0.85f, 0.0f);
	}
	if (!Q->GetDone().IsEmpty())
	{
		Add(FString(), White, 0.5f, 0.0f);
		Add(FString::Printf("Quests completed: %d of %d", Q->GetDone().Num(), Packs->Pack.Quests.Num()), Grey, 0.8f, 0.0f);
	}
	return Lines;
}

void ARpgHUD::DrawQuestJournal(const ARpgPlayerCharacter* Hero, float W, float H)
{
	const float Wj = FMath::Min(W - 60.0f, 700.0f);
	const TArray<FJournalLine> Lines = BuildJournalLines(Hero, Wj);
	if (Lines.IsEmpty())
	{
		return;
	}
	// The 24 is a margin of 12 above and below. Each line adds 26 times its scale, the same step
	// the drawing loop takes, and the two must stay equal for the background to fit the text.
	float Hj = 24.0f;
	for (const FJournalLine& Line : Lines)
	{
		Hj += 26.0f * Line.Scale;
	}
	const float X = W * 0.5f - Wj * 0.5f;
	float Y = FMath::Max(H * 0.12f, 20.0f);
	DrawRect(FLinearColor(0.0f, 0.0f, 0.0f, 0.8f), X, Y, Wj, Hj);
	Y += 12.0f;
	for (const FJournalLine& Line : Lines)
	{
		DrawHudText(Line.Text, X + 16.0f + Line.Indent, Y, Line.Color, Line.Scale);
		Y += 26.0f * Line.Scale;
	}
}
