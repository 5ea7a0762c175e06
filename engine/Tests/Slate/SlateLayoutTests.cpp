/*
 * Checks the tree that the declarative syntax builds and the geometry, wrapping, scrolling and
 * visibility that painting it gives. Most tests start from FPaintedPage, which builds the shared
 * page and paints it once, so that rectangles and drawn elements can be read straight away. A test
 * that changes the page afterwards paints again before reading drawn elements. Expected positions
 * follow from the 1280 by 720 viewport and the margins in MakePage.
 */
#include "Fonts/FontMeasure.h"
#include "SlateTestHelpers.h"

#include <gtest/gtest.h>

using namespace SlateTest;

namespace
{
// Wide enough for the page's full width: 1280 less 40 of padding on each side leaves 1200, more
// than the 900 the box asks for.
const FVector2D Viewport(1280.0, 720.0);

// A page that has been laid out and painted by the time the constructor returns. The button's
// click handler refers to the Page member, so an object of this type must stay where it was built.
struct FPaintedPage
{
	FPage Page;
	FWidgetLayer Layer;
	FSlateWindowElementList Elements;

	// An empty ButtonText gives a page whose button is collapsed.
	FPaintedPage(const FString& Body, const TAttribute<FText>& Status, const FString& ButtonText)
	{
		Layer.AddWidget(MakePage(Page, "Brackenmoor, Alpha 1", Body, Status, ButtonText), 100);
		Layer.Paint(Viewport, Elements);
	}
};
} // namespace

TEST(SlateTreeTest, DeclarativeSyntaxBuildsTheTreeWithParentsAndExposedWidgets)
{
	FPaintedPage P("Body", FText::FromString("Status"), "Try again");
	// Asserted rather than expected, because the lines below dereference these pointers.
	ASSERT_TRUE(P.Page.Border && P.Page.Box && P.Page.Title && P.Page.Scroll && P.Page.Body && P.Page.Status && P.Page.Button);
	EXPECT_EQ(P.Page.Box->GetParentWidget(), P.Page.Border);
	EXPECT_EQ(P.Page.Title->GetText().ToString(), FString("Brackenmoor, Alpha 1"));
	EXPECT_EQ(P.Page.Title->GetFont().TypefaceFontName, FName("Bold"));
	EXPECT_EQ(P.Page.Title->GetFont().Size, 26);
	// The layer lists the very widget it was given, not a wrapper around it.
	EXPECT_EQ(P.Layer.GetWidgets()[0], TSharedRef<SWidget>(P.Page.Border.ToSharedRef()));
	// The body is reached through the scroll box's parents up to the layer's own widget.
	EXPECT_EQ(P.Page.Body->FindLayer(), &P.Layer);
	TArray<TSharedPtr<SWidget>> Children;
	P.Page.Border->GetChildren(Children);
	ASSERT_EQ(Children.Num(), 1);
	EXPECT_EQ(Children[0], P.Page.Box);
}

TEST(SlateTreeTest, PageLayoutFollowsMarginsWidthOverrideAndSlots)
{
	FPaintedPage P("Short body.", FText::FromString("Joining..."), "Try again");
	const FSlateRect Box = RectOf(P.Page.Box);
	EXPECT_FLOAT_EQ(Box.Left, 190.0f); // (1280 - 900) / 2
	EXPECT_FLOAT_EQ(Box.GetWidth(), 900.0f);
	// The border's vertical padding is 30 and the box fills the height between, so it runs from 30
	// to 720 - 30 = 690.
	EXPECT_FLOAT_EQ(Box.Top, 30.0f);
	EXPECT_FLOAT_EQ(Box.Bottom, 690.0f);

	const FSlateRect Title = RectOf(P.Page.Title);
	const FSlateRect Scroll = RectOf(P.Page.Scroll);
	const FSlateRect Status = RectOf(P.Page.Status);
	const FSlateRect Button = RectOf(P.Page.Button);
	EXPECT_FLOAT_EQ(Title.Top, 30.0f);
	// The gaps are slot paddings: 16 below the title, 14 above the status and 10 above the button.
	// The scroll box takes the height that is left, which pushes the button down to 690.
	EXPECT_FLOAT_EQ(Scroll.Top, Title.Bottom + 16.0f);
	EXPECT_FLOAT_EQ(Status.Top, Scroll.Bottom + 14.0f);
	EXPECT_FLOAT_EQ(Button.Top, Status.Bottom + 10.0f);
	EXPECT_FLOAT_EQ(Button.Bottom, 690.0f);
	// Right-aligned, as wide as its label plus 24 on each side.
	EXPECT_FLOAT_EQ(Button.Right, 1090.0f);
	// Has to use the same font and size as the button label in MakePage, or the widths cannot
	// match.
	const float Label = float(FSlateFontMeasure::Measure("Try again", FCoreStyle::GetDefaultFontStyle("Regular", 14)).X);
	EXPECT_NEAR(Button.GetWidth(), Label + 48.0f, 1.0f);
	// The body leaves 12 free on its right inside the scroll box.
	EXPECT_FLOAT_EQ(RectOf(P.Page.Body).Right, Scroll.Right - 12.0f);
}

