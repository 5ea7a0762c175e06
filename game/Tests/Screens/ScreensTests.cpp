/*
 * Drives the pages, the chat line and the HUD's button panels with simulated keys, text and mouse
 * clicks, then checks the state of the controller, HUD and widgets. The page tests run in a
 * temporary project whose default server is a local port where nothing listens, so a join there
 * fails. A page or chat line acts on a key in the next frame, not inside the key event, so tests
 * run a frame between pressing and checking. Panel buttons exist for the mouse only once the HUD
 * has been drawn. The last test renders real pictures and compares them with the bare world.
 */
#include "ControlsTestWorld.h"
#include "MatchNetSession.h"

#include "Engine/Canvas.h"
#include "Framework/Application/SlateGameViewportClient.h"
#include "Render/Renderer.h"
#include "Rendering/SlateRenderer.h"
#include "RpgBuild.h"
#include "RpgScreens.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Text/STextBlock.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace
{
// Points Config/DefaultGame.json's DefaultServer at Server, and may leave the credits file out.
void WriteProjectFiles(const FTempProject& Project, const FString& Server, bool bWithCredits = true)
{
	namespace fs = std::filesystem;
	// The path is resolved first, since canonical needs one that exists. fs::remove then takes
	// away the project's link and not the folder behind it, and the new folder keeps the write
	// below out of the shared Config.
	const fs::path Real = fs::canonical(Project.Root / "Config");
	fs::remove(Project.Root / "Config");
	fs::create_directories(Project.Root / "Config");
	for (const char* Name : {"DefaultEngine.json", "DefaultInput.json"})
	{
		fs::copy_file(Real / Name, Project.Root / "Config" / Name);
	}
	// The unnamed stream is closed at the end of this statement, so the file is complete before a
	// game reads it.
	std::ofstream(Project.Root / "Config" / "DefaultGame.json") << "{ \"DefaultServer\": \"" << *Server << "\" }";
	if (!bWithCredits)
	{
		const fs::path Content = fs::canonical(Project.Root / "Content");
		fs::remove(Project.Root / "Content");
		fs::create_directories(Project.Root / "Content");
		// Only Maps is linked back, so the maps still load while Legal/CREDITS.txt is missing.
		fs::create_directory_symlink(Content / "Maps", Project.Root / "Content" / "Maps");
	}
}

// A standalone copy with a game viewport, as the window's copy has: its start-up step shows pages.
struct FScreensGame : FControlsGame
{
	// Null until AttachViewport has run; Layer and Key may be used only after that.
	USlateGameViewportClient* Viewport = nullptr;

	FScreensGame(bool bViewportAtStart = true)
	{
		// Half a second keeps a failed join well inside the 5 seconds a test waits for it.
		GameInstance->SetNetConnectTimeout(0.5);
		// The viewport has to be there before Play for the start-up step to show its page and
		// join.
		if (bViewportAtStart)
		{
			AttachViewport();
		}
	}
	void AttachViewport()
	{
		Viewport = NewObject<USlateGameViewportClient>(GameInstance.get());
		GameInstance->SetGameViewportClient(Viewport);
	}
	FWidgetLayer& Layer() const { return Viewport->GetLayer(); }
	// A key as the window gives it: widgets first, the player input when no widget took it.
	void Key(const FKey& K)
	{
		if (!Viewport->ProcessKeyDown(K, false))
		{
			Press(K);
		}
		// One frame runs with the key down and one with it up, so the game sees both. The key-up
		// goes to the widgets and to the player input, whichever of them took the key-down, so
		// neither is left with a held key.
		Frame();
		Viewport->ProcessKeyUp(K);
		Release(K);
		Frame();
	}
};

// Walks the widget tree depth first, a parent before its children, and adds the text of each
// STextBlock. A null widget adds nothing.
void CollectTexts(const TSharedPtr<SWidget>& Widget, TArray<FString>& Out)
{
	if (!Widget)
	{
		return;
	}
	if (const STextBlock* Text = dynamic_cast<const STextBlock*>(Widget.get()))
	{
		Out.Add(Text->GetText().ToString());
	}
	TArray<TSharedPtr<SWidget>> Children;
	Widget->GetChildren(Children);
	for (const TSharedPtr<SWidget>& Child : Children)
	{
		CollectTexts(Child, Out);
	}
}

TArray<FString> TextsOf(const TSharedPtr<SWidget>& Widget)
{
	TArray<FString> Out;
	CollectTexts(Widget, Out);
	return Out;
}

// An address on this machine with a port that was free when asked for. The tests start no server
// on it, so a join there can't succeed.
FString FreeServer()
{
	return FString::Printf("127.0.0.1:%d", FreePort());
}
} // namespace

