#pragma once

#include "Containers/Map.h"
#include "Engine/GameViewportClient.h"
#include "Framework/Application/WidgetLayer.h"
#include "InputCoreTypes.h"

// The viewport of a copy that shows widgets: one widget layer over the game's view. The engine loop
// hands every window event to it before the player's input; a true answer means the game skips it.
class USlateGameViewportClient : public UGameViewportClient
{
	GENERATED_BODY(USlateGameViewportClient, UGameViewportClient)

public:
	void AddViewportWidgetContent(const TSharedRef<SWidget>& Widget, int32 ZOrder = 0) override;
	void RemoveViewportWidgetContent(const TSharedRef<SWidget>& Widget) override;
	bool HasViewportWidgetContent(const TSharedRef<SWidget>& Widget) const override;
	void SetKeyboardFocus(const TSharedPtr<SWidget>& Widget) override;
	void ClearKeyboardFocus() override;

	// A key's auto-repeats go where its first press went: a held key whose press reached the game (the
	// Enter that opens the chat line) never types into a widget focused meanwhile.
	bool ProcessKeyDown(const FKey& Key, bool bIsRepeat);
	bool ProcessKeyUp(const FKey& Key);
	bool ProcessTextInput(const FString& Utf8Text);

	FWidgetLayer& GetLayer() { return Layer; }
	const FWidgetLayer& GetLayer() const { return Layer; }

private:
	FWidgetLayer Layer;
	TSet<FName> KeysHeldByGame;
};
