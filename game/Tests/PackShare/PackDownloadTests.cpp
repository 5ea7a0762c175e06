/*
 * Runs whole downloads of a host's pack over loopback and checks the files left on disk, the text
 * handed to the outcome and what the host was asked for. The host is either the real share state
 * serving a folder or a scripted one whose answers the test sets. A test first gets a bound port,
 * then makes a download for it, and RunDownload carries that to its end. The tests on progress,
 * cancelling and the IPv6 address start the download themselves, so they can look at it midway and
 * drop it.
 */
#include "PackShareFixture.h"

#include "RpgPackSubsystem.h"

#include <memory>

using namespace PackShareTest;

namespace
{
// The id is all these tests need to set, because the shared files are listed from the folder and
// not from the pack's contents.
FRpgPack PackWithId(const char* Id)
{
	FRpgPack Pack;
	Pack.Manifest.PackId = FName(Id);
	return Pack;
}

// Paths come back relative to the folder and sorted, since directory iteration has no set order;
// two folders can then be compared with a plain ==.
std::vector<std::string> FilesUnder(const fs::path& Folder)
{
	std::vector<std::string> Out;
	for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Folder))
	{
		if (!Entry.is_directory())
		{
			Out.push_back(fs::relative(Entry.path(), Folder).string());
		}
	}
	std::sort(Out.begin(), Out.end());
	return Out;
}

class FPackDownloadTest : public FPackShareTest
{
protected:
	uint32 ServeFolder(const fs::path& Folder, const FRpgPack& Pack, int32 Slot)
	{
		int64 Bytes = 0;
		uint32 Port = 0;
		TSharedPtr<IHttpRouter> Router = BindTestRouter(Slot, Port);
		// The router is tested first, so a failed bind is reported without being dereferenced.
		// EXPECT is used because ASSERT can't return from a function that has a return value.
		EXPECT_TRUE(Router && FRpgPackShareState::BindRoutes(FRpgPackShareState::Make(FString(Folder.string()), Pack, Bytes), *Router));
		FHttpServerModule::Get().StartAllListeners();
		return Port;
	}

	// The bound routes read Host when a request comes in, so a test may change the script between
	// downloads, and Host has to live as long as requests can reach it.
	uint32 ServeScript(FScriptedHost& Host, int32 Slot)
	{
		uint32 Port = 0;
		TSharedPtr<IHttpRouter> Router = BindTestRouter(Slot, Port);
		EXPECT_TRUE(Router);
		if (Router)
		{
			Host.Bind(*Router);
		}
		return Port;
	}
};
} // namespace

