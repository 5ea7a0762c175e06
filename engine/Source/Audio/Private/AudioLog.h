/*
 * Declares the log category under which the OpenAL backend reports voice failures.
 */
#pragma once

#include "CoreMinimal.h"

DECLARE_LOG_CATEGORY_EXTERN(LogAudio, Log, All);
