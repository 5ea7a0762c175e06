/*
 * Drives an editable text box through a widget layer with typed text, keys, clicks and focus
 * changes, and checks what the box then holds and reports. FChat paints its widgets and focuses
 * the box before a test begins, so input goes to the box at once. Its callbacks count changes and
 * collect commits, while keys the box declines go on to the parent and show up in the log. Text is
 * compared as UTF-8 bytes, but lengths, caret and selection count code points.
 */
#include "SlateTestHelpers.h"
#include "Widgets/Input/SEditableTextBox.h"

#include <gtest/gtest.h>

using namespace SlateTest;

namespace
{
struct FCommit
{
	std::string Text;
	ETextCommit::Type Kind;
	bool operator==(const FCommit& O) const { return Text == O.Text && Kind == O.Kind; }
};

// A chat-like line: a focusable box at the bottom left inside a recording parent, and another focusable
// widget to move the focus to.
struct FChat
{
	std::vector<std::string> Log;
	std::vector<FCommit> Commits;
	int32 Changes = 0;
	TSharedPtr<SEditableTextBox> Box;
	TSharedPtr<SRecorder> Line;
	TSharedPtr<SButton> Other;
	FWidgetLayer Layer;
	FSlateWindowElementList Elements;

	// The box is 560 wide, starts 30 from the left and ends 150 above the bottom of a 1280 x 720
	// window. Its callbacks hold this, so a chat must stay where it was built.
	explicit FChat(bool bRevertOnEscape = false)
	{
		SAssignNew(Line, SRecorder, &Log).Name("line").HandledKeys({EKeys::Escape})
		[
			SNew(SBox).HAlign(HAlign_Left).VAlign(VAlign_Bottom).Padding(FMargin(30.0f, 0.0f, 0.0f, 150.0f))
			[
				SNew(SBox).WidthOverride(560.0f)
				[
					SAssignNew(Box, SEditableTextBox)
					.Font(FCoreStyle::GetDefaultFontStyle("Regular", 13))
					.HintText(FText::FromString("Say something to everyone (Enter sends, Escape closes)"))
					.RevertTextOnEscape(bRevertOnEscape)
					.OnTextChanged_Lambda([this](const FText&) { ++Changes; })
					.OnTextCommitted_Lambda([this](const FText& T, ETextCommit::Type K) { Commits.push_back({*T.ToString(), K}); })
				]
			]
		];
		Layer.AddWidget(Line.ToSharedRef(), 50);
		// The button takes no mouse hits itself, so tests give it the focus by a direct call.
		Layer.AddWidget(SAssignNew(Other, SButton).Visibility(EVisibility::SelfHitTestInvisible).Text(FText::FromString("other")), 0);
		Layer.Paint(FVector2D(1280.0, 720.0), Elements);
		Layer.SetKeyboardFocus(Box);
	}

	std::string Text() const { return *Box->GetText().ToString(); }
	void Type(const char* Utf8) { Layer.ProcessTextInput(Utf8); }
	void Key(const FKey& K) { Layer.ProcessKeyDown(K); Layer.ProcessKeyUp(K); }
	// The modifier stays down until K has been pressed and released, then goes up so that it does
	// not colour the keys that follow.
	void Chord(const FKey& Modifier, const FKey& K)
	{
		Layer.ProcessKeyDown(Modifier);
		Key(K);
		Layer.ProcessKeyUp(Modifier);
	}
};

// Reads each character's length from its lead byte and then wants 10xxxxxx in the bytes after it:
// E2 82 AC is a lead for three followed by two that fit.
bool IsValidUtf8(const std::string& S)
{
	for (size_t I = 0; I < S.size();)
	{
		const unsigned char B = S[I];
		const size_t N = B < 0x80 ? 1 : (B >= 0xC2 && B <= 0xDF) ? 2 : (B >= 0xE0 && B <= 0xEF) ? 3 : (B >= 0xF0 && B <= 0xF4) ? 4 : 0;
		// N is 0 for a byte that cannot lead a character. The second check catches a character cut
		// off by the end and keeps the loop below inside the string.
		if (N == 0 || I + N > S.size())
		{
			return false;
		}
		for (size_t K = 1; K < N; ++K)
		{
			if ((static_cast<unsigned char>(S[I + K]) & 0xC0) != 0x80)
			{
				return false;
			}
		}
		I += N;
	}
	return true;
}
} // namespace