TEST_F(FPackDownloadTest, AFullDownloadLoadsAndTheNextJoinFetchesNothing)
{
	const fs::path HostPack = Root / "host-pack";
	// A copy, so that the files added below don't end up in the sample pack itself.
	fs::copy(SamplePack, HostPack, fs::copy_options::recursive);
	// The length is given because the bytes contain zeros: built from the literal alone, the
	// string would stop after the first 8 of its 16 bytes.
	WriteFile(HostPack / "art" / "classes" / "knight.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
	WriteFile(HostPack / ".notes", "host only");
	std::unique_ptr<URpgPackSubsystem> HostPacks(NewObject<URpgPackSubsystem>());
	TArray<FString> Errors;
	ASSERT_TRUE(HostPacks->LoadPack(FString(HostPack.string()), Errors)) << Str(FString::Join(Errors, "\n"));
	const FName PackId = HostPacks->Pack.Manifest.PackId;
	const uint32 Port = ServeFolder(HostPack, HostPacks->Pack, 10);

	FOutcome Out;
	RunDownload(MakeDownload(Port, *PackId.ToString(), Out), Out);
	ASSERT_TRUE(Out.bSuccess) << Str(Out.Text);
	const fs::path Folder = DownloadFolder(*PackId.ToString());
	EXPECT_EQ(Str(Out.Text), Folder.string());
	std::vector<std::string> HostFiles = FilesUnder(HostPack);
	// The dot-file stays with the host, so it is taken out of the expected list before the folders
	// are compared.
	HostFiles.erase(std::remove(HostFiles.begin(), HostFiles.end(), ".notes"), HostFiles.end());
	EXPECT_EQ(FilesUnder(Folder), HostFiles);
	for (const std::string& File : HostFiles)
	{
		EXPECT_EQ(ReadAll(Folder / File), ReadAll(HostPack / File)) << File;
	}

	// Loading the downloaded folder in a second subsystem shows that the copy is a complete pack
	// by itself, not just a set of equal files.
	std::unique_ptr<URpgPackSubsystem> ClientPacks(NewObject<URpgPackSubsystem>());
	ASSERT_TRUE(ClientPacks->LoadPack(Out.Text, Errors)) << Str(FString::Join(Errors, "\n"));
	EXPECT_EQ(ClientPacks->Pack.Manifest.PackId, PackId);

	FLogCapture Log;
	FOutcome Again;
	// Each file is already there with the right contents, so the second run needs the manifest but
	// no file, and its log line counts 0 to download.
	RunDownload(MakeDownload(Port, *PackId.ToString(), Again), Again);
	EXPECT_TRUE(Again.bSuccess) << Str(Again.Text);
	EXPECT_TRUE(Log.Contains(FString::Printf("Host's pack: %d files, 0 to download (0.0 MB) into %s", static_cast<int32>(HostFiles.size()), Folder.string().c_str())));
}

TEST_F(FPackDownloadTest, AnOldDownloadFolderLosesOnlyItsOwnStaleRegularFiles)
{
	const fs::path HostPack = Root / "host-pack";
	WriteFile(HostPack / "hello.txt", "hello");
	WriteFile(HostPack / "art" / "x.bin", "new bytes");
	const uint32 Port = ServeFolder(HostPack, PackWithId("tiny"), 11);

	const fs::path Folder = DownloadFolder("tiny");
	WriteFile(Folder / "hello.txt", "hello");
	// The old and the new contents are both 9 bytes long, so the size can't tell them apart and
	// only the checksum shows that this file must be fetched again.
	WriteFile(Folder / "art" / "x.bin", "old bytes");
	// The host lists neither of the two stale files, so both must go, the nested one too. The
	// dot-file and the link aren't listed either, but they must stay.
	WriteFile(Folder / "stale.json", "{}");
	WriteFile(Folder / "art" / "old" / "stale.png", "x");
	WriteFile(Folder / ".keep", "mine");
	// The link's target lies outside the download folder; its text is checked at the end to show
	// that cleaning up didn't reach through the link.
	WriteFile(Root / "outside.txt", "not yours");
	fs::create_symlink(Root / "outside.txt", Folder / "linked.json");

	FLogCapture Log;
	FOutcome Out;
	RunDownload(MakeDownload(Port, "tiny", Out), Out);
	ASSERT_TRUE(Out.bSuccess) << Str(Out.Text);
	EXPECT_TRUE(Log.Contains(FString::Printf("Host's pack: 2 files, 1 to download (0.0 MB) into %s", Folder.string().c_str())));
	EXPECT_EQ(ReadAll(Folder / "art" / "x.bin"), "new bytes");
	EXPECT_EQ(ReadAll(Folder / "hello.txt"), "hello");
	EXPECT_FALSE(fs::exists(Folder / "stale.json"));
	EXPECT_FALSE(fs::exists(Folder / "art" / "old" / "stale.png"));
	EXPECT_TRUE(fs::exists(Folder / ".keep"));
	EXPECT_TRUE(fs::is_symlink(Folder / "linked.json"));
	EXPECT_EQ(ReadAll(Root / "outside.txt"), "not yours");
}

TEST_F(FPackDownloadTest, BadAnswersEndTheDownloadWithTheirMessage)
{
	const FString HelloMd5 = Md5Of("hello");
	const std::string OneFile = "{\"pack_id\": \"tiny\", \"files\": [" + EntryJson(0, "hello.txt", 5, HelloMd5) + "]}";
	struct FCase
	{
		const char* Name;
		int32 ManifestCode;
		std::string Manifest;
		int32 FileCode;
		std::string FileBody;
		bool bSuccess;
		const char* Text; // "%d" stands for the port
	};
	// All three numbers are the same port, because the advice names one number for both TCP and
	// UDP.
	const char* Unreachable = "Couldn't download the host's pack from 127.0.0.1 (TCP port %d).\nThe host may need to forward TCP %d on their router as well as UDP %d, or copy the pack to this PC.";
	const char* Nonsense = "The host's list of pack files didn't make sense.";
	// OneFile declares 5 bytes. "hellO" has the right length, so only its MD5 gives it away, while
	// "hell" is one byte short and the last body runs to 27 bytes. "TINY" is accepted for "tiny"
	// because pack ids are compared without regard to case.
	const FCase Cases[] = {
		{"good", 200, OneFile, 200, "hello", true, nullptr},
		{"pack id in another case", 200, "{\"pack_id\": \"TINY\", \"files\": []}", 200, "", true, nullptr},
		{"manifest refused", 500, OneFile, 200, "hello", false, Unreachable},
		{"manifest not JSON", 200, "<html>", 200, "", false, Nonsense},
		{"manifest an array", 200, "[]", 200, "", false, Nonsense},
		{"no files", 200, "{\"pack_id\": \"tiny\"}", 200, "", false, Nonsense},
		{"files not an array", 200, "{\"pack_id\": \"tiny\", \"files\": {}}", 200, "", false, Nonsense},
		{"other pack", 200, "{\"pack_id\": \"other\", \"files\": []}", 200, "", false, "The host now offers a different pack. Join again."},
		{"no pack id", 200, "{\"files\": []}", 200, "", false, "The host now offers a different pack. Join again."},
		{"file missing", 200, OneFile, 404, "No such file", false, "Downloading the host's pack stopped at hello.txt. Join again to carry on."},
		{"other bytes", 200, OneFile, 200, "hellO", false, "hello.txt from the host's pack arrived damaged. Join again to try again."},
		{"short body", 200, OneFile, 200, "hell", false, "hello.txt from the host's pack arrived damaged. Join again to try again."},
		{"body over the declared size", 200, OneFile, 200, "hello and a great deal more", false, "hello.txt from the host's pack arrived damaged. Join again to try again."},
	};
	FScriptedHost Host;
	const uint32 Port = ServeScript(Host, 12);
	const fs::path Folder = DownloadFolder("tiny");
	for (const FCase& Case : Cases)
	{
		std::error_code Ec;
		// Without this the hello.txt from the "good" case would still match the manifest, nothing
		// would be fetched, and the later file cases would succeed.
		fs::remove_all(Folder, Ec);
		Host.ManifestCode = Case.ManifestCode;
		Host.Manifest = Case.Manifest;
		Host.FileCode = Case.FileCode;
		// The lambda keeps its own copy of the body, so it doesn't depend on the loop's variables.
		const std::string Body = Case.FileBody;
		Host.FileBody = [Body](const FString&) { return Body; };

		FLogCapture Log;
		FOutcome Out;
		RunDownload(MakeDownload(Port, "tiny", Out), Out);
		EXPECT_EQ(Out.bSuccess, Case.bSuccess) << Case.Name << ": " << Str(Out.Text);
		if (Case.bSuccess)
		{
			EXPECT_EQ(Str(Out.Text), Folder.string()) << Case.Name;
			continue;
		}
		// Texts without a "%d" leave the three port arguments unused.
		const FString Expected = FString::Printf(Case.Text, static_cast<int32>(Port), static_cast<int32>(Port), static_cast<int32>(Port));
		EXPECT_EQ(Str(Out.Text), Str(Expected)) << Case.Name;
		EXPECT_TRUE(Log.Contains(Expected, ELogVerbosity::Warning)) << Case.Name;
		EXPECT_FALSE(fs::exists(Folder / "hello.txt")) << Case.Name << ": nothing is written for a refused file";
	}
}

TEST_F(FPackDownloadTest, ManifestNamesThatCouldLeaveTheFolderAreSkipped)
{
	const FString Md5 = Md5Of("ok");
	// The doubled backslashes are for JSON: the manifest holds a\\b, which the client reads as
	// a\b, the form expected in the log further down.
	const char* Odd[] = {"../x", "../../../escaped", "/tmp/absolute", "C:/x", "a\\\\b", ".git/config", "_run/x", "art/../../x", ""};
	std::string Entries;
	int32 Index = 0;
	for (const char* Path : Odd)
	{
		Entries += EntryJson(Index++, Path, 2, Md5) + ", ";
	}
	// The nine odd names take indices 0 to 8, so the good file has index 9. The host must be asked
	// for 9, the manifest's own index, and not for the file's place among the accepted names.
	Entries += EntryJson(Index, "good/ok.txt", 2, Md5);
	FScriptedHost Host;
	Host.Manifest = "{\"pack_id\": \"tiny\", \"files\": [" + Entries + "]}";
	Host.FileBody = [](const FString&) { return std::string("ok"); };
	const uint32 Port = ServeScript(Host, 13);

	FLogCapture Log;
	FOutcome Out;
	RunDownload(MakeDownload(Port, "tiny", Out), Out);
	EXPECT_TRUE(Out.bSuccess) << Str(Out.Text);
	const fs::path Folder = DownloadFolder("tiny");
	EXPECT_EQ(FilesUnder(Folder), (std::vector<std::string>{"good/ok.txt"}));
	EXPECT_EQ(Host.FileRequests, (TArray<FString>{FString::FromInt(Index)}));
	// Both "../x" and "art/../../x" would land here, right beside the download folder.
	EXPECT_FALSE(fs::exists(Folder.parent_path() / "x"));
	EXPECT_FALSE(fs::exists("/tmp/absolute"));
	const char* Logged[] = {"../x", "../../../escaped", "/tmp/absolute", "C:/x", "a\\b", ".git/config", "_run/x", "art/../../x", ""};
	for (const char* Path : Logged)
	{
		EXPECT_TRUE(Log.Contains(FString::Printf("Skipping a pack file with an odd name: %s", Path), ELogVerbosity::Warning)) << Path;
	}
}

TEST_F(FPackDownloadTest, AHostThatIsNotThereGivesTheForwardingAdvice)
{
	// Holding the port for the whole download keeps other programs from taking it and answering.
	uint32 Port = 0;
	// Bound but never listening: connections to it are refused.
	const int Holder = HoldTestPort(14, false, Port);
	ASSERT_GE(Holder, 0);
	FOutcome Out;
	RunDownload(MakeDownload(Port, "tiny", Out), Out);
	::close(Holder);
	EXPECT_FALSE(Out.bSuccess);
	const int32 P = static_cast<int32>(Port);
	EXPECT_EQ(Str(Out.Text), Str(FString::Printf("Couldn't download the host's pack from 127.0.0.1 (TCP port %d).\nThe host may need to forward TCP %d on their router as well as UDP %d, or copy the pack to this PC.", P, P, P)));
}

TEST_F(FPackDownloadTest, ProgressTextAndCancellingWhenTheDownloadGoesAway)
{
	FScriptedHost Host;
	// The sizes add up to 1.5 MB for the progress text. The checksums are never compared, because
	// neither file arrives.
	Host.Manifest = "{\"pack_id\": \"tiny\", \"files\": [" + EntryJson(0, "big.bin", 1048576, Md5Of("x")) + ", " + EntryJson(1, "half.bin", 524288, Md5Of("y")) + "]}";
	Host.bHoldFiles = true;
	const uint32 Port = ServeScript(Host, 15);

	FOutcome Out;
	TSharedPtr<FRpgPackDownload> Download = MakeDownload(Port, "tiny", Out);
	EXPECT_EQ(Str(Download->DescribeProgress()), "This PC doesn't have the host's pack \"The Sample\" yet.\nAsking the host for it...");
	// With no title to show, the text falls back to the pack's id.
	Download->PackTitle.Empty();
	EXPECT_EQ(Str(Download->DescribeProgress()), "This PC doesn't have the host's pack \"tiny\" yet.\nAsking the host for it...");
	Download->PackTitle = "The Sample";

	Download->Start();
	// A held file request means that the manifest has been read, which is when the text changes
	// from asking to downloading.
	ASSERT_TRUE(PumpUntil([&Host] { return !Host.Held.empty(); }));
	EXPECT_EQ(Str(Download->DescribeProgress()), "Downloading the host's pack \"The Sample\"\nFile 1 of 2, 0.0 of 1.5 MB\nYou join as soon as it is done.");

	// Letting go of the download must cancel its request at once: the count is checked before
	// anything is pumped.
	Download.Reset();
	EXPECT_EQ(FHttpModule::Get().GetNumRequestsInFlight(), 0);
	Host.AnswerHeld();
	// The condition is never true, so this simply pumps for 0.1 seconds, giving a late answer the
	// chance to reach the outcome if it still could.
	PumpUntil([] { return false; }, 0.1);
	EXPECT_EQ(Out.Calls, 0);
}

TEST_F(FPackDownloadTest, AnIpv6HostGoesInBrackets)
{
	FOutcome Out;
	TSharedPtr<FRpgPackDownload> Download = MakeDownload(18999, "tiny", Out, "::1");
	Download->Start();
	// The URL is fixed once Start has made the request, so no host has to listen on this port. The
	// brackets keep the colons of the address apart from the one before the port.
	ASSERT_TRUE(Download->Request.IsValid());
	EXPECT_EQ(Str(Download->Request->GetURL()), "http://[::1]:18999/pack/manifest");
	Download.Reset();
	PumpUntil([] { return false; }, 0.05);
	EXPECT_EQ(Out.Calls, 0);
}
