/*
 * Runs HTTP GET requests on worker threads, one thread per request, and hands the results back on
 * the thread that calls Tick. ProcessRequest copies its settings into a transfer object, starts a
 * worker on it and lists the pair as in flight. The worker touches nothing but that transfer and
 * publishes its outcome there under the transfer's mutex. Tick then collects finished and overdue
 * transfers, fills in the request and calls its completion delegate, so no completion runs until
 * Tick is pumped. Tick also joins ended workers and drives the HTTP server module.
 */
#include "HttpModule.h"

#include "HttpServerModule.h"
#include "Logging/LogMacros.h"

#include <httplib.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

DEFINE_LOG_CATEGORY_STATIC(LogHttp, Log, All);

namespace BmHttp
{
using FClock = std::chrono::steady_clock;

// Connect, read and write limits of a request without a total time-out.
constexpr double DefaultIdleSeconds = 30.0;
// The pump ends a request at its total time-out; the socket limits only back it up when frames stall.
constexpr double SocketLimitMargin = 1.0;
// How long shutting down waits for worker threads before it leaves them to end on their own.
constexpr auto ShutdownWait = std::chrono::seconds(2);

struct FParsedUrl
{
	std::string Host;
	int Port = 80;
	std::string PathAndQuery;
};

bool ParseHttpUrl(const std::string& Url, FParsedUrl& Out, std::string& OutError)
{
	static const std::string Scheme = "http://";
	if (Url.size() < Scheme.size() || strncasecmp(Url.c_str(), Scheme.c_str(), Scheme.size()) != 0)
	{
		OutError = "only http:// addresses are supported";
		return false;
	}
	for (const char C : Url)
	{
		// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be -61 and count
		// as a control character. Bytes from 0x80 up pass through unchanged.
		if (static_cast<unsigned char>(C) <= 0x20 || C == 0x7f)
		{
			OutError = "the address holds spaces or control characters";
			return false;
		}
	}
	const size_t AuthorityEnd = Url.find_first_of("/?#", Scheme.size());
	const std::string Authority = Url.substr(Scheme.size(), AuthorityEnd == std::string::npos ? std::string::npos : AuthorityEnd - Scheme.size());
	std::string Rest = AuthorityEnd == std::string::npos ? std::string() : Url.substr(AuthorityEnd);
	// A fragment is meant for the client alone, so it isn't part of what is sent.
	if (const size_t Fragment = Rest.find('#'); Fragment != std::string::npos)
	{
		Rest.resize(Fragment);
	}
	if (Authority.find('@') != std::string::npos)
	{
		OutError = "user names in addresses are not supported";
		return false;
	}
	std::string PortText;
	bool bHasPort = false;
	// The colons inside an IPv6 host would be mistaken for the port separator, hence the brackets:
	// "[::1]:8080" gives host "::1" and port 8080.
	if (!Authority.empty() && Authority[0] == '[')
	{
		const size_t Close = Authority.find(']');
		if (Close == std::string::npos)
		{
			OutError = "the host's \"[\" has no \"]\"";
			return false;
		}
		Out.Host = Authority.substr(1, Close - 1);
		const std::string After = Authority.substr(Close + 1);
		if (!After.empty())
		{
			if (After[0] != ':')
			{
				OutError = "unexpected text after the host";
				return false;
			}
			bHasPort = true;
			PortText = After.substr(1);
		}
	}
	else
	{
		const size_t Colon = Authority.find(':');
		if (Colon != std::string::npos && Authority.find(':', Colon + 1) != std::string::npos)
		{
			OutError = "an IPv6 host needs square brackets";
			return false;
		}
		Out.Host = Authority.substr(0, Colon);
		if (Colon != std::string::npos)
		{
			bHasPort = true;
			PortText = Authority.substr(Colon + 1);
		}
	}
	if (Out.Host.empty())
	{
		OutError = "the address has no host";
		return false;
	}
	Out.Port = 80;
	if (bHasPort)
	{
		// At most five digits keeps std::stoi within int (99999 at worst). Text that isn't a
		// number becomes port 0 and is refused by the range check below, and so is a colon with
		// nothing after it.
		bool bDigits = !PortText.empty() && PortText.size() <= 5;
		for (const char C : PortText)
		{
			bDigits = bDigits && C >= '0' && C <= '9';
		}
		const int Port = bDigits ? std::stoi(PortText) : 0;
		if (Port < 1 || Port > 65535)
		{
			OutError = "the port is not a number from 1 to 65535";
			return false;
		}
		Out.Port = Port;
	}
	Out.PathAndQuery = Rest.empty() ? std::string("/") : (Rest[0] == '?' ? "/" + Rest : Rest);
	return true;
}

// What a worker thread and the game thread share about one transfer. The worker keeps it alive, so the
// request object may go away while the transfer runs.
struct FHttpTransfer
{
	FParsedUrl Target;
	std::string Url;
	double TimeoutSeconds = 0.0;
	uint64 MaxBodyBytes = 0;
	bool bHasDeadline = false;
	FClock::time_point Started;
	FClock::time_point Deadline;
	// Atomic because the download callbacks read it without taking the mutex.
	std::atomic<bool> bAbort{false};

