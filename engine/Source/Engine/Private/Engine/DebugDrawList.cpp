/*
 * Holds debug items, stamps each with an expiry time as it is added and drops the outdated ones.
 */
#include "Engine/DebugDrawList.h"

void FDebugDrawList::Add(FDebugDrawItem&& Item, double Now, float LifeTime)
{
	// A zero, negative or non-finite lifetime expires at the time of adding.
	Item.ExpireTime = Now + (LifeTime > 0.0f && std::isfinite(LifeTime) ? LifeTime : 0.0);
	Items.Add(std::move(Item));
}

void FDebugDrawList::Expire(double Now)
{
	// The strict comparison keeps an item with no lifetime until the clock moves past the time it
	// was added.
	Items.RemoveAll([Now](const FDebugDrawItem& Item) { return !Item.bPersistent && Item.ExpireTime < Now; });
}

int32 FDebugDrawList::CountKind(EDebugDrawKind Kind) const
{
	int32 Count = 0;
	for (const FDebugDrawItem& Item : Items)
	{
		Count += Item.Kind == Kind ? 1 : 0;
	}
	return Count;
}
