#pragma once

#include "CoreMinimal.h"

class ACharacter;
class UGameInstance;

// The pack-load text of the copy: empty when a pack is loaded. With no pack and no kept problem it
// first tries the sample pack beside the project folder.
FString PackLoadMessage(UGameInstance* GameInstance);

// Stands a character on the ground below it: the built world's terrain height, else whatever
// world-static surface a straight line down finds (it stays where it is without one).
void SnapToGround(ACharacter* Character);
