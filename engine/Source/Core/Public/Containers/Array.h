/*
 * Wraps std::vector in an array type with int32 indices and an INDEX_NONE result for failed
 * searches. Elements live in slots: for most types the slot is the element itself, while bool gets
 * a one-byte struct, and TSlot::Ref turns either into a plain reference. Members that hand an
 * element to a caller or a predicate go through Ref, so code outside sees T and not the slot.
 * Growth may move the storage, which invalidates references, pointers and iterators obtained
 * earlier.
 */
#pragma once

#include "CoreTypes.h"

#include <algorithm>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

namespace BmArray
{
// std::vector<bool> packs bits and hands out proxies, so a bool& into it can't exist: bools are kept
// one to a byte instead, and the array hands out references to them like to any other element.
template <typename T>
struct TSlot
{
	using Type = T;
	static T& Ref(T& Slot) { return Slot; }
	static const T& Ref(const T& Slot) { return Slot; }
};
template <>
struct TSlot<bool>
{
	struct Type
	{
		bool Value = false;
		Type() = default;
		// Implicit, so the vector can build slots straight from bool values.
		Type(bool In) : Value(In) {}
		// Defaulting this also supplies ==, so bool arrays can be both sorted and compared.
		auto operator<=>(const Type&) const = default;
	};
	// GetData and the bool iterators reinterpret the slots as bool, which depends on this layout.
	static_assert(sizeof(Type) == sizeof(bool) && std::is_standard_layout_v<Type>, "bool slots must lie like a bool array");
	static bool& Ref(Type& Slot) { return Slot.Value; }
	static const bool& Ref(const Type& Slot) { return Slot.Value; }
};
} // namespace BmArray

// A growable array of values, indexed by int32.
template <typename T>
class TArray
{
	using Slot = BmArray::TSlot<T>;
	static constexpr bool bBoolSlots = std::is_same_v<T, bool>;

public:
	using ElementType = T;
	using Storage = std::vector<typename Slot::Type>;
	using iterator = std::conditional_t<bBoolSlots, T*, typename Storage::iterator>;
	using const_iterator = std::conditional_t<bBoolSlots, const T*, typename Storage::const_iterator>;

	TArray() = default;
	TArray(std::initializer_list<T> Items) : Data(Items.begin(), Items.end()) {}
	// Copies Count elements, so Ptr must cover that many and Count must not be negative.
	TArray(const T* Ptr, int32 Count) : Data(Ptr, Ptr + Count) {}
	template <typename It>
	TArray(It First, It Last) : Data(First, Last) {}