TEST(SlateEditableTextTest, TypesUtf8AtTheCaretAndShowsTheHintWhileEmpty)
{
	FChat C;
	ASSERT_TRUE(C.Box->HasKeyboardFocus());
	EXPECT_NE(C.Elements.FindText("Say something to everyone"), nullptr);
	C.Type("Hej ");
	C.Type("\xc3\xa5 \xe2\x82\xac \xf0\x9f\x99\x82");
	EXPECT_EQ(C.Text(), "Hej \xc3\xa5 \xe2\x82\xac \xf0\x9f\x99\x82");
	// Nine code points in 15 bytes: four from the first call and five from the second. Changes
	// also come to nine, one for each character and not one for each call.
	EXPECT_EQ(C.Box->GetTextLength(), 9);
	EXPECT_EQ(C.Box->GetCaretPosition(), 9);
	EXPECT_EQ(C.Changes, 9);
	// Elements still holds the constructor's painting, so the box must be painted again before the
	// hint can be gone.
	C.Layer.Paint(FVector2D(1280.0, 720.0), C.Elements);
	EXPECT_EQ(C.Elements.FindText("Say something"), nullptr);
	EXPECT_NE(C.Elements.FindText("Hej"), nullptr);
}

TEST(SlateEditableTextTest, InvalidBytesBecomeReplacementCharacters)
{
	struct FCase
	{
		const char* Name;
		std::string Input;
		std::string Expected;
	};
	// U+FFFD, the replacement character, in UTF-8.
	const std::string R = "\xef\xbf\xbd";
	// A good beginning that breaks off gives one replacement for all its bytes, as E2 82 does;
	// bytes that can begin nothing give one each, as C0 AF does. The literal with 80 is split
	// because the hex escape would otherwise swallow the b.
	const FCase Cases[] = {
		{"stray continuation", "a\x80" "b", "a" + R + "b"},
		{"lead byte 0xFF", "\xff", R},
		{"truncated sequence", "x\xe2\x82", "x" + R},
		{"overlong slash", "\xc0\xaf", R + R},
		{"surrogate half", "\xed\xa0\x80", R + R + R},
		{"past U+10FFFF", "\xf4\x90\x80\x80", R + R + R + R},
		{"valid four bytes", "\xf0\x9f\x99\x82", "\xf0\x9f\x99\x82"},
	};
	for (const FCase& Case : Cases)
	{
		FChat C;
		C.Type(Case.Input.c_str());
		EXPECT_EQ(C.Text(), Case.Expected) << Case.Name;
		EXPECT_TRUE(IsValidUtf8(C.Text())) << Case.Name;
		// The box keeps working afterwards.
		C.Type("!");
		C.Key(EKeys::BackSpace);
		EXPECT_EQ(C.Text(), Case.Expected) << Case.Name;
	}
	// Characters given one by one that are not Unicode scalars are replaced too.
	FChat C;
	// These arrive as code points and not as bytes: a lone surrogate, and the first value past
	// U+10FFFF.
	C.Layer.ProcessKeyChar(char32_t(0xD800));
	C.Layer.ProcessKeyChar(char32_t(0x110000));
	EXPECT_EQ(C.Text(), R + R);
}