	// Guards the members below. Those above, apart from the atomic flag, are filled in before the
	// worker starts and don't change afterwards, so both threads read them without a lock.
	std::mutex Mutex;
	// Our own duplicate of the transfer's socket: shutting it down wakes a worker blocked on it, and the
	// number can't be reused by another socket while we hold it.
	int SocketCopy = -1;
	bool bDone = false;
	FClock::time_point Finished;
	bool bGotResponse = false;
	bool bTooLarge = false;
	int Status = 0;
	std::vector<std::pair<std::string, std::string>> Headers;
	std::string Body;
	std::string Error;

	bool IsDone()
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		return bDone;
	}

	// Called on the worker for a socket the client has just created, before it connects. A
	// duplicate kept from an earlier socket of the same transfer is closed first.
	void AdoptSocket(int Socket)
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		if (SocketCopy >= 0)
		{
			::close(SocketCopy);
		}
		SocketCopy = ::fcntl(Socket, F_DUPFD_CLOEXEC, 0);
		// Abort may have come before there was a socket to shut down. As both methods take the
		// mutex, either Abort sees this socket or this line sees the flag.
		if (bAbort && SocketCopy >= 0)
		{
			::shutdown(SocketCopy, SHUT_RDWR);
		}
	}

	void Abort()
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		bAbort = true;
		if (SocketCopy >= 0)
		{
			::shutdown(SocketCopy, SHUT_RDWR);
		}
	}

	// Finishes a transfer that got no worker. bGotResponse stays false, so the next Tick reports
	// it like any other failed request.
	void Fail(std::string Reason)
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		Error = std::move(Reason);
		bDone = true;
		Finished = FClock::now();
	}
};

// Splits a limit into whole seconds and microseconds: a 2.5 s time-out plus the 1 s margin is 3.5,
// which becomes 3 and 500000.
void SplitSeconds(double Seconds, time_t& OutSec, time_t& OutUsec)
{
	OutSec = static_cast<time_t>(Seconds);
	OutUsec = static_cast<time_t>((Seconds - static_cast<double>(OutSec)) * 1e6);
}