	// Sizes are reported in 32 bits, so an array should stay within INT32_MAX elements.
	int32 Num() const { return static_cast<int32>(Data.size()); }
	bool IsEmpty() const { return Data.empty(); }
	bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Num(); }
	int32 Max() const { return static_cast<int32>(Data.capacity()); }

	T& operator[](int32 Index)
	{
		// Rejects negative indices before the cast to size_t would turn them into huge ones.
		check(IsValidIndex(Index));
		return Slot::Ref(Data[static_cast<size_t>(Index)]);
	}
	const T& operator[](int32 Index) const
	{
		check(IsValidIndex(Index));
		return Slot::Ref(Data[static_cast<size_t>(Index)]);
	}

	// A bool slot and its one member share an address.
	T* GetData() { return reinterpret_cast<T*>(Data.data()); }
	const T* GetData() const { return reinterpret_cast<const T*>(Data.data()); }

	// Counts backwards: 0 is the last element, 1 the one before. On an empty array the index
	// becomes -1 and fails the check in operator[].
	T& Last(int32 IndexFromEnd = 0) { return (*this)[Num() - 1 - IndexFromEnd]; }
	const T& Last(int32 IndexFromEnd = 0) const { return (*this)[Num() - 1 - IndexFromEnd]; }
	T& Top() { return Last(); }
	const T& Top() const { return Last(); }

	// Returns the index of the new element. Item may refer to an element of this same array, since
	// push_back allows for that.
	int32 Add(const T& Item)
	{
		Data.push_back(Item);
		return Num() - 1;
	}
	int32 Add(T&& Item)
	{
		Data.push_back(std::move(Item));
		return Num() - 1;
	}
	template <typename... Args>
	int32 Emplace(Args&&... InArgs)
	{
		Data.emplace_back(std::forward<Args>(InArgs)...);
		return Num() - 1;
	}
	// The reference holds only until the array next reallocates, or the element is removed or
	// moved.
	template <typename... Args>
	T& Emplace_GetRef(Args&&... InArgs)
	{
		return Slot::Ref(Data.emplace_back(std::forward<Args>(InArgs)...));
	}
	T& Add_GetRef(const T& Item) { return Slot::Ref(Data.emplace_back(Item)); }
	T& Add_GetRef(T&& Item) { return Slot::Ref(Data.emplace_back(std::move(Item))); }
	// Returns the index of the first new element: adding 3 to an array of 5 returns 5. resize
	// value-initialises, so numbers and pointers start at zero.
	int32 AddDefaulted(int32 Count = 1)
	{
		const int32 First = Num();
		Data.resize(Data.size() + static_cast<size_t>(Count));
		return First;
	}
	T& AddDefaulted_GetRef() { return Slot::Ref(Data.emplace_back()); }
	// The same as AddDefaulted: plain numbers become zero, but a class with its own default
	// constructor gets what that constructor sets.
	int32 AddZeroed(int32 Count = 1) { return AddDefaulted(Count); }
	// Searches linearly and returns the existing index on a match, so the array is unchanged then.
	int32 AddUnique(const T& Item)
	{
		const int32 Found = Find(Item);
		return Found != INDEX_NONE ? Found : Add(Item);
	}
	void Push(const T& Item) { Add(Item); }
	void Push(T&& Item) { Add(std::move(Item)); }
	T Pop()
	{
		// Moved out before pop_back destroys the slot; Last also catches an empty array.
		T Value = std::move(Last());
		Data.pop_back();
		return Value;
	}

	void Append(const TArray& Other) { Data.insert(Data.end(), Other.Data.begin(), Other.Data.end()); }
	void Append(TArray&& Other)
	{
		for (T& Item : Other.Data)
		{
			Data.push_back(std::move(Item));
		}
		Other.Data.clear();
	}
	void Append(std::initializer_list<T> Items) { Data.insert(Data.end(), Items.begin(), Items.end()); }
	void Append(const T* Ptr, int32 Count) { Data.insert(Data.end(), Ptr, Ptr + Count); }
	TArray& operator+=(const TArray& Other)
	{
		Append(Other);
		return *this;
	}

	// Index may run from 0 to Num(), where Num() appends. Later elements shift up by one.
	void Insert(const T& Item, int32 Index) { Data.insert(Data.begin() + Index, Item); }
	void Insert(T&& Item, int32 Index) { Data.insert(Data.begin() + Index, std::move(Item)); }

	// Closes the gap by shifting the later elements down, which keeps their order.
	void RemoveAt(int32 Index, int32 Count = 1)
	{
		check(Index >= 0 && Count >= 0 && Index + Count <= Num());
		Data.erase(Data.begin() + Index, Data.begin() + Index + Count);
	}
	// Avoids shifting by moving the last element into the gap, which changes the order: removing
	// index 1 from A B C D leaves A D C.
	void RemoveAtSwap(int32 Index)
	{
		check(IsValidIndex(Index));
		// Skipped for the last element, which would otherwise be moved onto itself.
		if (Index != Num() - 1)
		{
			Data[static_cast<size_t>(Index)] = std::move(Data.back());
		}
		Data.pop_back();
	}
	// Removes every equal element and returns how many went; RemoveSingle takes just the first.
	int32 Remove(const T& Item)
	{
		return RemoveAll([&Item](const T& Element) { return Element == Item; });
	}
	int32 RemoveSingle(const T& Item)
	{
		const int32 Index = Find(Item);
		if (Index == INDEX_NONE)
		{
			return 0;
		}
		RemoveAt(Index);
		return 1;
	}
	template <typename Pred>
	int32 RemoveAll(Pred Predicate)
	{
		const size_t Before = Data.size();
		// remove_if packs the kept elements at the front in their old order, and erase cuts off
		// the leftover tail.
		Data.erase(std::remove_if(Data.begin(), Data.end(), [&Predicate](auto& Element) { return Predicate(Slot::Ref(Element)); }), Data.end());
		return static_cast<int32>(Before - Data.size());
	}

	// Gives the memory back when Slack is 0; Reset keeps the capacity for refilling.
	void Empty(int32 Slack = 0)
	{
		Data.clear();
		if (Slack > 0)
		{
			Data.reserve(static_cast<size_t>(Slack));
		}
		else
		{
			Data.shrink_to_fit();
		}
	}
	void Reset(int32 Slack = 0)
	{
		Data.clear();
		if (Slack > 0)
		{
			Data.reserve(static_cast<size_t>(Slack));
		}
	}
	// A negative count is treated as 0, because the cast to size_t would make it enormous.
	void Reserve(int32 Count) { Data.reserve(static_cast<size_t>(Count < 0 ? 0 : Count)); }
	// Shrinking destroys elements at the end; growing adds value-initialised ones.
	void SetNum(int32 Count) { Data.resize(static_cast<size_t>(Count < 0 ? 0 : Count)); }
	void SetNumZeroed(int32 Count) { SetNum(Count); }
	// New elements are still value-initialised, since resize does so.
	void SetNumUninitialized(int32 Count) { SetNum(Count); }
	// Discards the old contents and leaves Count copies of Value.
	void Init(const T& Value, int32 Count) { Data.assign(static_cast<size_t>(Count < 0 ? 0 : Count), typename Slot::Type(Value)); }
	void Shrink() { Data.shrink_to_fit(); }
	void Swap(int32 A, int32 B) { std::swap((*this)[A], (*this)[B]); }

	// Compares with == from the front, so among duplicates the lowest index is returned.
	int32 Find(const T& Item) const
	{
		for (int32 i = 0; i < Num(); ++i)
		{
			if (Slot::Ref(Data[static_cast<size_t>(i)]) == Item)
			{
				return i;
			}
		}
		return INDEX_NONE;
	}
	bool Find(const T& Item, int32& OutIndex) const
	{
		OutIndex = Find(Item);
		return OutIndex != INDEX_NONE;
	}
	int32 FindLast(const T& Item) const
	{
		for (int32 i = Num() - 1; i >= 0; --i)
		{
			if (Slot::Ref(Data[static_cast<size_t>(i)]) == Item)
			{
				return i;
			}
		}
		return INDEX_NONE;
	}
	bool Contains(const T& Item) const { return Find(Item) != INDEX_NONE; }
	// Key can be of another type, provided an element can be compared with it by ==.
	template <typename K>
	int32 IndexOfByKey(const K& Key) const
	{
		for (int32 i = 0; i < Num(); ++i)
		{
			if (Slot::Ref(Data[static_cast<size_t>(i)]) == Key)
			{
				return i;
			}
		}
		return INDEX_NONE;
	}
	template <typename Pred>
	int32 IndexOfByPredicate(Pred Predicate) const
	{
		for (int32 i = 0; i < Num(); ++i)
		{
			if (Predicate(Slot::Ref(Data[static_cast<size_t>(i)])))
			{
				return i;
			}
		}
		return INDEX_NONE;
	}
	// Points into the array's own storage, or is null when nothing matches.
	template <typename Pred>
	T* FindByPredicate(Pred Predicate)
	{
		const int32 i = IndexOfByPredicate(Predicate);
		return i == INDEX_NONE ? nullptr : &Slot::Ref(Data[static_cast<size_t>(i)]);
	}
	template <typename Pred>
	const T* FindByPredicate(Pred Predicate) const
	{
		const int32 i = IndexOfByPredicate(Predicate);
		return i == INDEX_NONE ? nullptr : &Slot::Ref(Data[static_cast<size_t>(i)]);
	}
	template <typename K>
	T* FindByKey(const K& Key)
	{
		const int32 i = IndexOfByKey(Key);
		return i == INDEX_NONE ? nullptr : &Slot::Ref(Data[static_cast<size_t>(i)]);
	}
	template <typename K>
	const T* FindByKey(const K& Key) const
	{
		const int32 i = IndexOfByKey(Key);
		return i == INDEX_NONE ? nullptr : &Slot::Ref(Data[static_cast<size_t>(i)]);
	}
	template <typename Pred>
	bool ContainsByPredicate(Pred Predicate) const { return IndexOfByPredicate(Predicate) != INDEX_NONE; }
	// Copies the matches in their original order and leaves this array as it was.
	template <typename Pred>
	TArray FilterByPredicate(Pred Predicate) const
	{
		TArray Result;
		for (const T& Item : *this)
		{
			if (Predicate(Item))
			{
				Result.Add(Item);
			}
		}
		return Result;
	}

	// Elements that compare equal may change places; StableSort keeps their relative order.
	void Sort() { std::sort(Data.begin(), Data.end()); }
	// Predicate(A, B) must say whether A goes strictly before B, so it has to be false for equal
	// elements.
	template <typename Pred>
	void Sort(Pred Predicate) { std::sort(Data.begin(), Data.end(), OnElements(Predicate)); }
	void StableSort() { std::stable_sort(Data.begin(), Data.end()); }
	template <typename Pred>
	void StableSort(Pred Predicate) { std::stable_sort(Data.begin(), Data.end(), OnElements(Predicate)); }

	// Equal means the same elements in the same order; spare capacity is ignored.
	bool operator==(const TArray& Other) const { return Data == Other.Data; }
	bool operator!=(const TArray& Other) const { return !(*this == Other); }

	iterator begin()
	{
		// Decided at compile time: bools are walked by plain pointer, so a range-for can bind
		// bool&.
		if constexpr (bBoolSlots)
		{
			return GetData();
		}
		else
		{
			return Data.begin();
		}
	}
	iterator end() { return begin() + Num(); }
	const_iterator begin() const
	{
		if constexpr (bBoolSlots)
		{
			return GetData();
		}
		else
		{
			return Data.begin();
		}
	}
	const_iterator end() const { return begin() + Num(); }

	// For bool the vector holds slot structs and not bool values.
	Storage& GetStdVector() { return Data; }
	const Storage& GetStdVector() const { return Data; }

private:
	// Adapts a predicate on T to the slots that std::sort passes. The lambda refers to the
	// predicate, so it must not outlive the sort call.
	template <typename Pred>
	static auto OnElements(Pred& Predicate)
	{
		return [&Predicate](const auto& A, const auto& B) { return Predicate(Slot::Ref(A), Slot::Ref(B)); };
	}

	Storage Data;
};

// An alias for a const reference, so it copies nothing, covers the whole array and depends on that
// array staying alive.
template <typename T>
using TArrayView = const TArray<T>&;
