/*
 * Checks how a widget layer routes keys, characters and mouse buttons, and when keyboard focus is
 * given, refused, moved or dropped. Each test puts a small tree into an FWidgetLayer, feeds it
 * input, and compares recorder logs, click counters and the layer's focused widget with what it
 * expects. Tests that use the mouse paint the layer first, because positions come from the
 * geometry cached at that time. Logs and counters belong to the test and are reached by pointer or
 * reference, so they are declared before the layer whose widgets write to them.
 */
#include "SlateTestHelpers.h"

#include <gtest/gtest.h>

using namespace SlateTest;

namespace
{
const FVector2D Viewport(800.0, 600.0);

// outer > middle > inner, each recording; inner is focusable.
struct FNested
{
	// Declared before the widgets and the layer and so destroyed after them: the recorders keep a
	// raw pointer to it. For the same reason an FNested must not be copied or moved.
	std::vector<std::string> Log;
	TSharedPtr<SRecorder> Outer, Middle, Inner;
	FWidgetLayer Layer;

	// By default middle and outer both handle Escape while only outer handles Enter, so Escape has
	// to stop halfway and Enter has to climb to the top. Inner handles nothing, and logs a key
	// without stopping it.
	explicit FNested(TArray<FKey> MiddleHandles = {EKeys::Escape})
	{
		SAssignNew(Outer, SRecorder, &Log).Name("outer").HandledKeys({EKeys::Escape, EKeys::Enter})
		[
			SAssignNew(Middle, SRecorder, &Log).Name("middle").HandledKeys(MiddleHandles)
			[
				SAssignNew(Inner, SRecorder, &Log).Name("inner").Focusable(true)
			]
		];
		// Higher than the z-order 0 that MovingFocusTellsTheOldWidgetOnce gives its second widget,
		// which puts that widget below this tree.
		Layer.AddWidget(Outer.ToSharedRef(), 10);
	}
};
} // namespace

TEST(SlateFocusTest, KeysBubbleFromTheFocusedWidgetUntilHandled)
{
	FNested N;
	EXPECT_FALSE(N.Layer.ProcessKeyDown(EKeys::Escape)) << "nothing is focused yet";
	EXPECT_TRUE(N.Log.empty());

	ASSERT_TRUE(N.Layer.SetKeyboardFocus(N.Inner));
	EXPECT_TRUE(N.Inner->HasKeyboardFocus());
	EXPECT_TRUE(N.Layer.ProcessKeyDown(EKeys::Escape));
	// Outer handles Escape too, so its absence here shows that middle's handled reply ended the
	// bubbling.
	EXPECT_EQ(N.Log, (std::vector<std::string>{"inner:Escape", "middle:Escape"}));

	N.Log.clear();
	EXPECT_TRUE(N.Layer.ProcessKeyDown(EKeys::Enter));
	EXPECT_EQ(N.Log, (std::vector<std::string>{"inner:Enter", "middle:Enter", "outer:Enter"}));

	N.Log.clear();
	// Nobody handles W, so all three recorders see it and the layer reports it as unhandled.
	EXPECT_FALSE(N.Layer.ProcessKeyDown(EKeys::W));
	EXPECT_EQ(N.Log.size(), 3u);

	N.Log.clear();
	EXPECT_FALSE(N.Layer.ProcessTextInput("a"));
	// 97 is the character code of "a". Recorders leave characters unhandled, so one always climbs
	// through the whole nest.
	EXPECT_EQ(N.Log, (std::vector<std::string>{"inner:char97", "middle:char97", "outer:char97"}));
}

