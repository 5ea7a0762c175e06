#include "HttpServerModule.h"

#include "HttpModule.h"
#include "Logging/LogMacros.h"

#include <httplib.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

DEFINE_LOG_CATEGORY_STATIC(LogHttpServer, Log, All);

namespace BmHttp
{
using FClock = std::chrono::steady_clock;

// Requests carry no more than a small form; anything bigger is answered 413 before a handler sees it.
constexpr size_t MaxRequestBodyBytes = 64 * 1024;
// The request line and every header line together; an honest client sends well under 2 KB.
constexpr size_t MaxRequestHeadBytes = 32 * 1024;
// Open connections per port, and from one address. At a cap, the connection that has waited longest for
// its request gives way to the new one, so idle or slow peers can't lock anyone out.
constexpr size_t MaxConnections = 256;
constexpr size_t MaxConnectionsPerAddress = 32;
// Threads that run requests. A connection takes one only once its whole request head has arrived, so
// slow or idle peers never hold them; and one address runs only a few requests at once, so peers that
// are slow to read their answers can't hold them all either.
constexpr size_t WorkerThreads = 16;
constexpr size_t MaxBusyPerAddress = 4;
// A request head must arrive whole within this (counted from the connection or from the previous answer).
constexpr auto HeadTimeout = std::chrono::seconds(5);
// A request body must arrive whole within this of its head.
constexpr auto BodyTimeout = std::chrono::seconds(10);
// How long one send may wait for a peer that doesn't read.
constexpr auto SendTimeout = std::chrono::seconds(5);
// After an answer that ends the connection, what the peer still sends is read and dropped for this long,
// so that closing with unread data doesn't reset the connection before the answer is read.
constexpr auto LingerTime = std::chrono::seconds(2);
constexpr int32 MaxRequestsPerConnection = 5;
constexpr int ListenBacklog = 128;
// How long a connection waits for the game thread to answer before it gets 503.
constexpr auto GameThreadWait = std::chrono::seconds(15);
// A streamed body is read and sent in pieces of this size.
constexpr size_t StreamPieceBytes = 64 * 1024;

EHttpServerRequestVerbs VerbFromMethod(const std::string& Method)
{
	if (Method == "GET" || Method == "HEAD")
	{
		return EHttpServerRequestVerbs::VERB_GET;
	}
	if (Method == "POST")
	{
		return EHttpServerRequestVerbs::VERB_POST;
	}
	if (Method == "PUT")
	{
		return EHttpServerRequestVerbs::VERB_PUT;
	}
	if (Method == "PATCH")
	{
		return EHttpServerRequestVerbs::VERB_PATCH;
	}
	if (Method == "DELETE")
	{
		return EHttpServerRequestVerbs::VERB_DELETE;
	}
	if (Method == "OPTIONS")
	{
		return EHttpServerRequestVerbs::VERB_OPTIONS;
	}
	return EHttpServerRequestVerbs::VERB_NONE;
}

// One client connection. While it waits for a request head it belongs to the hub's poll thread, while a
// request runs to one worker.
struct FConnection
{
	int Socket = -1;
	std::string Address;
	int RemotePort = 0;
	// Received and not yet handed to the request parser.
	std::string Buffer;
	FClock::time_point Deadline;
	int32 Requests = 0;
	bool bAdmitted = false;
	bool bLingering = false;
	// Set while a request runs: the answer refuses the request, so the connection ends after it.
	bool bCloseAfterAnswer = false;
};
using FConnectionPtr = std::unique_ptr<FConnection>;

// Named so that per-thread tools (top -H, /proc/<pid>/task) tell the server's threads apart.
void NameThisThread(const char* Name)
{
	::pthread_setname_np(::pthread_self(), Name);
}

// The connection whose request the calling worker runs (null elsewhere).
thread_local FConnection* GServing = nullptr;

// Until Socket is ready for Events (or reports an error) or Until passes.
bool WaitFor(int Socket, short Events, FClock::time_point Until)
{
	for (;;)
	{
		const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Until - FClock::now()).count();
		if (Left <= 0)
		{
			return false;
		}
		pollfd Poll{Socket, Events, 0};
		const int Ready = ::poll(&Poll, 1, static_cast<int>(std::min<long long>(Left, 1000)));
		if (Ready > 0)
		{
			return true;
		}
		if (Ready < 0 && errno != EINTR)
		{
			return false;
		}
	}
}

