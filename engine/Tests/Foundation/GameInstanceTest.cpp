/*
 * Covers three foundations of the object system: subsystems owned by a game instance, class lookup
 * by name with casts, and delegates bound to objects that go away. Small probe classes count or
 * add up the calls they get, and the tests read those numbers. No engine loop runs, so the tests
 * own their objects through unique_ptr.
 */
#include "Engine/GameInstance.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
// These live outside the subsystem because the Deinitialize count is read after the instances are
// gone.
int32 GInitialized = 0;
int32 GDeinitialized = 0;
}

class UFoundationProbeSubsystem : public UGameInstanceSubsystem
{
	GENERATED_BODY(UFoundationProbeSubsystem, UGameInstanceSubsystem)

public:
	void Initialize(FSubsystemCollectionBase& Collection) override
	{
		++GInitialized;
		bInitialized = true;
	}
	void Deinitialize() override { ++GDeinitialized; }
	bool bInitialized = false;
};

TEST(GameInstanceTest, EachCopyMakesItsOwnSubsystemsOnce)
{
	GInitialized = GDeinitialized = 0;
	{
		std::unique_ptr<UGameInstance> Host(NewObject<UGameInstance>());
		std::unique_ptr<UGameInstance> Client(NewObject<UGameInstance>());
		// Subsystems don't exist until Init.
		EXPECT_EQ(Host->GetSubsystem<UFoundationProbeSubsystem>(), nullptr);
		Host->Init();
		// The repeated call must add nothing: Host and Client together give a count of 2, not 3.
		Host->Init();
		Client->Init();
		UFoundationProbeSubsystem* HostProbe = Host->GetSubsystem<UFoundationProbeSubsystem>();
		UFoundationProbeSubsystem* ClientProbe = Client->GetSubsystem<UFoundationProbeSubsystem>();
		ASSERT_NE(HostProbe, nullptr);
		ASSERT_NE(ClientProbe, nullptr);
		EXPECT_NE(HostProbe, ClientProbe);
		EXPECT_TRUE(HostProbe->bInitialized);
		EXPECT_EQ(HostProbe->GetGameInstance(), Host.get());
		EXPECT_EQ(GInitialized, 2);
	}
	// Read after the block, since destroying the two game instances is what deinitializes their
	// subsystems.
	EXPECT_EQ(GDeinitialized, 2);
}

TEST(ClassRegistryTest, FindByNameAndCast)
{
	UClass* Found = UClass::FindClass("FoundationProbeSubsystem");
	ASSERT_NE(Found, nullptr);
	EXPECT_EQ(Found, UFoundationProbeSubsystem::StaticClass());
	// The lookup ignores case and also accepts the name with its leading "U", while GetName
	// answers without it.
	EXPECT_EQ(UClass::FindClass("ufoundationprobesubsystem"), Found);
	EXPECT_TRUE(Found->IsChildOf(UGameInstanceSubsystem::StaticClass()));
	std::unique_ptr<UObject> Object(Found->CreateDefaultInstance());
	EXPECT_NE(Cast<UGameInstanceSubsystem>(Object.get()), nullptr);
	EXPECT_EQ(Cast<UGameInstance>(Object.get()), nullptr);
	EXPECT_STREQ(*Found->GetName(), "FoundationProbeSubsystem");
}

class UFoundationListener : public UObject
{
	GENERATED_BODY(UFoundationListener, UObject)

public:
	void OnValue(int32 Value) { Sum += Value; }
	int32 Sum = 0;
};

TEST(DelegateBindingTest, BindingsToAnObjectStopOnceItIsDestroyed)
{
	std::unique_ptr<UFoundationListener> Listener(NewObject<UFoundationListener>());
	TMulticastDelegate<void(int32)> OnValue;
	OnValue.AddUObject(Listener.get(), &UFoundationListener::OnValue);
	OnValue.AddDynamic(Listener.get(), &UFoundationListener::OnValue);
	TDelegate<void(int32)> Single;
	Single.BindUObject(Listener.get(), &UFoundationListener::OnValue);
	UFoundationListener* Raw = Listener.get();
	int32 WeakCalls = 0;
	OnValue.AddWeakLambda(Raw, [&WeakCalls](int32) { ++WeakCalls; });

	// Two bindings add 2 each and Single adds 1, so Sum reaches 5; the weak lambda counts
	// separately.
	OnValue.Broadcast(2);
	EXPECT_TRUE(Single.ExecuteIfBound(1));
	EXPECT_EQ(Listener->Sum, 5);
	EXPECT_EQ(WeakCalls, 1);

	// Marking is enough to cut the bindings off. The memory stays until the reset below, so Sum
	// can still be read.
	Listener->MarkAsGarbage();
	OnValue.Broadcast(2);
	EXPECT_FALSE(Single.IsBound());
	EXPECT_FALSE(Single.ExecuteIfBound(1));
	EXPECT_FALSE(OnValue.IsBound());
	EXPECT_EQ(Listener->Sum, 5);
	EXPECT_EQ(WeakCalls, 1);

	// From here Raw dangles, so a broadcast has to skip the binding without touching the object.
	Listener.reset();
	OnValue.Broadcast(2);
	EXPECT_EQ(WeakCalls, 1);
}
