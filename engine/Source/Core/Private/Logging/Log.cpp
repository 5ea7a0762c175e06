/*
 * Sends each message to standard error, to a log file opened on the first write, and to registered
 * listeners. One process-wide state holds the descriptor and the listener list, and its mutex
 * keeps lines from different threads whole and in the same order in both outputs. Listeners run
 * after the mutex is released, and a fatal message aborts only after they return. FLogCapture is
 * such a listener, storing lines for later queries.
 */
#include "Logging/LogMacros.h"
#include "Logging/LogFile.h"

#include "Misc/Paths.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unistd.h>
#include <vector>

DEFINE_LOG_CATEGORY(LogTemp);
DEFINE_LOG_CATEGORY(LogCore);

namespace
{
// The log is the process's own: one file, shared by every copy in it.
struct FLogState
{
	std::mutex Lock;
	bool bEcho = true;
	bool bTriedFile = false;
	int FileFd = -1;
	// Handles only count up, so removing a listener does not free its number for another.
	int32 NextHandle = 1;
	std::vector<std::pair<int32, FLog::FListener>> Listeners;

	static FLogState& Get()
	{
		static FLogState State;
		return State;
	}

	void OpenFile()
	{
		// Set before the attempt, so a failed open is not repeated for every message.
		bTriedFile = true;
		FString Path, Error;
		// Error can be set although the descriptor is valid: when the previous run's backup fails,
		// the file is still used and only the reason is reported.
		FileFd = FLogFile::Open(FPaths::ProjectLogDir(), Path, Error);
		// Said once and straight to standard error: the log file itself is what failed.
		if (!Error.IsEmpty())
		{
			const FString Note = FileFd < 0 ? FString::Printf("Log: no log file (%s); the log goes to standard error only\n", *Error)
			                                : FString::Printf("Log: %s\n", *Error);
			std::fwrite(*Note, 1, static_cast<size_t>(Note.Len()), stderr);
		}
	}
};
} // namespace

const char* ELogVerbosity::ToString(Type Verbosity)
{
	switch (Verbosity)
	{
	case NoLogging: return "NoLogging";
	case Fatal: return "Fatal";
	case Error: return "Error";
	case Warning: return "Warning";
	case Display: return "Display";
	case Log: return "Log";
	case Verbose: return "Verbose";
	case VeryVerbose: return "VeryVerbose";
	}
	return "Log";
}

FString FLog::FormatLine(const char* Category, ELogVerbosity::Type Verbosity, const FString& Text)
{
	// The two ordinary levels omit their name: "LogCore: text", against "LogCore: Warning: text".
	if (Verbosity == ELogVerbosity::Log || Verbosity == ELogVerbosity::Display)
	{
		return FString::Printf("%s: %s", Category, *Text);
	}
	return FString::Printf("%s: %s: %s", Category, ELogVerbosity::ToString(Verbosity), *Text);
}

void FLog::Write(const FLogCategoryBase& Category, ELogVerbosity::Type Verbosity, const FString& Text)
{
	const FString Line = FormatLine(Category.GetCategoryName(), Verbosity, Text) + "\n";
	// Listeners get the bare text, without the category prefix or newline of the printed line.
	FLogLine Record{FString(Category.GetCategoryName()), Verbosity, Text};
	std::vector<FListener> ToCall;
	{
		FLogState& State = FLogState::Get();
		std::lock_guard<std::mutex> Guard(State.Lock);
		if (State.bEcho)
		{
			std::fwrite(*Line, 1, static_cast<size_t>(Line.Len()), stderr);
		}
		if (!State.bTriedFile)
		{
			State.OpenFile();
		}
		if (State.FileFd >= 0)
		{
			// Writing directly leaves nothing in a user-space buffer, so the line is not lost when
			// a fatal message aborts.
			const ssize_t Ignored = ::write(State.FileFd, *Line, static_cast<size_t>(Line.Len()));
			(void)Ignored;
		}
		for (auto& Entry : State.Listeners)
		{
			// Listeners are copied so that they can be called without the mutex, which is not
			// recursive: one that logs or removes itself would otherwise deadlock.
			ToCall.push_back(Entry.second);
		}
	}
	for (FListener& Listener : ToCall)
	{
		Listener(Record);
	}
	if (Verbosity == ELogVerbosity::Fatal)
	{
		std::fflush(stderr);
		std::abort();
	}
}

int32 FLog::AddListener(FListener Listener)
{
	FLogState& State = FLogState::Get();
	std::lock_guard<std::mutex> Guard(State.Lock);
	const int32 Handle = State.NextHandle++;
	State.Listeners.emplace_back(Handle, std::move(Listener));
	return Handle;
}

void FLog::RemoveListener(int32 Handle)
{
	FLogState& State = FLogState::Get();
	std::lock_guard<std::mutex> Guard(State.Lock);
	std::erase_if(State.Listeners, [Handle](const auto& Entry) { return Entry.first == Handle; });
}

void FLog::SetEchoToStandardError(bool bEcho)
{
	FLogState& State = FLogState::Get();
	std::lock_guard<std::mutex> Guard(State.Lock);
	State.bEcho = bEcho;
}

void FLog::Flush()
{
	// The log file needs no flush, since its lines bypass stdio.
	std::fflush(stderr);
}

struct FLogCapture::FState
{
	mutable std::mutex Lock;
	TArray<FLogLine> Lines;
};

FLogCapture::FLogCapture() : State(new FState())
{
	// The lambda holds the heap state rather than this, so it does not depend on the capture
	// object's address.
	FState* Captured = State;
	Handle = FLog::AddListener([Captured](const FLogLine& Line) {
		std::lock_guard<std::mutex> Guard(Captured->Lock);
		Captured->Lines.Add(Line);
	});
}

FLogCapture::~FLogCapture()
{
	// Unregistering comes first, since a listener left in the list would write to deleted state.
	FLog::RemoveListener(Handle);
	delete State;
}

TArray<FLogLine> FLogCapture::GetLines() const
{
	std::lock_guard<std::mutex> Guard(State->Lock);
	return State->Lines;
}

bool FLogCapture::Contains(const FString& Text, ELogVerbosity::Type Verbosity) const
{
	// GetLines returns a copy, so the comparison runs without the lock on a fixed snapshot.
	for (const FLogLine& Line : GetLines())
	{
		// The whole text must be equal, not merely contain Text; All accepts every verbosity.
		if (Line.Text.Equals(Text) && (Verbosity == ELogVerbosity::All || Line.Verbosity == Verbosity))
		{
			return true;
		}
	}
	return false;
}

int32 FLogCapture::Count(const FString& Text) const
{
	int32 N = 0;
	for (const FLogLine& Line : GetLines())
	{
		N += Line.Text.Equals(Text) ? 1 : 0;
	}
	return N;
}
