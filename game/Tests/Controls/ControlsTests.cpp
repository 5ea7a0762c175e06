/*
 * Checks key bindings, the settings file that stores them, the effect of injected keys and mouse
 * motion in a running game, target picking and the host's chat rules. Bindings and chat cleaning
 * are tested by direct calls that need no game. Where a game runs, FTempProject is declared before
 * FControlsGame, so the project folder is redirected before the game starts and removed only after
 * the game is gone. Input goes in through Press, Release and Tap, and the results are read from
 * the hero, the controller and the HUD once frames have passed.
 */
#include "ControlsTestWorld.h"

#include "Misc/FileHelper.h"
#include "RpgCombatComponent.h"
#include "RpgEnemyCharacter.h"

namespace
{
// A failed ASSERT returns from this helper only, so the calling test carries on after it. The
// macro also needs the function to return void.
void WriteFile(const FString& Path, const char* Text)
{
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(Text), Path));
}

FString ReadFile(const FString& Path)
{
	FString Text;
	FFileHelper::LoadFileToString(Text, *Path);
	return Text;
}
} // namespace

TEST(ControlsTest, DefaultsRebindingAndKeyChecks)
{
	FRpgControls Controls;
	Controls.Reset();
	ASSERT_EQ(Controls.Keys.Num(), 20);
	EXPECT_EQ(Controls.KeyLabel(FName("MoveForward")), FString("W"));
	EXPECT_EQ(Controls.KeyLabel(FName("Ability1")), FString("1"));
	// An action that does not exist still gets a label that can be drawn, a dash.
	EXPECT_EQ(Controls.KeyLabel(FName("nosuchaction")), FString("-"));
	EXPECT_EQ(Controls.GetKey(FName("jump")), EKeys::SpaceBar) << "action names ignore case";

	// Jump starts on SpaceBar and MoveForward on W. Giving W to Jump hands the old SpaceBar to
	// MoveForward, so both actions stay bound.
	Controls.Rebind(FName("Jump"), EKeys::W);
	EXPECT_EQ(Controls.GetKey(FName("Jump")), EKeys::W);
	EXPECT_EQ(Controls.GetKey(FName("MoveForward")), EKeys::SpaceBar) << "a swap, never a shared key";
	Controls.Rebind(FName("Jump"), EKeys::W);
	EXPECT_EQ(Controls.GetKey(FName("MoveForward")), EKeys::SpaceBar) << "its own key changes nothing";
	// An invalid key is ignored: Jump keeps W instead of being left without a key.
	Controls.Rebind(FName("Jump"), FKey());
	EXPECT_EQ(Controls.GetKey(FName("Jump")), EKeys::W);

	struct FKeyCase
	{
		FKey Key;
		// Separate from bReserved: Escape passes CanBindKey and is reserved all the same, so
		// accepting a key for rebinding takes both checks.
		bool bBindable;
		bool bReserved;
	};
	const FKeyCase Cases[] = {
		{EKeys::K, true, false}, {EKeys::Tab, true, false}, {EKeys::MiddleMouseButton, true, false},
		{EKeys::Escape, true, true}, {EKeys::LeftMouseButton, true, true}, {EKeys::RightMouseButton, true, true}, {EKeys::F10, true, true},
		{EKeys::L, true, true}, {EKeys::PageUp, true, true}, {EKeys::PageDown, true, true}, {EKeys::Home, true, true}, {EKeys::End, true, true}, {EKeys::Delete, true, true},
		{EKeys::Gamepad_FaceButton_Bottom, false, false}, {EKeys::MouseX, false, false}, {EKeys::Mouse2D, false, false}, {EKeys::AnyKey, false, false}, {FKey(), false, false},
	};
	for (const FKeyCase& Case : Cases)
	{
		EXPECT_EQ(CanBindKey(Case.Key), Case.bBindable) << *Case.Key.ToString();
		EXPECT_EQ(IsReservedKey(Case.Key), Case.bReserved) << *Case.Key.ToString();
	}
}