TEST(ScreensTest, APlainStartJoinsTheDefaultServerAndShowsWhyItCouldNot)
{
	FTempProject Project;
	const FString Server = FreeServer();
	WriteProjectFiles(Project, Server);
	FScreensGame Game;
	Game.Play();
	ARpgPlayerController* PC = Game.Controller();
	ASSERT_TRUE(PC && PC->Screen);
	// The join is still open right after Play, because connecting goes on over the following
	// frames.
	EXPECT_TRUE(PC->bJoining);
	EXPECT_EQ(PC->StatusText, FString::Printf("Joining %s...", *Server));
	EXPECT_EQ(Game.Layer().GetKeyboardFocusedWidget(), TSharedPtr<SWidget>(PC->Screen));
	EXPECT_TRUE(TextsOf(PC->Screen).Contains("Brackenmoor, Alpha 1"));

	// Nothing listens there: the join fails, the copy falls back to its map, and the new controller shows
	// the server-unreachable page with the reason and the server's name.
	ASSERT_TRUE(Pump({}, [&] {
		Game.Frame();
		// A different pointer shows that the first controller was replaced. The old PC is only
		// compared and not followed, since it may already be gone.
		const ARpgPlayerController* Now = Game.Controller();
		return Now && Now != PC && Now->Screen && !Now->bJoining;
	}, 5.0));
	PC = Game.Controller();
	EXPECT_TRUE(PC->StatusText.StartsWith("Couldn't join the server")) << *PC->StatusText;
	const TArray<FString> Texts = TextsOf(PC->Screen);
	EXPECT_TRUE(Texts.Contains("Try again"));
	EXPECT_TRUE(Texts.ContainsByPredicate([&](const FString& T) { return T.Contains(FString::Printf("couldn't reach its server, %s,", *Server)); }));
	EXPECT_FALSE(PC->bMappingContextAdded) << "no game keys under a page";
}

TEST(ScreensTest, EnterSpaceAndEscapeActOnEachPage)
{
	FTempProject Project;
	WriteProjectFiles(Project, FreeServer());
	enum class EOutcome
	{
		Nothing,
		Retry,
		Close,
		Quit,
	};
	struct FCase
	{
		const char* Page;
		FKey Key;
		EOutcome Outcome;
	};
	const FCase Cases[] = {
		{"joining", EKeys::Enter, EOutcome::Nothing},
		{"joining", EKeys::SpaceBar, EOutcome::Nothing},
		{"joining", EKeys::Escape, EOutcome::Quit},
		{"unreachable", EKeys::Enter, EOutcome::Retry},
		{"unreachable", EKeys::SpaceBar, EOutcome::Retry},
		{"unreachable", EKeys::Escape, EOutcome::Quit},
		{"credits", EKeys::Enter, EOutcome::Close},
		{"credits", EKeys::SpaceBar, EOutcome::Close},
		{"credits", EKeys::Escape, EOutcome::Close},
	};
	for (const FCase& Case : Cases)
	{
		const FString Name = FString::Printf("%s page, %s", Case.Page, *Case.Key.ToString());
		// A new game for each case, so an exit request or a changed page doesn't carry over to the
		// next.
		FScreensGame Game;
		Game.Play();
		ARpgPlayerController* PC = Game.Controller();
		ASSERT_TRUE(PC);
		// The joining page needs no step here, because Play has already put it up.
		if (FString(Case.Page) == "unreachable")
		{
			PC->ShowJoinFailed("Couldn't join the server: test");
		}
		else if (FString(Case.Page) == "credits")
		{
			PC->ShowCredits();
		}
		const TSharedPtr<SRpgScreen> Page = PC->Screen;
		ASSERT_TRUE(Page) << *Name;
		// A key with an outcome must be taken by the page. For Nothing either answer is accepted,
		// and the checks below decide.
		EXPECT_TRUE(Game.Layer().ProcessKeyDown(Case.Key) || Case.Outcome == EOutcome::Nothing) << *Name;
		EXPECT_EQ(PC->Screen, Page) << *Name << ": nothing happens inside the key event";
		// This frame carries out what the key asked for.
		Game.Frame();
		switch (Case.Outcome)
		{
		case EOutcome::Nothing:
			EXPECT_EQ(PC->Screen, Page) << *Name;
			EXPECT_FALSE(Game.GameInstance->IsExitRequested()) << *Name;
			break;
		case EOutcome::Retry:
			// A retry shows as a new page object that is joining again, so the old pointer must no
			// longer match.
			EXPECT_TRUE(PC->Screen && PC->Screen != Page && PC->bJoining) << *Name;
			break;
		case EOutcome::Close:
			EXPECT_FALSE(PC->Screen) << *Name;
			EXPECT_TRUE(PC->StatusText.IsEmpty()) << *Name;
			EXPECT_TRUE(PC->bMappingContextAdded) << *Name << ": the game keys come back";
			EXPECT_FALSE(Game.GameInstance->IsExitRequested()) << *Name;
			break;
		case EOutcome::Quit:
			EXPECT_TRUE(Game.GameInstance->IsExitRequested()) << *Name;
			break;
		}
	}
}