// Best effort, for a short answer the hub gives itself: it fits a fresh socket's send buffer.
void SendShortAnswer(int Socket, int Status, const char* Reason)
{
	const std::string Text = "HTTP/1.1 " + std::to_string(Status) + " " + Reason + "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(std::strlen(Reason))
		+ "\r\nConnection: close\r\n\r\n" + Reason;
	[[maybe_unused]] const ssize_t Sent = ::send(Socket, Text.data(), Text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// The server answers every request whole, so Range lines are dropped from the head before it is parsed:
// a request for many ranges must not turn into one copy of the body per range.
void DropRangeHeaders(std::string& Buffer, size_t HeadEnd)
{
	std::string Head;
	Head.reserve(HeadEnd);
	size_t Start = 0;
	while (Start < HeadEnd)
	{
		const size_t LineEnd = std::min(Buffer.find("\r\n", Start), HeadEnd - 2) + 2;
		const std::string_view Line(Buffer.data() + Start, LineEnd - Start);
		const size_t Colon = Line.find(':');
		const bool bRange = Start > 0 && Colon == 5 && strncasecmp(Line.data(), "range", 5) == 0;
		if (!bRange)
		{
			Head.append(Line);
		}
		Start = LineEnd;
	}
	Buffer.replace(0, HeadEnd, Head);
}

// The parser's view of a connection: first what the hub already received, then the socket, with every
// wait bounded.
class FConnectionStream final : public httplib::Stream
{
public:
	explicit FConnectionStream(FConnection& InConnection) : Connection(InConnection), ReadUntil(FClock::now() + BodyTimeout) {}
	~FConnectionStream() override { Connection.Buffer.erase(0, Consumed); }

	bool is_readable() const override { return Consumed < Connection.Buffer.size() || WaitFor(Connection.Socket, POLLIN, ReadUntil); }

	bool is_writable() const override { return WaitFor(Connection.Socket, POLLOUT, FClock::now() + SendTimeout); }

	ssize_t read(char* Ptr, size_t Size) override
	{
		if (Consumed < Connection.Buffer.size())
		{
			const size_t Count = std::min(Size, Connection.Buffer.size() - Consumed);
			std::memcpy(Ptr, Connection.Buffer.data() + Consumed, Count);
			Consumed += Count;
			return static_cast<ssize_t>(Count);
		}
		for (;;)
		{
			if (!WaitFor(Connection.Socket, POLLIN, ReadUntil))
			{
				return -1;
			}
			const ssize_t Got = ::recv(Connection.Socket, Ptr, Size, MSG_DONTWAIT);
			if (Got >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
			{
				return Got;
			}
		}
	}

	ssize_t write(const char* Ptr, size_t Size) override
	{
		size_t Sent = 0;
		while (Sent < Size)
		{
			const ssize_t Count = ::send(Connection.Socket, Ptr + Sent, Size - Sent, MSG_NOSIGNAL | MSG_DONTWAIT);
			if (Count > 0)
			{
				Sent += static_cast<size_t>(Count);
			}
			else if (Count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
			{
				return -1;
			}
			else if (!is_writable())
			{
				return Sent > 0 ? static_cast<ssize_t>(Sent) : -1;
			}
		}
		return static_cast<ssize_t>(Sent);
	}

	void get_remote_ip_and_port(std::string& Ip, int& Port) const override
	{
		Ip = Connection.Address;
		Port = Connection.RemotePort;
	}

	void get_local_ip_and_port(std::string& Ip, int& Port) const override
	{
		sockaddr_storage Address{};
		socklen_t Length = sizeof(Address);
		Ip.clear();
		Port = 0;
		if (::getsockname(Connection.Socket, reinterpret_cast<sockaddr*>(&Address), &Length) == 0)
		{
			DescribeAddress(Address, Ip, Port);
		}
	}

	socket_t socket() const override { return Connection.Socket; }

	static void DescribeAddress(const sockaddr_storage& Address, std::string& OutIp, int& OutPort)
	{
		char Text[INET6_ADDRSTRLEN] = {};
		if (Address.ss_family == AF_INET)
		{
			const auto& V4 = reinterpret_cast<const sockaddr_in&>(Address);
			::inet_ntop(AF_INET, &V4.sin_addr, Text, sizeof(Text));
			OutPort = ntohs(V4.sin_port);
		}
		else if (Address.ss_family == AF_INET6)
		{
			const auto& V6 = reinterpret_cast<const sockaddr_in6&>(Address);
			::inet_ntop(AF_INET6, &V6.sin6_addr, Text, sizeof(Text));
			OutPort = ntohs(V6.sin6_port);
		}
		OutIp = Text;
	}

private:
	FConnection& Connection;
	size_t Consumed = 0;
	FClock::time_point ReadUntil;
};

// Keeps a port's connections: one poll thread gathers request heads from every connection, and a few
// workers run whole requests. Keep-alive connections come back to the poll thread between requests.
class FConnectionHub
{
public:
	// Runs one request on a worker; true keeps the connection for another.
	using FServe = std::function<bool(FConnection&)>;

	explicit FConnectionHub(FServe InServe) : Serve(std::move(InServe)) {}
	~FConnectionHub() { Stop(); }

	bool Start()
	{
		WakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
		if (WakeFd < 0)
		{
			return false;
		}
		Poller = std::thread([this] {
			NameThisThread("HttpPoll");
			PollLoop();
		});
		for (size_t i = 0; i < WorkerThreads; ++i)
		{
			Workers.emplace_back([this] {
				NameThisThread("HttpWork");
				WorkLoop();
			});
		}
		return true;
	}

	// From the listener thread: a connection just accepted.
	void Adopt(int Socket)
	{
		auto Connection = std::make_unique<FConnection>();
		Connection->Socket = Socket;
		::fcntl(Socket, F_SETFL, ::fcntl(Socket, F_GETFL) | O_NONBLOCK);
		sockaddr_storage Address{};
		socklen_t Length = sizeof(Address);
		if (::getpeername(Socket, reinterpret_cast<sockaddr*>(&Address), &Length) == 0)
		{
			FConnectionStream::DescribeAddress(Address, Connection->Address, Connection->RemotePort);
		}
		Connection->Deadline = FClock::now() + HeadTimeout;
		Post(std::move(Connection));
	}

	void Stop()
	{
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			if (bStopping)
			{
				return;
			}
			bStopping = true;
			// Wakes workers blocked on a peer.
			for (const int Socket : Busy)
			{
				::shutdown(Socket, SHUT_RDWR);
			}
		}
		Ready.notify_all();
		Wake();
		if (Poller.joinable())
		{
			Poller.join();
		}
		for (std::thread& Worker : Workers)
		{
			Worker.join();
		}
		Workers.clear();
		std::deque<FConnectionPtr> Left;
		std::vector<FConnectionPtr> Posted;
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			Left.swap(Queue);
			Posted.swap(Inbox);
		}
		for (FConnectionPtr& Connection : Left)
		{
			Close(std::move(Connection));
		}
		for (FConnectionPtr& Connection : Posted)
		{
			Close(std::move(Connection));
		}
		if (WakeFd >= 0)
		{
			::close(WakeFd);
			WakeFd = -1;
		}
	}

private:
	void Wake()
	{
		const uint64_t One = 1;
		[[maybe_unused]] const ssize_t Written = ::write(WakeFd, &One, sizeof(One));
	}

	// Hands a connection to the poll thread (closed instead once stopping).
	void Post(FConnectionPtr Connection)
	{
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			if (!bStopping)
			{
				Inbox.push_back(std::move(Connection));
			}
		}
		if (Connection)
		{
			Close(std::move(Connection));
			return;
		}
		Wake();
	}

	void Close(FConnectionPtr Connection)
	{
		if (Connection->bAdmitted)
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			--Open;
			if (--OpenByAddress[Connection->Address] == 0)
			{
				OpenByAddress.erase(Connection->Address);
			}
		}
		::close(Connection->Socket);
	}

	// Ends the connection after an answer: no more is sent, and what still comes is read and dropped.
	void Linger(FConnectionPtr Connection)
	{
		::shutdown(Connection->Socket, SHUT_WR);
		Connection->bLingering = true;
		Connection->Buffer.clear();
		Connection->Deadline = FClock::now() + LingerTime;
		Post(std::move(Connection));
	}

	// On the poll thread: counts a new connection in, making room at a cap by closing the connection that
	// has waited longest for its request (from the same address when that address is at its cap).
	bool Admit(FConnection& Connection, std::vector<FConnectionPtr>& Waiting)
	{
		for (;;)
		{
			bool bSameAddress = false;
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				const auto Found = OpenByAddress.find(Connection.Address);
				bSameAddress = Found != OpenByAddress.end() && Found->second >= MaxConnectionsPerAddress;
				if (!bSameAddress && Open < MaxConnections)
				{
					++Open;
					++OpenByAddress[Connection.Address];
					Connection.bAdmitted = true;
					return true;
				}
			}
			const auto Oldest = std::find_if(Waiting.begin(), Waiting.end(), [&](const FConnectionPtr& Other) { return Other && (!bSameAddress || Other->Address == Connection.Address); });
			if (Oldest == Waiting.end())
			{
				return false;
			}
			Close(std::move(*Oldest));
			Waiting.erase(Oldest);
		}
	}

	// On the poll thread, after bytes arrived: a whole head goes to a worker, one too long is refused.
	// False when the connection was handed on or closed.
	bool KeepWaiting(FConnectionPtr& Connection)
	{
		const size_t HeadEnd = Connection->Buffer.find("\r\n\r\n");
		if (HeadEnd != std::string::npos && HeadEnd + 4 <= MaxRequestHeadBytes)
		{
			DropRangeHeaders(Connection->Buffer, HeadEnd + 4);
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				Queue.push_back(std::move(Connection));
			}
			Ready.notify_one();
			return false;
		}
		if (Connection->Buffer.size() > MaxRequestHeadBytes)
		{
			SendShortAnswer(Connection->Socket, 431, "Request Header Fields Too Large");
			Linger(std::move(Connection));
			return false;
		}
		return true;
	}

	// On the poll thread: reads what is there. False when the connection was handed on or closed.
	bool OnReadable(FConnectionPtr& Connection)
	{
		char Chunk[16 * 1024];
		for (;;)
		{
			// A head is never gathered past its cap (plus one byte, to tell that it is over).
			const size_t Room = Connection->bLingering ? sizeof(Chunk) : std::min(sizeof(Chunk), MaxRequestHeadBytes + 1 - std::min(Connection->Buffer.size(), MaxRequestHeadBytes + 1));
			if (Room == 0)
			{
				return KeepWaiting(Connection);
			}
			const ssize_t Got = ::recv(Connection->Socket, Chunk, Room, MSG_DONTWAIT);
			if (Got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
			{
				return Connection->bLingering || KeepWaiting(Connection);
			}
			if (Got <= 0)
			{
				Close(std::move(Connection));
				return false;
			}
			if (!Connection->bLingering)
			{
				Connection->Buffer.append(Chunk, static_cast<size_t>(Got));
			}
		}
	}

	void PollLoop()
	{
		std::vector<FConnectionPtr> Waiting;
		std::vector<pollfd> Polls;
		for (;;)
		{
			std::vector<FConnectionPtr> Arrived;
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				if (bStopping)
				{
					break;
				}
				Arrived.swap(Inbox);
			}
			for (FConnectionPtr& Connection : Arrived)
			{
				if (!Connection->bAdmitted && !Admit(*Connection, Waiting))
				{
					Close(std::move(Connection));
					continue;
				}
				// A returned connection may already hold the next request.
				if (Connection->bLingering || KeepWaiting(Connection))
				{
					Waiting.push_back(std::move(Connection));
				}
			}
			std::erase(Waiting, nullptr);

			Polls.assign(1, pollfd{WakeFd, POLLIN, 0});
			// With no connection waiting there is no deadline to keep: only a post or a stop (the wake
			// descriptor) brings work, so the thread sleeps until one comes.
			int Wait = -1;
			if (!Waiting.empty())
			{
				FClock::time_point Soonest = FClock::now() + std::chrono::seconds(1);
				for (const FConnectionPtr& Connection : Waiting)
				{
					Polls.push_back(pollfd{Connection->Socket, POLLIN, 0});
					Soonest = std::min(Soonest, Connection->Deadline);
				}
				Wait = static_cast<int>(std::max<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Soonest - FClock::now()).count(), 0) + 1);
			}
			if (::poll(Polls.data(), Polls.size(), Wait) < 0 && errno != EINTR)
			{
				UE_LOG(LogHttpServer, Warning, "Waiting for HTTP requests failed: %s", std::strerror(errno));
				std::this_thread::sleep_for(std::chrono::milliseconds(10));
			}
			if (Polls[0].revents != 0)
			{
				uint64_t Count = 0;
				[[maybe_unused]] const ssize_t Read = ::read(WakeFd, &Count, sizeof(Count));
			}
			const FClock::time_point Now = FClock::now();
			for (size_t i = 0; i < Waiting.size(); ++i)
			{
				FConnectionPtr& Connection = Waiting[i];
				if (Polls[i + 1].revents != 0 && !OnReadable(Connection))
				{
					continue;
				}
				if (Now >= Connection->Deadline)
				{
					if (!Connection->bLingering && !Connection->Buffer.empty())
					{
						SendShortAnswer(Connection->Socket, 408, "Request Timeout");
					}
					Close(std::move(Connection));
				}
			}
			std::erase(Waiting, nullptr);
		}
		for (FConnectionPtr& Connection : Waiting)
		{
			Close(std::move(Connection));
		}
	}

	void WorkLoop()
	{
		for (;;)
		{
			FConnectionPtr Connection;
			{
				std::unique_lock<std::mutex> Lock(Mutex);
				auto Next = Queue.end();
				Ready.wait(Lock, [&] {
					Next = std::find_if(Queue.begin(), Queue.end(), [this](const FConnectionPtr& Waiting) {
						const auto Found = BusyByAddress.find(Waiting->Address);
						return Found == BusyByAddress.end() || Found->second < MaxBusyPerAddress;
					});
					return bStopping || Next != Queue.end();
				});
				if (bStopping)
				{
					return;
				}
				Connection = std::move(*Next);
				Queue.erase(Next);
				Busy.insert(Connection->Socket);
				++BusyByAddress[Connection->Address];
			}
			const bool bKeep = Serve(*Connection);
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				Busy.erase(Connection->Socket);
				if (--BusyByAddress[Connection->Address] == 0)
				{
					BusyByAddress.erase(Connection->Address);
				}
			}
			// A request held back for its address may go now.
			Ready.notify_all();
			if (bKeep)
			{
				Connection->Deadline = FClock::now() + HeadTimeout;
				Post(std::move(Connection));
			}
			else
			{
				Linger(std::move(Connection));
			}
		}
	}

	FServe Serve;
	std::mutex Mutex;
	std::condition_variable Ready;
	// Guarded by Mutex: connections for the poll thread, whole requests for the workers, the sockets the
	// workers hold (and per address how many), and the counts of open connections.
	std::vector<FConnectionPtr> Inbox;
	std::deque<FConnectionPtr> Queue;
	std::set<int> Busy;
	std::map<std::string, size_t> BusyByAddress;
	size_t Open = 0;
	std::map<std::string, size_t> OpenByAddress;
	bool bStopping = false;
	int WakeFd = -1;
	std::thread Poller;
	std::vector<std::thread> Workers;
};

