#pragma once

#include "Engine/Canvas.h"

// The engine's shared, read-only resources.
class UEngine
{
public:
	// The canvas's medium font: a handle the renderer draws with its proportional face (DejaVu Sans).
	// One for the process; it carries no state.
	static UFont* GetMediumFont();
};
