/*
 * Unpacks a 2D vector into the two scalars PerlinNoise::Noise2D takes.
 */
#include "Math/PerlinNoise.h"

#include "Math/Vector.h"

float FMath::PerlinNoise2D(const FVector2D& Location)
{
	return PerlinNoise::Noise2D(Location.X, Location.Y);
}
