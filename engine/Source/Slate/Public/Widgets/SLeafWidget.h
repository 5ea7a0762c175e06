#pragma once

#include "Widgets/DeclarativeSyntaxSupport.h"

// A widget without children (text, a caret box).
class SLeafWidget : public SWidget
{
};
