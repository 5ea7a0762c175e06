#pragma once

#include "CoreMinimal.h"

// Every line the game module writes goes to this category.
DECLARE_LOG_CATEGORY_EXTERN(LogQuenmire, Log, All);
