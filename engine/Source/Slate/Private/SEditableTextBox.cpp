/*
 * Edits one line of text held as UTF-32 code points, where the selection is the span between
 * Anchor and Caret. Key, character and mouse events go through MoveCaret, InsertAtCaret and
 * DeleteSelection, which keep both offsets between 0 and the text length. User edits are reported
 * through NotifyChanged, while SetText is silent. Gaining focus stores the text that Escape can
 * restore; Enter, a reverting Escape or a loss of focus commits. OnPaint updates ScrollX, which
 * the next mouse click needs to find its character.
 */
#include "Widgets/Input/SEditableTextBox.h"

#include "Fonts/FontMeasure.h"
#include "Framework/Application/WidgetLayer.h"
#include "Rendering/DrawElements.h"
#include "SlateUtf8.h"

#include <cmath>

namespace
{
// Keys the box lets pass to its parents (menus, focus moves, the game's function keys).
bool PassesThrough(const FKey& Key)
{
	if (Key.IsGamepadKey() || Key.IsMouseButton())
	{
		return true;
	}
	static const FKey Keys[] = {EKeys::Tab, EKeys::Up, EKeys::Down, EKeys::PageUp, EKeys::PageDown, EKeys::F1, EKeys::F2, EKeys::F3, EKeys::F4, EKeys::F5, EKeys::F6, EKeys::F7, EKeys::F8, EKeys::F9, EKeys::F10, EKeys::F11, EKeys::F12};
	for (const FKey& K : Keys)
	{
		if (Key == K)
		{
			return true;
		}
	}
	return false;
}

FText ToText(std::u32string_view Chars)
{
	return FText::FromString(FString(SlateUtf8::Encode(Chars)));
}
} // namespace

void SEditableTextBox::Construct(const FArguments& InArgs)
{
	HintText = InArgs._HintText;
	Font = InArgs._Font;
	ForegroundColor = InArgs._ForegroundColor;
	BackgroundColor = InArgs._BackgroundColor;
	Padding = InArgs._Padding;
	bRevertTextOnEscape = InArgs._RevertTextOnEscape;
	bClearKeyboardFocusOnCommit = InArgs._ClearKeyboardFocusOnCommit;
	bSelectAllTextWhenFocused = InArgs._SelectAllTextWhenFocused;
	OnTextChanged = InArgs._OnTextChanged;
	OnTextCommitted = InArgs._OnTextCommitted;
	if (InArgs._Text.IsSet())
	{
		SetText(InArgs._Text);
	}
}

FText SEditableTextBox::GetText() const
{
	return ToText(Chars);
}

void SEditableTextBox::SetText(const TAttribute<FText>& InNewText)
{
	// The attribute is read once and its cleaned value copied, so a later change of a bound value
	// does not reach the box.
	Chars = SlateUtf8::CleanSingleLine(InNewText.Get().ToString().View());
	// The old offsets could lie past the end of a shorter text, so both move to its end.
	Caret = Anchor = int32(Chars.size());
}

void SEditableTextBox::SetCaretPosition(int32 Position)
{
	Caret = Anchor = FMath::Clamp(Position, 0, GetTextLength());
}

FText SEditableTextBox::GetSelectedText() const
{
	return ToText(std::u32string_view(Chars).substr(size_t(GetSelectionBegin()), size_t(GetSelectionEnd() - GetSelectionBegin())));
}

void SEditableTextBox::SelectAllText()
{
	Anchor = 0;
	Caret = GetTextLength();
}

// Returns whether the text changed, which callers use to decide on NotifyChanged; the notification
// is left to them.
bool SEditableTextBox::DeleteSelection()
{
	if (!AnyTextSelected())
	{
		return false;
	}
	const int32 Begin = GetSelectionBegin();
	Chars.erase(size_t(Begin), size_t(GetSelectionEnd() - Begin));
	Caret = Anchor = Begin;
	return true;
}

