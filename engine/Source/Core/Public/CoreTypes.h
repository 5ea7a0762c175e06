/*
 * Defines the fixed-width integer names, search options and assertion macros that the containers,
 * strings and delegates build on.
 */
#pragma once

#include <cstddef>
#include <cstdint>

using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;
using TCHAR = char;
using ANSICHAR = char;
using UTF8CHAR = char;

// Text is UTF-8 throughout, so a text literal needs no widening.
#define TEXT(x) x

inline constexpr int32 INDEX_NONE = -1;

namespace ESearchCase
{
enum Type
{
	CaseSensitive,
	IgnoreCase,
};
}

namespace ESearchDir
{
enum Type
{
	FromStart,
	FromEnd,
};
}

[[noreturn]] void BmCheckFailed(const char* Expr, const char* File, int Line);

#define check(expr) do { if (!(expr)) { BmCheckFailed(#expr, __FILE__, __LINE__); } } while (0)
// The message arguments are dropped without being evaluated, so they must not have side effects
// the caller relies on.
#define checkf(expr, ...) check(expr)
#define ensure(expr) (static_cast<bool>(expr))