// The library's parser and router, fed by the hub instead of its own accept-and-read loop.
class FHubServer final : public httplib::Server
{
public:
	std::function<void(socket_t)> OnAccepted;

	bool ServeRequest(httplib::Stream& Stream, bool bLastOnConnection, bool& bOutClosed) { return process_request(Stream, bLastOnConnection, bOutClosed, nullptr); }

	// The library listens with a backlog of 5: a burst of connections would have the rest retry their
	// handshake a second later. Listening again on the bound socket only widens it.
	void WidenBacklog() { ::listen(svr_sock_, ListenBacklog); }

private:
	bool process_and_close_socket(socket_t Socket) override
	{
		OnAccepted(Socket);
		return true;
	}
};

// Accepted connections go straight to the hub, on the listener thread.
class FHandToHub final : public httplib::TaskQueue
{
public:
	void enqueue(std::function<void()> Task) override { Task(); }
	void shutdown() override {}
};

bool IsAllDigits(const std::string& Text)
{
	return !Text.empty() && Text.size() <= 19 && std::all_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; });
}

// Before any body is read: a body where the method takes none can't be skipped safely (its bytes would
// read as the next request), and one over the cap is refused without reading it. Either ends the
// connection.
httplib::Server::HandlerResponse RefuseBadBodies(const httplib::Request& Req, httplib::Response& Res)
{
	const bool bTakesBody = Req.method == "POST" || Req.method == "PUT" || Req.method == "PATCH" || Req.method == "DELETE";
	const bool bHasLength = Req.has_header("Content-Length");
	const std::string Length = Req.get_header_value("Content-Length");
	int Status = 0;
	if (!bTakesBody && (Req.has_header("Transfer-Encoding") || (bHasLength && Length != "0")))
	{
		Status = 400;
	}
	else if (bHasLength && !IsAllDigits(Length))
	{
		Status = 400;
	}
	else if (bHasLength && std::stoull(Length) > MaxRequestBodyBytes)
	{
		Status = 413;
	}
	if (Status == 0)
	{
		return httplib::Server::HandlerResponse::Unhandled;
	}
	Res.status = Status;
	Res.set_header("Connection", "close");
	Res.set_content(Status == 400 ? "Bad Request" : "Payload Too Large", "text/plain");
	if (GServing)
	{
		GServing->bCloseAfterAnswer = true;
	}
	return httplib::Server::HandlerResponse::Handled;
}

