/*
 * Puts the pack share state behind a real HTTP listener on loopback and checks what it hands out:
 * the manifest, files by index, and a 404 for everything else. Most tests write a folder, build
 * the state from it, bind it with Serve and then ask through the engine's client or with plain
 * bytes. A file's index is its place in the state's sorted listing, so the numbers in the queries
 * depend on the names of the files written. The last two tests go through StartServingPack, whose
 * result holds for the whole process, and so run in a process of their own.
 */
#include "PackShareFixture.h"

#include "Dom/JsonObject.h"
#include "Logging/LogMacros.h"
#include "RawHttpClient.h"
#include "Serialization/JsonSerializer.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

using namespace PackShareTest;

namespace
{
struct FAnswer
{
	int32 Calls = 0;
	int32 Code = 0;
	std::string Body;
	FString ContentType;
};

// The callback writes into the local Answer, so the function pumps until it has been called. The
// one-second timeout makes a request that gets no answer complete as well, and its Code then stays
// 0.
FAnswer Fetch(uint32 Port, const std::string& PathAndQuery)
{
	FAnswer Answer;
	TSharedRef<IHttpRequest> Request = FHttpModule::Get().CreateRequest();
	Request->SetURL(FString::Printf("http://127.0.0.1:%d%s", static_cast<int32>(Port), PathAndQuery.c_str()));
	Request->SetTimeout(1.0f);
	Request->OnProcessRequestComplete().BindLambda([&Answer](FHttpRequestPtr, FHttpResponsePtr Response, bool) {
		++Answer.Calls;
		if (Response)
		{
			Answer.Code = Response->GetResponseCode();
			const TArray<uint8>& Bytes = Response->GetContent();
			// Copied by length, since a file's bytes may contain zeros.
			Answer.Body.assign(reinterpret_cast<const char*>(Bytes.GetData()), static_cast<size_t>(Bytes.Num()));
			Answer.ContentType = Response->GetContentType();
		}
	});
	Request->ProcessRequest();
	EXPECT_TRUE(PumpUntil([&Answer] { return Answer.Calls > 0; })) << PathAndQuery;
	return Answer;
}

// The same, written as plain bytes, for queries our own client would never send.
FAnswer RawFetch(uint32 Port, const std::string& PathAndQuery)
{
	const RawHttp::FAnswer Raw = RawHttp::Exchange(Port, "GET " + PathAndQuery + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
	FAnswer Answer;
	// A status of 0 stands for no answer, which keeps Calls in line with what Fetch reports.
	Answer.Calls = Raw.Status != 0 ? 1 : 0;
	Answer.Code = Raw.Status;
	Answer.Body = Raw.Body;
	const size_t Type = Raw.Head.find("Content-Type: ");
	// 14 is the length of "Content-Type: ". The value runs from there to the end of its line, so
	// for "Content-Type: text/plain" the last ten characters are kept.
	Answer.ContentType = FString(Type == std::string::npos ? std::string() : Raw.Head.substr(Type + 14, Raw.Head.find("\r\n", Type) - Type - 14));
	return Answer;
}

FRpgPack PackWithId(const char* Id)
{
	FRpgPack Pack;
	Pack.Manifest.PackId = FName(Id);
	return Pack;
}

// The length is given because the first byte is a zero, which would otherwise leave the string
// empty. Bytes like these also show up any handling of the file as text.
const std::string Binary("\x00\x01\xfe\xff", 4);

class FPackServeTest : public FPackShareTest
{
protected:
	// A tiny pack with two shareable files beside a dot-file, a "_run" folder and a link out of the folder.
	fs::path WriteTinyPack()
	{
		const fs::path Pack = Root / "tiny";
		WriteFile(Pack / "hello.txt", "hello");
		WriteFile(Pack / "art" / "x.bin", Binary);
		WriteFile(Pack / ".secret", "no");
		WriteFile(Pack / "_run" / "log.txt", "no");
		WriteFile(Root / "private.txt", "private");
		fs::create_symlink(Root / "private.txt", Pack / "link.txt");
		return Pack;
	}

	// Serves the state on a test port the way StartServingPack binds it.
	uint32 Serve(const TSharedRef<FRpgPackShareState>& State, int32 Slot)
	{
		uint32 Port = 0;
		TSharedPtr<IHttpRouter> Router = BindTestRouter(Slot, Port);
		EXPECT_TRUE(Router && FRpgPackShareState::BindRoutes(State, *Router));
		FHttpServerModule::Get().StartAllListeners();
		return Port;
	}

	// StartServingPack answers once per process, so these tests run their body in a fresh copy of the
	// test program. Failures in there reach the report through standard error.
	void InFreshProcess(const std::function<void()>& Body)
	{
		// The "threadsafe" style starts the test program anew for the child instead of only
		// forking it, so nothing served earlier carries over. In the child, standard output joins
		// standard error, and _Exit skips the usual end of a test, which is why TearDown and the
		// flush are called by hand. A failed check becomes exit code 1, which fails the test in
		// the parent.
		GTEST_FLAG_SET(death_test_style, "threadsafe");
		EXPECT_EXIT(
			{
				::dup2(2, 1);
				Body();
				const bool bFailed = ::testing::Test::HasFailure();
				TearDown();
				std::fflush(stdout);
				std::_Exit(bFailed ? 1 : 0);
			},
			::testing::ExitedWithCode(0), "");
	}
};
} // namespace

TEST_F(FPackServeTest, ManifestListsTheSharedFilesWithSizesAndMd5s)
{
	int64 Bytes = 0;
	const TSharedRef<FRpgPackShareState> State = FRpgPackShareState::Make(FString(WriteTinyPack().string()), PackWithId("tiny"), Bytes);
	// 5 bytes of hello.txt and 4 of x.bin; the dot-file, the "_run" folder and the link add
	// nothing.
	EXPECT_EQ(Bytes, 9);
	const uint32 Port = Serve(State, 1);

	const FAnswer Answer = Fetch(Port, "/pack/manifest");
	EXPECT_EQ(Answer.Code, 200);
	EXPECT_EQ(Str(Answer.ContentType), "application/json");
	EXPECT_NE(Answer.Body.find("\r\n\t"), std::string::npos) << "written by the pretty writer";

	TSharedPtr<FJsonObject> Manifest;
	ASSERT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FString(Answer.Body)), Manifest));
	EXPECT_EQ(Str(Manifest->GetStringField("pack_id")), "tiny");
	const TArray<TSharedPtr<FJsonValue>>& Files = Manifest->GetArrayField("files");
	ASSERT_EQ(Files.Num(), 2);
	struct FExpected
	{
		int32 I;
		const char* Path;
		int32 Size;
		const char* Md5;
	};
	// The MD5 of "hello" is written out so that one checksum is compared with a fixed value and
	// not with the fixture's own helper. A null means that it is worked out from Binary.
	const FExpected Expected[] = {
		{0, "art/x.bin", 4, nullptr},
		{1, "hello.txt", 5, "5d41402abc4b2a76b9719d911017c592"},
	};
	for (int32 k = 0; k < 2; ++k)
	{
		const TSharedPtr<FJsonObject>& Entry = Files[k]->AsObject();
		EXPECT_EQ(Entry->GetIntegerField("i"), Expected[k].I);
		EXPECT_EQ(Str(Entry->GetStringField("path")), Expected[k].Path);
		EXPECT_EQ(Entry->GetIntegerField("size"), Expected[k].Size);
		EXPECT_EQ(Str(Entry->GetStringField("md5")), Expected[k].Md5 ? std::string(Expected[k].Md5) : Str(Md5Of(Binary)));
	}
	// The listing has the same order as the manifest's indices, which is what makes an index
	// enough to name a file.
	EXPECT_EQ(State->Files, (TArray<FString>{FString("art/x.bin"), FString("hello.txt")}));
}

