/*
 * Declares named checks, the framework that lists and runs them, and macros that define one in a
 * source file. A check derives from FAutomationTestBase and puts its work in RunTest, where the
 * Test and Add calls report what was found; callers start it through Execute. The framework keeps
 * pointers to the checks, finds them by display name and hands back one FAutomationTestResult for
 * each check it runs.
 */
#pragma once

#include "Containers/Array.h"
#include "Containers/UnrealString.h"

namespace EAutomationTestFlags
{
// Two groups of bits in one value: the low four say where a check may run (mask 0x0F), the high
// ones which kind it is (mask 0x3F000000). A check combines them with |, and a new flag must also
// join its group's mask.
enum Type : uint32
{
	None = 0,
	EditorContext = 0x00000001,
	ClientContext = 0x00000002,
	ServerContext = 0x00000004,
	CommandletContext = 0x00000008,
	ApplicationContextMask = EditorContext | ClientContext | ServerContext | CommandletContext,
	SmokeFilter = 0x01000000,
	EngineFilter = 0x02000000,
	ProductFilter = 0x04000000,
	PerfFilter = 0x08000000,
	StressFilter = 0x10000000,
	NegativeFilter = 0x20000000,
	FilterMask = SmokeFilter | EngineFilter | ProductFilter | PerfFilter | StressFilter | NegativeFilter,
};
}

// A check the program carries with it, registered by name when the program starts.
class FAutomationTestBase
{
public:
	FAutomationTestBase(const FString& InName, bool bInComplexTask);
	virtual ~FAutomationTestBase();
	// The framework knows a check by its address, so a check cannot be copied.
	FAutomationTestBase(const FAutomationTestBase&) = delete;
	FAutomationTestBase& operator=(const FAutomationTestBase&) = delete;

	virtual uint32 GetTestFlags() const = 0;
	virtual bool IsStressTest() const { return false; }
	virtual uint32 GetRequiredDeviceNum() const { return 1; }
	virtual FString GetTestSourceFileName() const { return FString(); }
	virtual int32 GetTestSourceFileLine() const { return 0; }
	virtual FString GetBeautifiedTestName() const = 0;
	virtual void GetTests(TArray<FString>& OutBeautifiedNames, TArray<FString>& OutTestCommands) const;

	const FString& GetTestName() const { return TestName; }
	bool IsComplexTask() const { return bComplexTask; }

	// Runs the check once: clears what the last run recorded, then records this run's errors.
	bool Execute(const FString& Parameters);

	bool TestTrue(const FString& What, bool Value);
	bool TestFalse(const FString& What, bool Value);
	// Both integers must have the same width: an int32 beside an int64 fits two overloads equally
	// well and does not compile without a cast.
	bool TestEqual(const FString& What, int32 Actual, int32 Expected);
	bool TestEqual(const FString& What, int64 Actual, int64 Expected);
	// The tolerance has no default, so each caller has to choose one.
	bool TestEqual(const FString& What, double Actual, double Expected, double Tolerance);
	bool TestEqual(const FString& What, float Actual, float Expected, float Tolerance);
	bool TestEqual(const FString& What, const FString& Actual, const FString& Expected);
	bool TestNotNull(const FString& What, const void* Pointer);
	void AddError(const FString& Text);
	void AddWarning(const FString& Text);
	void AddInfo(const FString& Text);

	const TArray<FString>& GetErrors() const { return Errors; }
	const TArray<FString>& GetWarnings() const { return Warnings; }
	// Warnings do not count here.
	bool HasAnyErrors() const { return !Errors.IsEmpty(); }

protected:
	virtual bool RunTest(const FString& Parameters) = 0;

private:
	FString TestName;
	bool bComplexTask;
	TArray<FString> Errors;
	TArray<FString> Warnings;
};

struct FAutomationTestResult
{
	FString Name;
	bool bPassed = false;
	TArray<FString> Errors;
};

class FAutomationTestFramework
{
public:
	static FAutomationTestFramework& Get();

	void Register(FAutomationTestBase* Test);
	void Unregister(FAutomationTestBase* Test);
	// Display names of every registered check, sorted.
	TArray<FString> GetTestNames() const;
	FAutomationTestBase* FindTest(const FString& DisplayName) const;
	// Runs every check whose display name starts with Prefix (all for an empty prefix), in name order.
	TArray<FAutomationTestResult> RunTests(const FString& Prefix);

private:
	// Plain pointers that do not own: the macro below makes its checks as static objects, so they
	// must never be deleted through this list.
	TArray<FAutomationTestBase*> Tests;
};

// Only declares RunTest; its body is written after the macro as TClass::RunTest. __FILE__ and
// __LINE__ expand where the macro is used, so they point at the check itself.
#define BM_AUTOMATION_TEST_CLASS(TClass, PrettyName, TFlags, bComplex) \
	class TClass : public FAutomationTestBase \
	{ \
	public: \
		explicit TClass(const FString& InName) : FAutomationTestBase(InName, bComplex) {} \
		uint32 GetTestFlags() const override { return TFlags; } \
		FString GetBeautifiedTestName() const override { return PrettyName; } \
		FString GetTestSourceFileName() const override { return __FILE__; } \
		int32 GetTestSourceFileLine() const override { return __LINE__; } \
	protected: \
		bool RunTest(const FString& Parameters) override; \
	};

// The class stays outside the unnamed namespace so that RunTest can be defined after the macro,
// while the instance inside it is private to the source file. For FMyTest the object is
// FMyTestAutomationTestInstance, constructed with the name "FMyTest" as static objects are set up.
#define IMPLEMENT_SIMPLE_AUTOMATION_TEST(TClass, PrettyName, TFlags) \
	BM_AUTOMATION_TEST_CLASS(TClass, PrettyName, TFlags, false) \
	namespace \
	{ \
	TClass TClass##AutomationTestInstance(TEXT(#TClass)); \
	}
