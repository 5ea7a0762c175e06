#include "RpgPackTypes.h"

#include <type_traits>

// The subsystem replaces its pack by move and hands out deep copies: both must stay plain value semantics.
static_assert(std::is_copy_constructible_v<FRpgPack> && std::is_copy_assignable_v<FRpgPack>);
static_assert(std::is_move_constructible_v<FRpgPack> && std::is_move_assignable_v<FRpgPack>);