TEST(ScreensTest, APageCallbackAfterItsControllerIsGoneDoesNothing)
{
	FTempProject Project;
	WriteProjectFiles(Project, FreeServer());
	FScreensGame Game;
	Game.Play();
	ARpgPlayerController* PC = Game.Controller();
	PC->ShowJoinFailed("Couldn't join the server: test");
	// This shared pointer keeps the page alive once its controller is gone, so it can still be
	// sent a key below.
	const TSharedPtr<SRpgScreen> Page = PC->Screen;
	// Pressed while the controller lives, run after it is gone.
	EXPECT_TRUE(Game.Layer().ProcessKeyDown(EKeys::Escape));
	// Escape on this page asks to quit, so an exit request after the next frame would show that
	// the waiting callback had run all the same.
	PC->Destroy();
	Game.Frame();
	EXPECT_FALSE(Game.GameInstance->IsExitRequested());
	// Pressed after it is gone.
	EXPECT_TRUE(Page->OnKeyDown(FGeometry(), FKeyEvent(EKeys::Escape)).IsEventHandled());
	Game.Frame();
	EXPECT_FALSE(Game.GameInstance->IsExitRequested());
}

TEST(ScreensTest, HostSwitchOrNoViewportShowsNoPageAndJoinsNothing)
{
	FTempProject Project;
	WriteProjectFiles(Project, FreeServer());
	{
		// This copy has no viewport, while the one below has a viewport but starts with -RpgHost.
		// Either alone must be enough to prevent the page and the join.
		FControlsGame Headless;
		Headless.Play();
		EXPECT_FALSE(Headless.Controller()->Screen);
		EXPECT_FALSE(Headless.Controller()->bJoining);
	}
	FScreensGame Game;
	// The command line belongs to the whole process. It is set before Play, which has to see it,
	// and put back at the end, or later tests would start as hosts too.
	FCommandLine::Set("-nullrhi -nosound -RpgHost");
	Game.Play();
	EXPECT_FALSE(Game.Controller()->Screen);
	EXPECT_FALSE(Game.Controller()->bJoining);
	FCommandLine::Set("-nullrhi -nosound");
}

TEST(ScreensTest, MissingCreditsShowTheBuiltInTextAndAWarning)
{
	FTempProject Project;
	WriteProjectFiles(Project, FreeServer(), false);
	FScreensGame Game;
	Game.Play();
	ARpgPlayerController* PC = Game.Controller();
	PC->ShowCredits();
	ASSERT_TRUE(PC->Screen);
	const TArray<FString> Texts = TextsOf(PC->Screen);
	EXPECT_TRUE(Texts.Contains("Credits"));
	EXPECT_TRUE(Texts.ContainsByPredicate([](const FString& T) { return T.StartsWith("Brackenmoor\n\nMade with"); }));
	EXPECT_TRUE(Game.Shown.Contains("Content/Legal/CREDITS.txt is missing, unreadable or empty; showing the built-in credits", ELogVerbosity::Warning));
}