// Replaces the selection, if there is one. With "bc" selected in "abcd", inserting "X" first
// leaves "ad" with the caret at 1, then gives "aXd" with the caret at 2. Empty text still removes
// the selection and then counts as a change.
bool SEditableTextBox::InsertAtCaret(const std::u32string& Text)
{
	const bool bDeleted = DeleteSelection();
	if (Text.empty())
	{
		return bDeleted;
	}
	Chars.insert(size_t(Caret), Text);
	Caret = Anchor = Caret + int32(Text.size());
	return true;
}

void SEditableTextBox::MoveCaret(int32 NewPosition, bool bExtendSelection)
{
	// The clamp lets callers pass Caret - 1 or Caret + 1 without checking for the ends of the
	// text.
	Caret = FMath::Clamp(NewPosition, 0, GetTextLength());
	if (!bExtendSelection)
	{
		Anchor = Caret;
	}
}

void SEditableTextBox::NotifyChanged()
{
	// The handler may replace the text (SetText keeps the caret in range).
	OnTextChanged.ExecuteIfBound(GetText());
}

FReply SEditableTextBox::Commit(ETextCommit::Type Kind)
{
	// The handler runs before focus is tested, because it may itself move the focus.
	OnTextCommitted.ExecuteIfBound(GetText(), Kind);
	FReply Reply = FReply::Handled();
	if (bClearKeyboardFocusOnCommit && HasKeyboardFocus())
	{
		// The reply takes the focus away later; this flag keeps OnFocusLost from committing the
		// same text a second time.
		bFocusLossFromCommit = true;
		Reply.ClearUserFocus(EFocusCause::SetDirectly);
	}
	return Reply;
}

FReply SEditableTextBox::OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent)
{
	const FKey& Key = InKeyEvent.GetKey();
	const bool bShift = InKeyEvent.IsShiftDown();
	const bool bControl = InKeyEvent.IsControlDown();
	if (Key == EKeys::Left)
	{
		// Without Shift an existing selection collapses to the side of the arrow instead of moving
		// the caret: with 2 to 5 selected, Left goes to 2 and Right to 5.
		MoveCaret(!bShift && AnyTextSelected() ? GetSelectionBegin() : Caret - 1, bShift);
	}
	else if (Key == EKeys::Right)
	{
		MoveCaret(!bShift && AnyTextSelected() ? GetSelectionEnd() : Caret + 1, bShift);
	}
	else if (Key == EKeys::Home)
	{
		MoveCaret(0, bShift);
	}
	else if (Key == EKeys::End)
	{
		MoveCaret(GetTextLength(), bShift);
	}
	else if (Key == EKeys::BackSpace || Key == EKeys::Delete)
	{
		// With nothing selected, the neighbouring character is selected first and then deleted
		// like any selection. At the end of the text the clamped move selects nothing, so no
		// change is reported.
		if (!AnyTextSelected())
		{
			MoveCaret(Key == EKeys::BackSpace ? Caret - 1 : Caret + 1, true);
		}
		if (DeleteSelection())
		{
			NotifyChanged();
		}
	}
	else if (bControl && Key == EKeys::A)
	{
		SelectAllText();
	}
	else if (bControl && (Key == EKeys::C || Key == EKeys::X))
	{
		// Without a layer there is no clipboard: the key is still consumed, and a cut leaves the
		// text as it is.
		FWidgetLayer* Layer = FindLayer();
		if (AnyTextSelected() && Layer)
		{
			// The copy comes first, since a cut erases the selection it reads.
			Layer->GetClipboard().SetText(GetSelectedText().ToString());
			if (Key == EKeys::X && DeleteSelection())
			{
				NotifyChanged();
			}
		}
	}
	else if (bControl && Key == EKeys::V)
	{
		FWidgetLayer* Layer = FindLayer();
		if (Layer && InsertAtCaret(SlateUtf8::CleanSingleLine(Layer->GetClipboard().GetText().View())))
		{
			NotifyChanged();
		}
	}
	else if (Key == EKeys::Enter)
	{
		return Commit(ETextCommit::OnEnter);
	}
	else if (Key == EKeys::Escape)
	{
		// Escape works in stages: the first press only drops a selection. The next restores the
		// text from when focus arrived and commits, or goes to the parents if reverting is off.
		if (AnyTextSelected())
		{
			ClearSelection();
		}
		else if (bRevertTextOnEscape)
		{
			// Unchanged text raises no change event, but the commit below still happens.
			if (Chars != TextWhenFocused)
			{
				Chars = TextWhenFocused;
				Caret = Anchor = GetTextLength();
				NotifyChanged();
			}
			return Commit(ETextCommit::OnCleared);
		}
		else
		{
			return FReply::Unhandled();
		}
	}
	else if (PassesThrough(Key))
	{
		return FReply::Unhandled();
	}
	// Letter keys end here as well, so parents do not act on them while the user types; their
	// characters arrive through OnKeyChar.
	return FReply::Handled();
}