// Whatever the file holds, what is sound is taken and the rest stays at its default; a damaged file
// is reported and written again whole.
TEST(ControlsTest, TheSettingsFileLoadsWhatIsSoundAndMendsTheRest)
{
	FTempProject Project;
	struct FCase
	{
		const char* Name;
		const char* Text;
		FKey Jump;
		FKey Forward;
		float Speed;
		bool bInvert;
		// True when Load must change the file's text. A sound file is left as it was, even if it
		// names only one action, as in "good".
		bool bRewritten;
	};
	// In "good", Jump takes W and MoveForward falls to SpaceBar by the swap, though the file never
	// names it. In "one key twice", Jump takes K first, then MoveForward takes K and hands its own
	// W to Jump, which gives W and K and counts as sound. Mouse speed is clamped to the range 0.25
	// to 3, so 10 becomes 3 and 0.1 becomes 0.25.
	const FCase Cases[] = {
		{"good", "{\"invert_mouse\": true, \"mouse_speed\": 1.5, \"keys\": {\"Jump\": \"W\"}}", EKeys::W, EKeys::SpaceBar, 1.5f, true, false},
		{"speed too high", "{\"mouse_speed\": 10}", EKeys::SpaceBar, EKeys::W, 3.0f, false, true},
		{"speed too low", "{\"mouse_speed\": 0.1}", EKeys::SpaceBar, EKeys::W, 0.25f, false, true},
		{"reserved key", "{\"keys\": {\"Jump\": \"Escape\"}}", EKeys::SpaceBar, EKeys::W, 1.0f, false, true},
		{"gamepad key", "{\"keys\": {\"Jump\": \"Gamepad_FaceButton_Bottom\"}}", EKeys::SpaceBar, EKeys::W, 1.0f, false, true},
		{"an axis", "{\"keys\": {\"Jump\": \"MouseX\"}}", EKeys::SpaceBar, EKeys::W, 1.0f, false, true},
		{"unknown key", "{\"keys\": {\"Jump\": \"NoSuchKey\", \"MoveForward\": \"K\"}}", EKeys::SpaceBar, EKeys::K, 1.0f, false, true},
		{"unknown action", "{\"keys\": {\"Fly\": \"K\"}}", EKeys::SpaceBar, EKeys::W, 1.0f, false, true},
		{"one key twice", "{\"keys\": {\"Jump\": \"K\", \"MoveForward\": \"K\"}}", EKeys::W, EKeys::K, 1.0f, false, false},
		{"wrong types", "{\"invert_mouse\": [1], \"mouse_speed\": \"fast\", \"keys\": 5}", EKeys::SpaceBar, EKeys::W, 1.0f, false, true},
		{"broken JSON", "{\"keys\": {\"Jump\": ", EKeys::SpaceBar, EKeys::W, 1.0f, false, true},
		{"not an object", "[1, 2]", EKeys::SpaceBar, EKeys::W, 1.0f, false, true},
	};
	for (const FCase& Case : Cases)
	{
		// Each case overwrites the same file and loads it into a fresh object, so nothing carries
		// over from the case before.
		WriteFile(Project.ControlsFile(), Case.Text);
		FRpgControls Controls;
		Controls.Load();
		EXPECT_EQ(Controls.GetKey(FName("Jump")), Case.Jump) << Case.Name;
		EXPECT_EQ(Controls.GetKey(FName("MoveForward")), Case.Forward) << Case.Name;
		EXPECT_EQ(Controls.MouseSpeed, Case.Speed) << Case.Name;
		EXPECT_EQ(Controls.bInvertMouse, Case.bInvert) << Case.Name;
		const FString After = ReadFile(Project.ControlsFile());
		EXPECT_EQ(After != FString(Case.Text), Case.bRewritten) << Case.Name;
		if (Case.bRewritten)
		{
			// Loading the mended file must leave it unchanged. Otherwise the mending would not
			// settle, and each start would write the file again.
			FRpgControls Again;
			Again.Load();
			EXPECT_EQ(ReadFile(Project.ControlsFile()), After) << "the rewritten file is whole: " << Case.Name;
			EXPECT_EQ(Again.Keys.Num(), 20) << Case.Name;
			// No case mentions Options, so finding it shows that the untouched defaults are
			// written out too, not just the keys the file named.
			EXPECT_TRUE(After.Contains("\"Options\": \"O\"")) << Case.Name;
		}
		// No two actions ever share a key.
		TSet<FName> Seen;
		for (const auto& Pair : Controls.Keys)
		{
			bool bAlready = false;
			Seen.Add(Pair.Value.GetFName(), &bAlready);
			EXPECT_FALSE(bAlready) << Case.Name << ": " << *Pair.Value.ToString();
		}
	}
}

