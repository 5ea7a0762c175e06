#include "Engine/Engine.h"

UFont* UEngine::GetMediumFont()
{
	// Never destroyed: canvas items may point at it until the process ends.
	static UFont* const Medium = NewObject<UFont>(nullptr, UFont::StaticClass(), FName("MediumFont"));
	return Medium;
}