TEST(ChatLineTest, HoldsTwoHundredCharactersAndCommitsTextOnEnterOnly)
{
	FWidgetLayer Layer;
	TArray<FString> Commits;
	// Puts a new focused line into the same layer. The callback holds Commits by reference, so all
	// the lines report into one list.
	auto Open = [&]() {
		TSharedRef<SRpgChatLine> Line = SNew(SRpgChatLine).OnCommit(FOnRpgChatCommit::CreateLambda([&](const FString& Text) { Commits.Add(Text); }));
		Layer.RemoveAllWidgets();
		Layer.AddWidget(Line, 50);
		EXPECT_TRUE(Layer.SetKeyboardFocus(Line->TextBox));
		// Removing the line before this one can itself commit an empty text, as the last of the
		// closing cases shows. The list is therefore cleared once the new line is up.
		Commits.Empty();
		return Line;
	};
	FString Wide;
	for (int32 i = 0; i < 250; ++i)
	{
		// One letter that takes two bytes in UTF-8. Of the 250 typed, 200 are kept, which makes
		// 400 bytes; a limit in bytes would have kept 100.
		Wide += "\xD0\x96";
	}
	{
		TSharedRef<SRpgChatLine> Line = Open();
		Layer.ProcessTextInput(Wide);
		EXPECT_EQ(Line->TextBox->GetTextLength(), 200) << "characters, not bytes";
		EXPECT_EQ(Line->TextBox->GetText().ToString().Len(), 400);
		Layer.ProcessKeyDown(EKeys::Enter);
		Layer.ProcessKeyDown(EKeys::Escape);
		ASSERT_EQ(Commits.Num(), 1) << "the second commit is ignored";
		EXPECT_EQ(RpgText::CodePoints(Commits[0]).Num(), 200);
	}
	{
		// Pasted text is cut too; control characters and broken UTF-8 never break the box.
		TSharedRef<SRpgChatLine> Line = Open();
		Layer.GetClipboard().SetText(FString::ChrN(5000, 'x'));
		FModifierKeysState Ctrl;
		// The paste is made of separate key events, so Control has to go down before V and come up
		// after it.
		Layer.ProcessKeyDown(EKeys::LeftControl);
		Layer.ProcessKeyDown(EKeys::V);
		Layer.ProcessKeyUp(EKeys::LeftControl);
		EXPECT_EQ(Line->TextBox->GetTextLength(), 200);
		// The paste has filled the box to its limit, so it is emptied to give the next text room.
		Line->TextBox->SetText(FText::FromString(""));
		// Holds two control characters, a lead byte \xC3 followed by '(' which can't continue it,
		// the byte \xFF which UTF-8 never uses, and a tab and a newline.
		Layer.ProcessTextInput("a\x01\x1b\xC3\x28\xFF\t\nb");
		const FString Typed = Line->TextBox->GetText().ToString();
		EXPECT_EQ(RpgText::CodePoints(Typed), RpgText::CodePoints(Typed.ToStdString().c_str())) << "valid UTF-8";
		EXPECT_FALSE(Typed.Contains("\x01"));
		// The newline inside the typed text must not work as Enter, so nothing has been sent.
		EXPECT_TRUE(Commits.IsEmpty());
	}
	struct FCase
	{
		const char* Name;
		std::function<void(FWidgetLayer&)> Close;
	};
	// Ways to leave the line without Enter. Each must commit exactly once and with an empty text,
	// so the owner learns that the line has closed although there is nothing to say.
	const FCase Closers[] = {
		{"Escape", [](FWidgetLayer& L) { L.ProcessKeyDown(EKeys::Escape); }},
		{"focus cleared", [](FWidgetLayer& L) { L.ClearKeyboardFocus(); }},
		{"line removed", [](FWidgetLayer& L) { L.RemoveAllWidgets(); }},
	};
	for (const FCase& Case : Closers)
	{
		TSharedRef<SRpgChatLine> Line = Open();
		Layer.ProcessTextInput("not sent");
		Case.Close(Layer);
		ASSERT_EQ(Commits.Num(), 1) << Case.Name;
		EXPECT_TRUE(Commits[0].IsEmpty()) << Case.Name;
	}
}

TEST(ChatLineTest, TheKeyThatOpensTheLineNeverReachesIt)
{
	FTempProject Project;
	WriteProjectFiles(Project, FreeServer());
	// Without a viewport at start the copy does not join by itself; the line needs one.
	FScreensGame Game(false);
	Game.Play();
	Game.AttachViewport();
	ARpgPlayerController* PC = Game.Controller();
	ASSERT_TRUE(PC);
	PC->Messages.Empty();
	// Enter goes down (the game takes it), the line opens, then Enter repeats while still held.
	EXPECT_FALSE(Game.Viewport->ProcessKeyDown(EKeys::Enter, false));
	// No widget took the key, so it is handed to the player input as Key does, but without the
	// release, to leave it held.
	Game.Press(EKeys::Enter);
	Game.Frame();
	ASSERT_TRUE(PC->ChatLine);
	EXPECT_EQ(Game.Layer().GetKeyboardFocusedWidget(), TSharedPtr<SWidget>(PC->ChatLine->TextBox));
	// The game keys are off while the line is open, so typing doesn't steer the hero.
	EXPECT_FALSE(PC->bMappingContextAdded);
	// The second argument marks a repeat. The text box has the focus by now, yet it must not take
	// the repeat for a new Enter.
	EXPECT_FALSE(Game.Viewport->ProcessKeyDown(EKeys::Enter, true));
	Game.Viewport->ProcessKeyUp(EKeys::Enter);
	Game.Release(EKeys::Enter);
	Game.Frame();
	ASSERT_TRUE(PC->ChatLine) << "the held Enter did not send the empty line";
	EXPECT_TRUE(Game.Viewport->ProcessTextInput("hello there"));
	// A fresh press after the release does send the line.
	EXPECT_TRUE(Game.Viewport->ProcessKeyDown(EKeys::Enter, false));
	EXPECT_TRUE(PC->ChatLine) << "closed on the next tick, not inside the key event";
	Game.Frame();
	EXPECT_FALSE(PC->ChatLine);
	EXPECT_TRUE(PC->bMappingContextAdded);
	EXPECT_TRUE(PC->Messages.ContainsByPredicate([](const FString& Line) { return Line.EndsWith(": hello there"); }));
}