TEST(SlateTreeTest, CollapsedButtonLeavesNoGapAndIsNotPainted)
{
	FPaintedPage P("Body", FText::FromString("Status"), "");
	// The button's slot has 10 of padding above it; the status reaching 690 shows that this goes
	// away along with the button.
	EXPECT_FLOAT_EQ(RectOf(P.Page.Status).Bottom, 690.0f);
	EXPECT_EQ(P.Elements.FindText("Try again"), nullptr);
	// This point would be on a visible button: its corner is at (1090, 690), and its padding alone
	// makes it 48 wide and 12 high.
	EXPECT_FALSE(P.Layer.GetWidgetPathUnder(FVector2D(1080.0, 680.0)).Contains(P.Page.Button));
}

TEST(SlateTreeTest, BoundAttributesAreReadAgainAtEveryPaint)
{
	FString Status = "Joining brackenmoor.example...";
	int32 Reads = 0;
	// Status and Reads are captured by reference and declared before P, so they outlive the page
	// that reads them.
	FPaintedPage P("Body", TAttribute<FText>::CreateLambda([&] { ++Reads; return FText::FromString(Status); }), "");
	ASSERT_NE(P.Elements.FindText("Joining"), nullptr);
	EXPECT_GT(Reads, 0);

	Status = "The server sent us away.";
	const int32 ReadsBefore = Reads;
	// Nothing tells the widget that its text has changed; painting again has to be enough to fetch
	// it.
	P.Layer.Paint(Viewport, P.Elements);
	EXPECT_GT(Reads, ReadsBefore);
	EXPECT_EQ(P.Elements.FindText("Joining"), nullptr);
	EXPECT_NE(P.Elements.FindText("sent us away"), nullptr);
	EXPECT_EQ(P.Page.Status->GetText().ToString(), Status);
}

TEST(SlateTreeTest, LongBodyWrapsToTheWidthKeepsParagraphsAndScrolls)
{
	FString Paragraph;
	for (int32 I = 0; I < 100; ++I)
	{
		Paragraph += "The server may be off for now. ";
	}
	const FString Body = Paragraph + "\n\n" + Paragraph + "\n\nEscape closes the game.";
	FPaintedPage P(Body, FText::GetEmpty(), "");
	const FSlateRect BodyRect = RectOf(P.Page.Body);
	int32 Lines = 0;
	bool bEmptyLineKept = false;
	for (const FSlateDrawElement& E : P.Elements.GetElements())
	{
		// Size 13 picks out the body: the title uses 26, the status and the button label 14.
		if (E.Kind == FSlateDrawElement::EKind::Text && E.Font.Size == 13)
		{
			++Lines;
			EXPECT_LE(E.Rect.GetWidth(), BodyRect.GetWidth() + 0.5f) << *E.Text;
		}
	}
	// The line breaks alone would give five lines, two of them empty, so more than six means that
	// the paragraphs were wrapped.
	EXPECT_GT(Lines, 6);
	TArray<FSlateTextLine> Wrapped;
	// Wraps the same text with the body's own font and width, to look at the line ranges
	// themselves.
	FSlateFontMeasure::WrapLines(Body, P.Page.Body->GetFont(), BodyRect.GetWidth(), Wrapped);
	for (const FSlateTextLine& L : Wrapped)
	{
		// A blank line between paragraphs comes out as a range whose begin equals its end.
		bEmptyLineKept |= L.Begin == L.End;
	}
	EXPECT_TRUE(bEmptyLineKept);
	// Taller than the view: the wheel scrolls and the offset stays within the content.
	EXPECT_GT(P.Page.Scroll->GetScrollOffsetOfEnd(), 0.0f);
	EXPECT_TRUE(P.Layer.ProcessMouseWheel(CentreOf(P.Page.Scroll), -3.0f));
	// Three notches towards the end move the view by 144, which is 48 a notch.
	EXPECT_FLOAT_EQ(P.Page.Scroll->GetScrollOffset(), 144.0f);
	// At 48 a notch this asks for 48000, far past the end, so the offset has to be held at the
	// end.
	P.Layer.ProcessMouseWheel(CentreOf(P.Page.Scroll), -1000.0f);
	P.Layer.Paint(Viewport, P.Elements);
	EXPECT_FLOAT_EQ(P.Page.Scroll->GetScrollOffset(), P.Page.Scroll->GetScrollOffsetOfEnd());
	// Lines scrolled out of view are clipped to the scroll box.
	for (const FSlateDrawElement& E : P.Elements.GetElements())
	{
		if (E.Kind == FSlateDrawElement::EKind::Text && E.Font.Size == 13)
		{
			EXPECT_GE(E.ClipRect.Top, RectOf(P.Page.Scroll).Top);
		}
	}
}

