// What a client takes from a host before it refuses: bodies past their declared size, declared sizes
// past the caps, and names the disk can't hold.

#include "PackShareFixture.h"

#include <poll.h>

#include <atomic>
#include <cstring>

using namespace PackShareTest;

namespace
{
// A host speaking raw HTTP: the manifest as given, and for any file request a head and then Body
// bytes of filler (or until the client hangs up). BodySent counts what the kernel accepted.
class FFloodingHost
{
public:
	// Listener and Port are filled in before the thread starts, so Serve never sees a half-made
	// host and the test can read Port as soon as the constructor returns.
	FFloodingHost(std::string InManifest, std::string InFileHead, int64 InBodyBytes)
		: Manifest(std::move(InManifest)), FileHead(std::move(InFileHead)), BodyBytes(InBodyBytes)
	{
		Listener = HoldTestPort(30, true, Port);
		Thread = std::thread([this] { Serve(); });
	}
	// The order matters: the flag lets Serve leave its loop, the join waits until it has, and only
	// then is the listener closed, so the thread never polls or accepts on a closed descriptor.
	~FFloodingHost()
	{
		bStop = true;
		Thread.join();
		if (Listener >= 0)
		{
			::close(Listener);
		}
	}

	uint32 Port = 0;
	// Atomic because the serving thread adds to these while the test's thread reads them.
	std::atomic<int64> BodySent{0};
	std::atomic<int32> FileRequests{0};

private:
	void Serve()
	{
		while (!bStop && Listener >= 0)
		{
			pollfd Wait{Listener, POLLIN, 0};
			// Waiting at most 20 ms at a time lets the loop look at bStop again. A bare accept
			// would block until a client came, and the destructor's join would hang with it.
			if (::poll(&Wait, 1, 20) <= 0)
			{
				continue;
			}
			const int Client = ::accept(Listener, nullptr, nullptr);
			if (Client < 0)
			{
				continue;
			}
			std::string Request;
			char Buffer[4096];
			// A request head may arrive in several pieces, so reading goes on until the blank line
			// that ends it.
			while (Request.find("\r\n\r\n") == std::string::npos)
			{
				const ssize_t Got = ::recv(Client, Buffer, sizeof(Buffer), 0);
				if (Got <= 0)
				{
					break;
				}
				Request.append(Buffer, static_cast<size_t>(Got));
			}
			if (Request.rfind("GET /pack/manifest", 0) == 0)
			{
				// The manifest goes out whole with its true length, so whatever the client refuses
				// is down to the file's answer or to what the manifest says.
				const std::string Answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(Manifest.size()) + "\r\nConnection: close\r\n\r\n" + Manifest;
				::send(Client, Answer.data(), Answer.size(), MSG_NOSIGNAL);
			}
			else
			{
				++FileRequests;
				Flood(Client);
			}
			::close(Client);
		}
	}

	void Flood(int Client)
	{
		// MSG_NOSIGNAL turns a write to a hung-up client into an error return. Without it the
		// SIGPIPE would end the whole test program, and a client hanging up early is just what
		// these tests expect.
		if (::send(Client, FileHead.data(), FileHead.size(), MSG_NOSIGNAL) < 0)
		{
			return;
		}
		const std::string Chunk(64 * 1024, 'x');
		int64 Left = BodyBytes;
		while (Left > 0 && !bStop)
		{
			const ssize_t Sent = ::send(Client, Chunk.data(), static_cast<size_t>(std::min<int64>(Left, static_cast<int64>(Chunk.size()))), MSG_NOSIGNAL);
			if (Sent <= 0)
			{
				return;
			}
			// A send may take only part of the chunk, so both counters move by what was accepted
			// and not by the chunk's size.
			BodySent += Sent;
			Left -= Sent;
		}
	}

	std::string Manifest;
	std::string FileHead;
	int64 BodyBytes = 0;
	int Listener = -1;
	std::atomic<bool> bStop{false};
	std::thread Thread;
};

const char* const Damaged = "hello.txt from the host's pack arrived damaged. Join again to try again.";
} // namespace

using FPackDownloadLimitTest = FPackShareTest;