FReply SEditableTextBox::OnKeyChar(const FGeometry& MyGeometry, const FCharacterEvent& InCharacterEvent)
{
	char32_t C = InCharacterEvent.GetCharacter();
	// Keys such as Enter and Backspace can also send control characters; their work is done in
	// OnKeyDown.
	if (SlateUtf8::IsControl(C))
	{
		return FReply::Unhandled();
	}
	// A value that is no Unicode scalar, such as a lone surrogate, has no valid UTF-8 form for
	// GetText to produce.
	if (!SlateUtf8::IsValidScalar(C))
	{
		C = SlateUtf8::ReplacementCharacter;
	}
	if (InsertAtCaret(std::u32string(1, C)))
	{
		NotifyChanged();
	}
	return FReply::Handled();
}

FReply SEditableTextBox::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton)
	{
		return FReply::Unhandled();
	}
	// The caret goes to the character boundary nearest the click.
	const float X = float(MouseEvent.GetScreenSpacePosition().X - MyGeometry.Position.X) - Padding.Left + ScrollX;
	// The search starts at boundary 0, and the strict comparison keeps the left one on a tie. With
	// boundaries at 0, 8 and 16 and X at 11, the distances are 11, 3 and 5, so the caret goes to
	// 1.
	int32 Best = 0;
	float BestDistance = std::fabs(X);
	for (int32 I = 1; I <= GetTextLength(); ++I)
	{
		const float Distance = std::fabs(PrefixWidth(I) - X);
		if (Distance < BestDistance)
		{
			Best = I;
			BestDistance = Distance;
		}
	}
	MoveCaret(Best, MouseEvent.IsShiftDown());
	return FReply::Handled();
}

FReply SEditableTextBox::OnFocusReceived(const FGeometry& MyGeometry, const FFocusEvent& InFocusEvent)
{
	TextWhenFocused = Chars;
	// A flag left from a commit whose focus request had no effect would otherwise swallow the
	// commit of the next real loss.
	bFocusLossFromCommit = false;
	if (bSelectAllTextWhenFocused)
	{
		SelectAllText();
	}
	return FReply::Handled();
}

void SEditableTextBox::OnFocusLost(const FFocusEvent& InFocusEvent)
{
	if (bFocusLossFromCommit)
	{
		bFocusLossFromCommit = false;
		return;
	}
	// Apart from the loss that Commit asked for, losing focus commits whatever the cause; the
	// cause only selects the kind.
	ETextCommit::Type Kind = ETextCommit::Default;
	switch (InFocusEvent.GetCause())
	{
	case EFocusCause::Mouse:
	case EFocusCause::Navigation:
	case EFocusCause::SetDirectly:
	case EFocusCause::OtherWidgetLostFocus:
		Kind = ETextCommit::OnUserMovedFocus;
		break;
	case EFocusCause::Cleared:
		Kind = ETextCommit::OnCleared;
		break;
	case EFocusCause::WindowActivate:
		Kind = ETextCommit::Default;
		break;
	}
	OnTextCommitted.ExecuteIfBound(GetText(), Kind);
}

