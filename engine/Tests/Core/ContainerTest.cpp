/*
 * Pins down how TArray stores elements, with bool as the special case: std::vector<bool> packs
 * bits and can't hand out bool references, so this array must not behave like it. The first test
 * carries one array through edits, searches and sorts, so its expected values depend on the steps
 * before them; the second checks int32.
 */
#include "CoreMinimal.h"

#include <gtest/gtest.h>

#include <utility>

// A bool element is a real bool in the array: references to it stay tied to it, as for any element.
TEST(ArrayTest, BoolElementsAreReferencesIntoTheArray)
{
	TArray<bool> Flags{false, true, false};
	const TArray<bool>& Read = Flags;
	const bool& Second = Read[1];
	bool& First = Flags[0];
	First = true;
	Flags[1] = false;
	EXPECT_TRUE(Read[0]);
	EXPECT_FALSE(Second) << "a reference read earlier sees the element change";
	EXPECT_EQ(&Read[1], &Second);
	EXPECT_EQ(Flags.GetData() + 2, &Flags[2]);

	for (bool& Flag : Flags)
	{
		Flag = !Flag;
	}
	// The two writes above left {true, false, false}, and the loop flips every element in place.
	EXPECT_EQ(Flags, (TArray<bool>{false, true, true}));
	Flags.Last() = false;
	Flags.Add_GetRef(true) = false;
	EXPECT_EQ(Flags, (TArray<bool>{false, true, false, false}));

	EXPECT_EQ(Flags.Find(true), 1);
	EXPECT_EQ(Flags.IndexOfByPredicate([](bool Flag) { return Flag; }), 1);
	*Flags.FindByPredicate([](const bool& Flag) { return !Flag; }) = true;
	// The write through FindByPredicate hit index 0, giving {true, true, false, false}, so two
	// elements go.
	EXPECT_EQ(Flags.RemoveAll([](bool& Flag) { return !Flag; }), 2);
	EXPECT_EQ(Flags, (TArray<bool>{true, true}));
	Flags.Append({false, true});
	Flags.Sort();
	EXPECT_EQ(Flags, (TArray<bool>{false, true, true, true}));
	Flags.Sort([](bool A, bool B) { return A > B; });
	EXPECT_EQ(Flags, (TArray<bool>{true, true, true, false}));
	EXPECT_FALSE(Flags.Pop());
	Flags.Init(false, 2);
	EXPECT_EQ(Flags, (TArray<bool>{false, false}));
}

// Other element types keep their plain storage and iterators.
TEST(ArrayTest, OtherElementsAreUnchanged)
{
	TArray<int32> Numbers{3, 1, 2};
	static_assert(std::is_same_v<TArray<int32>::iterator, std::vector<int32>::iterator>);
	Numbers.Sort([](const int32& A, const int32& B) { return A < B; });
	EXPECT_EQ(Numbers, (TArray<int32>{1, 2, 3}));
	EXPECT_EQ(Numbers.RemoveAll([](int32& N) { return N == 2; }), 1);
	EXPECT_EQ(*Numbers.FindByKey(3), 3);
	EXPECT_EQ(Numbers.GetData(), &Numbers[0]);
}
