/*
 * Drives test worlds through spawning, play, ticking and teardown, and checks which objects exist
 * and in what order their callbacks run. A recording actor and its component append one line per
 * callback to a single global list, and the lifecycle tests compare that list with the exact
 * sequence they expect. The list outlives each world, so a test that reads it must reset it first.
 * The remaining tests cover class lookup, naming, refused spawns, iteration, per-class lists,
 * world time and per-world subsystems.
 */
#include "EngineTestHelpers.h"
#include "EngineUtils.h"
#include "GameFramework/Actor.h"
#include "UObject/WeakObjectPtr.h"

#include <functional>

namespace
{
// Shared by all recorders in every world, so the order of its entries is the order of callbacks
// across actors. Lines left by an earlier test stay until Reset.
TArray<FString> GEvents;

class ULifecycleComponent : public UActorComponent
{
	GENERATED_BODY(ULifecycleComponent, UActorComponent)

public:
	// Ticking must be allowed here, or the ".Component.Tick" lines the tests expect would not
	// appear.
	ULifecycleComponent() { PrimaryComponentTick.bCanEverTick = true; }
	void BeginPlay() override
	{
		Super::BeginPlay();
		// The owner's name goes into the line, so two recorders on one actor write identical
		// lines. A test sees the second one as a repeated entry.
		GEvents.Add(GetOwner()->GetName() + ".Component.BeginPlay");
	}
	void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override { GEvents.Add(GetOwner()->GetName() + ".Component.Tick"); }
	void EndPlay(const EEndPlayReason::Type Reason) override
	{
		GEvents.Add(GetOwner()->GetName() + ".Component.EndPlay");
		Super::EndPlay(Reason);
	}
};

class ALifecycleActor : public AActor
{
	GENERATED_BODY(ALifecycleActor, AActor)

public:
	ALifecycleActor()
	{
		PrimaryActorTick.bCanEverTick = true;
		RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root"));
		CreateDefaultSubobject<ULifecycleComponent>(FName("Recorder"));
	}
	void BeginPlay() override
	{
		// Written before the base call, so the actor's line stands ahead of any its components
		// write: "A.BeginPlay", then "A.Component.BeginPlay". Swapping the two statements could
		// reverse that pair. EndPlay and Destroyed keep the same order for the same reason.
		GEvents.Add(GetName() + ".BeginPlay");
		Super::BeginPlay();
	}
	void Tick(float DeltaSeconds) override
	{
		GEvents.Add(GetName() + ".Tick");
		LastDelta = DeltaSeconds;
		// The hook runs after the ".Tick" line is written and before the actor's component ticks,
		// so whatever it causes is logged between those two. An empty std::function throws when
		// called, hence the test.
		if (OnTick)
		{
			OnTick();
		}
	}
	void EndPlay(const EEndPlayReason::Type Reason) override
	{
		GEvents.Add(GetName() + ".EndPlay");
		Super::EndPlay(Reason);
	}
	void Destroyed() override
	{
		GEvents.Add(GetName() + ".Destroyed");
		Super::Destroyed();
	}
	// The step passed to the latest tick. With a tick interval it is the gathered time, not the
	// length of one frame.
	float LastDelta = 0.0f;
	std::function<void()> OnTick;
};

// A plain target that logs nothing. Health starts at 1, so a single hit brings it to 0.
class AVictim : public AActor
{
	GENERATED_BODY(AVictim, AActor)

public:
	AVictim() { RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root")); }
	int32 Health = 1;
};

// Adds nothing to its parent. It exists so that a class list can be checked for a base class and a
// class derived from it.
class ASmallVictim : public AVictim
{
	GENERATED_BODY(ASmallVictim, AVictim)
};

// Spawns by class and requested name. The null transform is cast to pick the pointer overload. The
// name is only a request: if a live actor holds it, the new actor gets a different one.
AActor* Spawn(UWorld& World, UClass* Class, const char* Name)
{
	FActorSpawnParameters Params;
	Params.Name = FName(Name);
	return World.SpawnActor(Class, static_cast<const FTransform*>(nullptr), Params);
}
} // namespace

TEST(ObjectTest, ClassRegistryFindsClassesByNameAndCasts)
{
	// The registered name has no "A" prefix, yet lookup accepts it with or without the prefix and
	// in any case. An unknown name gives null.
	EXPECT_EQ(UClass::FindClass("LifecycleActor"), ALifecycleActor::StaticClass());
	EXPECT_EQ(UClass::FindClass("ALifecycleActor"), ALifecycleActor::StaticClass());
	EXPECT_EQ(UClass::FindClass("lifecycleactor"), ALifecycleActor::StaticClass());
	EXPECT_EQ(UClass::FindClass("NoSuchClass"), nullptr);
	EXPECT_EQ(ALifecycleActor::StaticClass()->GetName(), "LifecycleActor");

	FTestWorld World;
	AActor* Actor = Spawn(*World, UClass::FindClass("LifecycleActor"), "Spawned");
	ASSERT_NE(Actor, nullptr);
	EXPECT_EQ(Actor->GetName(), "Spawned");
	EXPECT_NE(Cast<ALifecycleActor>(Actor), nullptr);
	EXPECT_EQ(Cast<AVictim>(Actor), nullptr);
	// A bare nullptr has no object type for Cast to work from, so it is given one here. Casting
	// null gives null, the same answer as for the wrong class.
	EXPECT_EQ(Cast<ALifecycleActor>(static_cast<UObject*>(nullptr)), nullptr);
}

TEST(ObjectTest, SpawnedActorsGetUniqueNamesPerClass)
{
	FTestWorld World;
	AActor* A = World->SpawnActor<AVictim>();
	AActor* B = World->SpawnActor<AVictim>();
	AActor* C = Spawn(*World, AVictim::StaticClass(), "Taken");
	AActor* D = Spawn(*World, AVictim::StaticClass(), "Taken");
	// Unnamed spawns take the class name and a number counted from 0, so two victims become
	// Victim_0 and Victim_1.
	EXPECT_EQ(A->GetName(), "Victim_0");
	EXPECT_EQ(B->GetName(), "Victim_1");
	EXPECT_EQ(C->GetName(), "Taken");
	// A name already in use does not refuse the spawn. Only the difference is checked, not the
	// form of the replacement.
	EXPECT_NE(D->GetName(), "Taken");
}

TEST(ObjectTest, SpawnRefusesMissingAbstractAndNonFiniteInput)
{
	FTestWorld World;
	EXPECT_EQ(World->SpawnActor(nullptr, static_cast<const FTransform*>(nullptr)), nullptr);
	// UObject is a valid class but not an actor class, so it is refused just as null is.
	EXPECT_EQ(World->SpawnActor(UObject::StaticClass(), static_cast<const FTransform*>(nullptr)), nullptr);
	const FVector NaN(std::nan(""), 0.0, 0.0);
	EXPECT_EQ(World->SpawnActor<AVictim>(NaN, FRotator::ZeroRotator), nullptr);
	const FRotator Infinite(0.0, INFINITY, 0.0);
	EXPECT_EQ(World->SpawnActor<AVictim>(FVector::ZeroVector, Infinite), nullptr);
	// A refused spawn must leave nothing behind, so the count is still zero after all four
	// attempts.
	EXPECT_EQ(World->GetNumActors(), 0);
}

TEST(LifecycleTest, BeginPlayTickEndPlayInOrder)
{
	GEvents.Reset();
	FTestWorld World;
	Spawn(*World, ALifecycleActor::StaticClass(), "A");
	EXPECT_TRUE(GEvents.IsEmpty()) << "nothing begins before the world does";
	World->BeginPlay();
	// The world is already playing, so B begins inside its spawn call. That is why both of B's
	// BeginPlay lines come before the first tick line.
	Spawn(*World, ALifecycleActor::StaticClass(), "B");
	World.Tick();
	World->CleanupWorld(EEndPlayReason::Quit);
	// Three phases of four lines each. In each phase A goes before B, the order they were spawned
	// in, and each actor's line is followed directly by its component's.
	const TArray<FString> Expected = {
		"A.BeginPlay", "A.Component.BeginPlay", "B.BeginPlay", "B.Component.BeginPlay",
		"A.Tick", "A.Component.Tick", "B.Tick", "B.Component.Tick",
		"A.EndPlay", "A.Component.EndPlay", "B.EndPlay", "B.Component.EndPlay",
	};
	EXPECT_EQ(GEvents, Expected);
}

TEST(LifecycleTest, DestroyEndsPlayAtOnceAndFreesAtFrameEnd)
{
	GEvents.Reset();
	FTestWorld World;
	World->BeginPlay();
	AActor* Actor = Spawn(*World, ALifecycleActor::StaticClass(), "Doomed");
	TWeakObjectPtr<AActor> Weak(Actor);
	// Drops the BeginPlay lines, so the comparison below holds only what Destroy causes.
	GEvents.Reset();
	EXPECT_TRUE(Actor->Destroy());
	EXPECT_EQ(GEvents, (TArray<FString>{"Doomed.Destroyed", "Doomed.EndPlay", "Doomed.Component.EndPlay"}));
	EXPECT_FALSE(Weak.IsValid());
	// Stale means the pointer once had an object and lost it, which tells it apart from a weak
	// pointer that was never set.
	EXPECT_TRUE(Weak.IsStale());
	EXPECT_FALSE(IsValid(Actor));
	EXPECT_EQ(Actor->GetName(), "Doomed") << "the memory stays until the frame ends";
	EXPECT_TRUE(Actor->Destroy()) << "destroying twice is harmless";
	EXPECT_EQ(TActorIterator<ALifecycleActor>(World.World.get()) ? 1 : 0, 0);
	// The frame ends here and the actor's memory goes with it. From now on the raw pointer must
	// not be used, so the last checks go through the weak one.
	World.Tick();
	EXPECT_EQ(Weak.Get(), nullptr);
	EXPECT_EQ(Weak.GetEvenIfUnreachable(), nullptr);
}

TEST(LifecycleTest, DeathsInsideAHitLoopNeverFreeWhatTheLoopWalks)
{
	FTestWorld World;
	World->BeginPlay();
	TArray<AVictim*> Candidates;
	for (int32 i = 0; i < 5; ++i)
	{
		Candidates.Add(World->SpawnActor<AVictim>());
	}
	int32 Visited = 0;
	for (AVictim* Victim : Candidates)
	{
		// Each hit kills its victim and, for the second, a later candidate too.
		Victim->Health -= 1;
		++Visited;
		EXPECT_EQ(Victim->Health, 0) << "a destroyed candidate is still readable";
		Victim->Destroy();
		// At the second hit, index 4 dies early. Three rounds later the loop still reaches it,
		// takes its Health from 1 to 0 and destroys it again. This works only because memory is
		// kept until the frame ends.
		if (Visited == 2)
		{
			Candidates[4]->Destroy();
		}
	}
	EXPECT_EQ(Visited, 5);
	// Destroyed actors leave the count at once, before the tick that frees them.
	EXPECT_EQ(World->GetNumActors(), 0);
	World.Tick();
}

TEST(LifecycleTest, LifeSpanDestroysWhenItRunsOut)
{
	FTestWorld World;
	World->BeginPlay();
	AVictim* Actor = World->SpawnActor<AVictim>();
	Actor->SetLifeSpan(0.5f);
	TWeakObjectPtr<AVictim> Weak(Actor);
	// 0.5 s less a 0.25 s step leaves 0.25 s. The next step of 0.3 s is longer than that, so the
	// actor goes during it.
	World.Tick(0.25f);
	EXPECT_TRUE(Weak.IsValid());
	EXPECT_NEAR(Actor->GetLifeSpan(), 0.25f, 1e-4);
	World.Tick(0.3f);
	EXPECT_FALSE(Weak.IsValid());

	// A life span set before play begins counts from BeginPlay.
	FTestWorld Later;
	AVictim* Early = Later->SpawnActor<AVictim>();
	Early->SetLifeSpan(1.0f);
	TWeakObjectPtr<AVictim> EarlyWeak(Early);
	// This step is twice the life span, yet the actor survives because its world has not begun
	// play. After BeginPlay, a step of 1.1 s is enough to end it.
	Later.Tick(2.0f);
	EXPECT_TRUE(EarlyWeak.IsValid());
	Later->BeginPlay();
	Later.Tick(1.1f);
	EXPECT_FALSE(EarlyWeak.IsValid());
}

TEST(LifecycleTest, TickIntervalsAndTickGroups)
{
	GEvents.Reset();
	FTestWorld World;
	World->BeginPlay();
	ALifecycleActor* Slow = Cast<ALifecycleActor>(Spawn(*World, ALifecycleActor::StaticClass(), "Slow"));
	Slow->SetActorTickInterval(0.25f);
	// An actor and its component tick independently. With this one off, switching off the actor's
	// own tick later silences Slow completely, and the final comparison holds no line of its.
	Slow->FindComponentByClass<ULifecycleComponent>()->SetComponentTickEnabled(false);
	int32 Ticks = 0;
	for (int32 Frame = 0; Frame < 10; ++Frame)
	{
		// Cleared each frame, so Contains answers for this frame alone and each frame adds at most
		// one to the count.
		GEvents.Reset();
		World.Tick(0.1f);
		Ticks += GEvents.Contains("Slow.Tick") ? 1 : 0;
	}
	// The first frame, then once every 0.25 s of gathered time (frames 3, 6, 9).
	EXPECT_EQ(Ticks, 4);
	EXPECT_NEAR(Slow->LastDelta, 0.3f, 1e-5) << "an interval tick gets the time gathered since the last one";

	GEvents.Reset();
	ALifecycleActor* Late = Cast<ALifecycleActor>(Spawn(*World, ALifecycleActor::StaticClass(), "Late"));
	Spawn(*World, ALifecycleActor::StaticClass(), "Early");
	Slow->SetActorTickEnabled(false);
	// Late was spawned before Early and would tick first within one group. Moving both its actor
	// and component ticks to the later group puts them after Early's.
	Late->PrimaryActorTick.TickGroup = TG_PostPhysics;
	Late->FindComponentByClass<ULifecycleComponent>()->PrimaryComponentTick.TickGroup = TG_PostPhysics;
	GEvents.Reset();
	World.Tick(0.1f);
	EXPECT_EQ(GEvents, (TArray<FString>{"Early.Tick", "Early.Component.Tick", "Late.Tick", "Late.Component.Tick"}));
}

// What one actor's tick changes reaches the actors and components after it in the same frame: the
// frame's actors were fixed at its start, what is registered there ticks and what went does not.
TEST(LifecycleTest, ChangesMadeByATickReachTheRestOfTheFrame)
{
	// Change runs inside A's tick, and Expected is the complete log of that frame, including any
	// begin or end lines the change causes.
	struct FCase
	{
		const char* Name;
		std::function<void(UWorld&, ALifecycleActor& First, ALifecycleActor& Second)> Change;
		TArray<FString> Expected;
	};
	// Adds a second recorder to an actor in play. It begins play as soon as it is registered and
	// then ticks in the same frame, so its owner's component line appears twice.
	auto AddRecorder = [](ALifecycleActor& To) { NewObject<ULifecycleComponent>(&To, FName("Extra"))->RegisterComponent(); };
	// A spawned actor begins play at once but has no tick line until a later frame. A destroyed
	// actor loses both its tick lines, while switching off only the actor's tick leaves its
	// component ticking.
	const FCase Cases[] = {
		{"a component registered on a later actor", [&](UWorld&, ALifecycleActor&, ALifecycleActor& Second) { AddRecorder(Second); }, {"A.Tick", "B.Component.BeginPlay", "A.Component.Tick", "B.Tick", "B.Component.Tick", "B.Component.Tick"}},
		{"a component registered on the ticking actor", [&](UWorld&, ALifecycleActor& First, ALifecycleActor&) { AddRecorder(First); }, {"A.Tick", "A.Component.BeginPlay", "A.Component.Tick", "A.Component.Tick", "B.Tick", "B.Component.Tick"}},
		{"a later actor's component unregistered", [](UWorld&, ALifecycleActor&, ALifecycleActor& Second) { Second.FindComponentByClass<ULifecycleComponent>()->UnregisterComponent(); }, {"A.Tick", "A.Component.Tick", "B.Tick"}},
		{"a later actor destroyed", [](UWorld&, ALifecycleActor&, ALifecycleActor& Second) { Second.Destroy(); }, {"A.Tick", "B.Destroyed", "B.EndPlay", "B.Component.EndPlay", "A.Component.Tick"}},
		{"an actor spawned", [](UWorld& World, ALifecycleActor&, ALifecycleActor&) { Spawn(World, ALifecycleActor::StaticClass(), "C"); }, {"A.Tick", "C.BeginPlay", "C.Component.BeginPlay", "A.Component.Tick", "B.Tick", "B.Component.Tick"}},
		{"a later actor's tick switched off", [](UWorld&, ALifecycleActor&, ALifecycleActor& Second) { Second.SetActorTickEnabled(false); }, {"A.Tick", "A.Component.Tick", "B.Component.Tick"}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FTestWorld World;
		World->BeginPlay();
		ALifecycleActor* First = Cast<ALifecycleActor>(Spawn(*World, ALifecycleActor::StaticClass(), "A"));
		ALifecycleActor* Second = Cast<ALifecycleActor>(Spawn(*World, ALifecycleActor::StaticClass(), "B"));
		World.Tick();
		bool bChanged = false;
		// The hook captures this round's locals by reference, and they all outlive the tick below.
		// The flag keeps the change to one application however often A ticks.
		First->OnTick = [&] {
			if (!bChanged)
			{
				bChanged = true;
				Case.Change(*World, *First, *Second);
			}
		};
		GEvents.Reset();
		World.Tick();
		EXPECT_EQ(GEvents, Case.Expected);
	}
}

TEST(WorldTest, ActorIterationKeepsSpawnOrder)
{
	FTestWorld World;
	TArray<FString> Names = {"d", "b", "e", "a", "c"};
	for (const FString& Name : Names)
	{
		Spawn(*World, AVictim::StaticClass(), *Name);
	}
	Spawn(*World, ALifecycleActor::StaticClass(), "other");
	// This is a copy, so its indices stay put while actors are destroyed: All[1] is "b" and All[2]
	// is "e".
	TArray<AActor*> All = World->GetActorsInSpawnOrder();
	All[1]->Destroy();
	TArray<FString> Seen;
	for (TActorIterator<AVictim> It(World.World.get()); It; ++It)
	{
		Seen.Add(It->GetName());
		if (Seen.Num() == 1)
		{
			// Destroyed while walking: skipped. Spawned while walking: not visited.
			All[2]->Destroy();
			World->SpawnActor<AVictim>();
		}
	}
	EXPECT_EQ(Seen, (TArray<FString>{"d", "a", "c"}));
	int32 Count = 0;
	for (TActorIterator<AActor> It(World.World.get()); It; ++It)
	{
		++Count;
	}
	// Six actors were spawned by name, two were destroyed and one was added during the walk: 6 - 2
	// + 1 = 5. The late spawn missed by the earlier walk is counted here.
	EXPECT_EQ(Count, 5);
}

TEST(WorldTest, ClassListsStayTheFullListFilteredByClass)
{
	FTestWorld World;
	World->BeginPlay();
	const UClass* Classes[] = {AVictim::StaticClass(), ASmallVictim::StaticClass(), ALifecycleActor::StaticClass(), AActor::StaticClass()};
	// Rebuilds each class list the slow way, by walking the full list and testing IsA, then
	// compares contents and order. A derived actor must therefore also appear in its parents'
	// lists.
	auto Expect = [&](const char* What) {
		for (const UClass* Class : Classes)
		{
			TArray<AActor*> Filtered;
			for (AActor* Actor : World->GetActorListInternal())
			{
				if (Actor->IsA(Class))
				{
					Filtered.Add(Actor);
				}
			}
			EXPECT_EQ(World->GetActorListOfClassInternal(Class), Filtered) << What << ": " << *Class->GetName();
		}
	};
	Spawn(*World, AVictim::StaticClass(), "a");
	Spawn(*World, ASmallVictim::StaticClass(), "b");
	// Asked for before and after actors of its class exist.
	EXPECT_EQ(World->GetActorListOfClassInternal(ASmallVictim::StaticClass()).Num(), 1);
	Spawn(*World, ALifecycleActor::StaticClass(), "c");
	Expect("first spawns");
	AVictim* Deferred = World->SpawnActorDeferred<ASmallVictim>(ASmallVictim::StaticClass(), FTransform::Identity);
	Expect("a spawn not finished yet");
	// Spawned between the start and the finish of the deferred actor, so the two possible orders
	// differ. The class lists must follow whichever one the full list has.
	Spawn(*World, AVictim::StaticClass(), "d");
	World->FinishSpawningActor(Deferred, FTransform::Identity);
	Expect("the deferred spawn finished after a later one");
	TArray<AActor*> All = World->GetActorsInSpawnOrder();
	All[1]->Destroy();
	Expect("one destroyed");
	Spawn(*World, ASmallVictim::StaticClass(), "b");
	World.Tick();
	Expect("a name used again after its actor went");
	// No class means an empty list, not the full one.
	EXPECT_TRUE(World->GetActorListOfClassInternal(nullptr).IsEmpty());
	World->CleanupWorld();
	Expect("the world torn down");
}

TEST(WorldTest, NetModesAreNumberedAsTheGameReadsThem)
{
	// Pins the numeric values, so reordering the enumerators fails here even where code using
	// their names still compiles.
	EXPECT_EQ(static_cast<int32>(NM_Standalone), 0);
	EXPECT_EQ(static_cast<int32>(NM_DedicatedServer), 1);
	EXPECT_EQ(static_cast<int32>(NM_ListenServer), 2);
	EXPECT_EQ(static_cast<int32>(NM_Client), 3);
	FTestWorld Server(NM_DedicatedServer);
	AVictim* Actor = Server->SpawnActor<AVictim>();
	EXPECT_EQ(Actor->GetNetMode(), NM_DedicatedServer);
	EXPECT_TRUE(Actor->HasAuthority());
}

TEST(WorldTest, WorldTimeAdvancesWithTicks)
{
	FTestWorld World;
	// Three steps of 0.5 s add up to 1.5 s, while the delta reports only the latest step.
	World.Tick(0.5f, 3);
	EXPECT_DOUBLE_EQ(World->GetTimeSeconds(), 1.5);
	EXPECT_FLOAT_EQ(World->GetDeltaSeconds(), 0.5f);
	World->Tick(LEVELTICK_All, std::nanf(""));
	EXPECT_DOUBLE_EQ(World->GetTimeSeconds(), 1.5) << "a non-finite step moves nothing";
}

namespace
{
class UCountingWorldSubsystem : public UWorldSubsystem
{
	GENERATED_BODY(UCountingWorldSubsystem, UWorldSubsystem)

public:
	// Declines when the outer is not a world, or is a dedicated server's. The cast is tested first
	// because it gives null for any other outer.
	bool ShouldCreateSubsystem(UObject* Outer) const override
	{
		const UWorld* World = Cast<UWorld>(Outer);
		return World && !World->IsNetMode(NM_DedicatedServer);
	}
};
} // namespace

TEST(WorldTest, WorldSubsystemsAreMadePerWorldAndMayDeclineAServer)
{
	FTestWorld A;
	FTestWorld B;
	FTestWorld Server(NM_DedicatedServer);
	UCountingWorldSubsystem* SubA = A->GetSubsystem<UCountingWorldSubsystem>();
	ASSERT_NE(SubA, nullptr);
	EXPECT_EQ(SubA->GetWorld(), A.World.get());
	// Each world has its own instance, so state kept in one cannot leak into the other.
	EXPECT_NE(SubA, B->GetSubsystem<UCountingWorldSubsystem>());
	EXPECT_EQ(Server->GetSubsystem<UCountingWorldSubsystem>(), nullptr);
}