TEST(ChatLineTest, ALineFromOneClientReachesTheOtherThroughTheHost)
{
	FMatchSession Session;
	ASSERT_TRUE(Session.Start());
	ASSERT_TRUE(Session.ForgetFirstMessages());
	ARpgPlayerController* One = RpgController(Session.One);
	ARpgPlayerController* Two = RpgController(Session.Two);
	One->ServerChat("good morning");
	ASSERT_TRUE(Pump(Session.All(), [&] { return Two->Messages.ContainsByPredicate([](const FString& L) { return L.EndsWith(": good morning"); }); }, 5.0));
	EXPECT_TRUE(Two->Messages.Last().StartsWith("Player "));
	// Follows the first line too soon for the limit of one a second. The sender alone is told so,
	// and the other client sees neither the line nor the notice.
	One->ServerChat("too soon");
	ASSERT_TRUE(Pump(Session.All(), [&] { return One->Messages.Contains("One chat line a second, please."); }, 5.0));
	// A few more frames give anything passed on by mistake the time to arrive before the checks
	// that nothing did.
	PumpFrames(Session.All(), 5);
	EXPECT_FALSE(Two->Messages.Contains("One chat line a second, please."));
	EXPECT_FALSE(Two->Messages.ContainsByPredicate([](const FString& L) { return L.EndsWith("too soon"); }));
	// A hostile client's huge line with controls and broken UTF-8 arrives cut and clean.
	PumpFrames(Session.All(), 40);
	// A terminal colour sequence and two bytes that UTF-8 never uses, put ahead of the long run so
	// that cutting the end alone can't remove them.
	FString Hostile = "\x1b[31m\xFF\xFE";
	Hostile += FString::ChrN(100000, 'z');
	One->ServerChat(Hostile);
	ASSERT_TRUE(Pump(Session.All(), [&] { return Two->Messages.ContainsByPredicate([](const FString& L) { return L.Contains("zzz"); }); }, 5.0));
	const FString Line = Two->Messages.Last();
	// The text may have 200 characters, and 12 more leave room for the speaker in front. 'Player '
	// and ': ' take nine of those, which leaves three for what stands between them.
	EXPECT_LE(RpgText::CodePoints(Line).Num(), 200 + 12);
	EXPECT_FALSE(Line.Contains("\x1b"));
}

namespace
{
// Drawing also fills the HUD's ButtonHitBoxes, so this has to run after a panel opens and before a
// click on it. The canvas goes to the caller, who owns it and can look at what was drawn.
std::unique_ptr<UCanvas> DrawFrame(FControlsGame& Game)
{
	std::unique_ptr<UCanvas> Canvas(NewObject<UCanvas>());
	Canvas->Init(1280, 720);
	Game.GameInstance->DrawHUD(*Canvas);
	return Canvas;
}

// Returns null when no button has this name, so callers that dereference it need the right panel
// drawn first. The pointer leads into the HUD's own array and shouldn't be kept past the next
// draw.
const ARpgHUD::FButtonHitBox* BoxNamed(const ARpgHUD* HUD, const char* Name)
{
	return HUD->ButtonHitBoxes.FindByPredicate([&](const ARpgHUD::FButtonHitBox& Box) { return Box.Name == FName(Name); });
}

void MouseTo(FControlsGame& Game, double X, double Y)
{
	Game.Input()->SetMousePosition(FVector2D(X, Y));
}

void ClickOn(FControlsGame& Game, const ARpgHUD::FButtonHitBox& Box)
{
	// The middle of the box is used, because its edges don't count as hits.
	MouseTo(Game, (Box.Left + Box.Right) * 0.5, (Box.Top + Box.Bottom) * 0.5);
	Game.Tap(EKeys::LeftMouseButton);
}
} // namespace