// A request handed from a listener thread to the game thread. Guarded by its queue's mutex.
struct FPendingRequest
{
	FHttpServerRequest Request;
	bool bDone = false;
	bool bAbandoned = false;
	int Status = 500;
	std::string ContentType;
	std::string Body;
	int64 StreamLength = 0;
	std::function<int64(int64, uint8*, int64)> StreamReader;
	std::vector<std::pair<std::string, std::string>> Headers;
};

struct FRequestQueue
{
	std::mutex Mutex;
	std::condition_variable Answered;
	std::deque<std::shared_ptr<FPendingRequest>> Waiting;
	bool bStopping = false;
	// Raised after a request joins any router's queue: most frames the game thread looks only at it.
	std::shared_ptr<std::atomic<bool>> Arrived;
};

void Answer(const std::shared_ptr<FRequestQueue>& Queue, const std::shared_ptr<FPendingRequest>& Pending, TUniquePtr<FHttpServerResponse>&& Response)
{
	std::lock_guard<std::mutex> Lock(Queue->Mutex);
	if (Pending->bDone || Pending->bAbandoned)
	{
		return;
	}
	if (!Response)
	{
		Pending->Status = 500;
		Pending->ContentType = "text/plain";
		Pending->Body = "Internal Server Error";
	}
	else
	{
		Pending->Status = static_cast<int>(Response->Code);
		for (const auto& Pair : Response->Headers)
		{
			for (const FString& Value : Pair.Value)
			{
				if (Pair.Key.Equals(FString("content-type"), ESearchCase::IgnoreCase))
				{
					Pending->ContentType = Value.ToStdString();
				}
				else
				{
					Pending->Headers.emplace_back(Pair.Key.ToStdString(), Value.ToStdString());
				}
			}
		}
		if (Response->StreamReader)
		{
			Pending->StreamLength = std::max<int64>(Response->StreamLength, 0);
			Pending->StreamReader = std::move(Response->StreamReader);
		}
		else if (!Response->Body.IsEmpty())
		{
			Pending->Body.assign(reinterpret_cast<const char*>(Response->Body.GetData()), static_cast<size_t>(Response->Body.Num()));
		}
	}
	Pending->bDone = true;
	Queue->Answered.notify_all();
}