TEST_F(FPackDownloadLimitTest, ABodyPastItsDeclaredSizeIsCutOffAtOnce)
{
	constexpr int64 Flood = int64(50) << 20;
	// The manifest promises 5 bytes while the host sends up to 52,428,800, so the client has to go
	// by the manifest even when the HTTP length agrees with the flood.
	const std::string Manifest = "{\"pack_id\": \"tiny\", \"files\": [" + EntryJson(0, "hello.txt", 5, Md5Of("hello")) + "]}";
	struct FCase
	{
		const char* Name;
		std::string Head;
	};
	const FCase Cases[] = {
		{"honest length", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(Flood) + "\r\nConnection: close\r\n\r\n"},
		{"no length, to the close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// A new host for each case starts both counters at zero.
		FFloodingHost Host(Manifest, Case.Head, Flood);
		FOutcome Out;
		RunDownload(MakeDownload(Host.Port, "tiny", Out), Out, 20.0);
		EXPECT_FALSE(Out.bSuccess);
		EXPECT_EQ(Str(Out.Text), Damaged);
		// A single request also shows that the client doesn't ask again for a file that came
		// damaged.
		EXPECT_EQ(Host.FileRequests.load(), 1);
		// What the sockets buffer on the way is all the host gets rid of: a few megabytes, not fifty.
		EXPECT_LT(Host.BodySent.load(), Flood / 4);
		EXPECT_FALSE(fs::exists(DownloadFolder("tiny") / "hello.txt"));
	}
}

TEST_F(FPackDownloadLimitTest, SizesAndNamesBeyondWhatTheClientTakesAreRefusedBeforeAnyFile)
{
	const FString Md5 = Md5Of("hello");
	const std::string LongName(300, 'n');
	std::string ManyLarge;
	// Each file stays under the 256 MB cap, but 17 x 255 MB is 4335 MB, over the 4096 MB allowed
	// in all. Sixteen of them, 4080 MB, would still fit.
	for (int32 i = 0; i < 17; ++i)
	{
		ManyLarge += (i ? ", " : "") + EntryJson(i, "part" + std::to_string(i) + ".bin", int64(255) << 20, Md5);
	}
	struct FCase
	{
		const char* Name;
		std::string Files;
		std::string Text; // "%s" stands for the download folder
	};
	// 1e300 is far outside the range of int64, so it has to be refused as a number before it is
	// turned into a byte count. The next row is the tightest one: 268,435,457 bytes against a cap
	// of 268,435,456.
	const FCase Cases[] = {
		{"size 1e300", "{\"i\": 0, \"path\": \"big.bin\", \"size\": 1e300, \"md5\": \"" + Str(Md5) + "\"}",
			"The host's pack is too large to download: big.bin is over 256 MB."},
		{"one byte over a file's cap", EntryJson(0, "art/big.png", (int64(256) << 20) + 1, Md5), "The host's pack is too large to download: art/big.png is over 256 MB."},
		{"over the pack's cap in all", ManyLarge, "The host's pack is too large to download: it is over 4096 MB."},
		{"negative size", EntryJson(0, "hello.txt", -5, Md5), "The host's list of pack files didn't make sense."},
		{"a 300-character name", EntryJson(0, "art/" + LongName, 5, Md5), "Couldn't save %s/art/" + LongName + " (the name is too long)"},
	};
	FScriptedHost Host;
	uint32 Port = 0;
	TSharedPtr<IHttpRouter> Router = BindTestRouter(31, Port);
	ASSERT_TRUE(Router);
	Host.Bind(*Router);
	Host.FileBody = [](const FString&) { return std::string("hello"); };
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Host.Manifest = "{\"pack_id\": \"tiny\", \"files\": [" + Case.Files + "]}";
		// One host serves all the cases, so its record of requests is emptied before each.
		Host.FileRequests.Empty();
		FLogCapture Log;
		FOutcome Out;
		RunDownload(MakeDownload(Port, "tiny", Out), Out);
		EXPECT_FALSE(Out.bSuccess);
		// Only the last text has a "%s"; for the others the extra argument goes unused.
		const FString Expected = FString::Printf(Case.Text.c_str(), *FString(DownloadFolder("tiny").string()));
		EXPECT_EQ(Str(Out.Text), Str(Expected));
		EXPECT_TRUE(Log.Contains(Expected, ELogVerbosity::Warning));
		EXPECT_TRUE(Host.FileRequests.IsEmpty()) << "nothing is fetched";
	}
}