// The body of a worker thread. Everything is gathered in locals without the lock and published in
// one step at the end, so the game thread never waits on the network to read the state.
void RunTransfer(const std::shared_ptr<FHttpTransfer>& T)
{
	bool bGot = false;
	int Status = 0;
	std::vector<std::pair<std::string, std::string>> Headers;
	std::string Body;
	std::string Error;
	bool bTooLarge = false;
	{
		httplib::ClientImpl Client(T->Target.Host, T->Target.Port);
		time_t Sec = 0;
		time_t Usec = 0;
		SplitSeconds(T->bHasDeadline ? T->TimeoutSeconds + SocketLimitMargin : DefaultIdleSeconds, Sec, Usec);
		Client.set_connection_timeout(Sec, Usec);
		Client.set_read_timeout(Sec, Usec);
		Client.set_write_timeout(Sec, Usec);
		Client.set_socket_options([T](socket_t Socket) { T->AdoptSocket(Socket); });

		bool bLate = false;
		uint64 MaxBytes = static_cast<uint64>(FHttpModule::MaxResponseBytes);
		// Either callback stops the download by returning false. The result then counts as an
		// error, and the local flags tell which limit was the reason.
		httplib::Result Result = Client.Get(
			T->Target.PathAndQuery, httplib::Headers(),
			[&](const httplib::Response& Response) {
				// The request's own limit applies to 2xx answers alone. Any other answer, such as
				// a 404 page, is measured against the module-wide limit, so a small request limit
				// doesn't hide the error status.
				if (Response.status >= 200 && Response.status < 300)
				{
					MaxBytes = T->MaxBodyBytes;
				}
				// A declared length over the limit is refused before any of the body is read. An
				// answer without the header is caught by the running count below.
				if (Response.has_header("Content-Length") && std::strtoull(Response.get_header_value("Content-Length").c_str(), nullptr, 10) > MaxBytes)
				{
					bTooLarge = true;
					return false;
				}
				return !T->bAbort.load();
			},
			[&](const char* Data, size_t Length) {
				if (T->bAbort.load())
				{
					return false;
				}
				// The socket limits apply to single waits, so a peer that keeps trickling bytes
				// could outlast them; this check holds it to the total.
				if (T->bHasDeadline && FClock::now() >= T->Deadline)
				{
					bLate = true;
					return false;
				}
				// Checked before appending, so Body never grows past the limit. Reaching it
				// exactly is allowed: with a limit of 100 and 90 bytes held, 10 more fit and 11
				// don't.
				if (Body.size() + Length > MaxBytes)
				{
					bTooLarge = true;
					return false;
				}
				Body.append(Data, Length);
				return true;
			});
		if (Result)
		{
			bGot = true;
			Status = Result->status;
			Headers.assign(Result->headers.begin(), Result->headers.end());
		}
		else if (bTooLarge)
		{
			Error = "the response is larger than " + std::to_string(MaxBytes) + " bytes";
		}
		else if (bLate)
		{
			Error = "timed out";
		}
		else
		{
			Error = "no answer (" + httplib::to_string(Result.error()) + " error)";
		}
	}
	// Once bDone is visible the worker has nothing left to do but return, which is why joining it
	// afterwards takes hardly any time.
	std::lock_guard<std::mutex> Lock(T->Mutex);
	if (T->SocketCopy >= 0)
	{
		::close(T->SocketCopy);
		T->SocketCopy = -1;
	}
	T->bGotResponse = bGot;
	T->bTooLarge = bTooLarge;
	T->Status = Status;
	T->Headers = std::move(Headers);
	T->Body = std::move(Body);
	T->Error = std::move(Error);
	T->bDone = true;
	T->Finished = FClock::now();
}

class FHttpResponseImpl final : public IHttpResponse
{
public:
	FString GetURL() const override { return Url; }
	int32 GetResponseCode() const override { return Code; }
	FString GetHeader(const FString& HeaderName) const override { return Headers.FindRef(HeaderName); }
	FString GetContentType() const override { return GetHeader(FString("Content-Type")); }
	// The number of body bytes received, not the value of the Content-Length header.
	int64 GetContentLength() const override { return Content.Num(); }
	const TArray<uint8>& GetContent() const override { return Content; }
	FString GetContentAsString() const override { return Content.IsEmpty() ? FString() : FString(reinterpret_cast<const char*>(Content.GetData()), Content.Num()); }

	FString Url;
	int32 Code = 0;
	TMap<FString, FString> Headers;
	TArray<uint8> Content;
};
} // namespace BmHttp

using namespace BmHttp;

// The caller's side of a request; workers never see it. The time-out and size limit are copied
// when processing starts, so changing them during a transfer affects the next one. It must be
// owned by a shared pointer, because ProcessRequest calls shared_from_this.
class FHttpRequestImpl final : public IHttpRequest, public std::enable_shared_from_this<FHttpRequestImpl>
{
public:
	FString GetURL() const override { return Url; }
	FString GetVerb() const override { return Verb; }
	void SetURL(const FString& InUrl) override { Url = InUrl; }
	// Upper case, so that "get" passes ProcessRequest's comparison with "GET".
	void SetVerb(const FString& InVerb) override { Verb = InVerb.ToUpper(); }
	void SetTimeout(float InTimeoutSecs) override { Timeout = InTimeoutSecs; }
	void ClearTimeout() override { Timeout = 0.0f; }
	float GetTimeout() const override { return Timeout; }
	// A negative limit becomes 0, which lets through only 2xx answers with an empty body.
	void SetMaxResponseBytes(int64 MaxBytes) override { MaxResponseBytes = std::clamp(MaxBytes, int64(0), FHttpModule::MaxResponseBytes); }
	int64 GetMaxResponseBytes() const override { return MaxResponseBytes; }
	bool WasResponseTooLarge() const override { return bResponseTooLarge; }
	FHttpRequestCompleteDelegate& OnProcessRequestComplete() override { return OnComplete; }
	bool ProcessRequest() override;
	void CancelRequest() override;
	EHttpRequestStatus::Type GetStatus() const override { return Status; }
	FHttpResponsePtr GetResponse() const override { return Response; }
	float GetElapsedTime() const override;

