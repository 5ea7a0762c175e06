#pragma once

#include "CoreMinimal.h"

enum class EDebugDrawKind : uint8
{
	Line,
	Arrow,
	Sphere,
	Circle,
	Cone,
	Box,
	Point,
	String,
};

// One debug shape, kept as the line segments it draws (pairs of points) plus, for strings, the text.
struct FDebugDrawItem
{
	EDebugDrawKind Kind = EDebugDrawKind::Line;
	TArray<FVector> Segments;
	FVector Location;
	FString Text;
	FColor Color = FColor::White;
	float Thickness = 0.0f;
	float FontScale = 1.0f;
	bool bDrawShadow = false;
	bool bPersistent = false;
	uint8 DepthPriority = 0;
	// World time after which it is gone (never for persistent items).
	double ExpireTime = 0.0;
};

// The debug drawing of one world: a timed list the renderer draws each frame.
class FDebugDrawList
{
public:
	// LifeTime <= 0 without bPersistent lasts one frame.
	void Add(FDebugDrawItem&& Item, double Now, float LifeTime);
	// Drops what has run out.
	void Expire(double Now);
	void Flush() { Items.Reset(); }
	const TArray<FDebugDrawItem>& GetItems() const { return Items; }
	int32 Num() const { return Items.Num(); }
	int32 CountKind(EDebugDrawKind Kind) const;

private:
	TArray<FDebugDrawItem> Items;
};