float SEditableTextBox::PrefixWidth(int32 Count) const
{
	// Count is in code points but the measure takes a byte count, so the encoded size is passed:
	// "é" is one code point and two bytes.
	const std::string Prefix = SlateUtf8::Encode(std::u32string_view(Chars).substr(0, size_t(FMath::Clamp(Count, 0, GetTextLength()))));
	return FSlateFontMeasure::MeasurePrefix(FString(Prefix), int32(Prefix.size()), Font);
}

FVector2D SEditableTextBox::ComputeDesiredSize(float MaxWidth) const
{
	const FString Shown = Chars.empty() ? HintText.Get().ToString() : GetText().ToString();
	// The 2 extra pixels match those OnPaint holds back: text 50.3 wide asks for 53 plus padding,
	// leaving a view of 51, so it fits without scrolling.
	const float Width = std::ceil(float(FSlateFontMeasure::Measure(Shown, Font).X)) + 2.0f;
	return FVector2D(Width, FSlateFontMeasure::GetLineHeight(Font)) + Padding.GetDesiredSize();
}

int32 SEditableTextBox::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& CullingRect, FSlateWindowElementList& OutDrawElements, int32 LayerId) const
{
	const FSlateRect Outer = AllottedGeometry.GetLayoutRect();
	FSlateDrawElement::MakeRect(OutDrawElements, LayerId, Outer, CullingRect, BackgroundColor.Get().GetSpecifiedColor());
	FSlateDrawElement::MakeOutline(OutDrawElements, LayerId, Outer, CullingRect, HasKeyboardFocus() ? FLinearColor(0.85f, 0.7f, 0.3f, 1.0f) : FLinearColor(0.35f, 0.35f, 0.38f, 1.0f));

	const FGeometry Inner = AllottedGeometry.Inset(Padding);
	const FSlateRect TextClip = Inner.GetLayoutRect().IntersectionWith(CullingRect);
	const float LineHeight = FSlateFontMeasure::GetLineHeight(Font);
	// Rounding down keeps the centring offset a whole number of pixels.
	const float Top = float(Inner.Position.Y) + std::floor((float(Inner.Size.Y) - LineHeight) * 0.5f);
	const FLinearColor Foreground = ForegroundColor.Get().GetSpecifiedColor();

	// Keep the caret in view when the text is wider than the box.
	const float CaretX = PrefixWidth(Caret);
	const float ViewWidth = FMath::Max(1.0f, float(Inner.Size.X) - 2.0f);
	// Scrolls only as far as the caret requires. With the caret at 250 and a view of 100, ScrollX
	// must lie between 150 and 250: a value of 0 becomes 150, while 200 stays.
	ScrollX = FMath::Clamp(ScrollX, FMath::Max(0.0f, CaretX - ViewWidth), CaretX);
	const float Left = float(Inner.Position.X) - ScrollX;

	if (Chars.empty())
	{
		FSlateDrawElement::MakeText(OutDrawElements, LayerId + 1, FVector2D(Left, Top), HintText.Get().ToString(), Font, TextClip, FLinearColor(Foreground.R, Foreground.G, Foreground.B, Foreground.A * 0.45f));
	}
	else
	{
		if (AnyTextSelected() && HasKeyboardFocus())
		{
			// The highlight sits one layer below the text, so the letters stay readable over it.
			const FSlateRect Selection(Left + PrefixWidth(GetSelectionBegin()), Top, Left + PrefixWidth(GetSelectionEnd()), Top + LineHeight);
			FSlateDrawElement::MakeRect(OutDrawElements, LayerId + 1, Selection, TextClip, FLinearColor(0.2f, 0.4f, 0.85f, 0.6f));
		}
		FSlateDrawElement::MakeText(OutDrawElements, LayerId + 2, FVector2D(Left, Top), GetText().ToString(), Font, TextClip, Foreground);
	}
	if (HasKeyboardFocus())
	{
		const float X = std::floor(Left + CaretX);
		FSlateDrawElement::MakeRect(OutDrawElements, LayerId + 3, FSlateRect(X, Top, X + 1.0f, Top + LineHeight), TextClip, Foreground);
	}
	// The top layer is reported even when no caret was drawn, so the result does not depend on
	// focus.
	return LayerId + 3;
}