TEST(SlateEditableTextTest, ControlCharactersAreNeverInserted)
{
	const char32_t Controls[] = {0x01, '\b', '\t', '\n', '\r', 0x1B, 0x7F, 0x85, 0x9F};
	FChat C;
	C.Type("ab");
	for (char32_t Ch : Controls)
	{
		EXPECT_FALSE(C.Layer.ProcessKeyChar(Ch)) << uint32(Ch);
	}
	// Controls inside a run drop out without stopping it: c, d and e still go in, which makes five
	// changes with the two before. A typed newline vanishes, whereas a pasted one becomes a space.
	C.Type("c\x01" "d\ne");
	EXPECT_EQ(C.Text(), "abcde");
	EXPECT_EQ(C.Changes, 5);
}

TEST(SlateEditableTextTest, CaretSelectionAndErasing)
{
	FChat C;
	C.Type("h\xc3\xa9llo");
	C.Key(EKeys::Home);
	C.Key(EKeys::Right);
	C.Chord(EKeys::LeftShift, EKeys::Right);
	// Home and Right put the caret after the h, and Shift+Right takes in the next character: 1 to
	// 2, though it is two bytes long.
	EXPECT_EQ(C.Box->GetSelectionBegin(), 1);
	EXPECT_EQ(C.Box->GetSelectionEnd(), 2);
	EXPECT_EQ(std::string(*C.Box->GetSelectedText().ToString()), "\xc3\xa9");
	// Typing replaces the selection and leaves the caret at 2, so the Delete below takes the first
	// l.
	C.Type("e");
	EXPECT_EQ(C.Text(), "hello");
	EXPECT_FALSE(C.Box->AnyTextSelected());

	C.Key(EKeys::Delete);
	EXPECT_EQ(C.Text(), "helo");
	C.Key(EKeys::BackSpace);
	C.Key(EKeys::BackSpace);
	// The first two erase e and h; this one finds the caret at the start and does nothing.
	C.Key(EKeys::BackSpace);
	EXPECT_EQ(C.Text(), "lo");
	EXPECT_EQ(C.Box->GetCaretPosition(), 0);
	C.Key(EKeys::End);
	C.Key(EKeys::Delete);
	EXPECT_EQ(C.Text(), "lo");

	C.Chord(EKeys::LeftShift, EKeys::Home);
	C.Key(EKeys::Left);
	EXPECT_EQ(C.Box->GetCaretPosition(), 0) << "Left collapses a selection to its start";
	C.Chord(EKeys::LeftControl, EKeys::A);
	C.Key(EKeys::BackSpace);
	EXPECT_EQ(C.Text(), "");
}

TEST(SlateEditableTextTest, ClipboardCopiesCutsAndPastesCleanText)
{
	FChat C;
	C.Type("one two");
	C.Chord(EKeys::LeftControl, EKeys::A);
	C.Chord(EKeys::LeftControl, EKeys::C);
	EXPECT_EQ(std::string(*C.Layer.GetClipboard().GetText()), "one two");
	// Copying leaves everything selected. End drops the selection, so the paste adds to the text
	// instead of replacing it.
	C.Key(EKeys::End);
	C.Chord(EKeys::LeftControl, EKeys::V);
	EXPECT_EQ(C.Text(), "one twoone two");

	for (int32 I = 0; I < 4; ++I)
	{
		C.Chord(EKeys::LeftShift, EKeys::Left);
	}
	C.Chord(EKeys::LeftControl, EKeys::X);
	EXPECT_EQ(C.Text(), "one twoone");
	EXPECT_EQ(std::string(*C.Layer.GetClipboard().GetText()), " two");

	// Tab, carriage return and newline become a space each, hence two between b and c; 01 is
	// dropped and FF is replaced.
	C.Layer.GetClipboard().SetText("a\tb\r\nc\x01\xff");
	C.Chord(EKeys::LeftControl, EKeys::V);
	EXPECT_EQ(C.Text(), "one twoonea b  c\xef\xbf\xbd");
}

