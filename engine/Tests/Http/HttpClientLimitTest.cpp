// A request's limit on the body it takes in: the transfer ends as soon as a successful answer's body
// passes it, however the server frames that body.

#include "HttpModule.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace
{
// Answers one request with Head and then BodyBytes of filler, counting what the kernel accepted.
class FOneAnswerServer
{
public:
	// Port 0 lets the kernel pick a free port, which getsockname then reads back. Port stays 0 if
	// bind or listen fails, and the test checks for that. Listening starts before the constructor
	// returns, so a client may connect at once.
	FOneAnswerServer(std::string InHead, int64 InBodyBytes) : Head(std::move(InHead)), BodyBytes(InBodyBytes)
	{
		Listener = ::socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t Length = sizeof(Address);
		if (::bind(Listener, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0 && ::listen(Listener, 1) == 0)
		{
			::getsockname(Listener, reinterpret_cast<sockaddr*>(&Address), &Length);
			Port = ntohs(Address.sin_port);
		}
		// Started in the body, after the members are initialized and the socket listens, because
		// Serve uses them straight away.
		Thread = std::thread([this] { Serve(); });
	}
	~FOneAnswerServer()
	{
		// The flag comes before the join, or Serve could wait for a client forever. The listener
		// is closed only once the thread has stopped using it.
		bStop = true;
		Thread.join();
		::close(Listener);
	}

	uint32 Port = 0;
	// Atomic because the test reads it while the server thread may still be sending.
	std::atomic<int64> BodySent{0};

private:
	void Serve()
	{
		pollfd Wait{Listener, POLLIN, 0};
		// The 20 ms limit lets the loop notice bStop when no client ever connects.
		while (!bStop && ::poll(&Wait, 1, 20) <= 0)
		{
		}
		if (bStop)
		{
			return;
		}
		const int Client = ::accept(Listener, nullptr, nullptr);
		char Buffer[4096];
		std::string Request;
		// Reads up to the blank line that ends the request's head. Closing a socket with unread
		// input can reset the connection and lose the answer.
		while (Request.find("\r\n\r\n") == std::string::npos)
		{
			const ssize_t Got = ::recv(Client, Buffer, sizeof(Buffer), 0);
			if (Got <= 0)
			{
				break;
			}
			Request.append(Buffer, static_cast<size_t>(Got));
		}
		// With MSG_NOSIGNAL a peer that hung up gives an error here; without it the signal would
		// end the whole test process.
		if (::send(Client, Head.data(), Head.size(), MSG_NOSIGNAL) >= 0)
		{
			const std::string Chunk(64 * 1024, 'x');
			for (int64 Left = BodyBytes; Left > 0 && !bStop;)
			{
				// Blocks once the socket buffers are full, so BodySent stops growing when the
				// client stops reading. After the client closes, the send fails and the loop ends.
				const ssize_t Sent = ::send(Client, Chunk.data(), static_cast<size_t>(std::min<int64>(Left, static_cast<int64>(Chunk.size()))), MSG_NOSIGNAL);
				if (Sent <= 0)
				{
					break;
				}
				BodySent += Sent;
				Left -= Sent;
			}
		}
		::close(Client);
	}

	std::string Head;
	int64 BodyBytes = 0;
	int Listener = -1;
	std::atomic<bool> bStop{false};
	std::thread Thread;
};
} // namespace

TEST(HttpClientLimitTest, ABodyPastTheRequestsLimitEndsTheTransfer)
{
	// 52,428,800 bytes, far more than socket buffers take in, so a transfer cut short can be told
	// from a complete one.
	constexpr int64 Flood = int64(50) << 20;
	struct FCase
	{
		const char* Name;
		std::string Head;
		int64 Body;
		bool bTooLarge;
		int32 Code; // of the response when it is not too large
	};
	// The limit set below is 5 bytes. A body of exactly 5 passes, and the 404 page passes with 12
	// because the request's own limit covers only successful answers.
	const FCase Cases[] = {
		{"declared length over the limit", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(Flood) + "\r\n\r\n", Flood, true, 0},
		{"no length, read to the close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", Flood, true, 0},
		{"exactly the limit", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", 5, false, 200},
		{"an error page keeps the module's limit", "HTTP/1.1 404 Not Found\r\nContent-Length: 12\r\n\r\n", 12, false, 404},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FOneAnswerServer Server(Case.Head, Case.Body);
		ASSERT_NE(Server.Port, 0u);
		TSharedRef<IHttpRequest> Request = FHttpModule::Get().CreateRequest();
		Request->SetURL(FString::Printf("http://127.0.0.1:%d/file", static_cast<int32>(Server.Port)));
		Request->SetTimeout(20.0f);
		Request->SetMaxResponseBytes(5);
		int32 Calls = 0;
		bool bConnected = false;
		FHttpResponsePtr Response;
		Request->OnProcessRequestComplete().BindLambda([&](FHttpRequestPtr, FHttpResponsePtr InResponse, bool bInConnected) {
			++Calls;
			bConnected = bInConnected;
			Response = InResponse;
		});
		ASSERT_TRUE(Request->ProcessRequest());
		const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		// Completions are delivered from Tick on this thread, so Calls needs no lock. The time
		// limit keeps a lost completion from hanging the test.
		while (Calls == 0 && std::chrono::steady_clock::now() < Until)
		{
			FHttpModule::Get().Tick();
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		ASSERT_EQ(Calls, 1);
		EXPECT_EQ(Request->WasResponseTooLarge(), Case.bTooLarge);
		EXPECT_EQ(bConnected, !Case.bTooLarge);
		// A transfer that was cut off hands over no response, which counts as code 0 here.
		EXPECT_EQ(Response ? Response->GetResponseCode() : 0, Case.Code);
		if (Case.bTooLarge)
		{
			// Only what the sockets buffer on the way left the server: a few megabytes, not fifty.
			EXPECT_LT(Server.BodySent.load(), Flood / 4);
		}
		else
		{
			EXPECT_EQ(Response->GetContentLength(), Case.Body);
		}
	}
	FHttpModule::Get().Shutdown();
}

TEST(HttpClientLimitTest, TheLimitNeverExceedsTheModulesCap)
{
	// A new request starts at the module's cap. A larger value, here 2 to the power of 40, is
	// lowered to the cap, and a negative one becomes 0.
	TSharedRef<IHttpRequest> Request = FHttpModule::Get().CreateRequest();
	EXPECT_EQ(Request->GetMaxResponseBytes(), FHttpModule::MaxResponseBytes);
	Request->SetMaxResponseBytes(int64(1) << 40);
	EXPECT_EQ(Request->GetMaxResponseBytes(), FHttpModule::MaxResponseBytes);
	Request->SetMaxResponseBytes(-3);
	EXPECT_EQ(Request->GetMaxResponseBytes(), 0);
}
