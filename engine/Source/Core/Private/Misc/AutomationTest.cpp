/*
 * Runs self-registering tests and gathers their failures. Constructing a test adds its pointer to
 * the single framework, and destroying it takes the pointer out, so the framework never owns a
 * test. RunTests walks the sorted names, looks each test up again by name and calls Execute, which
 * clears old messages before RunTest. The Test helpers record a failure through AddError and also
 * return the outcome, so a test body can stop early.
 */
#include "Misc/AutomationTest.h"

#include <cmath>
#include <mutex>

FAutomationTestBase::FAutomationTestBase(const FString& InName, bool bInComplexTask) : TestName(InName), bComplexTask(bInComplexTask)
{
	FAutomationTestFramework::Get().Register(this);
}

FAutomationTestBase::~FAutomationTestBase()
{
	FAutomationTestFramework::Get().Unregister(this);
}

// The default is a single entry: the test's own name paired with an empty command.
void FAutomationTestBase::GetTests(TArray<FString>& OutBeautifiedNames, TArray<FString>& OutTestCommands) const
{
	OutBeautifiedNames.Add(GetBeautifiedTestName());
	OutTestCommands.Add(FString());
}

// Messages from an earlier run are cleared first, so a test can be run repeatedly. One recorded
// error fails the run even if RunTest returned true; warnings do not count.
bool FAutomationTestBase::Execute(const FString& Parameters)
{
	Errors.Reset();
	Warnings.Reset();
	const bool bResult = RunTest(Parameters);
	return bResult && Errors.IsEmpty();
}

bool FAutomationTestBase::TestTrue(const FString& What, bool Value)
{
	if (!Value)
	{
		AddError(FString::Printf("Expected '%s' to be true.", *What));
	}
	return Value;
}

// Returns true when the expectation holds, that is when Value is false.
bool FAutomationTestBase::TestFalse(const FString& What, bool Value)
{
	if (Value)
	{
		AddError(FString::Printf("Expected '%s' to be false.", *What));
	}
	return !Value;
}

bool FAutomationTestBase::TestEqual(const FString& What, int32 Actual, int32 Expected)
{
	if (Actual != Expected)
	{
		AddError(FString::Printf("Expected '%s' to be %d, but it was %d.", *What, Expected, Actual));
		return false;
	}
	return true;
}

bool FAutomationTestBase::TestEqual(const FString& What, int64 Actual, int64 Expected)
{
	if (Actual != Expected)
	{
		AddError(FString::Printf("Expected '%s' to be %d, but it was %d.", *What, Expected, Actual));
		return false;
	}
	return true;
}

bool FAutomationTestBase::TestEqual(const FString& What, double Actual, double Expected, double Tolerance)
{
	// Written as a negated <= so that a NaN difference fails: each comparison with NaN is false,
	// while a plain > would let it pass. A difference equal to the tolerance passes.
	if (!(std::fabs(Actual - Expected) <= Tolerance))
	{
		AddError(FString::Printf("Expected '%s' to be %f, but it was %f and outside tolerance %f.", *What, Expected, Actual, Tolerance));
		return false;
	}
	return true;
}

bool FAutomationTestBase::TestEqual(const FString& What, float Actual, float Expected, float Tolerance)
{
	return TestEqual(What, static_cast<double>(Actual), static_cast<double>(Expected), static_cast<double>(Tolerance));
}

bool FAutomationTestBase::TestEqual(const FString& What, const FString& Actual, const FString& Expected)
{
	if (!Actual.Equals(Expected))
	{
		AddError(FString::Printf("Expected '%s' to be \"%s\", but it was \"%s\".", *What, *Expected, *Actual));
		return false;
	}
	return true;
}

bool FAutomationTestBase::TestNotNull(const FString& What, const void* Pointer)
{
	if (!Pointer)
	{
		AddError(FString::Printf("Expected '%s' to be not null.", *What));
		return false;
	}
	return true;
}

void FAutomationTestBase::AddError(const FString& Text)
{
	Errors.Add(Text);
}

void FAutomationTestBase::AddWarning(const FString& Text)
{
	Warnings.Add(Text);
}

// The text is discarded; nothing stores or prints it.
void FAutomationTestBase::AddInfo(const FString& Text)
{
}

FAutomationTestFramework& FAutomationTestFramework::Get()
{
	// Built on first use, so a test that is a global in another source file can register during
	// static initialisation. It is also complete before that test's constructor ends, and so is
	// destroyed after it, which keeps Unregister valid at exit.
	static FAutomationTestFramework Framework;
	return Framework;
}

void FAutomationTestFramework::Register(FAutomationTestBase* Test)
{
	Tests.Add(Test);
}

void FAutomationTestFramework::Unregister(FAutomationTestBase* Test)
{
	Tests.Remove(Test);
}

TArray<FString> FAutomationTestFramework::GetTestNames() const
{
	TArray<FString> Names;
	for (const FAutomationTestBase* Test : Tests)
	{
		Names.Add(Test->GetBeautifiedTestName());
	}
	// Registration order depends on static initialisation, so sorting gives a stable run order.
	Names.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::CaseSensitive) < 0; });
	return Names;
}

FAutomationTestBase* FAutomationTestFramework::FindTest(const FString& DisplayName) const
{
	for (FAutomationTestBase* Test : Tests)
	{
		if (Test->GetBeautifiedTestName().Equals(DisplayName, ESearchCase::CaseSensitive))
		{
			return Test;
		}
	}
	return nullptr;
}

TArray<FAutomationTestResult> FAutomationTestFramework::RunTests(const FString& Prefix)
{
	TArray<FAutomationTestResult> Results;
	for (const FString& Name : GetTestNames())
	{
		if (!Name.StartsWith(Prefix, ESearchCase::IgnoreCase))
		{
			continue;
		}
		FAutomationTestBase* Test = FindTest(Name);
		FAutomationTestResult Result;
		Result.Name = Name;
		Result.bPassed = Test->Execute(FString());
		// Copied right after the run, because the next Execute on this test clears the list.
		Result.Errors = Test->GetErrors();
		Results.Add(std::move(Result));
	}
	return Results;
}
