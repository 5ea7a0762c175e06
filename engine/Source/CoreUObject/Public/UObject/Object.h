#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

#include <functional>
#include <memory>
#include <type_traits>

class UObject;
class UWorld;
struct FLifetimeProperty;

// What the program knows of one class: its name (without the prefix letter), its parent, a factory.
class UClass
{
public:
	using FFactory = UObject* (*)();

	UClass(const char* InCppName, UClass* InSuper, FFactory InFactory, bool bInAbstract = false);

	template <typename T>
	static UObject* MakeFactory()
	{
		if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>)
		{
			return nullptr;
		}
		else
		{
			return new T();
		}
	}

	// "RpgPackSubsystem" for URpgPackSubsystem.
	FString GetName() const { return Name.ToString(); }
	FName GetFName() const { return Name; }
	const FString& GetCppName() const { return CppName; }
	UClass* GetSuperClass() const { return Super; }
	bool IsChildOf(const UClass* Other) const;
	template <typename T>
	bool IsChildOf() const { return IsChildOf(T::StaticClass()); }
	bool IsAbstract() const { return bAbstract || Factory == nullptr; }
	// A new object of this class, owned by the caller; null for an abstract class.
	UObject* CreateDefaultInstance() const { return Factory ? Factory() : nullptr; }

	// The class's replicated properties, gathered once from an instance's GetLifetimeReplicatedProps.
	const TArray<FLifetimeProperty>& GetReplicatedProperties(const UObject& Instance) const;

	// Finds a class by its name, with or without its prefix letter, ignoring case.
	static UClass* FindClass(const FString& Name);
	static TArray<UClass*> GetAllClasses();
	template <typename T>
	static TArray<UClass*> GetDerivedClasses()
	{
		TArray<UClass*> Out;
		for (UClass* C : GetAllClasses())
		{
			if (C != T::StaticClass() && C->IsChildOf(T::StaticClass()))
			{
				Out.Add(C);
			}
		}
		return Out;
	}

private:
	FString CppName;
	FName Name;
	UClass* Super;
	FFactory Factory;
	bool bAbstract;
	struct FReplicationCache;
	mutable std::shared_ptr<FReplicationCache> Replication;
};

// Shared between an object and the weak pointers to it, so that they can tell when it is gone.
struct FObjectLiveness
{
	UObject* Object = nullptr;
	bool bGarbage = false;
};

class UObject
{
public:
	UObject();
	virtual ~UObject();
	UObject(const UObject&) = delete;
	UObject& operator=(const UObject&) = delete;

	static UClass* StaticClass();
	virtual UClass* GetClass() const { return StaticClass(); }

	FName GetFName() const { return Name; }
	FString GetName() const { return Name.ToString(); }
	void Rename(FName NewName) { Name = NewName; }
	UObject* GetOuter() const { return Outer; }
	// An object made with an outer belongs to it and is freed with it (unless freed first).
	void SetOuter(UObject* NewOuter);
	template <typename T>
	T* GetTypedOuter() const;
	virtual UWorld* GetWorld() const { return Outer ? Outer->GetWorld() : nullptr; }

	bool IsA(const UClass* Class) const { return GetClass()->IsChildOf(Class); }
	template <typename T>
	bool IsA() const { return IsA(T::StaticClass()); }

	// Called once the object has its outer and name.
	virtual void PostInitProperties() {}

	// A destroyed object stays in memory until its owner frees it at the end of the frame, but from
	// now on weak pointers read null and IsValid answers false.
	void MarkAsGarbage();
	bool IsGarbage() const { return Liveness->bGarbage; }
	bool IsValidLowLevel() const { return true; }

	// Kept for callers that pin objects; nothing here collects unreferenced objects.
	void AddToRoot() { bRooted = true; }
	void RemoveFromRoot() { bRooted = false; }
	bool IsRooted() const { return bRooted; }

	// Replicated properties of this class (see Net/UnrealNetwork.h). Subclasses call the parent first.
	virtual void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const {}

	const std::shared_ptr<FObjectLiveness>& GetLiveness() const { return Liveness; }

private:
	FName Name;
	UObject* Outer = nullptr;
	TArray<UObject*> OwnedObjects;
	std::shared_ptr<FObjectLiveness> Liveness;
	bool bRooted = false;
};

// Not null and not destroyed.
inline bool IsValid(const UObject* Object)
{
	return Object && !Object->IsGarbage();
}

// Delegates bound to an object stop firing once it is destroyed (found by Delegates/Delegate.h).
inline std::function<bool()> BmObjectAliveCheck(const UObject* Object)
{
	std::weak_ptr<FObjectLiveness> Weak = Object->GetLiveness();
	return [Weak]() {
		const std::shared_ptr<FObjectLiveness> Live = Weak.lock();
		return Live && Live->Object && !Live->bGarbage;
	};
}

// Makes a uniquely numbered object name such as "RpgPackSubsystem_0".
FName MakeUniqueObjectName(UObject* Outer, const UClass* Class);

template <typename T>
T* NewObject(UObject* Outer = nullptr, UClass* Class = T::StaticClass(), FName Name = NAME_None)
{
	check(Class && Class->IsChildOf(T::StaticClass()));
	UObject* Created = Class->CreateDefaultInstance();
	if (!Created)
	{
		return nullptr;
	}
	Created->SetOuter(Outer);
	Created->Rename(Name.IsNone() ? MakeUniqueObjectName(Outer, Class) : Name);
	Created->PostInitProperties();
	return static_cast<T*>(Created);
}

template <typename T>
T* NewObject(UObject* Outer, FName Name)
{
	return NewObject<T>(Outer, T::StaticClass(), Name);
}

template <typename T>
T* Cast(UObject* Object)
{
	return Object && Object->IsA<T>() ? static_cast<T*>(Object) : nullptr;
}

template <typename T>
const T* Cast(const UObject* Object)
{
	return Object && Object->IsA<T>() ? static_cast<const T*>(Object) : nullptr;
}

template <typename T>
T* CastChecked(UObject* Object)
{
	T* Result = Cast<T>(Object);
	check(Result);
	return Result;
}

template <typename T>
T* UObject::GetTypedOuter() const
{
	for (UObject* O = Outer; O; O = O->GetOuter())
	{
		if (T* Found = Cast<T>(O))
		{
			return Found;
		}
	}
	return nullptr;
}

template <typename T>
using TObjectPtr = T*;