TEST(OptionsPanelTest, MenuAndOptionsRegisterTheirButtonsAndHitOnlyStrictlyInside)
{
	FTempProject Project;
	FControlsGame Game;
	Game.Play();
	ARpgPlayerController* PC = Game.Controller();
	PC->OpenMenu();
	DrawFrame(Game);
	ARpgHUD* HUD = Game.HUD();
	ASSERT_EQ(HUD->ButtonHitBoxes.Num(), 4);
	const char* MenuNames[] = {"Option.Close", "Option.Options", "Option.Credits", "Option.Quit"};
	for (int32 i = 0; i < 4; ++i)
	{
		EXPECT_EQ(HUD->ButtonHitBoxes[i].Name, FName(MenuNames[i]));
	}
	// Copied, since the array is filled again when the HUD is next drawn.
	const ARpgHUD::FButtonHitBox Resume = HUD->ButtonHitBoxes[0];
	struct FCase
	{
		double X, Y;
		FName Expected;
	};
	const FCase Cases[] = {
		{Resume.Left + 1, Resume.Top + 1, FName("Option.Close")},
		{Resume.Left, Resume.Top + 10, NAME_None},
		{Resume.Right, Resume.Top + 10, NAME_None},
		{Resume.Left + 10, Resume.Bottom, NAME_None},
		{Resume.Left + 10, Resume.Top, NAME_None},
	};
	for (const FCase& Case : Cases)
	{
		MouseTo(Game, Case.X, Case.Y);
		EXPECT_EQ(HUD->HitTestButtons(), Case.Expected) << Case.X << "," << Case.Y;
	}
	Game.Frame();
	ClickOn(Game, *BoxNamed(HUD, "Option.Options"));
	EXPECT_EQ(HUD->OpenPanel, 3);
	DrawFrame(Game);
	// The lines for the keys come first, in the order of DefaultActions, then the six fixed
	// buttons. A new action moves the tail along without a change to this test.
	ASSERT_EQ(HUD->ButtonHitBoxes.Num(), DefaultActions().Num() + 6);
	for (int32 i = 0; i < DefaultActions().Num(); ++i)
	{
		EXPECT_EQ(HUD->ButtonHitBoxes[i].Name, DefaultActions()[i].Action);
	}
	const char* Tail[] = {"Option.Invert", "Option.Slower", "Option.Faster", "Option.Reset", "Option.Credits", "Option.Close"};
	for (int32 i = 0; i < 6; ++i)
	{
		EXPECT_EQ(HUD->ButtonHitBoxes[DefaultActions().Num() + i].Name, FName(Tail[i]));
	}
}

TEST(OptionsPanelTest, ClickingALineWaitsForTheNextKeySwapsItAndSaves)
{
	FTempProject Project;
	FControlsGame Game;
	Game.Play();
	ARpgPlayerController* PC = Game.Controller();
	PC->OpenOptions();
	Game.Frame();
	DrawFrame(Game);
	ARpgHUD* HUD = Game.HUD();
	// Kept before the change, because the swap should hand this key to MoveForward.
	const FKey OldJump = PC->Controls.GetKey(FName("Jump"));
	ClickOn(Game, *BoxNamed(HUD, "Jump"));
	EXPECT_EQ(PC->RebindingAction, FName("Jump"));
	const std::unique_ptr<UCanvas> Canvas = DrawFrame(Game);
	EXPECT_TRUE(Canvas->GetItems().ContainsByPredicate([](const FCanvasItem& Item) { return Item.Text == "press a key... (Escape: keep)"; }));

	PC->Messages.Empty();
	Game.Tap(EKeys::L);
	EXPECT_EQ(PC->RebindingAction, FName("Jump")) << "a reserved key is refused and the panel keeps waiting";
	EXPECT_EQ(PC->Messages.Num(), 1);

	// W belongs to MoveForward. Jump takes it, and MoveForward gets Jump's old key instead of
	// being left without one.
	Game.Tap(EKeys::W);
	EXPECT_TRUE(PC->RebindingAction.IsNone());
	EXPECT_EQ(PC->Controls.GetKey(FName("Jump")), EKeys::W);
	EXPECT_EQ(PC->Controls.GetKey(FName("MoveForward")), OldJump) << "the keys swap";
	// A second object reads the file, which shows that the change was written and isn't only in
	// the controller's memory.
	FRpgControls Saved;
	Saved.Load();
	EXPECT_EQ(Saved.GetKey(FName("Jump")), EKeys::W) << "RpgControls.json holds the change";
	EXPECT_EQ(Saved.GetKey(FName("MoveForward")), OldJump);

	// Credits from the panel close it and open the credits page (dropped here: no viewport).
	DrawFrame(Game);
	ClickOn(Game, *BoxNamed(HUD, "Option.Close"));
	EXPECT_EQ(HUD->OpenPanel, 0);
	EXPECT_TRUE(PC->bMappingContextAdded);
}

