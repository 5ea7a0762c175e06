/*
 * Passes widgets, focus and input to one widget layer and remembers which held keys the game
 * received. A first press that no widget takes is recorded, and the record lasts until the key is
 * released or a later press is taken.
 */
#include "Framework/Application/SlateGameViewportClient.h"

void USlateGameViewportClient::AddViewportWidgetContent(const TSharedRef<SWidget>& Widget, int32 ZOrder)
{
	Layer.AddWidget(Widget, ZOrder);
}

void USlateGameViewportClient::RemoveViewportWidgetContent(const TSharedRef<SWidget>& Widget)
{
	Layer.RemoveWidget(Widget);
}

bool USlateGameViewportClient::HasViewportWidgetContent(const TSharedRef<SWidget>& Widget) const
{
	return Layer.HasWidget(Widget);
}

void USlateGameViewportClient::SetKeyboardFocus(const TSharedPtr<SWidget>& Widget)
{
	Layer.SetKeyboardFocus(Widget);
}

void USlateGameViewportClient::ClearKeyboardFocus()
{
	Layer.ClearKeyboardFocus();
}

bool USlateGameViewportClient::ProcessKeyDown(const FKey& Key, bool bIsRepeat)
{
	if (bIsRepeat)
	{
		// Repeats follow the first press. If the game got the press and a widget then gains focus,
		// the repeats still return false and never reach that widget.
		return !KeysHeldByGame.Contains(Key.GetFName()) && Layer.ProcessKeyDown(Key, true);
	}
	const bool bTaken = Layer.ProcessKeyDown(Key, false);
	if (bTaken)
	{
		KeysHeldByGame.Remove(Key.GetFName());
	}
	else
	{
		KeysHeldByGame.Add(Key.GetFName());
	}
	return bTaken;
}

bool USlateGameViewportClient::ProcessKeyUp(const FKey& Key)
{
	KeysHeldByGame.Remove(Key.GetFName());
	return Layer.ProcessKeyUp(Key);
}

bool USlateGameViewportClient::ProcessTextInput(const FString& Utf8Text)
{
	return Layer.ProcessTextInput(Utf8Text);
}
