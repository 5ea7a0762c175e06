#pragma once

#include "Engine/World.h"

// Walks a world's actors of class T in spawn order. The list is taken when the iterator is made;
// actors destroyed while walking are skipped, actors spawned while walking are not visited.
template <typename T>
class TActorIterator
{
public:
	explicit TActorIterator(const UWorld* World, UClass* Class = T::StaticClass())
	{
		if (World)
		{
			for (AActor* Actor : World->GetActorListOfClassInternal(Class))
			{
				if (Actor && IsValid(Actor) && !Actor->IsActorBeingDestroyed())
				{
					Actors.Add(TWeakObjectPtr<AActor>(Actor));
				}
			}
		}
		SkipGone();
	}

	explicit operator bool() const { return Index < Actors.Num(); }
	T* operator*() const { return static_cast<T*>(Actors[Index].Get()); }
	T* operator->() const { return **this; }
	TActorIterator& operator++()
	{
		++Index;
		SkipGone();
		return *this;
	}

private:
	void SkipGone()
	{
		while (Index < Actors.Num() && (!Actors[Index].IsValid() || Actors[Index]->IsActorBeingDestroyed()))
		{
			++Index;
		}
	}

	TArray<TWeakObjectPtr<AActor>> Actors;
	int32 Index = 0;
};

// All actors of class T in spawn order.
template <typename T>
TArray<T*> GetActorsOfClass(const UWorld* World)
{
	TArray<T*> Out;
	for (TActorIterator<T> It(World); It; ++It)
	{
		Out.Add(*It);
	}
	return Out;
}
