#pragma once

#include "Fonts/SlateFontInfo.h"
#include "Internationalization/Text.h"
#include "Styling/CoreStyle.h"
#include "Styling/SlateColor.h"
#include "Widgets/SLeafWidget.h"

#include <string>

using FOnTextChanged = TDelegate<void(const FText&)>;
using FOnTextCommitted = TDelegate<void(const FText&, ETextCommit::Type)>;

// A one-line text entry. Typed characters go in at the caret (replacing a selection); control characters
// are never inserted, and text from outside (SetText, the clipboard) has invalid UTF-8 replaced by U+FFFD,
// tabs and line breaks turned into spaces and other control characters dropped. Positions count code
// points.
//
// Keys: Left/Right/Home/End move the caret (with Shift they select), BackSpace/Delete erase, Ctrl+A
// selects everything, Ctrl+C/X/V copy, cut and paste through the layer's clipboard. Enter commits
// (OnEnter). Escape clears a selection; otherwise, with RevertTextOnEscape, it restores the text the
// box had when it got the focus and commits OnCleared; otherwise it passes to the parents. Losing the
// focus commits: OnUserMovedFocus when the focus went elsewhere (a click, another widget), OnCleared
// when it was cleared or the box left the layer, Default when the window lost the focus. Other keys
// (letters, digits) are kept by the box so that they never also act as game keys; Tab, Up, Down,
// PageUp, PageDown, F1-F12 and gamepad keys pass on.
//
// OnTextChanged runs after each edit by the user, never for SetText; it may call SetText.
class SEditableTextBox : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(SEditableTextBox)
		: _Font(FCoreStyle::GetDefaultFontStyle("Regular", 10)), _Padding(FMargin(6.0f, 4.0f)), _RevertTextOnEscape(false), _ClearKeyboardFocusOnCommit(true), _SelectAllTextWhenFocused(false)
	{
		_ForegroundColor = FSlateColor(FLinearColor(0.92f, 0.92f, 0.92f, 1.0f));
		_BackgroundColor = FSlateColor(FLinearColor(0.015f, 0.015f, 0.02f, 0.85f));
	}
		SLATE_ATTRIBUTE(FText, Text)
		SLATE_ATTRIBUTE(FText, HintText)
		SLATE_ARGUMENT(FSlateFontInfo, Font)
		SLATE_ATTRIBUTE(FSlateColor, ForegroundColor)
		SLATE_ATTRIBUTE(FSlateColor, BackgroundColor)
		SLATE_ARGUMENT(FMargin, Padding)
		SLATE_ARGUMENT(bool, RevertTextOnEscape)
		SLATE_ARGUMENT(bool, ClearKeyboardFocusOnCommit)
		SLATE_ARGUMENT(bool, SelectAllTextWhenFocused)
		SLATE_EVENT(FOnTextChanged, OnTextChanged)
		SLATE_EVENT(FOnTextCommitted, OnTextCommitted)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	FText GetText() const;
	// Replaces the text (cleaned as above); the caret goes to the end, the selection is dropped.
	void SetText(const TAttribute<FText>& InNewText);
	FText GetHintText() const { return HintText.Get(); }
	void SetHintText(const TAttribute<FText>& InHintText) { HintText = InHintText; }
	const FSlateFontInfo& GetFont() const { return Font; }
	void SetFont(const FSlateFontInfo& InFont) { Font = InFont; }
	void SetRevertTextOnEscape(bool bValue) { bRevertTextOnEscape = bValue; }
	void SetClearKeyboardFocusOnCommit(bool bValue) { bClearKeyboardFocusOnCommit = bValue; }

	// Caret and selection in code points; the selection is [Begin, End), empty when they are equal.
	int32 GetCaretPosition() const { return Caret; }
	void SetCaretPosition(int32 Position);
	int32 GetSelectionBegin() const { return FMath::Min(Anchor, Caret); }
	int32 GetSelectionEnd() const { return FMath::Max(Anchor, Caret); }
	bool AnyTextSelected() const { return Anchor != Caret; }
	FText GetSelectedText() const;
	void SelectAllText();
	void ClearSelection() { Anchor = Caret; }
	int32 GetTextLength() const { return int32(Chars.size()); }

	bool SupportsKeyboardFocus() const override { return true; }
	FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override;
	FReply OnKeyChar(const FGeometry& MyGeometry, const FCharacterEvent& InCharacterEvent) override;
	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnFocusReceived(const FGeometry& MyGeometry, const FFocusEvent& InFocusEvent) override;
	void OnFocusLost(const FFocusEvent& InFocusEvent) override;

protected:
	FVector2D ComputeDesiredSize(float MaxWidth) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& CullingRect, FSlateWindowElementList& OutDrawElements, int32 LayerId) const override;

private:
	// Puts Text in place of the selection (or at the caret); true when the text changed.
	bool InsertAtCaret(const std::u32string& Text);
	bool DeleteSelection();
	void MoveCaret(int32 NewPosition, bool bExtendSelection);
	void NotifyChanged();
	FReply Commit(ETextCommit::Type Kind);
	// Pixel width of the first Count code points.
	float PrefixWidth(int32 Count) const;

	std::u32string Chars;
	std::u32string TextWhenFocused;
	int32 Caret = 0;
	int32 Anchor = 0;
	TAttribute<FText> HintText;
	FSlateFontInfo Font;
	TAttribute<FSlateColor> ForegroundColor;
	TAttribute<FSlateColor> BackgroundColor;
	FMargin Padding;
	FOnTextChanged OnTextChanged;
	FOnTextCommitted OnTextCommitted;
	bool bRevertTextOnEscape = false;
	bool bClearKeyboardFocusOnCommit = true;
	bool bSelectAllTextWhenFocused = false;
	// The focus is being dropped because of a commit: that loss commits nothing more.
	bool bFocusLossFromCommit = false;
	mutable float ScrollX = 0.0f;
};
