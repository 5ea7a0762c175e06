#pragma once

#include "CoreMinimal.h"
#include "Engine/GameInstance.h"
#include "GameFramework/Actor.h"
#include "RpgPackSubsystem.h"

// The HUD's recurring colours (linear RGBA) and its way to the Game Pack, shared by the frame and
// its panels.
namespace RpgHUDColors
{
inline const FLinearColor White(1.0f, 1.0f, 1.0f, 1.0f);
inline const FLinearColor Grey(0.6f, 0.6f, 0.6f, 1.0f);
inline const FLinearColor Backing(0.0f, 0.0f, 0.0f, 0.55f);
inline const FLinearColor HealthRed(0.8f, 0.15f, 0.12f, 1.0f);
inline const FLinearColor ResourceBlue(0.2f, 0.45f, 0.95f, 1.0f);
inline const FLinearColor Gold(0.85f, 0.7f, 0.2f, 1.0f);
inline const FLinearColor CastOrange(1.0f, 0.55f, 0.15f, 1.0f);
inline const FLinearColor Highlight(1.0f, 0.85f, 0.2f, 1.0f);
inline const FLinearColor MessageColor(0.9f, 0.9f, 0.8f, 1.0f);

inline const URpgPackSubsystem* PacksOf(const AActor* Actor)
{
	const UGameInstance* GameInstance = Actor ? Actor->GetGameInstance() : nullptr;
	return GameInstance ? GameInstance->GetSubsystem<URpgPackSubsystem>() : nullptr;
}
} // namespace RpgHUDColors
