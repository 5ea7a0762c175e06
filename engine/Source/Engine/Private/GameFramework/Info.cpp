/*
 * Rules out ticking by default for AInfo and classes derived from it.
 */
#include "GameFramework/Info.h"

AInfo::AInfo()
{
	PrimaryActorTick.bCanEverTick = false;
}
