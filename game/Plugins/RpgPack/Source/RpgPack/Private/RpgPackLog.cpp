/*
 * Defines the log category for messages about loading Game Packs.
 */
#include "RpgPackLog.h"

DEFINE_LOG_CATEGORY(LogRpgPack);