TEST(SlateEditableTextTest, EachWayOfEndingTheEditCommitsItsKindOnce)
{
	struct FCase
	{
		const char* Name;
		// Lambdas that capture nothing convert to this plain pointer; each is handed the fresh
		// chat of its case.
		void (*End)(FChat&);
		ETextCommit::Type Kind;
		bool bFocusKept;
	};
	// The kind follows where the focus went: to another widget or a click elsewhere is a move by
	// the user, to nothing is a clear, and away with the whole window is Default.
	const FCase Cases[] = {
		{"Enter", [](FChat& C) { C.Key(EKeys::Enter); }, ETextCommit::OnEnter, false},
		{"focus set elsewhere", [](FChat& C) { C.Layer.SetKeyboardFocus(C.Other); }, ETextCommit::OnUserMovedFocus, false},
		{"click away", [](FChat& C) { C.Layer.ProcessMouseButtonDown(FVector2D(900.0, 100.0), EKeys::LeftMouseButton); }, ETextCommit::OnUserMovedFocus, false},
		{"focus cleared", [](FChat& C) { C.Layer.ClearKeyboardFocus(); }, ETextCommit::OnCleared, false},
		{"line removed", [](FChat& C) { C.Layer.RemoveWidget(C.Line.ToSharedRef()); }, ETextCommit::OnCleared, false},
		{"window lost focus", [](FChat& C) { C.Layer.ProcessWindowFocusLost(); }, ETextCommit::Default, false},
	};
	for (const FCase& Case : Cases)
	{
		FChat C;
		C.Type("hi");
		Case.End(C);
		ASSERT_EQ(C.Commits.size(), 1u) << Case.Name;
		EXPECT_EQ(C.Commits[0], (FCommit{"hi", Case.Kind})) << Case.Name;
		EXPECT_EQ(C.Box->HasKeyboardFocus(), Case.bFocusKept) << Case.Name;
		// Whatever happens next, that edit does not commit again.
		C.Layer.ClearKeyboardFocus();
		C.Layer.RemoveAllWidgets();
		EXPECT_EQ(C.Commits.size(), 1u) << Case.Name;
	}
}

TEST(SlateEditableTextTest, WindowFocusComesBackToTheBox)
{
	FChat C;
	// The layer remembers which widget had the focus when the window lost it, so typing can go on
	// without a click.
	C.Layer.ProcessWindowFocusLost();
	EXPECT_FALSE(C.Box->HasKeyboardFocus());
	C.Layer.ProcessWindowFocusGained();
	EXPECT_TRUE(C.Box->HasKeyboardFocus());
	C.Type("x");
	EXPECT_EQ(C.Text(), "x");
}

TEST(SlateEditableTextTest, EscapeClearsASelectionElseRevertsOrPassesToTheParent)
{
	{
		FChat C;
		C.Type("abc");
		// The first Escape only drops this selection. The second finds nothing to do in the box
		// and goes to the parent, with the edit still open: no commit, and the focus stays.
		C.Chord(EKeys::LeftShift, EKeys::Left);
		C.Key(EKeys::Escape);
		EXPECT_FALSE(C.Box->AnyTextSelected());
		EXPECT_TRUE(C.Log.empty()) << "the selection took the Escape";
		C.Key(EKeys::Escape);
		EXPECT_EQ(C.Log, (std::vector<std::string>{"line:Escape"}));
		EXPECT_TRUE(C.Commits.empty());
		EXPECT_TRUE(C.Box->HasKeyboardFocus());
	}
	{
		// With reverting on, the box takes the Escape itself: the text goes back to what it was
		// before the typing, here empty, and that is committed.
		FChat C(true);
		C.Type("abc");
		C.Key(EKeys::Escape);
		EXPECT_EQ(C.Text(), "");
		ASSERT_EQ(C.Commits.size(), 1u);
		EXPECT_EQ(C.Commits[0], (FCommit{"", ETextCommit::OnCleared}));
		EXPECT_TRUE(C.Log.empty());
	}
}

