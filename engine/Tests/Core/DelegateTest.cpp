/*
 * Checks single and multicast delegates by binding listeners, firing them and reading the sums or
 * order they leave behind. The multicast test changes the listener list from inside a running
 * broadcast, then reuses the same delegate, so its later sums build on the earlier ones.
 */
#include "CoreMinimal.h"

#include <gtest/gtest.h>

namespace
{
struct FListener
{
	int32 Sum = 0;
	void OnValue(int32 V) { Sum += V; }
	void OnValueScaled(int32 V, int32 Scale) { Sum += V * Scale; }
};

DECLARE_MULTICAST_DELEGATE_OneParam(FOnValue, int32);
DECLARE_DELEGATE_RetVal_OneParam(int32, FDoubler, int32);
} // namespace

TEST(DelegateTest, SingleCast)
{
	FDoubler Doubler;
	EXPECT_FALSE(Doubler.IsBound());
	Doubler.BindLambda([](int32 V) { return V * 2; });
	EXPECT_EQ(Doubler.Execute(21), 42);
	TDelegate<void(int32)> Raw;
	FListener L;
	// The bound 10 follows the call's own argument: 3 * 10 = 30.
	Raw.BindRaw(&L, &FListener::OnValueScaled, 10);
	EXPECT_TRUE(Raw.ExecuteIfBound(3));
	EXPECT_EQ(L.Sum, 30);
	Raw.Unbind();
	EXPECT_FALSE(Raw.ExecuteIfBound(3));
}

TEST(DelegateTest, MulticastOrderRemovalAndChangesDuringBroadcast)
{
	FOnValue OnValue;
	FListener A, B;
	TArray<int32> Order;
	OnValue.AddRaw(&A, &FListener::OnValue);
	FDelegateHandle Second = OnValue.AddLambda([&Order](int32) { Order.Add(2); });
	FDelegateHandle Third;
	// Third is captured by reference because its handle is assigned only after this lambda is
	// added.
	OnValue.AddLambda([&](int32) {
		Order.Add(3);
		OnValue.Remove(Third);
		OnValue.AddLambda([&Order](int32) { Order.Add(9); });
	});
	Third = OnValue.AddLambda([&Order](int32) { Order.Add(4); });
	OnValue.Broadcast(5);
	EXPECT_EQ(A.Sum, 5);
	// 4 was removed before its turn, and 9, added mid-broadcast, waits for a later one.
	EXPECT_EQ(Order, (TArray<int32>{2, 3}));
	EXPECT_TRUE(OnValue.Remove(Second));
	EXPECT_FALSE(OnValue.Remove(Second));
	OnValue.AddDynamic(&B, &FListener::OnValue);
	OnValue.AddUniqueDynamic(&B, &FListener::OnValue);
	OnValue.Broadcast(1);
	EXPECT_EQ(B.Sum, 1);
	OnValue.RemoveDynamic(&B, &FListener::OnValue);
	OnValue.Broadcast(1);
	EXPECT_EQ(B.Sum, 1);
	EXPECT_EQ(A.Sum, 7);
}