	// The transfer whose completion this request still waits for; null when none may call back.
	std::shared_ptr<FHttpTransfer> Active;
	FString Url;
	FString Verb = FString("GET");
	float Timeout = 0.0f;
	int64 MaxResponseBytes = FHttpModule::MaxResponseBytes;
	bool bResponseTooLarge = false;
	FHttpRequestCompleteDelegate OnComplete;
	EHttpRequestStatus::Type Status = EHttpRequestStatus::NotStarted;
	FHttpResponsePtr Response;
	// Set when a transfer completes or is cancelled; while one is active, GetElapsedTime reads the
	// clock instead.
	float Elapsed = 0.0f;
};

// InFlight lists the requests that still expect a completion, Workers the threads that still have
// to be joined. The two differ: a cancelled or timed-out transfer leaves InFlight at once, while
// its worker stays listed until it has ended. Neither list has a lock, since worker threads don't
// touch them.
struct FHttpModule::FImpl
{
	struct FInFlight
	{
		// Keeps the request alive until its completion, even if the caller has dropped its own
		// reference.
		std::shared_ptr<FHttpRequestImpl> Request;
		std::shared_ptr<FHttpTransfer> Transfer;
	};
	struct FWorker
	{
		std::thread Thread;
		std::shared_ptr<FHttpTransfer> Transfer;
	};

	std::vector<FInFlight> InFlight;
	std::vector<FWorker> Workers;

	void Forget(const std::shared_ptr<FHttpTransfer>& Transfer)
	{
		std::erase_if(InFlight, [&Transfer](const FInFlight& Entry) { return Entry.Transfer == Transfer; });
	}

	void ReapWorkers()
	{
		for (auto It = Workers.begin(); It != Workers.end();)
		{
			if (It->Transfer->IsDone())
			{
				// Destroying a std::thread that is still joinable terminates the program, so the
				// join has to come before the erase.
				It->Thread.join();
				It = Workers.erase(It);
			}
			else
			{
				++It;
			}
		}
	}

	// Stops every transfer without calling any completion. A second call finds both lists empty
	// and returns at once, so Shutdown followed by the destructor is fine.
	void EndAll()
	{
		for (FInFlight& Entry : InFlight)
		{
			Entry.Transfer->Abort();
			Entry.Request->Active.reset();
		}
		InFlight.clear();
		for (FWorker& Worker : Workers)
		{
			Worker.Transfer->Abort();
		}
		const auto Until = FClock::now() + ShutdownWait;
		while (!Workers.empty() && FClock::now() < Until)
		{
			ReapWorkers();
			if (!Workers.empty())
			{
				std::this_thread::sleep_for(std::chrono::milliseconds(2));
			}
		}
		// Whatever still runs owns everything it touches (its transfer), so it may end on its own.
		for (FWorker& Worker : Workers)
		{
			Worker.Thread.detach();
		}
		Workers.clear();
	}
};