TUniquePtr<FHttpServerResponse> TextResponse(EHttpServerResponseCodes Code, const char* Text)
{
	TUniquePtr<FHttpServerResponse> Response = FHttpServerResponse::Create(FString(Text), FString("text/plain"));
	Response->Code = Code;
	return Response;
}
} // namespace BmHttp

using namespace BmHttp;

struct FHttpRouteHandleInternal
{
	uint64 Id = 0;
};

class FHttpRouterImpl final : public IHttpRouter
{
public:
	FHttpRouterImpl(uint32 InPort, std::shared_ptr<std::atomic<bool>> Arrived)
		: Port(InPort)
		, Queue(std::make_shared<FRequestQueue>())
		, Hub([this](FConnection& Connection) { return ServeOne(Connection); })
	{
		Queue->Arrived = std::move(Arrived);
	}
	~FHttpRouterImpl() override { Stop(); }

	using IHttpRouter::BindRoute;

	FHttpRouteHandle BindRoute(const FHttpPath& HttpPath, const EHttpServerRequestVerbs& HttpVerbs, const FHttpRequestHandler& Handler) override
	{
		if (bStopped)
		{
			UE_LOG(LogHttpServer, Warning, "Can't bind %s on TCP port %u: its router was stopped", *HttpPath.GetPath(), Port);
			return nullptr;
		}
		if (!HttpPath.IsValidPath() || HttpVerbs == EHttpServerRequestVerbs::VERB_NONE)
		{
			UE_LOG(LogHttpServer, Warning, "Can't bind the route \"%s\": a route needs a path starting with \"/\" and a verb", *HttpPath.GetPath());
			return nullptr;
		}
		for (const FRoute& Route : Routes)
		{
			if (Route.Path == HttpPath && EnumHasAnyFlags(Route.Verbs, HttpVerbs))
			{
				UE_LOG(LogHttpServer, Warning, "Can't bind the route \"%s\" on TCP port %u twice", *HttpPath.GetPath(), Port);
				return nullptr;
			}
		}
		FRoute& Route = Routes.emplace_back();
		Route.Id = NextRouteId++;
		Route.Path = HttpPath;
		Route.Verbs = HttpVerbs;
		Route.Handler = Handler;
		FHttpRouteHandle Handle = MakeShared<FHttpRouteHandleInternal>();
		Handle->Id = Route.Id;
		return Handle;
	}