namespace
{
// How much of Area differs from the same area of the world drawn without it, and how much of it is
// lit like text.
struct FAreaLook
{
	float Changed = 0.0f;
	float Bright = 0.0f;
};

FAreaLook LookAt(const FRenderImage& Shot, const FRenderImage& World, const FSlateRect& Area)
{
	int32 Total = 0, Changed = 0, Bright = 0;
	// The area is clipped to the picture, so one that reaches past an edge reads no pixel outside.
	// World is read at the same coordinates and must be at least as large as Shot.
	for (int32 Y = FMath::Max(0, int32(Area.Top)); Y < FMath::Min(Shot.Height, int32(Area.Bottom)); ++Y)
	{
		for (int32 X = FMath::Max(0, int32(Area.Left)); X < FMath::Min(Shot.Width, int32(Area.Right)); ++X)
		{
			const FColor A = Shot.GetPixel(X, Y);
			const FColor B = World.GetPixel(X, Y);
			++Total;
			// The differences of the three channels are added up: (100, 100, 100) against (110,
			// 115, 120) gives 45 and counts as changed, while a slight shift in shade doesn't.
			Changed += std::abs(A.R - B.R) + std::abs(A.G - B.G) + std::abs(A.B - B.B) > 40 ? 1 : 0;
			// The darkest channel has to be above 190, so white and pale grey count but a strong
			// colour such as (255, 255, 120) doesn't.
			Bright += FMath::Min(A.R, FMath::Min(A.G, A.B)) > 190 ? 1 : 0;
		}
	}
	// Both results are shares from 0 to 1. An area that is empty or wholly outside the picture has
	// no pixels and gives zeros instead of a division by zero.
	return Total ? FAreaLook{float(Changed) / Total, float(Bright) / Total} : FAreaLook();
}

FSlateRect AroundButtons(const ARpgHUD* HUD)
{
	// Starts inside out, so the first box sets all four sides. Without any boxes it stays that
	// way, and its negative width fails the width check in the picture test.
	FSlateRect Area(1e9f, 1e9f, -1e9f, -1e9f);
	for (const ARpgHUD::FButtonHitBox& Box : HUD->ButtonHitBoxes)
	{
		Area = FSlateRect(FMath::Min(Area.Left, float(Box.Left)), FMath::Min(Area.Top, float(Box.Top)), FMath::Max(Area.Right, float(Box.Right)), FMath::Max(Area.Bottom, float(Box.Bottom)));
	}
	return Area;
}
} // namespace