TEST(SlateFocusTest, FocusIsRefusedForWidgetsThatCannotHoldIt)
{
	FNested N;
	std::vector<std::string> Elsewhere;
	// Focusable, so that the refusal below can only come from its not being in the layer.
	TSharedRef<SRecorder> NotShown = SNew(SRecorder, &Elsewhere).Focusable(true);
	EXPECT_FALSE(N.Layer.SetKeyboardFocus(N.Middle)) << "does not support focus";
	EXPECT_FALSE(N.Layer.SetKeyboardFocus(NotShown)) << "not in the layer";
	EXPECT_FALSE(N.Layer.SetKeyboardFocus(nullptr));
	// Inner itself stays visible and focusable; a hidden parent is enough to refuse it.
	N.Middle->SetVisibility(EVisibility::Hidden);
	EXPECT_FALSE(N.Layer.SetKeyboardFocus(N.Inner)) << "a parent is hidden";
	EXPECT_EQ(N.Layer.GetKeyboardFocusedWidget(), nullptr);
}

TEST(SlateFocusTest, FocusIsDroppedWhenTheWidgetStopsBeingShown)
{
	struct FCase
	{
		const char* Name;
		// A plain function pointer will do because the lambdas capture nothing: every case builds
		// its own nest and passes it in.
		void (*Hide)(FNested&);
	};
	const FCase Cases[] = {
		{"removed from the layer", [](FNested& N) { N.Layer.RemoveWidget(N.Outer.ToSharedRef()); }},
		{"all widgets removed", [](FNested& N) { N.Layer.RemoveAllWidgets(); }},
		{"parent collapsed", [](FNested& N) { N.Middle->SetVisibility(EVisibility::Collapsed); }},
		{"widget hidden", [](FNested& N) { N.Inner->SetVisibility(EVisibility::Hidden); }},
	};
	for (const FCase& C : Cases)
	{
		FNested N;
		ASSERT_TRUE(N.Layer.SetKeyboardFocus(N.Inner));
		C.Hide(N);
		// The key is sent straight after the hiding, with no paint or focus query in between, so
		// the layer has to notice the change while handling the key.
		EXPECT_FALSE(N.Layer.ProcessKeyDown(EKeys::Escape)) << C.Name;
		EXPECT_EQ(N.Layer.GetKeyboardFocusedWidget(), nullptr) << C.Name;
		EXPECT_FALSE(N.Inner->HasKeyboardFocus()) << C.Name;
		const std::string Lost = "inner:lost" + std::to_string(int(EFocusCause::Cleared));
		// The key and both queries above could each notice the loss, yet the widget may be told
		// only once. Counting leaves room for other entries in the log.
		EXPECT_EQ(std::count(N.Log.begin(), N.Log.end(), Lost), 1) << C.Name;
		EXPECT_EQ(std::count(N.Log.begin(), N.Log.end(), std::string("inner:Escape")), 0) << C.Name;
	}
}

TEST(SlateFocusTest, MovingFocusTellsTheOldWidgetOnce)
{
	FNested N;
	std::vector<std::string> OtherLog;
	TSharedRef<SRecorder> Other = SNew(SRecorder, &OtherLog).Name("other").Focusable(true);
	N.Layer.AddWidget(Other, 0);
	ASSERT_TRUE(N.Layer.SetKeyboardFocus(N.Inner));
	ASSERT_TRUE(N.Layer.SetKeyboardFocus(Other));
	// Comparing the whole log also rules out a second notice, or one with another cause.
	EXPECT_EQ(N.Log, (std::vector<std::string>{"inner:lost" + std::to_string(int(EFocusCause::SetDirectly))}));
	// Focus belongs to the widget, not to the topmost one: keys go to the lower widget.
	N.Layer.ProcessKeyDown(EKeys::Q);
	EXPECT_EQ(OtherLog, (std::vector<std::string>{"other:Q"}));
	// Still only the lost entry: the nest at z-order 10 was not offered the Q.
	EXPECT_EQ(N.Log.size(), 1u);
}