// A request that can't be sent returns false but is still listed with a failed transfer, so its
// completion comes from a later Tick, as for one that was sent. The exception is a request already
// being processed: it returns false and the running transfer goes on undisturbed.
bool FHttpRequestImpl::ProcessRequest()
{
	FHttpModule::FImpl& Module = *FHttpModule::Get().Impl;
	if (Active)
	{
		UE_LOG(LogHttp, Warning, "HTTP request to %s is already being processed", *Url);
		return false;
	}
	auto Transfer = std::make_shared<FHttpTransfer>();
	Transfer->Url = Url.ToStdString();
	Transfer->Started = FClock::now();
	Transfer->bHasDeadline = Timeout > 0.0f;
	Transfer->TimeoutSeconds = Timeout;
	Transfer->MaxBodyBytes = static_cast<uint64>(MaxResponseBytes);
	// Without a time-out the deadline equals the start time and means nothing; readers check
	// bHasDeadline first.
	Transfer->Deadline = Transfer->Started + std::chrono::duration_cast<FClock::duration>(std::chrono::duration<double>(Transfer->bHasDeadline ? Timeout : 0.0));

	std::string Problem;
	if (!Verb.Equals(FString("GET")))
	{
		Problem = "the verb \"" + Verb.ToStdString() + "\" is not supported (only GET)";
	}
	else
	{
		ParseHttpUrl(Transfer->Url, Transfer->Target, Problem);
	}
	if (Problem.empty())
	{
		try
		{
			// Captures the transfer by value, which keeps it alive for the worker even after the
			// request and the module have let go of it.
			std::thread Worker([Transfer] { RunTransfer(Transfer); });
			Module.Workers.push_back({std::move(Worker), Transfer});
		}
		catch (const std::system_error& Failure)
		{
			Problem = std::string("couldn't start a worker thread: ") + Failure.what();
		}
	}

	Active = Transfer;
	Response.Reset();
	bResponseTooLarge = false;
	Status = EHttpRequestStatus::Processing;
	Module.InFlight.push_back({shared_from_this(), Transfer});
	if (!Problem.empty())
	{
		UE_LOG(LogHttp, Warning, "Can't send the HTTP request to \"%s\": %s", *Url, Problem.c_str());
		Transfer->Fail(Problem);
		return false;
	}
	return true;
}

// Ends the request without calling its completion. The aborted worker stays in the module's list
// and is joined by a later Tick. Does nothing when no transfer is active.
void FHttpRequestImpl::CancelRequest()
{
	if (!Active)
	{
		return;
	}
	Active->Abort();
	FHttpModule::Get().Impl->Forget(Active);
	Elapsed = static_cast<float>(std::chrono::duration<double>(FClock::now() - Active->Started).count());
	Active.reset();
	Status = EHttpRequestStatus::Failed;
}

float FHttpRequestImpl::GetElapsedTime() const
{
	if (Active)
	{
		return static_cast<float>(std::chrono::duration<double>(FClock::now() - Active->Started).count());
	}
	return Elapsed;
}

FHttpModule& FHttpModule::Get()
{
	static FHttpModule Module;
	return Module;
}

FHttpModule::FHttpModule() : Impl(std::make_unique<FImpl>()) {}

FHttpModule::~FHttpModule()
{
	// Static objects are destroyed in reverse order of construction, so the server module may
	// already be gone here; Shutdown is the one that stops its listeners.
	Impl->EndAll();
}

TSharedRef<IHttpRequest> FHttpModule::CreateRequest()
{
	return TSharedRef<IHttpRequest>(std::make_shared<FHttpRequestImpl>());
}

// Counts requests awaiting completion, including those that failed to start and haven't been
// reported yet. Workers left over from cancelled requests don't count.
int32 FHttpModule::GetNumRequestsInFlight() const
{
	return static_cast<int32>(Impl->InFlight.size());
}

void FHttpModule::Shutdown()
{
	Impl->EndAll();
	FHttpServerModule::Get().StopAllListeners();
}

