#pragma once

#include "CoreMinimal.h"
#include "Internationalization/Text.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

class SEditableTextBox;

// Text measured in characters (code points) rather than bytes.
namespace RpgText
{
// The code points of UTF-8 text; a byte that starts no valid sequence becomes U+FFFD.
TArray<uint32> CodePoints(const FString& Text);
FString FromCodePoints(const TArray<uint32>& Codes, int32 Count);
// The first Count characters, never cutting a character in two.
FString LeftCharacters(const FString& Text, int32 Count);
} // namespace RpgText

// A full-screen text page over the game: a title, a scrolling body, a live status line and at most one
// button. Enter and SpaceBar run the button's action, Escape the escape action.
class SRpgScreen : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SRpgScreen) {}
		SLATE_ARGUMENT(FString, Title)
		SLATE_ARGUMENT(FString, Body)
		SLATE_ARGUMENT(FString, ButtonText)
		SLATE_ATTRIBUTE(FText, Status)
		SLATE_EVENT(FSimpleDelegate, OnButton)
		SLATE_EVENT(FSimpleDelegate, OnEscape)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	bool SupportsKeyboardFocus() const override { return true; }
	FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override;

private:
	FSimpleDelegate OnButton;
	FSimpleDelegate OnEscape;
};

using FOnRpgChatCommit = TDelegate<void(const FString&)>;

// The one-line chat entry at the bottom left. It commits once: Enter with its text, anything else
// (Escape, the focus moving away, the text box cleared) with an empty text.
class SRpgChatLine : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SRpgChatLine) {}
		SLATE_EVENT(FOnRpgChatCommit, OnCommit)
	SLATE_END_ARGS()

	static constexpr int32 MaxCharacters = 200;

	void Construct(const FArguments& InArgs);
	FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override;
	void LimitTextLength(const FText& NewText);
	void HandleTextCommitted(const FText& Text, ETextCommit::Type CommitType);

	TSharedPtr<SEditableTextBox> TextBox;

private:
	FOnRpgChatCommit OnCommit;
	bool bCommitted = false;
};