TEST(SlateFocusTest, ButtonClicksOnEnterAndSpaceOnlyWhenFocused)
{
	struct FCase
	{
		FKey Key;
		bool bClicks;
	};
	const FCase Cases[] = {{EKeys::Enter, true}, {EKeys::SpaceBar, true}, {EKeys::Escape, false}, {EKeys::A, false}, {EKeys::Tab, false}};
	for (const FCase& C : Cases)
	{
		// Captured by reference in the click handler, so it has to outlive the layer that holds
		// the button.
		int32 Clicks = 0;
		TSharedPtr<SButton> Button;
		FWidgetLayer Layer;
		Layer.AddWidget(SAssignNew(Button, SButton).Text(FText::FromString("Close")).OnClicked_Lambda([&] { ++Clicks; return FReply::Handled(); }));
		// The button is the only widget in the layer, and even so a key does not reach it without
		// focus.
		EXPECT_FALSE(Layer.ProcessKeyDown(C.Key));
		EXPECT_EQ(Clicks, 0);
		ASSERT_TRUE(Layer.SetKeyboardFocus(Button));
		EXPECT_EQ(Layer.ProcessKeyDown(C.Key), C.bClicks) << *C.Key.ToString();
		EXPECT_EQ(Clicks, C.bClicks ? 1 : 0) << *C.Key.ToString();
		// The second argument marks the key as a repeat. Only the click count is checked, not
		// whether the repeat counts as handled.
		Layer.ProcessKeyDown(C.Key, true);
		EXPECT_EQ(Clicks, C.bClicks ? 1 : 0) << "a held key clicks once: " << *C.Key.ToString();
	}
}

TEST(SlateFocusTest, ButtonWithoutOnClickedLetsEnterReachItsParents)
{
	std::vector<std::string> Log;
	TSharedPtr<SButton> Button;
	FWidgetLayer Layer;
	// The button has no click handler here, so it must leave Enter unhandled for the recorder
	// around it. The button itself logs nothing.
	Layer.AddWidget(SNew(SRecorder, &Log).Name("page").HandledKeys({EKeys::Enter})[SAssignNew(Button, SButton).Text(FText::FromString("Close"))]);
	ASSERT_TRUE(Layer.SetKeyboardFocus(Button));
	EXPECT_TRUE(Layer.ProcessKeyDown(EKeys::Enter));
	EXPECT_EQ(Log, (std::vector<std::string>{"page:Enter"}));
}

TEST(SlateFocusTest, MouseClicksButtonsAndMovesFocus)
{
	FPage Page;
	FWidgetLayer Layer;
	Layer.AddWidget(MakePage(Page, "Credits", "Text", FText::GetEmpty(), "Close"), 100);
	FSlateWindowElementList Elements;
	Layer.Paint(Viewport, Elements);
	const FVector2D OnButton = CentreOf(Page.Button);

	// Press and release over the button: one click, and the button has the focus.
	EXPECT_TRUE(Layer.ProcessMouseButtonDown(OnButton, EKeys::LeftMouseButton));
	EXPECT_TRUE(Page.Button->IsPressed());
	EXPECT_TRUE(Layer.ProcessMouseButtonUp(OnButton, EKeys::LeftMouseButton));
	EXPECT_EQ(Page.Clicks, 1);
	EXPECT_EQ(Layer.GetKeyboardFocusedWidget(), Page.Button);

	// Pressed over it, released elsewhere: no click. The right button never clicks.
	Layer.ProcessMouseButtonDown(OnButton, EKeys::LeftMouseButton);
	// (5, 5) lies inside the border's padding of 40 by 30, so the button is not under it.
	Layer.ProcessMouseButtonUp(FVector2D(5.0, 5.0), EKeys::LeftMouseButton);
	Layer.ProcessMouseButtonDown(OnButton, EKeys::RightMouseButton);
	Layer.ProcessMouseButtonUp(OnButton, EKeys::RightMouseButton);
	EXPECT_EQ(Page.Clicks, 1);
	// Letting go elsewhere must end the pressed state too, not just skip the click.
	EXPECT_FALSE(Page.Button->IsPressed());

	// A click on nothing focusable clears the focus.
	Layer.ProcessMouseButtonDown(FVector2D(5.0, 5.0), EKeys::LeftMouseButton);
	EXPECT_EQ(Layer.GetKeyboardFocusedWidget(), nullptr);

	// Hovering is tracked for the look.
	Layer.ProcessMouseMove(OnButton);
	EXPECT_TRUE(Page.Button->IsHovered());
	Layer.ProcessMouseMove(FVector2D(5.0, 5.0));
	EXPECT_FALSE(Page.Button->IsHovered());
}

