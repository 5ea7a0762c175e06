/*
 * Provides a map and a set that iterate in order of first insertion but find a key by hash. Each
 * holds its elements in an array and, beside it, an unordered_map from key to array position, and
 * the two must always agree. Adding appends to both, while removing or sorting shifts positions
 * and so refills the whole position table. Pointers and references handed out lead into the array,
 * so use them before the next add, removal or sort.
 */
#pragma once

#include "Containers/Array.h"
#include "CoreTypes.h"

#include <functional>
#include <unordered_map>
#include <utility>

template <typename K, typename V>
struct TPair
{
	K Key;
	V Value;

	TPair() = default;
	TPair(const K& InKey, const V& InValue) : Key(InKey), Value(InValue) {}
	TPair(K&& InKey, V&& InValue) : Key(std::move(InKey)), Value(std::move(InValue)) {}
	bool operator==(const TPair& Other) const { return Key == Other.Key && Value == Other.Value; }
};

template <typename A, typename B>
using TTuple = TPair<A, B>;

// A map that keeps its pairs in the order they were first added.
template <typename K, typename V>
class TMap
{
public:
	using PairType = TPair<K, V>;

	int32 Num() const { return Pairs.Num(); }
	bool IsEmpty() const { return Pairs.IsEmpty(); }

	V& Add(const K& Key, const V& Value) { return Emplace(K(Key), V(Value)); }
	V& Add(const K& Key, V&& Value) { return Emplace(K(Key), std::move(Value)); }
	V& Add(const K& Key) { return Emplace(K(Key), V()); }
	// Adding an existing key overwrites its value but keeps its position and the key first stored.
	// With FString keys, which compare without case, adding "foo" after "Foo" leaves "Foo" in
	// place.
	V& Emplace(K&& Key, V&& Value)
	{
		auto It = Index.find(Key);
		if (It != Index.end())
		{
			PairType& Pair = Pairs[It->second];
			Pair.Value = std::move(Value);
			return Pair.Value;
		}
		const int32 At = Pairs.Num();
		// The index takes its copy of Key before the next line moves from it; swapped, it could
		// record an emptied key.
		Index.emplace(Key, At);
		Pairs.Emplace(std::move(Key), std::move(Value));
		return Pairs[At].Value;
	}
	V& FindOrAdd(const K& Key)
	{
		if (V* Found = Find(Key))
		{
			return *Found;
		}
		return Add(Key);
	}
	V* Find(const K& Key)
	{
		auto It = Index.find(Key);
		return It == Index.end() ? nullptr : &Pairs[It->second].Value;
	}
	const V* Find(const K& Key) const
	{
		auto It = Index.find(Key);
		return It == Index.end() ? nullptr : &Pairs[It->second].Value;
	}
	// A missing key yields a default V, so the result can't tell absence from a stored default;
	// Find can.
	V FindRef(const K& Key) const
	{
		const V* Found = Find(Key);
		return Found ? *Found : V();
	}
	V& FindChecked(const K& Key)
	{
		V* Found = Find(Key);
		check(Found);
		return *Found;
	}
	const V& FindChecked(const K& Key) const
	{
		const V* Found = Find(Key);
		check(Found);
		return *Found;
	}
	// Scans the pairs in order, so it takes linear time and gives the earliest key when several
	// share the value.
	const K* FindKey(const V& Value) const
	{
		for (const PairType& Pair : Pairs)
		{
			if (Pair.Value == Value)
			{
				return &Pair.Key;
			}
		}
		return nullptr;
	}
	bool Contains(const K& Key) const { return Index.find(Key) != Index.end(); }
	// Unlike std::unordered_map, indexing never inserts: a missing key fails the check.
	V& operator[](const K& Key) { return FindChecked(Key); }
	const V& operator[](const K& Key) const { return FindChecked(Key); }