TEST_F(FPackServeTest, FilesByIndexAndNoSuchFileForEverythingElse)
{
	int64 Bytes = 0;
	const TSharedRef<FRpgPackShareState> State = FRpgPackShareState::Make(FString(WriteTinyPack().string()), PackWithId("tiny"), Bytes);
	const uint32 Port = Serve(State, 2);
	struct FCase
	{
		const char* Query;
		const char* Body; // null: 404 "No such file"
	};
	// An index may have at most eight digits: "00000001" still names file 1, but "000000001" is
	// refused although its value is the same. The name of the parameter is matched in either case.
	const FCase Cases[] = {
		{"?i=0", nullptr},
		{"?i=1", "hello"},
		{"?I=1", "hello"},
		{"?i=00000001", "hello"},
		{"", nullptr},
		{"?i=", nullptr},
		{"?i=abc", nullptr},
		{"?i=1e0", nullptr},
		{"?i=-1", nullptr},
		{"?i=2", nullptr},
		{"?i=123456789", nullptr},
		{"?i=000000001", nullptr},
		{"?j=1", nullptr},
		// Only a plain decimal names a file.
		{"?i=1.5", nullptr},
		{"?i=0.9", nullptr},
		{"?i=+1", nullptr},
		{"?i=1%00", nullptr},
		{"?i=0%20", nullptr},
		{"?i=-", nullptr},
		{"?i=.", nullptr},
		{"?i=-0", nullptr},
	};
	for (const FCase& Case : Cases)
	{
		const FAnswer Answer = RawFetch(Port, std::string("/pack/file") + Case.Query);
		// "?i=0" is a file too, but its contents start with a zero byte and can't be given as a
		// plain C string, so its row holds null and is picked out here.
		const bool bFile = Case.Body != nullptr || std::string(Case.Query) == "?i=0";
		if (bFile)
		{
			EXPECT_EQ(Answer.Code, 200) << Case.Query;
			EXPECT_EQ(Str(Answer.ContentType), "application/octet-stream") << Case.Query;
			EXPECT_EQ(Answer.Body, Case.Body ? std::string(Case.Body) : Binary) << Case.Query;
		}
		else
		{
			EXPECT_EQ(Answer.Code, 404) << Case.Query;
			EXPECT_EQ(Str(Answer.ContentType), "text/plain") << Case.Query;
			EXPECT_EQ(Answer.Body, "No such file") << Case.Query;
		}
	}
}

