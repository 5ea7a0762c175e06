/*
 * Checks the text gtest prints for engine strings, names, vectors, colours and arrays, first
 * through PrintToString and then inside real failure messages. The second test provokes failures
 * on purpose and catches them, so they don't fail the run.
 */
#include "CoreMinimal.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

// What a failed expectation shows of the platform's values: their text, never their bytes.
TEST(PrintingTest, ValuesPrintAsTheirText)
{
	struct FCase
	{
		std::string Printed;
		const char* Expected;
	};
	// Numbers come out short but keep small differences: 1 + 1e-12 prints as 1.000000000001, and
	// the float 0.1 as 0.1 without the digits that widening to double would show.
	const FCase Cases[] = {
		{testing::PrintToString(FString("Iron Sword")), "Iron Sword"},
		{testing::PrintToString(FName("Iron_Sword")), "Iron_Sword"},
		{testing::PrintToString(FName()), "None"},
		{testing::PrintToString(FVector(1.0, -2.5, 0.1)), "X=1 Y=-2.5 Z=0.1"},
		{testing::PrintToString(FVector(1.0, 0.0, 1.0 + 1e-12)), "X=1 Y=0 Z=1.000000000001"},
		{testing::PrintToString(FVector2D(3.0, 4.0)), "X=3 Y=4"},
		{testing::PrintToString(FRotator(10.0, 90.0, 0.0)), "P=10 Y=90 R=0"},
		{testing::PrintToString(FColor(1, 2, 3, 4)), "(R=1,G=2,B=3,A=4)"},
		{testing::PrintToString(FLinearColor(0.1f, 1.0f, 0.0f, 1.0f)), "(R=0.1,G=1,B=0,A=1)"},
		{testing::PrintToString(TArray<FName>{"Printed_a", "Printed_B"}), "{ Printed_a, Printed_B }"},
		{testing::PrintToString(TArray<FString>{"x y"}), "{ x y }"},
		{testing::PrintToString(TArray<bool>{true, false}), "{ true, false }"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Case.Printed, Case.Expected);
	}
}

TEST(PrintingTest, AFailedComparisonOfNamesShowsBoth)
{
	// The macro looks for one substring in one failure, so the same comparison runs twice, once
	// for each side.
	EXPECT_NONFATAL_FAILURE(EXPECT_EQ(FName("Printed_Alpha"), FName("Printed_Beta")), "Which is: Printed_Alpha");
	EXPECT_NONFATAL_FAILURE(EXPECT_EQ(FName("Printed_Alpha"), FName("Printed_Beta")), "Which is: Printed_Beta");
	EXPECT_NONFATAL_FAILURE(EXPECT_EQ(FString("left"), FString("right")) << FString("told"), "told");
	EXPECT_NONFATAL_FAILURE(EXPECT_EQ(FVector(1.0, 2.0, 3.0), FVector(1.0, 2.0, 4.0)), "Which is: X=1 Y=2 Z=4");
	EXPECT_NONFATAL_FAILURE(EXPECT_EQ((TArray<FName>{"Printed_Left"}), (TArray<FName>{"Printed_Right"})), "Which is: { Printed_Right }");
}