TEST(SlateEditableTextTest, BoxKeepsTypingKeysAndLetsNavigationKeysPass)
{
	struct FCase
	{
		FKey Key;
		bool bKept;
	};
	const FCase Cases[] = {{EKeys::W, true}, {EKeys::SpaceBar, true}, {EKeys::One, true}, {EKeys::Tab, false}, {EKeys::Up, false}, {EKeys::F10, false}, {EKeys::Gamepad_FaceButton_Bottom, false}};
	for (const FCase& Case : Cases)
	{
		FChat C;
		// A declined key reaches the parent, which logs it but handles only Escape, so the layer
		// reports it as not handled.
		EXPECT_EQ(C.Layer.ProcessKeyDown(Case.Key), Case.bKept) << *Case.Key.ToString();
		EXPECT_EQ(C.Log.empty(), Case.bKept) << *Case.Key.ToString();
	}
}

TEST(SlateEditableTextTest, ChangeHandlerCanLimitTheLengthAlsoAfterAPaste)
{
	const size_t Limit = 200;
	int32 Cuts = 0;
	TSharedPtr<SEditableTextBox> Box;
	FWidgetLayer Layer;
	// What the chat line does: keep the first 200 characters (code points) on every change.
	Layer.AddWidget(SAssignNew(Box, SEditableTextBox).OnTextChanged_Lambda([&](const FText& NewText) {
		const std::string S = *NewText.ToString();
		size_t Bytes = 0;
		for (size_t Count = 0; Bytes < S.size() && Count < Limit; ++Count)
		{
			// Steps over one whole character, its lead byte and then any continuation bytes, so
			// the cut never falls inside one.
			do
			{
				++Bytes;
			} while (Bytes < S.size() && (static_cast<unsigned char>(S[Bytes]) & 0xC0) == 0x80);
		}
		// Bytes are left over only if the limit stopped the loop.
		if (Bytes < S.size())
		{
			++Cuts;
			// SetText reports no change, so the handler is not called again from within itself.
			Box->SetText(FText::FromString(S.substr(0, Bytes)));
		}
	}));
	ASSERT_TRUE(Layer.SetKeyboardFocus(Box));

	std::string Line;
	for (int32 I = 0; I < 250; ++I)
	{
		// Two-byte and one-byte characters by turns: 250 characters in 375 bytes, of which the
		// first 200 take 300. A limit counted in bytes would give another length.
		Line += (I % 2) ? "a" : "\xc3\xa9";
	}
	Layer.GetClipboard().SetText(FString(Line));
	Layer.ProcessKeyDown(EKeys::LeftControl);
	Layer.ProcessKeyDown(EKeys::V);
	Layer.ProcessKeyUp(EKeys::LeftControl);
	EXPECT_EQ(Box->GetTextLength(), int32(Limit));
	EXPECT_EQ(Box->GetCaretPosition(), int32(Limit));
	EXPECT_TRUE(IsValidUtf8(*Box->GetText().ToString()));
	// The paste is reported as a single change, so one cut is enough.
	EXPECT_EQ(Cuts, 1);

	// The box is full, so each z is cut off again at once. The q goes in at the front and pushes
	// the last character out instead.
	Layer.ProcessTextInput("zz");
	Layer.ProcessKeyDown(EKeys::Home);
	Layer.ProcessTextInput("q");
	EXPECT_EQ(Box->GetTextLength(), int32(Limit));
	EXPECT_LE(Box->GetCaretPosition(), int32(Limit));
	EXPECT_EQ(std::string(*Box->GetText().ToString()).substr(0, 1), "q");
}

TEST(SlateEditableTextTest, SetTextCleansTheTextAndNeverReportsAChange)
{
	FChat C;
	// The newline becomes a space, 02 is dropped and the unfinished C3 is replaced, which leaves
	// four characters with the caret after the last.
	C.Box->SetText(FText::FromString("a\nb\x02\xc3"));
	EXPECT_EQ(C.Text(), "a b\xef\xbf\xbd");
	EXPECT_EQ(C.Box->GetCaretPosition(), 4);
	EXPECT_EQ(C.Changes, 0);
}
