#pragma once

#include "CoreMinimal.h"
#include "RpgTypes.h"

class UWorld;

// Combat feedback drawn with the engine's debug drawing. The senders below build one FRpgDebugShape and
// hand it to SendDebugShape, which shows it on every copy (or only here). They share names with the
// engine's debug-draw calls but not parameters: pass Seconds and Thickness as floats.

void DrawDebugLine(const UWorld* World, const FVector& A, const FVector& B, const FColor& Color, float Seconds, float Thickness);
void DrawDebugText(const UWorld* World, const FVector& Location, const FString& Text, const FColor& Color, float Seconds, float Scale);
void DrawDebugSphere(const UWorld* World, const FVector& Centre, float Radius, const FColor& Color, float Seconds);
void DrawDebugCircle(const UWorld* World, const FVector& Centre, float Radius, const FColor& Color, float Seconds, float Thickness);
void DrawDebugArrow(const UWorld* World, const FVector& A, const FVector& B, float HeadSize, const FColor& Color, float Seconds, float Thickness);
// HalfAngle in radians.
void DrawDebugCone(const UWorld* World, const FVector& Origin, const FVector& Direction, float Length, float HalfAngle, const FColor& Color, float Seconds);

// Draws one record on this copy; nothing without a world or on a dedicated server.
void DrawDebugShapeLocal(const UWorld* World, const FRpgDebugShape& Shape);

// The records the senders send: only the fields of their kind are set, the rest keep their defaults.
namespace RpgDebugShapes
{
FRpgDebugShape Line(const FVector& A, const FVector& B, const FColor& Color, float Seconds, float Thickness);
FRpgDebugShape Text(const FVector& Location, const FString& Text, const FColor& Color, float Seconds, float Scale);
FRpgDebugShape Sphere(const FVector& Centre, float Radius, const FColor& Color, float Seconds);
FRpgDebugShape Circle(const FVector& Centre, float Radius, const FColor& Color, float Seconds, float Thickness);
FRpgDebugShape Arrow(const FVector& A, const FVector& B, float HeadSize, const FColor& Color, float Seconds, float Thickness);
FRpgDebugShape Cone(const FVector& Origin, const FVector& Direction, float Length, float HalfAngle, const FColor& Color, float Seconds);
} // namespace RpgDebugShapes