	void UnbindRoute(const FHttpRouteHandle& RouteHandle) override
	{
		if (RouteHandle)
		{
			std::erase_if(Routes, [Id = RouteHandle->Id](const FRoute& Route) { return Route.Id == Id; });
		}
	}

	bool Bind()
	{
		// Only SO_REUSEADDR (the library's default adds SO_REUSEPORT): a port someone listens on must fail.
		Server.set_socket_options([](socket_t Socket) {
			int One = 1;
			setsockopt(Socket, SOL_SOCKET, SO_REUSEADDR, &One, sizeof(One));
		});
		Server.set_payload_max_length(MaxRequestBodyBytes);
		Server.set_pre_routing_handler(RefuseBadBodies);
		Server.new_task_queue = [] { return new FHandToHub(); };
		Server.OnAccepted = [this](socket_t Socket) { Hub.Adopt(Socket); };
		const httplib::Server::Handler Dispatch = [Q = Queue](const httplib::Request& Req, httplib::Response& Res) { HandOver(Q, Req, Res); };
		Server.Get(".*", Dispatch);
		Server.Post(".*", Dispatch);
		Server.Put(".*", Dispatch);
		Server.Patch(".*", Dispatch);
		Server.Delete(".*", Dispatch);
		Server.Options(".*", Dispatch);
		if (!Server.bind_to_port("0.0.0.0", static_cast<int>(Port)))
		{
			return false;
		}
		Server.WidenBacklog();
		if (!Hub.Start())
		{
			UE_LOG(LogHttpServer, Warning, "Couldn't start the HTTP server's threads for TCP port %u: %s", Port, std::strerror(errno));
			return false;
		}
		Listener = std::thread([this] {
			NameThisThread("HttpListen");
			Server.listen_after_bind();
		});
		// stop() only reaches a server that runs, so wait until the listener does.
		const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
		while (!Server.is_running() && std::chrono::steady_clock::now() < Until)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return true;
	}

	void Stop()
	{
		if (bStopped)
		{
			return;
		}
		bStopped = true;
		{
			std::lock_guard<std::mutex> Lock(Queue->Mutex);
			Queue->bStopping = true;
			Queue->Waiting.clear();
		}
		Queue->Answered.notify_all();
		if (Listener.joinable())
		{
			Server.stop();
			Listener.join();
		}
		Routes.clear();
	}

	// Asked every frame, so it takes nothing but the lock.
	bool HasWaitingRequests() const
	{
		if (!bStarted || bStopped)
		{
			return false;
		}
		std::lock_guard<std::mutex> Lock(Queue->Mutex);
		return !Queue->Waiting.empty();
	}

	void ProcessRequests()
	{
		if (!bStarted || bStopped)
		{
			return;
		}
		std::deque<std::shared_ptr<FPendingRequest>> Batch;
		{
			std::lock_guard<std::mutex> Lock(Queue->Mutex);
			Batch.swap(Queue->Waiting);
		}
		for (const std::shared_ptr<FPendingRequest>& Pending : Batch)
		{
			if (bStopped)
			{
				return;
			}
			{
				std::lock_guard<std::mutex> Lock(Queue->Mutex);
				if (Pending->bAbandoned)
				{
					continue;
				}
			}
			const FHttpResultCallback OnComplete = [Q = Queue, Pending](TUniquePtr<FHttpServerResponse>&& Response) { Answer(Q, Pending, std::move(Response)); };
			// A copy: the handler may bind or unbind routes, or stop the router.
			FHttpRequestHandler Handler;
			for (const FRoute& Route : Routes)
			{
				if (Route.Path == Pending->Request.RelativePath && EnumHasAnyFlags(Route.Verbs, Pending->Request.Verb))
				{
					Handler = Route.Handler;
					break;
				}
			}
			const bool bHandled = Handler.IsBound() && Handler.Execute(Pending->Request, OnComplete);
			if (!bHandled)
			{
				OnComplete(TextResponse(EHttpServerResponseCodes::NotFound, "Not Found"));
			}
		}
	}