TEST(SlateTreeTest, WrappingNeverStallsOnWordsWiderThanTheLine)
{
	const FSlateFontInfo Font = FCoreStyle::GetDefaultFontStyle("Regular", 13);
	struct FCase
	{
		const char* Name;
		FString Text;
		float Width;
	};
	const FCase Cases[] = {
		{"one long word", FString(std::string(300, 'W')), 100.0f},
		{"narrower than a letter", "Hello", 1.0f},
		{"only line breaks", "\n\n\n", 50.0f},
		{"empty", "", 50.0f},
		{"multibyte", FString("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"), 20.0f},
	};
	for (const FCase& C : Cases)
	{
		TArray<FSlateTextLine> Lines;
		FSlateFontMeasure::WrapLines(C.Text, Font, C.Width, Lines);
		// Even an empty text gives one line.
		ASSERT_GE(Lines.Num(), 1) << C.Name;
		int32 Covered = 0;
		for (const FSlateTextLine& L : Lines)
		{
			// A line may begin after the previous end, since characters between lines can be left
			// out, but lines must not overlap.
			EXPECT_GE(L.Begin, Covered) << C.Name;
			EXPECT_LE(L.End, C.Text.Len()) << C.Name;
			// A line holds at least one character unless its paragraph is empty, and never cuts a code point.
			EXPECT_TRUE(L.End >= L.Begin) << C.Name;
			// In UTF-8 a byte whose top two bits are 10 continues a character, so a line must not
			// end just before one. The length test comes first so that the end of the text is not
			// indexed.
			EXPECT_TRUE(L.End == C.Text.Len() || (static_cast<unsigned char>(C.Text[L.End]) & 0xC0) != 0x80) << C.Name;
			Covered = L.End;
		}
		// Bounds the number of lines: three line breaks may give at most four, an empty text at
		// most one.
		EXPECT_LE(Lines.Num(), C.Text.Len() + 1) << C.Name;
	}
}

TEST(SlateTreeTest, VisibilityDecidesSpacePaintMouseAndFocus)
{
	struct FCase
	{
		EVisibility Visibility;
		bool bTakesSpace;
		bool bPainted;
		bool bTakesMouse;
		bool bCanHoldFocus;
	};
	// Taking the mouse and holding focus are separate: the two hit-test-invisible kinds refuse the
	// mouse but still accept focus.
	const FCase Cases[] = {
		{EVisibility::Visible, true, true, true, true},
		{EVisibility::Hidden, true, false, false, false},
		{EVisibility::Collapsed, false, false, false, false},
		{EVisibility::HitTestInvisible, true, true, false, true},
		{EVisibility::SelfHitTestInvisible, true, true, false, true},
	};
	for (const FCase& C : Cases)
	{
		TSharedPtr<SButton> Button;
		TSharedPtr<STextBlock> Below;
		FWidgetLayer Layer;
		Layer.AddWidget(SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 10)
			[
				SAssignNew(Button, SButton).Visibility(C.Visibility).ContentPadding(FMargin(0.0f))
				[
					SNew(SBox).WidthOverride(100.0f).HeightOverride(40.0f)
				]
			]
			+ SVerticalBox::Slot().AutoHeight()
			[
				SAssignNew(Below, STextBlock).Text(FText::FromString("below"))
			]);
		FSlateWindowElementList Elements;
		Layer.Paint(Viewport, Elements);
		const std::string Name = *C.Visibility.ToString();
		// The button is 40 high with no content padding, and its slot adds 10 below, so the text
		// starts at 50, or at 0 when the button takes no space.
		EXPECT_EQ(RectOf(Below).Top == 50.0f, C.bTakesSpace) << Name;
		EXPECT_EQ(RectOf(Below).Top == 0.0f, !C.bTakesSpace) << Name;
		// The text below is painted in each case, so a single element means that the button drew
		// nothing.
		EXPECT_EQ(Elements.GetElements().Num() > 1, C.bPainted) << Name;
		const TArray<TSharedPtr<SWidget>> Path = Layer.GetWidgetPathUnder(FVector2D(20.0, 20.0));
		EXPECT_EQ(Path.Contains(Button), C.bTakesMouse) << Name;
		EXPECT_EQ(Layer.SetKeyboardFocus(Button), C.bCanHoldFocus) << Name;
	}
}