// Works in two passes: the first moves finished and overdue entries out of InFlight, the second
// calls their completions. A completion may start or cancel requests, which changes InFlight and
// would break a loop still walking it.
void FHttpModule::Tick()
{
	// Workers has to be empty too, as a cancelled request may leave a thread to join with nothing
	// in flight.
	if (Impl->InFlight.empty() && Impl->Workers.empty())
	{
		FHttpServerModule::Get().ProcessRequests();
		return;
	}
	struct FReady
	{
		FImpl::FInFlight Entry;
		bool bTimedOut = false;
	};
	std::vector<FReady> Ready;
	const FClock::time_point Now = FClock::now();
	for (auto It = Impl->InFlight.begin(); It != Impl->InFlight.end();)
	{
		FHttpTransfer& Transfer = *It->Transfer;
		bool bDone = false;
		bool bTimedOut = false;
		{
			// Both answers come from one look at the transfer. With a 5 s time-out, a response
			// that finished at 5.2 s and is already here is still delivered, while a failure at
			// 5.2 s counts as timed out.
			std::lock_guard<std::mutex> Lock(Transfer.Mutex);
			bDone = Transfer.bDone;
			// A failure that came after the deadline (the pump was late) is the time-out too.
			bTimedOut = Transfer.bHasDeadline && (bDone ? !Transfer.bGotResponse && Transfer.Finished >= Transfer.Deadline : Now >= Transfer.Deadline);
		}
		if (bDone || bTimedOut)
		{
			if (bTimedOut)
			{
				// Wakes the worker if it is blocked on the socket, so that it ends soon and can be
				// joined.
				It->Transfer->Abort();
			}
			Ready.push_back({std::move(*It), bTimedOut});
			It = Impl->InFlight.erase(It);
		}
		else
		{
			++It;
		}
	}

	for (FReady& Item : Ready)
	{
		const std::shared_ptr<FHttpRequestImpl>& Request = Item.Entry.Request;
		const std::shared_ptr<FHttpTransfer>& Transfer = Item.Entry.Transfer;
		// Cancelled by an earlier completion of this tick.
		if (Request->Active != Transfer)
		{
			// This also skips a request that was cancelled and started again: its new transfer is
			// in InFlight and waits for its own turn.
			continue;
		}
		// Cleared before the completion runs, so the completion may call ProcessRequest on the
		// same request again.
		Request->Active.reset();
		// Measured up to this Tick, so it includes the time a finished transfer waited for the
		// pump.
		Request->Elapsed = static_cast<float>(std::chrono::duration<double>(Now - Transfer->Started).count());
		bool bConnected = false;
		if (Item.bTimedOut)
		{
			UE_LOG(LogHttp, Warning, "HTTP request to %s timed out after %.1f s", *Request->Url, Transfer->TimeoutSeconds);
			Request->Status = EHttpRequestStatus::Failed;
		}
		else
		{
			std::lock_guard<std::mutex> Lock(Transfer->Mutex);
			if (Transfer->bGotResponse)
			{
				auto Response = std::make_shared<FHttpResponseImpl>();
				Response->Url = Request->Url;
				Response->Code = Transfer->Status;
				for (const auto& [Name, Value] : Transfer->Headers)
				{
					// When a header name is repeated, the first value met is kept and the others
					// are dropped.
					if (!Response->Headers.Find(FString(Name)))
					{
						Response->Headers.Add(FString(Name), FString(Value));
					}
				}
				Response->Content = TArray<uint8>(Transfer->Body.begin(), Transfer->Body.end());
				Request->Response = FHttpResponsePtr(std::shared_ptr<IHttpResponse>(Response));
				// Success means that an answer arrived, whatever its status: a 404 ends here too,
				// and the caller has to look at the response code.
				Request->Status = EHttpRequestStatus::Succeeded;
				bConnected = true;
			}
			else
			{
				UE_LOG(LogHttp, Warning, "HTTP request to %s failed: %s", *Request->Url, Transfer->Error.c_str());
				// An oversized answer shares the connection error status below; this flag is what
				// tells the two apart.
				Request->bResponseTooLarge = Transfer->bTooLarge;
				Request->Status = EHttpRequestStatus::Failed_ConnectionError;
			}
		}
		// A copy: the completion may rebind, unbind or release the request.
		const FHttpRequestCompleteDelegate Completion = Request->OnComplete;
		// After a failure the response is null, because ProcessRequest reset it at the start. The
		// transfer's lock has been released by now, so it isn't held while the caller's code runs.
		Completion.ExecuteIfBound(FHttpRequestPtr(std::shared_ptr<IHttpRequest>(Request)), Request->Response, bConnected);
	}

	// After the completions, so that workers which have ended by now are joined in this same Tick;
	// the others wait for a later one.
	Impl->ReapWorkers();
	FHttpServerModule::Get().ProcessRequests();
}

const char* EHttpRequestStatus::ToString(Type Status)
{
	switch (Status)
	{
	case NotStarted: return "NotStarted";
	case Processing: return "Processing";
	case Failed: return "Failed";
	case Failed_ConnectionError: return "Failed_ConnectionError";
	case Succeeded: return "Succeeded";
	}
	return "Unknown";
}
