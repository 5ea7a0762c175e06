/*
 * Keeps the list of classes and the ownership tree of objects. Each UClass adds itself to one
 * locked registry when constructed, and lookups search that list. Each UObject has at most one
 * Outer, which holds it in OwnedObjects and deletes it in its own destructor, so Outer and that
 * list must change together. The Liveness record is shared, so it can outlive its object and tell
 * that it is gone.
 */
#include "UObject/Object.h"
#include "UObject/CoreNet.h"

#include <atomic>
#include <mutex>

namespace
{
struct FClassRegistry
{
	std::mutex Lock;
	TArray<UClass*> Classes;

	static FClassRegistry& Get()
	{
		static FClassRegistry Registry;
		return Registry;
	}
};

FString StripPrefix(const FString& CppName)
{
	// The second letter must be a capital, so "AActor" becomes "Actor" while "Actor" stays whole.
	if (CppName.Len() > 1 && (CppName[0] == 'U' || CppName[0] == 'A' || CppName[0] == 'F') && FChar::IsAlpha(CppName[1]) && FChar::ToUpper(CppName[1]) == CppName[1])
	{
		return CppName.RightChop(1);
	}
	return CppName;
}
} // namespace

struct UClass::FReplicationCache
{
	std::once_flag Once;
	TArray<FLifetimeProperty> Properties;
};

UClass::UClass(const char* InCppName, UClass* InSuper, FFactory InFactory, bool bInAbstract)
	: CppName(InCppName), Name(StripPrefix(FString(InCppName))), Super(InSuper), Factory(InFactory), bAbstract(bInAbstract), Replication(std::make_shared<FReplicationCache>())
{
	FClassRegistry& Registry = FClassRegistry::Get();
	std::lock_guard<std::mutex> Guard(Registry.Lock);
	Registry.Classes.Add(this);
}

bool UClass::IsChildOf(const UClass* Other) const
{
	for (const UClass* C = this; C; C = C->Super)
	{
		if (C == Other)
		{
			return true;
		}
	}
	return false;
}

const TArray<FLifetimeProperty>& UClass::GetReplicatedProperties(const UObject& Instance) const
{
	check(Instance.GetClass() == this);
	// The first instance to arrive fills the list for its whole class, and threads arriving
	// meanwhile wait. The properties must therefore not depend on one instance's state.
	std::call_once(Replication->Once, [&] {
		Instance.GetLifetimeReplicatedProps(Replication->Properties);
	});
	return Replication->Properties;
}

UClass* UClass::FindClass(const FString& InName)
{
	FClassRegistry& Registry = FClassRegistry::Get();
	std::lock_guard<std::mutex> Guard(Registry.Lock);
	for (UClass* C : Registry.Classes)
	{
		// Either spelling matches, "UObject" or "Object"; with several matches the class
		// registered first wins.
		if (C->CppName.Equals(InName, ESearchCase::IgnoreCase) || C->GetName().Equals(InName, ESearchCase::IgnoreCase))
		{
			return C;
		}
	}
	return nullptr;
}

TArray<UClass*> UClass::GetAllClasses()
{
	FClassRegistry& Registry = FClassRegistry::Get();
	std::lock_guard<std::mutex> Guard(Registry.Lock);
	// Returns a copy made under the lock, so callers can walk it while classes are being added.
	return Registry.Classes;
}

UObject::UObject() : Liveness(std::make_shared<FObjectLiveness>())
{
	Liveness->Object = this;
}

UObject::~UObject()
{
	// Marked dead first, so that whoever looks during the teardown below already sees no object.
	Liveness->Object = nullptr;
	Liveness->bGarbage = true;
	if (Outer)
	{
		Outer->OwnedObjects.RemoveSingle(this);
		Outer = nullptr;
	}
	// What this object still owns goes with it; each one takes itself off the list as it goes.
	while (!OwnedObjects.IsEmpty())
	{
		UObject* Owned = OwnedObjects.Last();
		OwnedObjects.Pop();
		// With its Outer cleared, the child's destructor does not reach back into this list.
		Owned->Outer = nullptr;
		delete Owned;
	}
}

void UObject::SetOuter(UObject* NewOuter)
{
	if (NewOuter == Outer)
	{
		return;
	}
	for (UObject* O = NewOuter; O; O = O->Outer)
	{
		// An object placed under itself or its own descendant would form a loop, and deletion
		// would never reach an end.
		check(O != this);
	}
	if (Outer)
	{
		Outer->OwnedObjects.RemoveSingle(this);
	}
	Outer = NewOuter;
	if (Outer)
	{
		Outer->OwnedObjects.Add(this);
	}
}

void UObject::MarkAsGarbage()
{
	Liveness->bGarbage = true;
}

UClass* UObject::StaticClass()
{
	// Built on the first call, so a class enters the registry only once its StaticClass has run.
	static UClass Class("UObject", nullptr, &UClass::MakeFactory<UObject>);
	return &Class;
}

FName MakeUniqueObjectName(UObject* Outer, const UClass* Class)
{
	static std::atomic<int32> Counter{0};
	// One counter serves all classes: names for Object and then Actor come out as Object_0 and
	// Actor_1.
	return FName(FString::Printf("%s_%d", *Class->GetName(), Counter.fetch_add(1)));
}