// The keys drive the hero and the view; the options panel's capture rebinds, refuses reserved keys,
// and what it saves is there after a restart.
TEST(ControlsTest, KeysAndMouseDriveTheHeroAndRebindingSurvivesARestart)
{
	FTempProject Project;
	{
		// This game lives in an inner block and is destroyed before the second one starts. Project
		// outlives both, so the settings file is what carries the new keys across.
		FControlsGame Game;
		Game.Play();
		ARpgPlayerCharacter* Hero = Game.Hero();
		ASSERT_TRUE(Hero && Game.Input() && Game.HUD());
		Game.Tick(1.0);

		const FVector Start = Hero->GetActorLocation();
		// Built from the yaw alone, so the direction is level. The dot product below then counts
		// only movement along the view's heading, not falling or sliding sideways.
		const FVector Forward = FRotator(0.0, Game.Controller()->GetControlRotation().Yaw, 0.0).Vector();
		Game.Press(EKeys::W);
		// Thirty frames of 1/60 second hold the key for half a second.
		for (int32 i = 0; i < 30; ++i)
		{
			Game.Frame();
		}
		Game.Release(EKeys::W);
		EXPECT_GT(FVector::DotProduct(Hero->GetActorLocation() - Start, Forward), 50.0) << "W walks forward";

		const double Pitch = Game.Controller()->GetControlRotation().Pitch;
		Game.Input()->InputMouseMotion(0.0, 20.0);
		Game.Frame();
		EXPECT_GT(Game.Controller()->GetControlRotation().Pitch, Pitch + 1.0) << "the mouse moving up raises the view";

		Game.Tick(1.5);
		Game.Tap(EKeys::One);
		EXPECT_GT(Hero->Combat->GlobalCooldownEnd, 0.0) << "ability key 1 started slot 0";

		// I: the inventory panel, the mapping kept, the cursor shown over game and UI.
		Game.Tap(EKeys::I);
		EXPECT_EQ(Game.HUD()->OpenPanel, 2);
		EXPECT_EQ(Game.Controller()->GetInputMode().Kind, EInputModeKind::GameAndUI);
		EXPECT_TRUE(Game.Controller()->bShowMouseCursor);
		// The inventory leaves the gameplay keys mapped, while the menu opened next takes the
		// mapping away.
		EXPECT_TRUE(Game.Controller()->bMappingContextAdded);
		// Escape: the menu, not closed again by the same press; the next Escape closes everything.
		Game.Tap(EKeys::Escape);
		EXPECT_EQ(Game.HUD()->OpenPanel, 4);
		EXPECT_FALSE(Game.Controller()->bMappingContextAdded);
		Game.Tap(EKeys::Escape);
		EXPECT_EQ(Game.HUD()->OpenPanel, 0);
		EXPECT_EQ(Game.Controller()->GetInputMode().Kind, EInputModeKind::GameOnly);
		EXPECT_FALSE(Game.Controller()->bShowMouseCursor);

		// The options panel's capture: L is refused with a message, K takes Jump's place.
		Game.Tap(EKeys::O);
		ASSERT_EQ(Game.HUD()->OpenPanel, 3);
		// Starts the capture for Jump. The frame after it runs before any key goes down, so L is
		// the first key the capture sees.
		Game.Controller()->OptionClicked(FName("Jump"));
		Game.Frame();
		Game.Tap(EKeys::L);
		EXPECT_EQ(Game.CountMessages("L can't be changed to something else; pick another key."), 1);
		EXPECT_EQ(Game.Controller()->RebindingAction, FName("Jump")) << "the capture goes on";
		// W belongs to MoveForward at this point, so the capture makes the same swap as Rebind and
		// MoveForward ends on SpaceBar.
		Game.Tap(EKeys::W);
		EXPECT_TRUE(Game.Controller()->RebindingAction.IsNone());
		EXPECT_EQ(Game.Controller()->Controls.GetKey(FName("Jump")), EKeys::W);
		EXPECT_EQ(Game.Controller()->Controls.GetKey(FName("MoveForward")), EKeys::SpaceBar);
		Game.Tap(EKeys::Escape);
		EXPECT_EQ(Game.HUD()->OpenPanel, 0);
	}
	FControlsGame Again;
	Again.Play();
	ASSERT_TRUE(Again.Controller());
	EXPECT_EQ(Again.Controller()->Controls.GetKey(FName("Jump")), EKeys::W) << "read back from RpgControls.json";
	EXPECT_EQ(Again.Controller()->Controls.GetKey(FName("MoveForward")), EKeys::SpaceBar);
	const FString Text = ReadFile(Project.ControlsFile());
	EXPECT_TRUE(Text.Contains("\"MoveForward\": \"SpaceBar\"")) << *Text;
	EXPECT_TRUE(Text.Contains("\"Jump\": \"W\"")) << *Text;
}

