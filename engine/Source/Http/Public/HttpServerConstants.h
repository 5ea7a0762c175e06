/*
 * Gives the HTTP server its request verbs as combinable bit flags and its answers as numeric HTTP
 * status codes.
 */
#pragma once

#include "CoreTypes.h"

// Verbs a route answers; a route may take several (bit flags).
enum class EHttpServerRequestVerbs : uint16
{
	VERB_NONE = 0,
	VERB_GET = 1 << 0,
	VERB_POST = 1 << 1,
	VERB_PUT = 1 << 2,
	VERB_PATCH = 1 << 3,
	VERB_DELETE = 1 << 4,
	VERB_OPTIONS = 1 << 5,
};

// An enum class has no bit operators of its own, so both sides go through uint16: GET (1) | POST
// (2) gives 3.
constexpr EHttpServerRequestVerbs operator|(EHttpServerRequestVerbs A, EHttpServerRequestVerbs B)
{
	return static_cast<EHttpServerRequestVerbs>(static_cast<uint16>(A) | static_cast<uint16>(B));
}
constexpr EHttpServerRequestVerbs operator&(EHttpServerRequestVerbs A, EHttpServerRequestVerbs B)
{
	return static_cast<EHttpServerRequestVerbs>(static_cast<uint16>(A) & static_cast<uint16>(B));
}
// One shared bit is enough: 3 (GET and POST) against POST (2) is true. VERB_NONE on either side
// gives false.
constexpr bool EnumHasAnyFlags(EHttpServerRequestVerbs Flags, EHttpServerRequestVerbs Contains)
{
	return (Flags & Contains) != EHttpServerRequestVerbs::VERB_NONE;
}

enum class EHttpServerResponseCodes : uint16
{
	Ok = 200,
	Created = 201,
	NoContent = 204,
	BadRequest = 400,
	Forbidden = 403,
	NotFound = 404,
	BadMethod = 405,
	RequestTimeout = 408,
	RequestTooLarge = 413,
	ServerError = 500,
	NotSupported = 501,
	ServiceUnavail = 503,
};
