/*
 * Prints the failed expression and its location, then aborts the process.
 */
#include "CoreTypes.h"

#include <cstdio>
#include <cstdlib>

void BmCheckFailed(const char* Expr, const char* File, int Line)
{
	std::fprintf(stderr, "Assertion failed: %s [%s:%d]\n", Expr, File, Line);
	std::fflush(stderr);
	std::abort();
}