	int32 Remove(const K& Key)
	{
		auto It = Index.find(Key);
		if (It == Index.end())
		{
			return 0;
		}
		Pairs.RemoveAt(It->second);
		RebuildIndex();
		return 1;
	}
	bool RemoveAndCopyValue(const K& Key, V& OutValue)
	{
		V* Found = Find(Key);
		if (!Found)
		{
			return false;
		}
		// The value is moved out first, because Remove then drops the pair that Found points into.
		OutValue = std::move(*Found);
		Remove(Key);
		return true;
	}
	template <typename Pred>
	int32 RemoveAll(Pred Predicate)
	{
		const int32 Removed = Pairs.RemoveAll(Predicate);
		if (Removed > 0)
		{
			RebuildIndex();
		}
		return Removed;
	}
	void Empty()
	{
		Pairs.Empty();
		Index.clear();
	}
	void Reset() { Empty(); }

	int32 GetKeys(TArray<K>& OutKeys) const
	{
		OutKeys.Reset();
		for (const PairType& Pair : Pairs)
		{
			OutKeys.Add(Pair.Key);
		}
		return OutKeys.Num();
	}
	void GenerateKeyArray(TArray<K>& OutKeys) const { GetKeys(OutKeys); }
	void GenerateValueArray(TArray<V>& OutValues) const
	{
		OutValues.Reset();
		for (const PairType& Pair : Pairs)
		{
			OutValues.Add(Pair.Value);
		}
	}

	template <typename Pred>
	void KeySort(Pred Predicate)
	{
		Pairs.StableSort([&Predicate](const PairType& A, const PairType& B) { return Predicate(A.Key, B.Key); });
		RebuildIndex();
	}
	template <typename Pred>
	void ValueSort(Pred Predicate)
	{
		Pairs.StableSort([&Predicate](const PairType& A, const PairType& B) { return Predicate(A.Value, B.Value); });
		RebuildIndex();
	}

	bool operator==(const TMap& Other) const { return Pairs == Other.Pairs; }

	// Values may be changed through these iterators, but not keys: Index holds its own copy of
	// each key and would no longer match.
	auto begin() { return Pairs.begin(); }
	auto end() { return Pairs.end(); }
	auto begin() const { return Pairs.begin(); }
	auto end() const { return Pairs.end(); }

private:
	void RebuildIndex()
	{
		// Removing B from A, B, C moves C from position 2 to 1, so the old numbers can't be kept.
		Index.clear();
		for (int32 i = 0; i < Pairs.Num(); ++i)
		{
			Index.emplace(Pairs[i].Key, i);
		}
	}

	TArray<PairType> Pairs;
	std::unordered_map<K, int32> Index;
};

// A set that keeps its elements in the order they were first added.
template <typename T>
class TSet
{
public:
	TSet() = default;
	TSet(std::initializer_list<T> Items)
	{
		for (const T& Item : Items)
		{
			Add(Item);
		}
	}
	explicit TSet(const TArray<T>& Items)
	{
		// Items is the parameter here and hides the member of that name; Add fills the member and
		// drops duplicates.
		for (const T& Item : Items)
		{
			Add(Item);
		}
	}

	int32 Num() const { return Items.Num(); }
	bool IsEmpty() const { return Items.IsEmpty(); }
	void Add(const T& Item, bool* bAlreadyInSet = nullptr)
	{
		const bool bFound = Contains(Item);
		if (bAlreadyInSet)
		{
			*bAlreadyInSet = bFound;
		}
		if (!bFound)
		{
			// Items.Num() is read before the append, so it is the position the new element is
			// about to take.
			Index.emplace(Item, Items.Num());
			Items.Add(Item);
		}
	}
	void Append(const TArray<T>& Other)
	{
		for (const T& Item : Other)
		{
			Add(Item);
		}
	}
	bool Contains(const T& Item) const { return Index.find(Item) != Index.end(); }
	const T* Find(const T& Item) const
	{
		auto It = Index.find(Item);
		return It == Index.end() ? nullptr : &Items[It->second];
	}
	int32 Remove(const T& Item)
	{
		auto It = Index.find(Item);
		if (It == Index.end())
		{
			return 0;
		}
		Items.RemoveAt(It->second);
		Index.clear();
		for (int32 i = 0; i < Items.Num(); ++i)
		{
			Index.emplace(Items[i], i);
		}
		return 1;
	}
	void Empty()
	{
		Items.Empty();
		Index.clear();
	}
	void Reset() { Empty(); }
	TArray<T> Array() const { return Items; }

	auto begin() const { return Items.begin(); }
	auto end() const { return Items.end(); }

private:
	TArray<T> Items;
	std::unordered_map<T, int32> Index;
};