TEST_F(FPackServeTest, FilesAreReadAgainAndNoLinkPutInLaterIsFollowed)
{
	const fs::path Pack = WriteTinyPack();
	WriteFile(Pack / "deep" / "er" / "y.bin", "y");
	WriteFile(Pack / "z.bin", "z");
	// These lie at the same relative paths as files in the pack. If a swapped-in folder link were
	// followed, a file would be found and "private" sent, so a 404 shows that the link itself was
	// refused.
	WriteFile(Root / "outside" / "x.bin", "private");
	WriteFile(Root / "outside" / "er" / "y.bin", "private");
	int64 Bytes = 0;
	const TSharedRef<FRpgPackShareState> State = FRpgPackShareState::Make(FString(Pack.string()), PackWithId("tiny"), Bytes);
	ASSERT_EQ(State->Files, (TArray<FString>{FString("art/x.bin"), FString("deep/er/y.bin"), FString("hello.txt"), FString("z.bin")}));
	const uint32 Port = Serve(State, 3);

	// The listing saw 4 bytes here and the answer has 7, so the contents are read at each request
	// and not kept from the start.
	WriteFile(Pack / "art" / "x.bin", "changed");
	EXPECT_EQ(Fetch(Port, "/pack/file?i=0").Body, "changed");

	// Each swap happens while the host runs, after the listing checked the path.
	struct FCase
	{
		const char* Name;
		std::function<void()> Swap;
		const char* Query;
	};
	// The swaps pile up, but each case asks for a different index, so an earlier one can't cause a
	// later 404. The fifo is there because opening one for reading normally waits for a writer,
	// which would hold up the host.
	const FCase Cases[] = {
		{"the file for a link", [&] { fs::remove(Pack / "hello.txt"), fs::create_symlink(Root / "private.txt", Pack / "hello.txt"); }, "/pack/file?i=2"},
		{"its folder for a link", [&] { fs::remove_all(Pack / "art"), fs::create_symlink(Root / "outside", Pack / "art"); }, "/pack/file?i=0"},
		{"the first of two folders for a link", [&] { fs::remove_all(Pack / "deep"), fs::create_symlink(Root / "outside", Pack / "deep"); }, "/pack/file?i=1"},
		{"the file for a fifo", [&] { fs::remove(Pack / "z.bin"), ::mkfifo((Pack / "z.bin").c_str(), 0600); }, "/pack/file?i=3"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Case.Swap();
		const FAnswer Answer = Fetch(Port, Case.Query);
		EXPECT_EQ(Answer.Code, 404);
		EXPECT_EQ(Answer.Body, "No such file");
	}

	// This removes only the link that took the folder's place, so the path now leads nowhere,
	// which must give a 404 as well.
	fs::remove(Pack / "art");
	EXPECT_EQ(Fetch(Port, "/pack/file?i=0").Code, 404);
}

TEST_F(FPackServeTest, ABigFileIsSentWholeFromDiskInPieces)
{
	constexpr size_t Size = 32 << 20;
	const fs::path Pack = Root / "big";
	WriteFile(Pack / "small.txt", "hello");
	WriteFile(Pack / "big.bin", "head");
	// Growing the file fills it with zeros after "head", giving 32 MB without writing them out.
	// "big.bin" sorts before "small.txt", so it has index 0.
	fs::resize_file(Pack / "big.bin", Size);
	int64 Bytes = 0;
	const TSharedRef<FRpgPackShareState> State = FRpgPackShareState::Make(FString(Pack.string()), PackWithId("big"), Bytes);
	const uint32 Port = Serve(State, 6);

	// Ten ranges that each cover the whole file would come to 320 MB if they were honoured. The
	// host must answer each of these requests with a plain 200 and the file once.
	std::string TenRanges = "bytes=0-";
	for (int i = 0; i < 9; ++i)
	{
		TenRanges += ",0-";
	}
	const std::string Ranges[] = {"", TenRanges, "bytes=0-10"};
	for (const std::string& Range : Ranges)
	{
		SCOPED_TRACE(Range);
		// Made before the request, so that the growth read below covers the whole transfer.
		const RawHttp::FPeakMemory Memory;
		const std::string Request = "GET /pack/file?i=0 HTTP/1.1\r\nHost: x\r\n" + (Range.empty() ? std::string() : "Range: " + Range + "\r\n") + "Connection: close\r\n\r\n";
		// All body bytes are counted but only the first four are kept. The client shares this
		// process with the host, so keeping all 32 MB would spoil the measurement.
		const RawHttp::FAnswer Answer = RawHttp::Exchange(Port, Request, 30.0, 4);
		EXPECT_EQ(Answer.Status, 200);
		EXPECT_EQ(Answer.BodyBytes, Size);
		EXPECT_EQ(Answer.Body, "head");
		if (RawHttp::FPeakMemory::IsMeasured())
		{
			// Reading the file into memory in one go would take 32 MB, far over this limit.
			EXPECT_LT(Memory.Growth(), static_cast<size_t>(5 << 20));
		}
		std::printf("peak memory rose %.1f MB sending %zu MB\n", static_cast<double>(Memory.Growth()) / 1048576.0, Size >> 20);
	}
}

TEST_F(FPackServeTest, ServesOncePerProcessAndKeepsTheFirstListing)
{
	InFreshProcess([this] {
		const fs::path First = WriteTinyPack();
		const fs::path Second = Root / "second";
		WriteFile(Second / "other.json", "{}");
		uint32 Port = 0;
		// The router is bound first so the port is known to be ours; StartServingPack gets the same one.
		ASSERT_TRUE(BindTestRouter(4, Port));

		FLogCapture Log;
		EXPECT_TRUE(StartServingPack(FString(First.string()), PackWithId("tiny"), static_cast<int32>(Port)));
		// The second call also answers true, but the folder it names is not taken up: the single
		// log line and the manifest below still belong to the first pack.
		EXPECT_TRUE(StartServingPack(FString(Second.string()), PackWithId("second"), static_cast<int32>(Port)));
		const FString Line = FString::Printf("Serving the pack to joining players on TCP port %d: 2 files, 0.0 MB (listed in ", static_cast<int32>(Port));
		EXPECT_EQ(CountStartingWith(Log, Line), 1);

		const FAnswer Manifest = Fetch(Port, "/pack/manifest");
		EXPECT_NE(Manifest.Body.find("\"tiny\""), std::string::npos) << Manifest.Body;
		EXPECT_EQ(Manifest.Body.find("other.json"), std::string::npos) << Manifest.Body;
		EXPECT_EQ(Fetch(Port, "/pack/file?i=1").Body, "hello");
	});
}

TEST_F(FPackServeTest, ABusyPortIsAFailureThatIsNotRetried)
{
	InFreshProcess([this] {
		const fs::path Pack = WriteTinyPack();
		uint32 Busy = 0;
		// The listening socket keeps the port taken, so the first attempt to serve has to fail.
		const int Holder = HoldTestPort(5, true, Busy);
		ASSERT_GE(Holder, 0);

		FLogCapture Log;
		EXPECT_FALSE(StartServingPack(FString(Pack.string()), PackWithId("tiny"), static_cast<int32>(Busy)));
		const FString Warning = FString::Printf("Couldn't serve the pack on TCP port %d (is another program using it?). Joining players need their own copy.", static_cast<int32>(Busy));
		EXPECT_TRUE(Log.Contains(Warning, ELogVerbosity::Warning));
		::close(Holder);

		// Even with the port free now, serving stays off for the process.
		const int32 LinesBefore = Log.GetLines().Num();
		EXPECT_FALSE(StartServingPack(FString(Pack.string()), PackWithId("tiny"), static_cast<int32>(Busy)));
		// No new line in the log shows that the second call returned the earlier failure without
		// trying the port or warning again.
		EXPECT_EQ(Log.GetLines().Num(), LinesBefore);
	});
}