TEST(ControlsTest, TabPicksTheNearestEnemyInFrontAndDropsItFarAway)
{
	FTempProject Project;
	FControlsGame Game;
	Game.Play();
	ARpgPlayerCharacter* Hero = Game.Hero();
	ASSERT_TRUE(Hero && !Game.Pack().Enemies.IsEmpty());
	Game.Tick(0.5);
	// With zero yaw the view looks along +X, so in the offsets below DX is the distance ahead and
	// DY the distance to the side.
	Game.Controller()->SetControlRotation(FRotator(0.0, 0.0, 0.0));
	Game.Frame();
	const FVector At = Hero->GetActorLocation();
	auto Spawn = [&](double DX, double DY) {
		ARpgEnemyCharacter* Enemy = Game.World()->SpawnActor<ARpgEnemyCharacter>(At + FVector(DX, DY, 0.0), FRotator::ZeroRotator);
		Enemy->ApplyEnemyDefAtLevel(Game.Pack().Enemies[0], 1);
		// Without a tick the enemies stay where they are put, which keeps their order by distance
		// fixed between the Tab presses.
		Enemy->SetActorTickEnabled(false);
		return Enemy;
	};
	// The three lie about 500, 934 and 1304 units away, all ahead of the hero. Successive Tabs
	// must visit them in that order before starting over.
	ARpgEnemyCharacter* Near = Spawn(500.0, 0.0);
	ARpgEnemyCharacter* Middle = Spawn(900.0, 250.0);
	ARpgEnemyCharacter* Far = Spawn(1300.0, 100.0);
	Spawn(-1500.0, 0.0);  // behind
	Spawn(4500.0, 0.0);   // too far
	Game.Tap(EKeys::Tab);
	EXPECT_EQ(Game.Controller()->GetTarget(), Near);
	Game.Tap(EKeys::Tab);
	EXPECT_EQ(Game.Controller()->GetTarget(), Middle);
	Game.Tap(EKeys::Tab);
	EXPECT_EQ(Game.Controller()->GetTarget(), Far);
	Game.Tap(EKeys::Tab);
	EXPECT_EQ(Game.Controller()->GetTarget(), Near) << "round to the nearest again";

	// Keeping a target reaches further than picking one: Tab passed over the enemy at 4500, yet a
	// target already held stays at 5900 and is lost at 6100.
	Near->SetActorLocation(At + FVector(5900.0, 0.0, 0.0));
	Game.Frame();
	EXPECT_EQ(Game.Controller()->GetTarget(), Near) << "kept within 6000";
	Near->SetActorLocation(At + FVector(6100.0, 0.0, 0.0));
	Game.Frame();
	EXPECT_EQ(Game.Controller()->GetTarget(), nullptr) << "dropped beyond 6000";
}

TEST(ChatTest, TheHostCleansCutsAndPacesChatLines)
{
	struct FCase
	{
		const char* Name;
		FString Text;
		FString Clean;
	};
	const FString Long250 = FString::ChrN(250, 'a');
	// Control characters and separators turn into spaces and the ends are trimmed, so a line of
	// nothing but controls comes out empty. A broken UTF-8 sequence becomes the replacement
	// character, while the "(" after it survives. One literal is split before "b" and "c" because
	// both are hex digits and would otherwise be read as part of the escape.
	const FCase Cases[] = {
		{"cut to 200", Long250, FString::ChrN(200, 'a')},
		{"tab and newline", "one\ttwo\nthree", "one two three"},
		{"only controls", "\x01\x02\x7f \t", ""},
		{"invalid UTF-8", "ok \xC3\x28 \xFF end", "ok \xEF\xBF\xBD( \xEF\xBF\xBD end"},
		{"C1 and line separators", "a\xC2\x85" "b\xE2\x80\xA8" "c", "a b c"},
		{"bidi override", "x\xE2\x80\xAEy", "x y"},
		{"kept", "Gr\xC3\xBC\xC3\x9F dich \xD0\x96", "Gr\xC3\xBC\xC3\x9F dich \xD0\x96"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ARpgPlayerController::CleanChatText(Case.Text), Case.Clean) << Case.Name;
	}
	// Two hundred characters, not bytes: a multi-byte character is never cut in two.
	FString Wide;
	for (int32 i = 0; i < 250; ++i)
	{
		Wide += "\xD0\x96";
	}
	// Len counts bytes here: 250 two-byte characters are cut to 200, which makes 400.
	EXPECT_EQ(ARpgPlayerController::CleanChatText(Wide).Len(), 400);

	FTempProject Project;
	FControlsGame Game;
	Game.Play();
	ARpgPlayerController* PC = Game.Controller();
	ASSERT_TRUE(PC);
	PC->Messages.Empty();
	PC->ServerChat_Implementation("hello");
	ASSERT_EQ(PC->Messages.Num(), 1) << "the first line right after joining is accepted";
	EXPECT_TRUE(PC->Messages[0].EndsWith(": hello"));
	PC->ServerChat_Implementation("again");
	EXPECT_EQ(PC->Messages.Last(), FString("One chat line a second, please."));
	Game.Tick(1.1);
	const double Before = PC->LastChatTime;
	// Cleaning leaves nothing of this text, so it must not start the one-second wait. If it did,
	// "later", sent at the same moment, would be refused.
	PC->ServerChat_Implementation("\x01\x02");
	EXPECT_EQ(PC->LastChatTime, Before) << "a dropped line does not count";
	PC->ServerChat_Implementation("later");
	EXPECT_TRUE(PC->Messages.Last().EndsWith(": later"));
}
