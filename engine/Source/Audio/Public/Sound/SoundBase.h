#pragma once

#include "UObject/Object.h"

// Anything an audio component can play.
class USoundBase : public UObject
{
	GENERATED_BODY(USoundBase, UObject)

public:
	// Seconds; a looping sound is never finished by its length.
	float Duration = 0.0f;

	virtual float GetDuration() const { return Duration; }
	virtual bool IsLooping() const { return false; }
	// Procedural sounds are fed while they play and never end by themselves.
	virtual bool IsProcedural() const { return false; }
};
