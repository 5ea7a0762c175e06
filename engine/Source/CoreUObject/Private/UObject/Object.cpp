#include "UObject/Object.h"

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
	if (CppName.Len() > 1 && (CppName[0] == 'U' || CppName[0] == 'A' || CppName[0] == 'F') && FChar::IsAlpha(CppName[1]) && FChar::ToUpper(CppName[1]) == CppName[1])
	{
		return CppName.RightChop(1);
	}
	return CppName;
}
} // namespace

UClass::UClass(const char* InCppName, UClass* InSuper, FFactory InFactory, bool bInAbstract) : CppName(InCppName), Name(StripPrefix(FString(InCppName))), Super(InSuper), Factory(InFactory), bAbstract(bInAbstract)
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

UClass* UClass::FindClass(const FString& InName)
{
	FClassRegistry& Registry = FClassRegistry::Get();
	std::lock_guard<std::mutex> Guard(Registry.Lock);
	for (UClass* C : Registry.Classes)
	{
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
	return Registry.Classes;
}

UClass* UObject::StaticClass()
{
	static UClass Class("UObject", nullptr, &UClass::MakeFactory<UObject>);
	return &Class;
}

FName MakeUniqueObjectName(UObject* Outer, const UClass* Class)
{
	static std::atomic<int32> Counter{0};
	return FName(FString::Printf("%s_%d", *Class->GetName(), Counter.fetch_add(1)));
}
