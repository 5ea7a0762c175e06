#pragma once

#include "CoreMinimal.h"
#include "HttpModule.h"
#include "HttpServerModule.h"
#include "HttpServerResponse.h"
#include "IHttpRouter.h"
#include "Logging/LogMacros.h"
#include "Misc/FileHelper.h"
#include "Misc/MD5.h"
#include "Misc/Paths.h"
#include "RpgPackShare.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace PackShareTest
{
namespace fs = std::filesystem;

// Pumps the HTTP module the way the engine loop does, until Done answers true or the time is up.
inline bool PumpUntil(const std::function<bool()>& Done, double Seconds = 1.5)
{
	const auto Until = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(Seconds));
	while (std::chrono::steady_clock::now() < Until)
	{
		FHttpModule::Get().Tick();
		if (Done())
		{
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return false;
}

// Ports 18500-18999: each test asks with its own slot, and a port someone else holds is skipped.
inline uint32 CandidatePort(int32 Slot, int32 Attempt)
{
	return 18500 + static_cast<uint32>((Slot * 41 + ::getpid() * 7 + Attempt * 113) % 500);
}

inline TSharedPtr<IHttpRouter> BindTestRouter(int32 Slot, uint32& OutPort)
{
	for (int32 Attempt = 0; Attempt < 60; ++Attempt)
	{
		OutPort = CandidatePort(Slot, Attempt);
		if (TSharedPtr<IHttpRouter> Router = FHttpServerModule::Get().GetHttpRouter(OutPort, true))
		{
			return Router;
		}
	}
	ADD_FAILURE() << "no free port in 18500-18999";
	return nullptr;
}

// A raw IPv4 TCP socket on every address of the port: listening (a busy port) or only bound (a port where
// nobody answers). -1 when the port is taken.
inline int HoldPort(uint32 Port, bool bListen)
{
	const int Socket = ::socket(AF_INET, SOCK_STREAM, 0);
	int One = 1;
	setsockopt(Socket, SOL_SOCKET, SO_REUSEADDR, &One, sizeof(One));
	sockaddr_in Address{};
	Address.sin_family = AF_INET;
	Address.sin_port = htons(static_cast<uint16_t>(Port));
	Address.sin_addr.s_addr = htonl(INADDR_ANY);
	if (::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) != 0 || (bListen && ::listen(Socket, 4) != 0))
	{
		::close(Socket);
		return -1;
	}
	return Socket;
}

inline int HoldTestPort(int32 Slot, bool bListen, uint32& OutPort)
{
	for (int32 Attempt = 0; Attempt < 60; ++Attempt)
	{
		OutPort = CandidatePort(Slot, Attempt);
		const int Socket = HoldPort(OutPort, bListen);
		if (Socket >= 0)
		{
			return Socket;
		}
	}
	ADD_FAILURE() << "no free port in 18500-18999";
	return -1;
}

inline std::string Str(const FString& Text) { return std::string(*Text); }

inline FString Md5Of(const std::string& Bytes) { return FMD5::HashBytes(reinterpret_cast<const uint8*>(Bytes.data()), Bytes.size()); }

inline std::string ReadAll(const fs::path& Path)
{
	TArray<uint8> Bytes;
	if (!FFileHelper::LoadFileToArray(Bytes, Path.string().c_str()))
	{
		return "<unreadable>";
	}
	return std::string(reinterpret_cast<const char*>(Bytes.GetData()), static_cast<size_t>(Bytes.Num()));
}

inline void WriteFile(const fs::path& Path, const std::string& Bytes)
{
	fs::create_directories(Path.parent_path());
	TArray<uint8> Data;
	for (char C : Bytes)
	{
		Data.Add(static_cast<uint8>(C));
	}
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(Data, Path.string().c_str())) << Path;
}

// A project folder of its own (downloads land in its Packs/Downloaded) and room for packs beside it.
// The HTTP side is reset at the end so the next test can bind its ports again.
class FPackShareTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SamplePack = fs::path(*FPaths::ProjectDir()) / ".." / "packs" / "sample";
		Root = fs::temp_directory_path() / ("bm-packshare-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
		fs::remove_all(Root);
		fs::create_directories(Root / "game" / "Config");
		FPaths::SetProjectDirOverride(FString((Root / "game").string()));
	}

	void TearDown() override
	{
		FHttpModule::Get().Shutdown();
		FHttpServerModule::Get().StopAllListeners();
		FPaths::SetProjectDirOverride(FString());
		std::error_code Ec;
		fs::remove_all(Root, Ec);
	}

	fs::path DownloadFolder(const char* PackId) const { return fs::path(*DownloadedPackFolder(FName(PackId))); }

	fs::path SamplePack;
	fs::path Root;
};

