/*
 * Joins the process arguments into one command line and picks one of three modes from it:
 * automation tests, a commandlet or the game loop. RunTests= is looked for first, so it wins when
 * run= is given too. Whichever mode runs, its result becomes the process exit code.
 */
#include "Commandlets/Commandlet.h"
#include "CoreMinimal.h"
#include "Engine/GameInstance.h"
#include "EngineLoop.h"
#include "Misc/AutomationTest.h"
#include "Misc/CommandLine.h"

#include <cstdio>
#include <memory>

DEFINE_LOG_CATEGORY_STATIC(LogLaunch, Log, All);

namespace
{
// Runs the checks whose names start with Prefix, one line each, then the closing count.
int RunAutomationTests(const FString& Prefix)
{
	int32 Passed = 0;
	int32 Failed = 0;
	for (const FAutomationTestResult& Result : FAutomationTestFramework::Get().RunTests(Prefix))
	{
		std::printf("%s: %s\n", *Result.Name, Result.bPassed ? "passed" : "failed");
		for (const FString& Error : Result.Errors)
		{
			std::printf("  %s\n", *Error);
		}
		(Result.bPassed ? Passed : Failed) += 1;
	}
	std::printf("%d passed, %d failed\n", Passed, Failed);
	std::fflush(stdout);
	// Just failures count, so a prefix that matches no check prints two zeros and still returns 0.
	return Failed == 0 ? 0 : 1;
}
// Runs the commandlet the command line names; 1 when there is no such commandlet.
int RunCommandlet(const FString& Name, const char* CommandLine)
{
	// The suffixed name is tried first: run=Foo takes FooCommandlet even when a class Foo exists.
	UClass* Class = UClass::FindClass(Name + "Commandlet");
	if (!Class)
	{
		Class = UClass::FindClass(Name);
	}
	if (!Class || !Class->IsChildOf(UCommandlet::StaticClass()) || Class->IsAbstract())
	{
		UE_LOG(LogLaunch, Error, "No commandlet named %s", *Name);
		return 1;
	}
	std::unique_ptr<UCommandlet> Commandlet(NewObject<UCommandlet>(nullptr, Class));
	return Commandlet->Main(CommandLine);
}
} // namespace

int main(int ArgC, char** ArgV)
{
	FCommandLine::Set(FCommandLine::BuildFromArgV(ArgC, ArgV));
	const char* CommandLine = FCommandLine::Get();

	FString TestPrefix;
	if (FParse::Value(CommandLine, "RunTests=", TestPrefix))
	{
		// The instance is initialised before the checks run and shut down after their results are
		// printed.
		std::unique_ptr<UGameInstance> GameInstance(NewObject<UGameInstance>());
		GameInstance->Init();
		const int ExitCode = RunAutomationTests(TestPrefix);
		GameInstance->Shutdown();
		return ExitCode;
	}

	FString CommandletName;
	if (FParse::Value(CommandLine, "run=", CommandletName))
	{
		return RunCommandlet(CommandletName, CommandLine);
	}

	FEngineLoop Loop;
	return Loop.Run(CommandLine);
}