TEST(SlateFocusTest, ReplyCanMoveTheFocus)
{
	// The first button's handler captures Second by reference and reads it only when clicked, so
	// it need not be set when that handler is made.
	TSharedPtr<SButton> First, Second;
	FWidgetLayer Layer;
	Layer.AddWidget(SNew(SVerticalBox)
		+ SVerticalBox::Slot().AutoHeight()[SAssignNew(First, SButton).Text(FText::FromString("One")).OnClicked_Lambda([&] { return FReply::Handled().SetUserFocus(Second.ToSharedRef()); })]
		+ SVerticalBox::Slot().AutoHeight()[SAssignNew(Second, SButton).Text(FText::FromString("Two"))]);
	ASSERT_TRUE(Layer.SetKeyboardFocus(First));
	// Enter clicks First, whose handler asks for the focus change in its reply instead of calling
	// the layer.
	EXPECT_TRUE(Layer.ProcessKeyDown(EKeys::Enter));
	EXPECT_EQ(Layer.GetKeyboardFocusedWidget(), Second);
	EXPECT_TRUE(Second->HasKeyboardFocus());
	EXPECT_FALSE(First->HasKeyboardFocus());
}

TEST(SlateLayerTest, WidgetsPaintInZOrderAndTheTopmostTakesTheMouse)
{
	auto Full = [](const char* Label, int32* Clicks) {
		return SNew(SButton).Text(FText::FromString(Label)).OnClicked_Lambda([Clicks] { ++*Clicks; return FReply::Handled(); });
	};
	int32 PageClicks = 0, ChatClicks = 0, LateClicks = 0;
	TSharedRef<SButton> Page = Full("page", &PageClicks);
	TSharedRef<SButton> Chat = Full("chat", &ChatClicks);
	TSharedRef<SButton> Late = Full("late", &LateClicks);
	FWidgetLayer Layer;
	Layer.AddWidget(Page, 100);
	Layer.AddWidget(Chat, 50);
	Layer.AddWidget(Late, 50);
	FSlateWindowElementList Elements;
	Layer.Paint(Viewport, Elements);
	// Lowest z-order first: page was added first but has 100, so it comes after the two at 50,
	// which keep the order in which they were added.
	EXPECT_EQ(Elements.GetTexts(), (TArray<FString>{"chat", "late", "page"}));

	const FVector2D Centre(400.0, 300.0);
	Layer.ProcessMouseButtonDown(Centre, EKeys::LeftMouseButton);
	Layer.ProcessMouseButtonUp(Centre, EKeys::LeftMouseButton);
	EXPECT_EQ(PageClicks, 1);
	EXPECT_EQ(ChatClicks + LateClicks, 0);

	EXPECT_TRUE(Layer.RemoveWidget(Page));
	EXPECT_FALSE(Layer.RemoveWidget(Page));
	Layer.Paint(Viewport, Elements);
	Layer.ProcessMouseButtonDown(Centre, EKeys::LeftMouseButton);
	Layer.ProcessMouseButtonUp(Centre, EKeys::LeftMouseButton);
	EXPECT_EQ(LateClicks, 1) << "equal z-orders: the one added last is on top";

	// Adding a widget again moves it to its new z-order.
	Layer.AddWidget(Chat, 60);
	// The element list is reused, so the exact match below also needs Paint to replace the earlier
	// contents.
	Layer.Paint(Viewport, Elements);
	EXPECT_EQ(Elements.GetTexts(), (TArray<FString>{"late", "chat"}));
	// Two and not three: chat was moved from 50 to 60, not added a second time.
	EXPECT_EQ(Layer.GetNumWidgets(), 2);
}
