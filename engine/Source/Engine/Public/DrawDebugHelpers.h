/*
 * Free functions that hand debug shapes to a world for drawing. Each takes the world first and
 * ends with optional drawing settings, so a call with only the geometry and colour works for most
 * shapes. Lifetime follows the world's list: zero or less without the persistent flag lasts one
 * frame, which is what the defaults of -1 and false ask for.
 */
#pragma once

#include "CoreMinimal.h"

// Only pointers to these are passed here, so callers need no world or actor header to include this
// one.
class UWorld;
class AActor;

// Debug shapes go to the world's debug draw list; a null world draws nothing.
void DrawDebugLine(const UWorld* InWorld, const FVector& LineStart, const FVector& LineEnd, const FColor& Color, bool bPersistentLines = false, float LifeTime = -1.0f, uint8 DepthPriority = 0, float Thickness = 0.0f);
void DrawDebugPoint(const UWorld* InWorld, const FVector& Position, float Size, const FColor& PointColor, bool bPersistentLines = false, float LifeTime = -1.0f, uint8 DepthPriority = 0);
void DrawDebugDirectionalArrow(const UWorld* InWorld, const FVector& LineStart, const FVector& LineEnd, float ArrowSize, const FColor& Color, bool bPersistentLines = false, float LifeTime = -1.0f, uint8 DepthPriority = 0, float Thickness = 0.0f);
void DrawDebugBox(const UWorld* InWorld, const FVector& Center, const FVector& Extent, const FColor& Color, bool bPersistentLines = false, float LifeTime = -1.0f, uint8 DepthPriority = 0, float Thickness = 0.0f);
void DrawDebugSphere(const UWorld* InWorld, const FVector& Center, float Radius, int32 Segments, const FColor& Color, bool bPersistentLines = false, float LifeTime = -1.0f, uint8 DepthPriority = 0, float Thickness = 0.0f);
// A flat circle in the plane of YAxis and ZAxis.
void DrawDebugCircle(const UWorld* InWorld, const FVector& Center, float Radius, int32 Segments, const FColor& Color, bool bPersistentLines, float LifeTime, uint8 DepthPriority, float Thickness, FVector YAxis, FVector ZAxis, bool bDrawAxis = true);
// AngleWidth and AngleHeight are separate, so the cone's cross-section need not be round;
// Direction gives the axis and Length the reach along it.
void DrawDebugCone(const UWorld* InWorld, const FVector& Origin, const FVector& Direction, float Length, float AngleWidth, float AngleHeight, int32 NumSides, const FColor& Color, bool bPersistentLines = false, float LifeTime = -1.0f, uint8 DepthPriority = 0, float Thickness = 0.0f);
// Text at a world position (relative to TestBaseActor when given).
void DrawDebugString(const UWorld* InWorld, const FVector& TextLocation, const FString& Text, AActor* TestBaseActor = nullptr, const FColor& TextColor = FColor::White, float Duration = -1.0f, bool bDrawShadow = false, float FontScale = 1.0f);
// Persistent items have no expiry time, so the passing of world time alone does not remove them
// from the list.
void FlushPersistentDebugLines(const UWorld* InWorld);
