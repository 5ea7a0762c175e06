/*
 * Turns mouse and keyboard input into one click callback and paints the button's background
 * beneath its content. A left press sets bIsPressed and captures the mouse; the release clears it,
 * clicks if the pointer is still over the button, and gives the capture back. Enter and the space
 * bar go straight to the same Click, whose reply is passed on to the sender of the event.
 */
#include "Widgets/Input/SButton.h"

#include "Rendering/DrawElements.h"
#include "Widgets/Text/STextBlock.h"

void SButton::Construct(const FArguments& InArgs)
{
	OnClicked = InArgs._OnClicked;
	ButtonColorAndOpacity = InArgs._ButtonColorAndOpacity;
	bIsFocusable = InArgs._IsFocusable;
	TSharedRef<SWidget> Content = InArgs._Content.Widget;
	// Explicit content wins; the text is used only when no content was given.
	if (Content == SNullWidget::NullWidget && InArgs._Text.IsSet())
	{
		Content = SNew(STextBlock).Text(InArgs._Text).Font(InArgs._TextFont);
	}
	ChildSlot.Padding(InArgs._ContentPadding).HAlign(InArgs._HAlign).VAlign(InArgs._VAlign)[Content];
}

void SButton::SetContent(const TSharedRef<SWidget>& InContent)
{
	ChildSlot[InContent];
	AdoptChild(InContent);
}

FReply SButton::Click()
{
	if (!OnClicked.IsBound())
	{
		// Unhandled lets Enter or the space bar go on to the parents when nothing is bound.
		return FReply::Unhandled();
	}
	return OnClicked.Execute();
}

FReply SButton::OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent)
{
	if (InKeyEvent.GetKey() != EKeys::Enter && InKeyEvent.GetKey() != EKeys::SpaceBar)
	{
		return FReply::Unhandled();
	}
	// A held key clicks once; its repeats are kept from the parents all the same.
	if (InKeyEvent.IsRepeat())
	{
		return OnClicked.IsBound() ? FReply::Handled() : FReply::Unhandled();
	}
	return Click();
}

FReply SButton::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton)
	{
		return FReply::Unhandled();
	}
	bIsPressed = true;
	// The capture brings the release here even after the pointer has left the button, so
	// bIsPressed gets cleared.
	return FReply::Handled().CaptureMouse(SharedThis(this));
}

FReply SButton::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton || !bIsPressed)
	{
		return FReply::Unhandled();
	}
	// Cleared before the handler runs, so the handler meets a button that is already released.
	bIsPressed = false;
	FReply Reply = FReply::Handled();
	if (MyGeometry.IsUnderLocation(MouseEvent.GetScreenSpacePosition()))
	{
		const FReply Clicked = Click();
		if (Clicked.IsEventHandled())
		{
			// An unhandled click keeps the plain Handled reply, since the press was taken here;
			// the capture is released either way.
			Reply = Clicked;
		}
	}
	return Reply.ReleaseMouseCapture();
}

int32 SButton::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& CullingRect, FSlateWindowElementList& OutDrawElements, int32 LayerId) const
{
	FLinearColor Fill = bIsPressed ? FLinearColor(0.08f, 0.08f, 0.09f, 1.0f) : (IsHovered() ? FLinearColor(0.26f, 0.26f, 0.28f, 1.0f) : FLinearColor(0.16f, 0.16f, 0.17f, 1.0f));
	// The tint multiplies the state colour, so pressed and hovered stay distinguishable under it.
	Fill = Fill * ButtonColorAndOpacity.Get().GetSpecifiedColor();
	const FSlateRect R = AllottedGeometry.GetLayoutRect();
	FSlateDrawElement::MakeRect(OutDrawElements, LayerId, R, CullingRect, Fill);
	if (HasKeyboardFocus())
	{
		FSlateDrawElement::MakeOutline(OutDrawElements, LayerId, R, CullingRect, FLinearColor(0.85f, 0.7f, 0.3f, 1.0f));
	}
	return SWidget::OnPaint(Args, AllottedGeometry, CullingRect, OutDrawElements, LayerId);
}