// Pictures of what only input brings up, drawn by the real renderer over a hosted sample world, into
// BM_SCREENSHOT_DIR (by default a temporary folder, removed after).
TEST(ScreenPicturesTest, CreditsChatMenuAndOptionsOverAHostedWorld)
{
	// Set before the first renderer is created, because SDL chooses its video driver when its
	// video part starts.
	setenv("SDL_VIDEODRIVER", "offscreen", 1);
	const char* Kept = getenv("BM_SCREENSHOT_DIR");
	// An empty variable counts as unset. The process id in the name keeps runs at the same time
	// out of each other's folder.
	const std::filesystem::path Dir = Kept && *Kept ? std::filesystem::absolute(Kept) : std::filesystem::temp_directory_path() / ("bm-pictures-" + std::to_string(getpid()));
	FTempProject Project;
	struct FCase
	{
		const char* File;
		std::function<void(FScreensGame&)> Open;
		// Where it shows, once drawn.
		std::function<FSlateRect(FScreensGame&)> Area;
	};
	const auto PageArea = [](FScreensGame& Game) { return Game.Controller()->Screen->GetCachedGeometry().GetLayoutRect(); };
	const auto PanelArea = [](FScreensGame& Game) { return AroundButtons(Game.HUD()); };
	const FCase Cases[] = {
		{"credits.png", [](FScreensGame& Game) { Game.Controller()->ShowCredits(); }, PageArea},
		{"chat.png", [](FScreensGame& Game) {
			Game.Key(EKeys::Enter);
			// Left unsent, so the line is still open when the picture is taken.
			Game.Viewport->ProcessTextInput("Good morning! Anyone heading east?");
		}, [](FScreensGame& Game) { return Game.Controller()->ChatLine->TextBox->GetCachedGeometry().GetLayoutRect(); }},
		{"menu.png", [](FScreensGame& Game) { Game.Key(EKeys::Escape); }, PanelArea},
		{"options.png", [](FScreensGame& Game) {
			Game.Key(EKeys::Escape);
			// The menu's buttons have no hit boxes until it has been drawn once, so without this
			// there would be no Options button to click.
			DrawFrame(Game);
			ClickOn(Game, *BoxNamed(Game.HUD(), "Option.Options"));
		}, PanelArea},
	};
	for (const FCase& Case : Cases)
	{
		FRendererOptions Options;
		Options.bHiddenWindow = true;
		Options.bVSync = false;
		FString Reason;
		std::unique_ptr<IRenderer> Renderer = FRenderer::Create(Options, &Reason);
		// Having no renderer, or one that draws nothing, depends on the machine, so the test is
		// skipped and not failed.
		if (!Renderer || Renderer->IsNullRHI())
		{
			GTEST_SKIP() << "no offscreen OpenGL here: " << *Reason;
		}
		// Declared after the renderer and so destroyed before it, while the context it was created
		// with still exists.
		TUniquePtr<FSlateRenderer> Slate = FSlateRenderer::CreateOpenGL(Renderer->GetNativeWindow(), Renderer->GetNativeContext(), &Reason);
		ASSERT_TRUE(Slate) << *Reason;
		FScreensGame Game;
		FString Error;
		// Opens the map as a host on a free port, so the hero stands in a world of this copy's own
		// and no join is needed.
		ASSERT_TRUE(Game.GameInstance->LoadMap("/Game/Maps/Template", FString::Printf("?listen?port=%d", FreePort()), Error)) << *Error;
		std::unique_ptr<UCanvas> Canvas(NewObject<UCanvas>());
		Canvas->Init(Renderer->GetWidth(), Renderer->GetHeight());
		FRenderer::InstallTextMeasure(*Canvas);
		// The HUD fills the canvas first, then the frame is rendered with the widget layer painted
		// from the callback, and last the pixels are read back. Painting also gives the widgets
		// the cached geometry that Area reads, so Area is asked only after a draw.
		const auto Draw = [&] {
			Game.GameInstance->DrawHUD(*Canvas);
			Renderer->RenderFrame(Game.GameInstance.get(), Canvas.get(), [&] { Slate->PaintLayer(Game.Layer(), FVector2D(Canvas->ClipX, Canvas->ClipY)); });
			FRenderImage Image;
			EXPECT_TRUE(Renderer->ReadPixels(Image)) << Case.File;
			return Image;
		};
		// The world is built and the camera behind the hero.
		for (int32 i = 0; i < 60; ++i)
		{
			Game.Frame();
		}
		ASSERT_TRUE(Game.Hero()) << Case.File;
		// The same scene just before anything is opened, kept as the picture to compare with.
		const FRenderImage World = Draw();
		Case.Open(Game);
		Game.Frame();
		const FRenderImage Shot = Draw();
		ASSERT_TRUE(Shot.IsValid()) << Case.File;
		EXPECT_TRUE(Shot.SavePNG(FString((Dir / Case.File).string().c_str()))) << Case.File;

		const FSlateRect Area = Case.Area(Game);
		EXPECT_GT(Area.Right - Area.Left, 100.0f) << Case.File;
		const FAreaLook Look = LookAt(Shot, World, Area);
		// For an area of 600 by 400, which is 240,000 pixels, more than 72,000 must differ from
		// the world and more than 480 must be bright. Text covers little of its box, so the second
		// share is small.
		EXPECT_GT(Look.Changed, 0.3f) << Case.File << ": it covers the world where it shows";
		EXPECT_GT(Look.Bright, 0.002f) << Case.File << ": with text on it";
		// Not blank: the world below has sky and ground.
		const FColor Sky = World.GetPixel(World.Width / 2, 2);
		const FColor Ground = World.GetPixel(World.Width / 2, World.Height - 2);
		EXPECT_GT(std::abs(Sky.R - Ground.R) + std::abs(Sky.G - Ground.G) + std::abs(Sky.B - Ground.B), 40) << Case.File;
	}
	if (!Kept || !*Kept)
	{
		std::filesystem::remove_all(Dir);
	}
}