	uint32 Port;
	bool bStarted = false;

private:
	// On a listener thread: queue the request for the game thread and wait (bounded) for its answer.
	static void HandOver(const std::shared_ptr<FRequestQueue>& Q, const httplib::Request& Req, httplib::Response& Res)
	{
		auto Pending = std::make_shared<FPendingRequest>();
		FHttpServerRequest& Request = Pending->Request;
		Request.Verb = VerbFromMethod(Req.method);
		Request.RelativePath = FHttpPath(FString(Req.path));
		for (const auto& [Name, Value] : Req.params)
		{
			if (!Request.QueryParams.Find(FString(Name)))
			{
				Request.QueryParams.Add(FString(Name), FString(Value));
			}
		}
		for (const auto& [Name, Value] : Req.headers)
		{
			Request.Headers.FindOrAdd(FString(Name)).Add(FString(Value));
		}
		Request.Body = TArray<uint8>(Req.body.begin(), Req.body.end());

		std::unique_lock<std::mutex> Lock(Q->Mutex);
		if (!Q->bStopping)
		{
			Q->Waiting.push_back(Pending);
			Q->Arrived->store(true);
			Q->Answered.wait_for(Lock, GameThreadWait, [&] { return Pending->bDone || Q->bStopping; });
		}
		if (!Pending->bDone)
		{
			Pending->bAbandoned = true;
			Res.status = 503;
			Res.set_content("Service Unavailable", "text/plain");
			return;
		}
		Res.status = Pending->Status;
		for (const auto& [Name, Value] : Pending->Headers)
		{
			Res.set_header(Name.c_str(), Value);
		}
		const std::string ContentType = Pending->ContentType.empty() ? "application/octet-stream" : Pending->ContentType;
		if (Pending->StreamReader && Pending->StreamLength > 0)
		{
			Res.set_content_provider(static_cast<size_t>(Pending->StreamLength), ContentType,
				[Reader = Pending->StreamReader](size_t Offset, size_t Length, httplib::DataSink& Sink) {
					std::vector<uint8> Piece(std::min(Length, StreamPieceBytes));
					const int64 Got = Reader(static_cast<int64>(Offset), Piece.data(), static_cast<int64>(Piece.size()));
					return Got > 0 && Got <= static_cast<int64>(Piece.size()) && Sink.write(reinterpret_cast<const char*>(Piece.data()), static_cast<size_t>(Got));
				});
			return;
		}
		Res.set_content(Pending->Body, ContentType);
	}

	// On a worker: one request of the connection, whose head the hub has gathered.
	bool ServeOne(FConnection& Connection)
	{
		const bool bLast = ++Connection.Requests >= MaxRequestsPerConnection;
		bool bClosed = false;
		bool bParsed = false;
		{
			FConnectionStream Stream(Connection);
			GServing = &Connection;
			bParsed = Server.ServeRequest(Stream, bLast, bClosed);
			GServing = nullptr;
		}
		return bParsed && !bClosed && !bLast && !Connection.bCloseAfterAnswer;
	}

	struct FRoute
	{
		uint64 Id = 0;
		FHttpPath Path;
		EHttpServerRequestVerbs Verbs = EHttpServerRequestVerbs::VERB_NONE;
		FHttpRequestHandler Handler;
	};

	FHubServer Server;
	std::thread Listener;
	std::shared_ptr<FRequestQueue> Queue;
	FConnectionHub Hub;
	std::vector<FRoute> Routes;
	uint64 NextRouteId = 1;
	bool bStopped = false;
};

struct FHttpServerModule::FImpl
{
	std::map<uint32, std::shared_ptr<FHttpRouterImpl>> Routers;
	std::shared_ptr<std::atomic<bool>> Arrived = std::make_shared<std::atomic<bool>>(false);
};

FHttpServerModule& FHttpServerModule::Get()
{
	static FHttpServerModule Module;
	return Module;
}

FHttpServerModule::FHttpServerModule() : Impl(std::make_unique<FImpl>()) {}

FHttpServerModule::~FHttpServerModule()
{
	for (auto& [Port, Router] : Impl->Routers)
	{
		Router->Stop();
	}
	Impl->Routers.clear();
}

TSharedPtr<IHttpRouter> FHttpServerModule::GetHttpRouter(uint32 Port, bool bFailOnBindFailure)
{
	if (Port == 0 || Port > 65535)
	{
		UE_LOG(LogHttpServer, Warning, "Can't serve HTTP on TCP port %u: not a port number", Port);
		return nullptr;
	}
	if (auto Found = Impl->Routers.find(Port); Found != Impl->Routers.end())
	{
		return TSharedPtr<IHttpRouter>(std::shared_ptr<IHttpRouter>(Found->second));
	}
	auto Router = std::make_shared<FHttpRouterImpl>(Port, Impl->Arrived);
	if (!Router->Bind())
	{
		UE_LOG(LogHttpServer, Warning, "Couldn't bind the HTTP server to TCP port %u (in use, or not allowed)", Port);
		return nullptr;
	}
	Impl->Routers.emplace(Port, Router);
	return TSharedPtr<IHttpRouter>(std::shared_ptr<IHttpRouter>(Router));
}

