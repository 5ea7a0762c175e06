#pragma once

#include "CoreMinimal.h"

// How a text box's edit ended. Default: implicitly, the window lost focus. OnEnter: the user pressed
// Enter. OnUserMovedFocus: the user moved the focus elsewhere (clicked away, focus set to another
// widget). OnCleared: the focus was cleared (the box left the layer, focus taken by nobody) or Escape
// reverted the text.
namespace ETextCommit
{
enum Type : uint8
{
	Default,
	OnEnter,
	OnUserMovedFocus,
	OnCleared,
};
}

// Why the keyboard focus changed.
enum class EFocusCause : uint8
{
	Mouse,
	Navigation,
	SetDirectly,
	Cleared,
	OtherWidgetLostFocus,
	WindowActivate,
};

enum EHorizontalAlignment : uint8
{
	HAlign_Fill,
	HAlign_Left,
	HAlign_Center,
	HAlign_Right,
};

enum EVerticalAlignment : uint8
{
	VAlign_Fill,
	VAlign_Top,
	VAlign_Center,
	VAlign_Bottom,
};

enum EOrientation : uint8
{
	Orient_Horizontal,
	Orient_Vertical,
};

namespace ETextJustify
{
enum Type : uint8
{
	Left,
	Center,
	Right,
};
}
