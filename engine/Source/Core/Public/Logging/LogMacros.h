/*
 * Log categories, their severity levels, and the macros that turn a log statement into a call on
 * FLog. UE_LOG asks the category whether the level passes its threshold, formats the text only if
 * it does, and hands the result to FLog::Write. The threshold belongs to the category object and
 * can be changed while the program runs.
 */
#pragma once

#include "Containers/UnrealString.h"

#include <functional>

namespace ELogVerbosity
{
// The order carries meaning: IsSuppressed compares the numbers, so a new level must be placed by
// severity.
enum Type : uint8
{
	NoLogging = 0,
	Fatal,
	Error,
	Warning,
	Display,
	Log,
	Verbose,
	VeryVerbose,
	All = VeryVerbose,
};
const char* ToString(Type Verbosity);
} // namespace ELogVerbosity

class FLogCategoryBase
{
public:
	FLogCategoryBase(const char* InName, ELogVerbosity::Type InDefault) : Name(InName), Verbosity(InDefault) {}
	const char* GetCategoryName() const { return Name; }
	ELogVerbosity::Type GetVerbosity() const { return Verbosity; }
	void SetVerbosity(ELogVerbosity::Type InVerbosity) { Verbosity = InVerbosity; }
	// With the threshold at Warning (3), Error (2) passes and Display (4) is suppressed. A
	// threshold of NoLogging (0) suppresses every level from Fatal on.
	bool IsSuppressed(ELogVerbosity::Type Level) const { return Level > Verbosity; }

private:
	// Only the pointer is kept, so the text must outlive the category; the macros below pass a
	// string literal, which does.
	const char* Name;
	ELogVerbosity::Type Verbosity;
};

struct FLogLine
{
	FString Category;
	ELogVerbosity::Type Verbosity = ELogVerbosity::Log;
	FString Text;
};

// Where log lines go: standard error, Saved/Logs/Brackenmoor.log under the project folder, and any
// listeners (tests watch the log through them).
struct FLog
{
	using FListener = std::function<void(const FLogLine&)>;

	static void Write(const FLogCategoryBase& Category, ELogVerbosity::Type Verbosity, const FString& Text);
	// "<Category>: <Verbosity>: <text>", the verbosity left out for Log and Display.
	static FString FormatLine(const char* Category, ELogVerbosity::Type Verbosity, const FString& Text);
	// Keep the returned handle: RemoveListener identifies the listener by it.
	static int32 AddListener(FListener Listener);
	static void RemoveListener(int32 Handle);
	static void SetEchoToStandardError(bool bEcho);
	static void Flush();
};

// Records every log line while it lives.
class FLogCapture
{
public:
	FLogCapture();
	~FLogCapture();
	// A copy would hold the same State pointer and the same listener handle as its source.
	FLogCapture(const FLogCapture&) = delete;
	FLogCapture& operator=(const FLogCapture&) = delete;

	TArray<FLogLine> GetLines() const;
	bool Contains(const FString& Text, ELogVerbosity::Type Verbosity = ELogVerbosity::All) const;
	int32 Count(const FString& Text) const;

private:
	struct FState;
	FState* State;
	int32 Handle;
};

// Each category gets its own type, and the object is only declared; one source file must supply it
// with DEFINE_LOG_CATEGORY.
#define DECLARE_LOG_CATEGORY_EXTERN(CategoryName, DefaultVerbosity, CompileTimeVerbosity) \
	struct FLogCategory##CategoryName : public FLogCategoryBase \
	{ \
		FLogCategory##CategoryName() : FLogCategoryBase(#CategoryName, ELogVerbosity::DefaultVerbosity) {} \
	}; \
	extern FLogCategory##CategoryName CategoryName;

#define DEFINE_LOG_CATEGORY(CategoryName) FLogCategory##CategoryName CategoryName;

// Type and object together; the object has internal linkage, so another source file may define the
// same name.
#define DEFINE_LOG_CATEGORY_STATIC(CategoryName, DefaultVerbosity, CompileTimeVerbosity) \
	static struct FLogCategory##CategoryName : public FLogCategoryBase \
	{ \
		FLogCategory##CategoryName() : FLogCategoryBase(#CategoryName, ELogVerbosity::DefaultVerbosity) {} \
	} CategoryName;

// The arguments are evaluated only when the line passes, so they must not have side effects the
// program needs. The do/while (0) makes the whole a single statement, usable between an if and its
// else without braces.
#define UE_LOG(CategoryName, Verbosity, Format, ...) \
	do \
	{ \
		if (!(CategoryName).IsSuppressed(ELogVerbosity::Verbosity)) \
		{ \
			FLog::Write((CategoryName), ELogVerbosity::Verbosity, FString::Printf(Format, ##__VA_ARGS__)); \
		} \
	} while (0)

DECLARE_LOG_CATEGORY_EXTERN(LogTemp, Log, All);
DECLARE_LOG_CATEGORY_EXTERN(LogCore, Log, All);