void FHttpServerModule::StartAllListeners()
{
	for (auto& [Port, Router] : Impl->Routers)
	{
		if (!Router->bStarted)
		{
			Router->bStarted = true;
			UE_LOG(LogHttpServer, Log, "HTTP server listening on TCP port %u", Port);
		}
	}
	// Requests that came before the start are handed over now.
	Impl->Arrived->store(true);
}

void FHttpServerModule::StopAllListeners()
{
	// Taken out first: a handler running inside ProcessRequests may be the caller.
	std::map<uint32, std::shared_ptr<FHttpRouterImpl>> Routers;
	Routers.swap(Impl->Routers);
	for (auto& [Port, Router] : Routers)
	{
		Router->Stop();
	}
}

void FHttpServerModule::ProcessRequests()
{
	// Most frames no request waits: then nothing is copied or allocated, and no router is looked at.
	if (!Impl->Arrived->exchange(false) || std::none_of(Impl->Routers.begin(), Impl->Routers.end(), [](const auto& Entry) { return Entry.second->HasWaitingRequests(); }))
	{
		return;
	}
	std::vector<std::shared_ptr<FHttpRouterImpl>> Snapshot;
	for (auto& [Port, Router] : Impl->Routers)
	{
		Snapshot.push_back(Router);
	}
	for (const std::shared_ptr<FHttpRouterImpl>& Router : Snapshot)
	{
		Router->ProcessRequests();
	}
}

FHttpPath::FHttpPath(const FString& InPath) : Path(InPath)
{
	while (Path.Len() > 1 && Path.EndsWith(FString("/")))
	{
		Path = Path.LeftChop(1);
	}
}

TUniquePtr<FHttpServerResponse> FHttpServerResponse::Create(const FString& Text, const FString& ContentType)
{
	const std::string& Bytes = Text.ToStdString();
	return Create(TArray<uint8>(Bytes.begin(), Bytes.end()), ContentType);
}

TUniquePtr<FHttpServerResponse> FHttpServerResponse::Create(const TArray<uint8>& RawBytes, const FString& ContentType)
{
	return Create(TArray<uint8>(RawBytes), ContentType);
}

TUniquePtr<FHttpServerResponse> FHttpServerResponse::Create(TArray<uint8>&& RawBytes, const FString& ContentType)
{
	TUniquePtr<FHttpServerResponse> Response = MakeUnique<FHttpServerResponse>();
	Response->Body = std::move(RawBytes);
	Response->Headers.Add(FString("content-type"), TArray<FString>{ContentType});
	return Response;
}

TUniquePtr<FHttpServerResponse> FHttpServerResponse::CreateFromFile(const FString& Folder, const FString& RelativePath, const FString& ContentType)
{
	TArray<FString> Pieces;
	RelativePath.ParseIntoArray(Pieces, "/", false);
	for (const FString& Piece : Pieces)
	{
		if (Piece.IsEmpty() || Piece.Equals(FString(".")) || Piece.Equals(FString("..")) || Piece.View().find('\0') != std::string_view::npos)
		{
			return nullptr;
		}
	}
	if (Pieces.IsEmpty())
	{
		return nullptr;
	}
	// Piece by piece from the folder, so that a folder swapped for a link after it was checked is never
	// followed; a fifo must not block the opening either.
	int Directory = ::open(*Folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	for (int32 i = 0; i + 1 < Pieces.Num() && Directory >= 0; ++i)
	{
		const int Next = ::openat(Directory, *Pieces[i], O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
		::close(Directory);
		Directory = Next;
	}
	if (Directory < 0)
	{
		return nullptr;
	}
	const int File = ::openat(Directory, *Pieces.Last(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	::close(Directory);
	struct stat Info{};
	if (File < 0 || ::fstat(File, &Info) != 0 || !S_ISREG(Info.st_mode))
	{
		if (File >= 0)
		{
			::close(File);
		}
		return nullptr;
	}
	// Closed with the last copy of the reader, once the answer is sent or dropped.
	const std::shared_ptr<int> Handle(new int(File), [](int* Fd) {
		::close(*Fd);
		delete Fd;
	});
	TUniquePtr<FHttpServerResponse> Response = Create(TArray<uint8>(), ContentType);
	Response->StreamLength = static_cast<int64>(Info.st_size);
	Response->StreamReader = [Handle](int64 Offset, uint8* Buffer, int64 Size) -> int64 {
		for (;;)
		{
			const ssize_t Got = ::pread(*Handle, Buffer, static_cast<size_t>(Size), static_cast<off_t>(Offset));
			if (Got >= 0 || errno != EINTR)
			{
				return Got;
			}
		}
	};
	return Response;
}
