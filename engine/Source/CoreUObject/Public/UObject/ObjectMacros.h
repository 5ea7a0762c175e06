#pragma once

// Reflection markers: they document what the engine's reflection would see and expand to nothing.
#define UCLASS(...)
#define USTRUCT(...)
#define UENUM(...)
#define UPROPERTY(...)
#define UFUNCTION(...)
#define UMETA(...)
#define GENERATED_USTRUCT_BODY()
#define GENERATED_UCLASS_BODY(ThisClass, SuperClass) BM_CLASS_BODY(ThisClass, SuperClass)

// In a class: GENERATED_BODY(ThisClass, SuperClass) gives it StaticClass, GetClass and Super, and
// registers the class by name when the program starts. In a struct: GENERATED_BODY() is empty.
#define GENERATED_BODY(...) __VA_OPT__(BM_CLASS_BODY(__VA_ARGS__))

#define BM_CLASS_BODY(ThisClass, SuperClass) \
public: \
	using Super = SuperClass; \
	using ThisClassType = ThisClass; \
	static UClass* StaticClass() \
	{ \
		static UClass Class(#ThisClass, SuperClass::StaticClass(), &UClass::MakeFactory<ThisClass>, std::is_abstract_v<ThisClass>); \
		return &Class; \
	} \
	UClass* GetClass() const override { return ThisClass::StaticClass(); } \
\
private: \
	inline static UClass* const BmRegisteredClass_ = ThisClass::StaticClass(); \
\
public:
