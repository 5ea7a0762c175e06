/*
 * Registers two automation tests, one built to fail and one to pass, then runs them by name prefix
 * and reads the results back through gtest. The RunTest bodies record errors in the order of their
 * calls, and the gtest case compares names, flags and texts by index, so a change above must be
 * matched below.
 */
#include "CoreMinimal.h"
#include "Misc/AutomationTest.h"

#include <gtest/gtest.h>

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FCoreSelfCheckFailing, "CoreSelfCheck.Failing", EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)
bool FCoreSelfCheckFailing::RunTest(const FString& Parameters)
{
	TestTrue("is true", false);
	TestFalse("is false", true);
	TestEqual("an int", 3, 4);
	TestEqual("a double", 1.5, 1.0, 0.0001);
	// Off by 0.00005, within the 0.0001 tolerance, so it adds nothing: six calls leave five
	// errors.
	TestEqual("close enough", 1.00005, 1.0, 0.0001);
	AddError("free text");
	// Returning true can't outweigh recorded errors: bPassed still comes out false.
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FCoreSelfCheckPassing, "CoreSelfCheck.Passing", EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)
bool FCoreSelfCheckPassing::RunTest(const FString& Parameters)
{
	TestTrue("is true", true);
	return true;
}

TEST(AutomationTest, RegisteredByNameWithTheEngineFailureTexts)
{
	const TArray<FAutomationTestResult> Results = FAutomationTestFramework::Get().RunTests("CoreSelfCheck");
	ASSERT_EQ(Results.Num(), 2);
	EXPECT_STREQ(*Results[0].Name, "CoreSelfCheck.Failing");
	EXPECT_FALSE(Results[0].bPassed);
	ASSERT_EQ(Results[0].Errors.Num(), 5);
	EXPECT_STREQ(*Results[0].Errors[0], "Expected 'is true' to be true.");
	EXPECT_STREQ(*Results[0].Errors[1], "Expected 'is false' to be false.");
	EXPECT_STREQ(*Results[0].Errors[2], "Expected 'an int' to be 4, but it was 3.");
	EXPECT_STREQ(*Results[0].Errors[3], "Expected 'a double' to be 1.000000, but it was 1.500000 and outside tolerance 0.000100.");
	EXPECT_STREQ(*Results[0].Errors[4], "free text");
	EXPECT_TRUE(Results[1].bPassed);
	EXPECT_EQ(FAutomationTestFramework::Get().RunTests("NoSuchPrefix").Num(), 0);
	// A second run starts clean.
	EXPECT_EQ(FAutomationTestFramework::Get().RunTests("CoreSelfCheck.Failing")[0].Errors.Num(), 5);
}
