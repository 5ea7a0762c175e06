/*
 * Stores the process command line and picks values, tokens and switches out of such text.
 * BuildFromArgV turns an argument array into one string, quoting where needed so that the parser
 * can split it again. The typed FParse::Value overloads all go through the FString one and then
 * convert its text. The stored string is guarded by a mutex, while the parsing functions touch
 * only their arguments.
 */
#include "Misc/CommandLine.h"

#include "UObject/NameTypes.h"

#include <mutex>

namespace
{
std::mutex GCommandLineLock;
std::string GCommandLine;

bool IsWordChar(char C)
{
	return FChar::IsAlnum(C) || C == '_';
}
} // namespace

// The pointer refers to the stored string itself, so it should be used before the next Set.
const char* FCommandLine::Get()
{
	std::lock_guard<std::mutex> Guard(GCommandLineLock);
	return GCommandLine.c_str();
}

bool FCommandLine::Set(const FString& NewCommandLine)
{
	std::lock_guard<std::mutex> Guard(GCommandLineLock);
	GCommandLine = NewCommandLine.ToStdString();
	return true;
}

FString FCommandLine::BuildFromArgV(int ArgC, char** ArgV)
{
	FString Out;
	// Starts at 1 to leave out the program name.
	for (int i = 1; i < ArgC; ++i)
	{
		FString Arg(ArgV[i]);
		if (!Out.IsEmpty())
		{
			Out += " ";
		}
		// A value with blanks is quoted after its '=' so that FParse::Value reads it whole.
		if (Arg.Contains(" ") && !Arg.Contains("\""))
		{
			int32 Eq = INDEX_NONE;
			if (Arg.FindChar('=', Eq))
			{
				// Name=Two Words becomes Name="Two Words".
				Arg = Arg.Left(Eq + 1) + "\"" + Arg.Mid(Eq + 1) + "\"";
			}
			else
			{
				Arg = FString("\"") + Arg + "\"";
			}
		}
		Out += Arg;
	}
	return Out;
}

// Finds the first Match, ignoring case, that does not begin inside a longer word, and reads the
// text after it. OutValue is left alone when nothing matches; a key followed by a blank gives true
// with an empty value.
bool FParse::Value(const char* Stream, const char* Match, FString& OutValue, bool bShouldStopOnSeparator)
{
	if (!Stream || !Match || !*Match)
	{
		return false;
	}
	const FString Text(Stream);
	const FString Key(Match);
	int32 From = 0;
	while (true)
	{
		const int32 At = Text.Find(Key, ESearchCase::IgnoreCase, ESearchDir::FromStart, From);
		if (At == INDEX_NONE)
		{
			return false;
		}
		// Moves past this hit before it can be rejected, otherwise the loop would find it forever.
		From = At + 1;
		// "XRpgPack=" is not "RpgPack=".
		if (At > 0 && IsWordChar(Text[At - 1]) && IsWordChar(Key[0]))
		{
			continue;
		}
		int32 i = At + Key.Len();
		FString Result;
		// Inside quotes blanks, commas and brackets belong to the value, which ends at the next
		// quote or the end of the text.
		if (i < Text.Len() && Text[i] == '"')
		{
			++i;
			while (i < Text.Len() && Text[i] != '"')
			{
				Result.AppendChar(Text[i++]);
			}
		}
		else
		{
			while (i < Text.Len())
			{
				const char C = Text[i];
				if (FChar::IsWhitespace(C) || (bShouldStopOnSeparator && (C == ',' || C == ')')))
				{
					break;
				}
				Result.AppendChar(C);
				++i;
			}
		}
		OutValue = Result;
		return true;
	}
}

// True means the key was found, not that its text was a number.
bool FParse::Value(const char* Stream, const char* Match, int32& OutValue)
{
	FString Text;
	if (!Value(Stream, Match, Text))
	{
		return false;
	}
	OutValue = FCString::Atoi(*Text);
	return true;
}

bool FParse::Value(const char* Stream, const char* Match, float& OutValue)
{
	FString Text;
	if (!Value(Stream, Match, Text))
	{
		return false;
	}
	OutValue = FCString::Atof(*Text);
	return true;
}

bool FParse::Value(const char* Stream, const char* Match, double& OutValue)
{
	FString Text;
	if (!Value(Stream, Match, Text))
	{
		return false;
	}
	OutValue = FCString::Atod(*Text);
	return true;
}

bool FParse::Value(const char* Stream, const char* Match, FName& OutValue)
{
	FString Text;
	if (!Value(Stream, Match, Text))
	{
		return false;
	}
	OutValue = FName(Text);
	return true;
}

// Splits on whitespace outside quotes and drops the quotes themselves: a"b c"d yields the one
// token ab cd.
void FParse::Tokenize(const char* Stream, TArray<FString>& OutTokens)
{
	OutTokens.Reset();
	if (!Stream)
	{
		return;
	}
	FString Token;
	bool bInQuotes = false;
	bool bHasToken = false;
	for (const char* P = Stream; *P; ++P)
	{
		if (*P == '"')
		{
			bInQuotes = !bInQuotes;
			// Set by the quote alone, so that "" still produces an empty token.
			bHasToken = true;
			continue;
		}
		if (!bInQuotes && FChar::IsWhitespace(*P))
		{
			if (bHasToken)
			{
				OutTokens.Add(Token);
			}
			Token.Empty();
			bHasToken = false;
			continue;
		}
		Token.AppendChar(*P);
		bHasToken = true;
	}
	if (bHasToken)
	{
		OutTokens.Add(Token);
	}
}

// The whole token after one leading - or / must match, ignoring case: -log answers to log,
// -logfile does not.
bool FParse::Param(const char* Stream, const char* Param)
{
	TArray<FString> Tokens;
	Tokenize(Stream, Tokens);
	for (const FString& Token : Tokens)
	{
		if ((Token.StartsWith("-") || Token.StartsWith("/")) && Token.RightChop(1).Equals(FString(Param), ESearchCase::IgnoreCase))
		{
			return true;
		}
	}
	return false;
}