// What a finished download handed to its owner.
struct FOutcome
{
	int32 Calls = 0;
	bool bSuccess = false;
	FString Text;
};

inline TSharedRef<FRpgPackDownload> MakeDownload(uint32 Port, const char* PackId, FOutcome& Out, const char* Host = "127.0.0.1")
{
	return MakeShared<FRpgPackDownload>(FString(Host), static_cast<int32>(Port), FName(PackId), FString("The Sample"), [&Out](bool bSuccess, const FString& Text) {
		++Out.Calls;
		Out.bSuccess = bSuccess;
		Out.Text = Text;
	});
}

// Runs the download and pumps until it reports.
inline void RunDownload(const TSharedRef<FRpgPackDownload>& Download, FOutcome& Out, double Seconds = 1.5)
{
	Download->Start();
	EXPECT_TRUE(PumpUntil([&Out] { return Out.Calls > 0; }, Seconds)) << "the download never finished";
	PumpUntil([] { return false; }, 0.02);
	EXPECT_EQ(Out.Calls, 1);
}

inline TUniquePtr<FHttpServerResponse> Reply(int32 Code, const std::string& Body, const char* ContentType)
{
	TArray<uint8> Bytes;
	for (char C : Body)
	{
		Bytes.Add(static_cast<uint8>(C));
	}
	TUniquePtr<FHttpServerResponse> Response = FHttpServerResponse::Create(std::move(Bytes), FString(ContentType));
	Response->Code = static_cast<EHttpServerResponseCodes>(Code);
	return Response;
}

// A host whose answers each test sets; it records the file requests it gets. A file request is held
// without an answer while bHoldFiles is set, until AnswerHeld.
struct FScriptedHost
{
	int32 ManifestCode = 200;
	std::string Manifest;
	int32 FileCode = 200;
	std::function<std::string(const FString& Index)> FileBody = [](const FString&) { return std::string(); };
	bool bHoldFiles = false;
	TArray<FString> FileRequests;
	std::vector<FHttpResultCallback> Held;

	void Bind(IHttpRouter& Router)
	{
		Router.BindRoute(FHttpPath("/pack/manifest"), EHttpServerRequestVerbs::VERB_GET, [this](const FHttpServerRequest&, const FHttpResultCallback& Done) {
			Done(Reply(ManifestCode, Manifest, "application/json"));
			return true;
		});
		Router.BindRoute(FHttpPath("/pack/file"), EHttpServerRequestVerbs::VERB_GET, [this](const FHttpServerRequest& Request, const FHttpResultCallback& Done) {
			const FString* I = Request.QueryParams.Find(FString("i"));
			FileRequests.Add(I ? *I : FString());
			if (bHoldFiles)
			{
				Held.push_back(Done);
				return true;
			}
			Done(Reply(FileCode, FileBody(I ? *I : FString()), "application/octet-stream"));
			return true;
		});
		FHttpServerModule::Get().StartAllListeners();
	}

	void AnswerHeld()
	{
		for (const FHttpResultCallback& Done : Held)
		{
			Done(Reply(404, "gone", "text/plain"));
		}
		Held.clear();
	}
};

inline int32 CountStartingWith(const FLogCapture& Log, const FString& Prefix)
{
	int32 N = 0;
	for (const FLogLine& Line : Log.GetLines())
	{
		N += Line.Text.StartsWith(Prefix, ESearchCase::CaseSensitive) ? 1 : 0;
	}
	return N;
}

// One manifest entry as a host writes it.
inline std::string EntryJson(int32 Index, const std::string& Path, int64 Size, const FString& Md5)
{
	return "{\"i\": " + std::to_string(Index) + ", \"path\": \"" + Path + "\", \"size\": " + std::to_string(Size) + ", \"md5\": \"" + Str(Md5) + "\"}";
}
} // namespace PackShareTest
