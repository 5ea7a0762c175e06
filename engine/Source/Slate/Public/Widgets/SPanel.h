#pragma once

#include "Widgets/SlotBase.h"

// A widget with any number of slots.
class SPanel : public SWidget
{
};
