#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

#include <type_traits>

class UObject;
class UWorld;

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
	bool IsAbstract() const { return bAbstract || Factory == nullptr; }
	// A new object of this class, owned by the caller; null for an abstract class.
	UObject* CreateDefaultInstance() const { return Factory ? Factory() : nullptr; }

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
};

class UObject
{
public:
	UObject() = default;
	virtual ~UObject() = default;
	UObject(const UObject&) = delete;
	UObject& operator=(const UObject&) = delete;

	static UClass* StaticClass();
	virtual UClass* GetClass() const { return StaticClass(); }

	FName GetFName() const { return Name; }
	FString GetName() const { return Name.ToString(); }
	void Rename(FName NewName) { Name = NewName; }
	UObject* GetOuter() const { return Outer; }
	void SetOuter(UObject* NewOuter) { Outer = NewOuter; }
	virtual UWorld* GetWorld() const { return Outer ? Outer->GetWorld() : nullptr; }

	bool IsA(const UClass* Class) const { return GetClass()->IsChildOf(Class); }
	template <typename T>
	bool IsA() const { return IsA(T::StaticClass()); }

	// Called once the object has its outer and name.
	virtual void PostInitProperties() {}

private:
	FName Name;
	UObject* Outer = nullptr;
};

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
