/*
 * Gives the Slate tests a widget that logs its input and a complete text page to lay out, click
 * and paint. SRecorder writes to a log that the test owns, while MakePage stores the widgets it
 * builds in the caller's FPage and counts clicks there. Both the log and the FPage therefore have
 * to outlive the widgets and stay in place. RectOf and CentreOf read cached geometry, so the layer
 * has to be painted before they are of use.
 */
#pragma once

#include "Framework/Application/WidgetLayer.h"
#include "Styling/CoreStyle.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SScrollBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/Text/STextBlock.h"

#include <string>
#include <vector>

namespace SlateTest
{
// A compound widget that records the keys and characters it sees and handles those it is told to.
class SRecorder : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SRecorder) : _Focusable(false) {}
		SLATE_ARGUMENT(FString, Name)
		SLATE_ARGUMENT(bool, Focusable)
		SLATE_ARGUMENT(TArray<FKey>, HandledKeys)
		SLATE_DEFAULT_SLOT(FArguments, Content)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs, std::vector<std::string>* InLog)
	{
		Name = InArgs._Name;
		bFocusable = InArgs._Focusable;
		HandledKeys = InArgs._HandledKeys;
		Log = InLog;
		ChildSlot[InArgs._Content.Widget];
	}

	// False unless the test asks for it, so a plain recorder sees keys only when they bubble up
	// from a focused widget inside it.
	bool SupportsKeyboardFocus() const override { return bFocusable; }
	FReply OnKeyDown(const FGeometry&, const FKeyEvent& Event) override
	{
		// Logged before deciding on the reply, so keys that are passed on show up too, for example
		// as "inner:Escape".
		Log->push_back(std::string(*Name) + ":" + std::string(*Event.GetKey().ToString()));
		return HandledKeys.Contains(Event.GetKey()) ? FReply::Handled() : FReply::Unhandled();
	}
	FReply OnKeyChar(const FGeometry&, const FCharacterEvent& Event) override
	{
		// Writes the character as its number, so "a" becomes "char97".
		Log->push_back(std::string(*Name) + ":char" + std::to_string(uint32(Event.GetCharacter())));
		return FReply::Unhandled();
	}
	// The cause is written as the enum's number; tests build the expected text with the same cast.
	void OnFocusLost(const FFocusEvent& Event) override { Log->push_back(std::string(*Name) + ":lost" + std::to_string(int(Event.GetCause()))); }

	FString Name;
	bool bFocusable = false;
	TArray<FKey> HandledKeys;
	// Not owned, and used without a null check by the handlers above.
	std::vector<std::string>* Log = nullptr;
};

// The widgets of a full-screen text page, as the game's pages lay them out.
struct FPage
{
	TSharedPtr<SBorder> Border;
	TSharedPtr<SBox> Box;
	TSharedPtr<STextBlock> Title;
	TSharedPtr<SScrollBox> Scroll;
	TSharedPtr<STextBlock> Body;
	TSharedPtr<STextBlock> Status;
	// Set even when the page has no button text: MakePage then collapses the button instead of
	// leaving it out.
	TSharedPtr<SButton> Button;
	int32 Clicks = 0;
};

inline const FSlateBrush* PageBrush()
{
	// Static because the border is given only a pointer, which has to stay valid for as long as
	// any page uses it.
	static const FSlateColorBrush Brush(FLinearColor(0.02f, 0.02f, 0.03f, 0.97f));
	return &Brush;
}

// Builds the page and returns its border as the root. Title, status and button take the height
// they need and the scroll box gets the rest. The click handler captures Page by reference. Status
// is passed on as an attribute, so a bound one stays bound, while the other texts are fixed here.
inline TSharedRef<SWidget> MakePage(FPage& Page, const FString& Title, const FString& Body, const TAttribute<FText>& Status, const FString& ButtonText)
{
	const FLinearColor Gold(1.0f, 0.82f, 0.35f, 1.0f);
	return SAssignNew(Page.Border, SBorder)
		.BorderImage(PageBrush())
		.Padding(FMargin(40.0f, 30.0f))
		.HAlign(HAlign_Center)
		.VAlign(VAlign_Fill)
		[
			SAssignNew(Page.Box, SBox)
			.WidthOverride(900.0f)
			[
				SNew(SVerticalBox)
				+ SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 16)
				[
					SAssignNew(Page.Title, STextBlock).Text(FText::FromString(Title)).Font(FCoreStyle::GetDefaultFontStyle("Bold", 26)).ColorAndOpacity(Gold)
				]
				+ SVerticalBox::Slot().FillHeight(1.0f)
				[
					SAssignNew(Page.Scroll, SScrollBox)
					+ SScrollBox::Slot().Padding(0, 0, 12, 0)
					[
						SAssignNew(Page.Body, STextBlock).Text(FText::FromString(Body)).Font(FCoreStyle::GetDefaultFontStyle("Regular", 13)).ColorAndOpacity(FLinearColor(0.92f, 0.92f, 0.86f, 1.0f)).AutoWrapText(true)
					]
				]
				+ SVerticalBox::Slot().AutoHeight().Padding(0, 14, 0, 0)
				[
					SAssignNew(Page.Status, STextBlock).Text(Status).Font(FCoreStyle::GetDefaultFontStyle("Regular", 14)).ColorAndOpacity(Gold).AutoWrapText(true)
				]
				+ SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Right).Padding(0, 10, 0, 0)
				[
					SAssignNew(Page.Button, SButton)
					.ContentPadding(FMargin(24.0f, 6.0f))
					.Visibility(ButtonText.IsEmpty() ? EVisibility::Collapsed : EVisibility::Visible)
					.OnClicked_Lambda([&Page]() { ++Page.Clicks; return FReply::Handled(); })
					[
						SNew(STextBlock).Text(FText::FromString(ButtonText)).Font(FCoreStyle::GetDefaultFontStyle("Regular", 14))
					]
				]
			]
		];
}

// The pointer must be set, as it is dereferenced unchecked. The result is from the last layout, so
// a change made since then does not show.
inline FSlateRect RectOf(const TSharedPtr<SWidget>& W)
{
	return W->GetCachedGeometry().GetLayoutRect();
}

inline FVector2D CentreOf(const TSharedPtr<SWidget>& W)
{
	// For a box from 190 to 1090 the horizontal centre is 640.
	const FSlateRect R = RectOf(W);
	return FVector2D((R.Left + R.Right) * 0.5, (R.Top + R.Bottom) * 0.5);
}
} // namespace SlateTest
