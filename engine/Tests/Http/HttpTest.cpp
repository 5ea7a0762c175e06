/*
 * Runs the engine's HTTP client and server against each other over loopback in one process.
 * Handlers and completions run on the test's thread while it ticks FHttpModule, so a test binds
 * routes, starts the listeners, sends and then pumps until a counter moves; waiting without
 * pumping would leave routed requests unanswered. Input that the client wouldn't produce is
 * written as raw bytes, through plain sockets or the RawHttp helpers. The fixture holds the port,
 * the served bytes and a handler count, and stops both modules after each test.
 */
#include "HttpModule.h"
#include "HttpServerModule.h"
#include "IHttpRouter.h"
#include "RawHttpClient.h"
#include "UObject/Object.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace
{
using FClock = std::chrono::steady_clock;

// Pumps the way the engine loop does, until Done answers true or the time is up.
bool PumpUntil(const std::function<bool()>& Done, double Seconds = 2.0)
{
	// The clock counts in whole ticks, so the fractional seconds have to be cast before they can
	// be added to a time point.
	const auto Until = FClock::now() + std::chrono::duration_cast<FClock::duration>(std::chrono::duration<double>(Seconds));
	while (FClock::now() < Until)
	{
		FHttpModule::Get().Tick();
		// Asked after the tick, so a completion delivered in this frame is seen without another
		// sleep.
		if (Done())
		{
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return false;
}

void PumpFor(double Seconds)
{
	// A condition that is never met uses up the whole time, which is how tests show that something
	// does not happen.
	PumpUntil([] { return false; }, Seconds);
}

// A raw IPv4 TCP socket bound to the loopback address; listening or not.
int OpenSocket(uint32 Port, bool bListen)
{
	const int Socket = ::socket(AF_INET, SOCK_STREAM, 0);
	int One = 1;
	// Lets the bind succeed while old connections on the same port are still in TIME_WAIT.
	setsockopt(Socket, SOL_SOCKET, SO_REUSEADDR, &One, sizeof(One));
	sockaddr_in Address{};
	Address.sin_family = AF_INET;
	Address.sin_port = htons(static_cast<uint16_t>(Port));
	Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	// Returns -1 on failure with the socket already closed, so the caller has nothing to release.
	// With port 0 the kernel picks one, and SocketPort reads it back.
	if (::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) != 0 || (bListen && ::listen(Socket, 4) != 0))
	{
		::close(Socket);
		return -1;
	}
	return Socket;
}

uint32 SocketPort(int Socket)
{
	sockaddr_in Address{};
	socklen_t Length = sizeof(Address);
	getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length);
	return ntohs(Address.sin_port);
}

uint32 CandidatePort(int Attempt)
{
	// The process id spreads test processes running side by side over 18000-18999. For id 1000 the
	// attempts give 18000, 18389, 18778, 18167 and so on. As 389 shares no factor with 1000, no
	// port comes up twice within 1000 attempts.
	return 18000 + static_cast<uint32>((::getpid() * 131 + Attempt * 389) % 1000);
}

// Filled in by the delegate that Record makes. That delegate holds a reference, so this has to
// outlive the request or the request has to be cancelled first.
struct FCompletion
{
	int32 Calls = 0;
	bool bConnected = false;
	FHttpResponsePtr Response;
	// The thread the completion ran on, to be compared with the test's own.
	std::thread::id Thread;
};

FHttpRequestCompleteDelegate Record(FCompletion& Out)
{
	return FHttpRequestCompleteDelegate::CreateLambda([&Out](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected) {
		++Out.Calls;
		Out.bConnected = bConnected;
		Out.Response = Response;
		Out.Thread = std::this_thread::get_id();
	});
}

class HttpTest : public ::testing::Test
{
protected:
	// Both modules are shared by the whole process, so requests or listeners left running would
	// reach into the next test. This also runs when an ASSERT ended the test early.
	void TearDown() override
	{
		FHttpModule::Get().Shutdown();
		FHttpServerModule::Get().StopAllListeners();
	}

	// A router on a port of the test range that nobody else holds.
	TSharedPtr<IHttpRouter> BindRouter()
	{
		for (int Attempt = 0; Attempt < 40; ++Attempt)
		{
			Port = CandidatePort(Attempt);
			// A null router means the port is taken, so the next candidate is tried. Port keeps
			// the one that worked, and Url builds on it.
			if (TSharedPtr<IHttpRouter> Router = FHttpServerModule::Get().GetHttpRouter(Port, true))
			{
				return Router;
			}
		}
		ADD_FAILURE() << "no free port in 18000-18999";
		return nullptr;
	}

	FString Url(const char* Path) const { return FString::Printf("http://127.0.0.1:%d%s", static_cast<int32>(Port), Path); }

	// Prepares a GET without starting it, so callers can still change it before ProcessRequest.
	// Out is captured by reference.
	TSharedRef<IHttpRequest> Get(const FString& InUrl, FCompletion& Out, float Timeout = 2.0f)
	{
		TSharedRef<IHttpRequest> Request = FHttpModule::Get().CreateRequest();
		Request->SetURL(InUrl);
		Request->SetVerb("GET");
		Request->SetTimeout(Timeout);
		Request->OnProcessRequestComplete() = Record(Out);
		return Request;
	}

	// A router with "/quick" (answers "ok" and counts its calls) and "/bytes" (Bytes, from memory).
	TSharedPtr<IHttpRouter> BindQuickRoutes()
	{
		TSharedPtr<IHttpRouter> Router = BindRouter();
		if (Router)
		{
			// QuickCalls grows only when a request gets as far as the handler, so tests can tell a
			// refusal by the server from an answer by the route.
			Router->BindRoute(FHttpPath("/quick"), EHttpServerRequestVerbs::VERB_GET | EHttpServerRequestVerbs::VERB_POST, [this](const FHttpServerRequest&, const FHttpResultCallback& Done) {
				++QuickCalls;
				Done(FHttpServerResponse::Create(FString("ok"), FString("text/plain")));
				return true;
			});
			Router->BindRoute(FHttpPath("/bytes"), EHttpServerRequestVerbs::VERB_GET, [this](const FHttpServerRequest&, const FHttpResultCallback& Done) {
				Done(FHttpServerResponse::Create(TArray<uint8>(Bytes.begin(), Bytes.end()), FString("application/octet-stream")));
				return true;
			});
			FHttpServerModule::Get().StartAllListeners();
		}
		return Router;
	}

	// The values repeat every 251 bytes, a prime, so the pattern never lines up with buffers sized
	// in powers of two. A piece that is lost, doubled or moved by such a size changes the
	// comparison.
	static std::string PatternBytes(size_t Count)
	{
		std::string Out(Count, '\0');
		for (size_t i = 0; i < Count; ++i)
		{
			Out[i] = static_cast<char>((i * 7) % 251);
		}
		return Out;
	}

	uint32 Port = 0;
	int32 QuickCalls = 0;
	std::string Bytes = PatternBytes(64 * 1024);
};

TEST_F(HttpTest, RoutesAnswerOnTheGameThreadAndUnboundPathsGet404)
{
	TSharedPtr<IHttpRouter> Router = BindRouter();
	ASSERT_TRUE(Router);
	std::thread::id HandlerThread;
	Router->BindRoute(FHttpPath("/text"), EHttpServerRequestVerbs::VERB_GET, [&HandlerThread](const FHttpServerRequest&, const FHttpResultCallback& Done) {
		HandlerThread = std::this_thread::get_id();
		Done(FHttpServerResponse::Create(FString("hello"), FString("text/plain")));
		return true;
	});
	Router->BindRoute(FHttpPath("/bytes"), EHttpServerRequestVerbs::VERB_GET, [](const FHttpServerRequest&, const FHttpResultCallback& Done) {
		Done(FHttpServerResponse::Create(TArray<uint8>{0, 1, 2, 255, 0}, FString("application/octet-stream")));
		return true;
	});
	Router->BindRoute(FHttpPath("/query"), EHttpServerRequestVerbs::VERB_GET, [](const FHttpServerRequest& Request, const FHttpResultCallback& Done) {
		// Looked up as "i" although one case sends "I=42": parameter names match without regard to
		// case. When a name is repeated the first value wins, so "i=7&i=8" gives 7.
		const FString* Value = Request.QueryParams.Find(FString("i"));
		Done(FHttpServerResponse::Create(Value ? *Value : FString("<none>"), FString("text/plain")));
		return true;
	});
	Router->BindRoute(FHttpPath("/missing"), EHttpServerRequestVerbs::VERB_GET, [](const FHttpServerRequest&, const FHttpResultCallback& Done) {
		TUniquePtr<FHttpServerResponse> Response = FHttpServerResponse::Create(FString("No such file"), FString("text/plain"));
		// A 404 made by the handler keeps its own body, unlike the "Not Found" that the server
		// writes for paths without a matching route.
		Response->Code = EHttpServerResponseCodes::NotFound;
		Done(std::move(Response));
		return true;
	});
	// Returning false declines the request, and the server answers 404 as if no route were there.
	Router->BindRoute(FHttpPath("/declines"), EHttpServerRequestVerbs::VERB_GET, [](const FHttpServerRequest&, const FHttpResultCallback&) { return false; });
	Router->BindRoute(FHttpPath("/post-only"), EHttpServerRequestVerbs::VERB_POST, [](const FHttpServerRequest&, const FHttpResultCallback& Done) {
		Done(FHttpServerResponse::Create(FString("posted"), FString("text/plain")));
		return true;
	});
	FHttpServerModule::Get().StartAllListeners();

	struct FCase
	{
		const char* Path;
		int32 Code;
		std::string Body;
		const char* ContentType;
	};
	// The "/bytes" body is built with an explicit length of 5, since a plain literal would end at
	// its first zero byte. "/post-only" shows that a path bound for another verb gives 404 too.
	const FCase Cases[] = {
		{"/text", 200, "hello", "text/plain"},
		{"/bytes", 200, std::string("\x00\x01\x02\xff\x00", 5), "application/octet-stream"},
		{"/query?I=42", 200, "42", "text/plain"},
		{"/query?i=7&i=8", 200, "7", "text/plain"},
		{"/query?x=1", 200, "<none>", "text/plain"},
		{"/missing", 404, "No such file", "text/plain"},
		{"/nothing", 404, "Not Found", "text/plain"},
		{"/declines", 404, "Not Found", "text/plain"},
		{"/post-only", 404, "Not Found", "text/plain"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Path);
		FCompletion Got;
		TSharedRef<IHttpRequest> Request = Get(Url(Case.Path), Got);
		ASSERT_TRUE(Request->ProcessRequest());
		ASSERT_TRUE(PumpUntil([&Got] { return Got.Calls > 0; }));
		EXPECT_EQ(Got.Calls, 1);
		EXPECT_TRUE(Got.bConnected);
		EXPECT_EQ(Got.Thread, std::this_thread::get_id());
		ASSERT_TRUE(Got.Response);
		EXPECT_EQ(Got.Response->GetResponseCode(), Case.Code);
		const TArray<uint8>& Content = Got.Response->GetContent();
		EXPECT_EQ(std::string(reinterpret_cast<const char*>(Content.GetData()), static_cast<size_t>(Content.Num())), Case.Body);
		// Holds for "/bytes" as well, so turning the content into a string must keep zero bytes
		// and bytes that aren't valid text.
		EXPECT_EQ(Got.Response->GetContentAsString().ToStdString(), Case.Body);
		EXPECT_TRUE(Got.Response->GetContentType().StartsWith(FString(Case.ContentType)));
		EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Succeeded);
	}
	// Handlers may touch game state without locks because they run on the thread that ticks.
	EXPECT_EQ(HandlerThread, std::this_thread::get_id());
	EXPECT_EQ(FHttpModule::Get().GetNumRequestsInFlight(), 0);
}

TEST_F(HttpTest, ABoundPortGivesNullAndAnOwnPortGivesItsRouterAgain)
{
	int Taken = -1;
	uint32 TakenPort = 0;
	for (int Attempt = 0; Attempt < 40 && Taken < 0; ++Attempt)
	{
		// Attempts 500 to 539 can't give the same ports as BindRouter's 0 to 39, so the two
		// searches stay out of each other's way.
		TakenPort = CandidatePort(Attempt + 500);
		Taken = OpenSocket(TakenPort, true);
	}
	ASSERT_GE(Taken, 0);
	// Whichever value the second argument has, a port held by another socket gives null.
	EXPECT_FALSE(FHttpServerModule::Get().GetHttpRouter(TakenPort, true));
	EXPECT_FALSE(FHttpServerModule::Get().GetHttpRouter(TakenPort, false));
	::close(Taken);

	TSharedPtr<IHttpRouter> Router = BindRouter();
	ASSERT_TRUE(Router);
	// While the router is running, asking for its port again gives the very same object and
	// doesn't fail on the port being in use.
	EXPECT_EQ(FHttpServerModule::Get().GetHttpRouter(Port, false).Get(), Router.Get());
	EXPECT_EQ(FHttpServerModule::Get().GetHttpRouter(Port, true).Get(), Router.Get());

	// Stopped routers free their port, and a stopped router takes no routes.
	FHttpServerModule::Get().StopAllListeners();
	EXPECT_FALSE(Router->BindRoute(FHttpPath("/x"), EHttpServerRequestVerbs::VERB_GET, [](const FHttpServerRequest&, const FHttpResultCallback&) { return false; }));
	TSharedPtr<IHttpRouter> Again = FHttpServerModule::Get().GetHttpRouter(Port, true);
	ASSERT_TRUE(Again);
	// Router still holds the stopped object, so its address can't have been reused; a different
	// pointer means a new router.
	EXPECT_NE(Again.Get(), Router.Get());
}

TEST_F(HttpTest, RouteBindingRefusesBadPathsAndDuplicatesAndCanBeUndone)
{
	TSharedPtr<IHttpRouter> Router = BindRouter();
	ASSERT_TRUE(Router);
	auto Handler = [](const FHttpServerRequest&, const FHttpResultCallback& Done) {
		Done(FHttpServerResponse::Create(FString("ok"), FString("text/plain")));
		return true;
	};
	// A path has to begin with a slash.
	EXPECT_FALSE(Router->BindRoute(FHttpPath("relative"), EHttpServerRequestVerbs::VERB_GET, Handler));
	FHttpRouteHandle Handle = Router->BindRoute(FHttpPath("/a"), EHttpServerRequestVerbs::VERB_GET, Handler);
	ASSERT_TRUE(Handle);
	// Sharing one verb is enough for a clash: POST on "/a" is still free, but the whole binding is
	// refused because of GET.
	EXPECT_FALSE(Router->BindRoute(FHttpPath("/a"), EHttpServerRequestVerbs::VERB_GET | EHttpServerRequestVerbs::VERB_POST, Handler));
	FHttpServerModule::Get().StartAllListeners();

	FCompletion Bound;
	TSharedRef<IHttpRequest> First = Get(Url("/a"), Bound);
	First->ProcessRequest();
	ASSERT_TRUE(PumpUntil([&Bound] { return Bound.Calls > 0; }));
	ASSERT_TRUE(Bound.Response);
	EXPECT_EQ(Bound.Response->GetResponseCode(), 200);

	// Routes can be taken away while the listeners run, and the next request to the path already
	// gets 404.
	Router->UnbindRoute(Handle);
	FCompletion Unbound;
	TSharedRef<IHttpRequest> Second = Get(Url("/a"), Unbound);
	Second->ProcessRequest();
	ASSERT_TRUE(PumpUntil([&Unbound] { return Unbound.Calls > 0; }));
	ASSERT_TRUE(Unbound.Response);
	EXPECT_EQ(Unbound.Response->GetResponseCode(), 404);
}

TEST_F(HttpTest, AHandlerMayAnswerOnALaterFrame)
{
	TSharedPtr<IHttpRouter> Router = BindRouter();
	ASSERT_TRUE(Router);
	std::optional<FHttpResultCallback> Later;
	// Returning true without calling Done keeps the request open. The copy in Later can answer
	// after the handler has returned.
	Router->BindRoute(FHttpPath("/later"), EHttpServerRequestVerbs::VERB_GET, [&Later](const FHttpServerRequest&, const FHttpResultCallback& Done) {
		Later = Done;
		return true;
	});
	FHttpServerModule::Get().StartAllListeners();

	FCompletion Got;
	TSharedRef<IHttpRequest> Request = Get(Url("/later"), Got);
	Request->ProcessRequest();
	ASSERT_TRUE(PumpUntil([&Later] { return Later.has_value(); }));
	// Some frames pass to show that the server doesn't answer by itself in the meantime.
	PumpFor(0.05);
	EXPECT_EQ(Got.Calls, 0);
	(*Later)(FHttpServerResponse::Create(FString("late"), FString("text/plain")));
	(*Later)(FHttpServerResponse::Create(FString("ignored"), FString("text/plain")));
	ASSERT_TRUE(PumpUntil([&Got] { return Got.Calls > 0; }));
	ASSERT_TRUE(Got.Response);
	// Done was called twice above; the first answer counts and the second is dropped.
	EXPECT_EQ(Got.Response->GetContentAsString().ToStdString(), "late");
}

TEST_F(HttpTest, ARequestThatCameBeforeTheStartIsHandledOnceTheListenersStart)
{
	TSharedPtr<IHttpRouter> Router = BindRouter();
	ASSERT_TRUE(Router);
	int32 Calls = 0;
	Router->BindRoute(FHttpPath("/early"), EHttpServerRequestVerbs::VERB_GET, [&Calls](const FHttpServerRequest&, const FHttpResultCallback& Done) {
		++Calls;
		Done(FHttpServerResponse::Create(FString("early"), FString("text/plain")));
		return true;
	});
	FCompletion Got;
	// The time-out is longer than the default because the wait before the start counts towards it.
	TSharedRef<IHttpRequest> Request = Get(Url("/early"), Got, 5.0f);
	Request->ProcessRequest();
	// Frames pass while it waits in the router's queue: nothing is handed over before the start.
	PumpFor(0.3);
	EXPECT_EQ(Calls, 0);
	FHttpServerModule::Get().StartAllListeners();
	ASSERT_TRUE(PumpUntil([&Got] { return Got.Calls > 0; }));
	EXPECT_EQ(Calls, 1);
	ASSERT_TRUE(Got.Response);
	EXPECT_EQ(Got.Response->GetResponseCode(), 200);
	EXPECT_EQ(Got.Response->GetContentAsString().ToStdString(), "early");
}

TEST_F(HttpTest, ARefusedConnectionCompletesNotConnected)
{
	// Bound but not listening: a connection to it is refused.
	const int Closed = OpenSocket(0, false);
	ASSERT_GE(Closed, 0);
	Port = SocketPort(Closed);
	FCompletion Got;
	TSharedRef<IHttpRequest> Request = Get(Url("/pack/manifest"), Got);
	// The address is well formed, so starting succeeds; the refusal is only found later and
	// arrives through the completion.
	EXPECT_TRUE(Request->ProcessRequest());
	EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Processing);
	ASSERT_TRUE(PumpUntil([&Got] { return Got.Calls > 0; }));
	::close(Closed);
	EXPECT_FALSE(Got.bConnected);
	EXPECT_FALSE(Got.Response);
	EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Failed_ConnectionError);
}

TEST_F(HttpTest, AddressesThatCantBeSentFailThroughTheCompletion)
{
	// In order: a scheme that isn't http, no host, a port above 65535, a port with a letter in it,
	// an IPv6 address without brackets, a space in the path, and a user name before the host.
	const char* Urls[] = {"ftp://127.0.0.1/x", "http://", "http://127.0.0.1:99999/", "http://127.0.0.1:80x/", "http://::1/", "http://127.0.0.1/a b", "http://u@127.0.0.1/"};
	for (const char* Text : Urls)
	{
		SCOPED_TRACE(Text);
		FCompletion Got;
		TSharedRef<IHttpRequest> Request = Get(FString(Text), Got);
		// Even an immediate failure waits for the next Tick, so the callback never runs inside
		// ProcessRequest while the caller is still setting things up.
		EXPECT_FALSE(Request->ProcessRequest());
		EXPECT_EQ(Got.Calls, 0);
		FHttpModule::Get().Tick();
		EXPECT_EQ(Got.Calls, 1);
		EXPECT_FALSE(Got.bConnected);
		EXPECT_FALSE(Got.Response);
	}
	FCompletion Post;
	TSharedRef<IHttpRequest> Request = Get(FString("http://127.0.0.1:1/"), Post);
	// The address is fine this time, so the verb alone makes ProcessRequest return false.
	Request->SetVerb("POST");
	EXPECT_FALSE(Request->ProcessRequest());
	FHttpModule::Get().Tick();
	EXPECT_EQ(Post.Calls, 1);
}

TEST_F(HttpTest, TheTotalTimeOutEndsARequestToAStallingServer)
{
	TSharedPtr<IHttpRouter> Router = BindRouter();
	ASSERT_TRUE(Router);
	// Claims the request but never calls Done, so the connection stays open without an answer.
	Router->BindRoute(FHttpPath("/stall"), EHttpServerRequestVerbs::VERB_GET, [](const FHttpServerRequest&, const FHttpResultCallback&) { return true; });
	FHttpServerModule::Get().StartAllListeners();
	// A peer that takes the connection and never says a word.
	const int Silent = OpenSocket(0, true);
	ASSERT_GE(Silent, 0);
	const FString Urls[] = {Url("/stall"), FString::Printf("http://127.0.0.1:%d/pack/file?i=0", static_cast<int32>(SocketPort(Silent)))};

	for (const FString& Target : Urls)
	{
		SCOPED_TRACE(*Target);
		FCompletion Got;
		TSharedRef<IHttpRequest> Request = Get(Target, Got, 0.3f);
		const auto Started = FClock::now();
		ASSERT_TRUE(Request->ProcessRequest());
		ASSERT_TRUE(PumpUntil([&Got] { return Got.Calls > 0; }));
		const double Seconds = std::chrono::duration<double>(FClock::now() - Started).count();
		// The completion may not come before the 0.3 s time-out, and it has to come well before
		// the 2 s that PumpUntil allows.
		EXPECT_GE(Seconds, 0.3);
		EXPECT_LT(Seconds, 1.5);
		EXPECT_FALSE(Got.bConnected);
		EXPECT_FALSE(Got.Response);
		EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Failed);
		// Keeps pumping so that a second completion for the same request, say from a worker that
		// wakes up late, would be counted.
		PumpFor(0.1);
		EXPECT_EQ(Got.Calls, 1);
	}
	// The timed-out workers were woken, so nothing is left to wait for.
	const auto Stopping = FClock::now();
	FHttpModule::Get().Shutdown();
	EXPECT_LT(std::chrono::duration<double>(FClock::now() - Stopping).count(), 1.0);
	::close(Silent);
}

TEST_F(HttpTest, ACancelledRequestNeverCallsBack)
{
	TSharedPtr<IHttpRouter> Router = BindRouter();
	ASSERT_TRUE(Router);
	int32 Handled = 0;
	Router->BindRoute(FHttpPath("/file"), EHttpServerRequestVerbs::VERB_GET, [&Handled](const FHttpServerRequest&, const FHttpResultCallback& Done) {
		++Handled;
		Done(FHttpServerResponse::Create(FString("body"), FString("text/plain")));
		return true;
	});
	FHttpServerModule::Get().StartAllListeners();

	// At once, and once the answer is on its way (the pump runs handlers after completions, so the
	// answer can't have been delivered in the frame that ran the handler).
	for (const bool bAfterHandler : {false, true})
	{
		SCOPED_TRACE(bAfterHandler);
		Handled = 0;
		FCompletion Got;
		TSharedRef<IHttpRequest> Request = Get(Url("/file"), Got);
		ASSERT_TRUE(Request->ProcessRequest());
		if (bAfterHandler)
		{
			// Also stops on a completion, so an answer that came too early fails the next line at
			// once and doesn't run into the time limit.
			ASSERT_TRUE(PumpUntil([&] { return Handled > 0 || Got.Calls > 0; }));
			ASSERT_EQ(Got.Calls, 0);
		}
		Request->CancelRequest();
		// Cancelling takes the request off the module's list right away, without waiting for its
		// worker.
		EXPECT_EQ(FHttpModule::Get().GetNumRequestsInFlight(), 0);
		// Long enough for an answer already on its way to arrive and be thrown away.
		PumpFor(0.3);
		EXPECT_EQ(Got.Calls, 0);
		EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Failed);
	}
}

class UHttpTestListener : public UObject
{
	GENERATED_BODY(UHttpTestListener, UObject)

public:
	void OnDone(FHttpRequestPtr, FHttpResponsePtr, bool) { ++Calls; }
	int32 Calls = 0;
};

TEST_F(HttpTest, RequestsAndListenersReleasedInFlightAreSafe)
{
	TSharedPtr<IHttpRouter> Router = BindRouter();
	ASSERT_TRUE(Router);
	Router->BindRoute(FHttpPath("/file"), EHttpServerRequestVerbs::VERB_GET, [](const FHttpServerRequest&, const FHttpResultCallback& Done) {
		Done(FHttpServerResponse::Create(FString("body"), FString("text/plain")));
		return true;
	});
	FHttpServerModule::Get().StartAllListeners();

	// A request let go of still completes: the module keeps it while it runs.
	int32 PlainCalls = 0;
	{
		TSharedRef<IHttpRequest> Request = FHttpModule::Get().CreateRequest();
		Request->SetURL(Url("/file"));
		Request->OnProcessRequestComplete().BindLambda([&PlainCalls](FHttpRequestPtr Req, FHttpResponsePtr Response, bool bConnected) {
			// A bad completion adds 100, so the check for exactly 1 catches wrong content and
			// repeated calls alike.
			PlainCalls += (Req && Response && bConnected && Response->GetContentAsString() == FString("body")) ? 1 : 100;
		});
		ASSERT_TRUE(Request->ProcessRequest());
	}
	ASSERT_TRUE(PumpUntil([&PlainCalls] { return PlainCalls > 0; }));
	EXPECT_EQ(PlainCalls, 1);

	// Listeners gone before the answer: an object bound by the object system, and a shared owner bound
	// through a weak pointer (the request dropped with it).
	std::unique_ptr<UHttpTestListener> Listener(NewObject<UHttpTestListener>());
	TSharedRef<IHttpRequest> ObjectRequest = FHttpModule::Get().CreateRequest();
	ObjectRequest->SetURL(Url("/file"));
	ObjectRequest->OnProcessRequestComplete().BindUObject(Listener.get(), &UHttpTestListener::OnDone);
	ASSERT_TRUE(ObjectRequest->ProcessRequest());
	// Marked before the module ticks again, so the listener is already gone when the completion is
	// due.
	Listener->MarkAsGarbage();

	int32 WeakCalls = 0;
	{
		TSharedPtr<int32> Owner = MakeShared<int32>(7);
		TSharedRef<IHttpRequest> Request = FHttpModule::Get().CreateRequest();
		Request->SetURL(Url("/file"));
		TWeakPtr<int32> Weak(Owner);
		Request->OnProcessRequestComplete().BindLambda([Weak, &WeakCalls](FHttpRequestPtr, FHttpResponsePtr, bool) {
			// Owner and Request leave scope at the end of this block. The lambda may still run,
			// but pinning then gives null and nothing is added; a living owner would add 7.
			if (TSharedPtr<int32> Pinned = Weak.Pin())
			{
				WeakCalls += *Pinned;
			}
		});
		ASSERT_TRUE(Request->ProcessRequest());
	}
	// Neither listener will report anything, so the wait goes by the module's count of running
	// requests.
	ASSERT_TRUE(PumpUntil([] { return FHttpModule::Get().GetNumRequestsInFlight() == 0; }));
	EXPECT_EQ(Listener->Calls, 0);
	EXPECT_EQ(WeakCalls, 0);
	// Losing its listener doesn't make the request fail.
	EXPECT_EQ(ObjectRequest->GetStatus(), EHttpRequestStatus::Succeeded);
}

TEST_F(HttpTest, ARequestBodyOverTheCapIsRefusedBeforeAnyHandler)
{
	TSharedPtr<IHttpRouter> Router = BindRouter();
	ASSERT_TRUE(Router);
	int32 Handled = 0;
	Router->BindRoute(FHttpPath("/upload"), EHttpServerRequestVerbs::VERB_POST, [&Handled](const FHttpServerRequest&, const FHttpResultCallback& Done) {
		++Handled;
		Done(FHttpServerResponse::Create(FString("ok"), FString("text/plain")));
		return true;
	});
	FHttpServerModule::Get().StartAllListeners();

	const int Socket = ::socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in Address{};
	Address.sin_family = AF_INET;
	Address.sin_port = htons(static_cast<uint16_t>(Port));
	Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	ASSERT_EQ(::connect(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)), 0);
	// The server reads past a body it refuses, so the whole body is sent.
	const std::string Message = "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 200000\r\nConnection: close\r\n\r\n" + std::string(200000, 'x');
	ASSERT_EQ(::send(Socket, Message.data(), Message.size(), MSG_NOSIGNAL), static_cast<ssize_t>(Message.size()));
	// Limits each recv to 2 seconds, so a server that never answers fails the test and doesn't
	// hang it.
	timeval Wait{2, 0};
	setsockopt(Socket, SOL_SOCKET, SO_RCVTIMEO, &Wait, sizeof(Wait));
	std::string Reply;
	char Buffer[512];
	// Only the status line is needed. The first recv blocks before any Tick, so the refusal has to
	// come from the server without help from the game thread.
	for (ssize_t Got; Reply.find("\r\n") == std::string::npos && (Got = ::recv(Socket, Buffer, sizeof(Buffer), 0)) > 0;)
	{
		Reply.append(Buffer, static_cast<size_t>(Got));
		FHttpModule::Get().Tick();
	}
	::close(Socket);
	EXPECT_EQ(Reply.substr(0, 12), "HTTP/1.1 413");
	// One more frame, in which a request wrongly queued for the handler would be run and counted.
	FHttpModule::Get().Tick();
	EXPECT_EQ(Handled, 0);
}

TEST_F(HttpTest, BodiesAreSentWholeWhateverRangeIsAsked)
{
	ASSERT_TRUE(BindQuickRoutes());
	// Fifty overlapping ranges, each asking for the whole body. Serving them literally would send
	// 50 times 64 KiB.
	std::string ManyRanges = "bytes=0-";
	for (int i = 0; i < 49; ++i)
	{
		ManyRanges += ",0-";
	}
	// Besides those there are a normal range, one that starts past the 65,536 bytes, one that
	// can't be parsed and one that asks for the last five bytes. HTTP lets a server ignore Range,
	// and each of them gets a plain 200.
	const std::string Ranges[] = {"bytes=0-10", ManyRanges, "bytes=100000-", "bytes=abc", "bytes=-5"};
	for (const std::string& Range : Ranges)
	{
		SCOPED_TRACE(Range.substr(0, 20));
		const RawHttp::FAnswer Answer = RawHttp::Exchange(Port, "GET /bytes HTTP/1.1\r\nHost: x\r\nRange: " + Range + "\r\nConnection: close\r\n\r\n");
		EXPECT_EQ(Answer.Status, 200);
		EXPECT_EQ(Answer.BodyBytes, Bytes.size());
		// Compared inside EXPECT_TRUE so that a failure doesn't print two bodies of 64 KiB.
		EXPECT_TRUE(Answer.Body == Bytes) << "the body differs";
		EXPECT_EQ(Answer.Head.find("Content-Range"), std::string::npos);
	}
}

TEST_F(HttpTest, SlowAndIdleConnectionsDontStarveAnHonestRequest)
{
	ASSERT_TRUE(BindQuickRoutes());
	// More peers than the server has threads, each stuck in the middle of its headers.
	std::vector<int> Slow;
	for (int i = 0; i < 50; ++i)
	{
		const int Socket = RawHttp::Connect(Port);
		ASSERT_GE(Socket, 0);
		// Stops in the middle of a header line, so the server can't yet tell what is being asked.
		const std::string Partial = "GET /quick HTTP/1.1\r\nHost: x\r\nX-Slow: ";
		ASSERT_EQ(::send(Socket, Partial.data(), Partial.size(), MSG_NOSIGNAL), static_cast<ssize_t>(Partial.size()));
		Slow.push_back(Socket);
	}
	// Gives the server time to take in all fifty before the complete request joins them.
	PumpFor(0.2);

	const auto Started = FClock::now();
	const RawHttp::FAnswer Answer = RawHttp::Exchange(Port, "GET /quick HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 5.0);
	const double Seconds = std::chrono::duration<double>(FClock::now() - Started).count();
	EXPECT_EQ(Answer.Status, 200);
	EXPECT_EQ(Answer.Body, "ok");
	std::printf("answered in %.3f s beside %zu slow connections\n", Seconds, Slow.size());

	// One address can't keep every connection open: the ones that waited longest made room.
	int32 Closed = 0;
	for (const int Socket : Slow)
	{
		Closed += RawHttp::ClosedByServer(Socket) ? 1 : 0;
		::close(Socket);
	}
	EXPECT_GT(Closed, 0);
	// Only the complete request reached the handler; the partial ones never count as calls.
	EXPECT_EQ(QuickCalls, 1);
}

TEST_F(HttpTest, AHeadSentAByteAtATimeIsCutOff)
{
	ASSERT_TRUE(BindQuickRoutes());
	const int Socket = RawHttp::Connect(Port);
	ASSERT_GE(Socket, 0);
	const std::string Start = "GET /quick HTTP/1.1\r\nX-Slow: ";
	::send(Socket, Start.data(), Start.size(), MSG_NOSIGNAL);
	// Each byte comes well within any single read's time-out; only the head as a whole takes too long.
	bool bClosed = false;
	const auto Started = FClock::now();
	// The loop gives up after 15 seconds, so a server that never cuts the connection fails the
	// check below.
	while (!bClosed && FClock::now() - Started < std::chrono::seconds(15))
	{
		::send(Socket, "a", 1, MSG_NOSIGNAL);
		PumpFor(0.5);
		bClosed = RawHttp::ClosedByServer(Socket);
	}
	::close(Socket);
	EXPECT_TRUE(bClosed);
	std::printf("cut off after %.1f s\n", std::chrono::duration<double>(FClock::now() - Started).count());
	EXPECT_EQ(QuickCalls, 0);
}

// The poll thread sleeps without a time limit while no connection waits: a connection's own deadline
// must still wake it, and so must the next connection.
TEST_F(HttpTest, ASilentConnectionIsClosedAtItsDeadlineAndTheNextIsStillServed)
{
	ASSERT_TRUE(BindQuickRoutes());
	const int Socket = RawHttp::Connect(Port);
	ASSERT_GE(Socket, 0);
	EXPECT_TRUE(PumpUntil([Socket] { return RawHttp::ClosedByServer(Socket); }, 10.0)) << "the silent connection stays open";
	::close(Socket);
	// No connection is left during this pause, so the server is idle when the next one arrives and
	// has to wake it.
	PumpFor(1.5);
	const RawHttp::FAnswer Answer = RawHttp::Exchange(Port, "GET /quick HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 5.0);
	EXPECT_EQ(Answer.Status, 200);
	EXPECT_EQ(QuickCalls, 1);
}

TEST_F(HttpTest, OversizedHeadsAndUnreadableBodiesAreRefusedWithoutReadingThem)
{
	ASSERT_TRUE(BindQuickRoutes());
	std::string Filler;
	// Each line is only a little over 1000 characters, so it is the sum of more than a thousand
	// lines, above 1,048,576 bytes, that is too much.
	for (int i = 0; Filler.size() < (1 << 20); ++i)
	{
		Filler += "X-Fill-" + std::to_string(i) + ": " + std::string(1000, 'a') + "\r\n";
	}
	struct FCase
	{
		const char* Name;
		std::string Request;
		int Status;
	};
	// A GET may carry no body, so even 5 bytes give 400, as does a chunked one whatever its chunk
	// size. A POST may, so a length that is too big gives 413 and one that isn't a number gives
	// 400. The huge bodies are only declared, never sent: a server that waited for them would miss
	// the 3 second limit.
	const FCase Cases[] = {
		{"a megabyte of header lines", "GET /quick HTTP/1.1\r\nHost: x\r\n" + Filler + "\r\n", 431},
		{"a GET declaring a huge body", "GET /quick HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999\r\n\r\n", 400},
		{"a GET with a small body", "GET /quick HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", 400},
		{"a GET with the largest chunk", "GET /quick HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffff\r\n", 400},
		{"a POST declaring a huge body", "POST /quick HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999\r\n\r\n", 413},
		{"a POST with a length that is no number", "POST /quick HTTP/1.1\r\nHost: x\r\nContent-Length: 5x\r\n\r\nhello", 400},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const int Socket = RawHttp::Connect(Port);
		ASSERT_GE(Socket, 0);
		const RawHttp::FAnswer Answer = RawHttp::Exchange(Socket, Case.Request, 3.0);
		EXPECT_EQ(Answer.Status, Case.Status);
		// These requests don't ask for the connection to be closed. The server must do it anyway,
		// or unread body bytes could be taken for the start of the next request.
		EXPECT_TRUE(PumpUntil([Socket] { return RawHttp::ClosedByServer(Socket); }, 3.0)) << "the connection stays open";
		::close(Socket);
	}
	EXPECT_EQ(QuickCalls, 0);

	// An empty body is no body.
	const RawHttp::FAnswer Empty = RawHttp::Exchange(Port, "GET /quick HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
	EXPECT_EQ(Empty.Status, 200);
	EXPECT_EQ(QuickCalls, 1);
}

// "/big": Size bytes of the pattern, made piece by piece as they are sent.
void BindStreamedRoute(IHttpRouter& Router, int64 Size)
{
	Router.BindRoute(FHttpPath("/big"), EHttpServerRequestVerbs::VERB_GET, [Size](const FHttpServerRequest&, const FHttpResultCallback& Done) {
		TUniquePtr<FHttpServerResponse> Response = FHttpServerResponse::Create(TArray<uint8>(), FString("application/octet-stream"));
		Response->StreamLength = Size;
		// Writes Count bytes of the pattern from the absolute Offset and returns how many it
		// wrote. It keeps no state between calls, so the result doesn't depend on how the body is
		// cut into pieces. The formula must match PatternBytes, which the test compares against.
		Response->StreamReader = [](int64 Offset, uint8* Buffer, int64 Count) {
			for (int64 i = 0; i < Count; ++i)
			{
				Buffer[i] = static_cast<uint8>(((Offset + i) * 7) % 251);
			}
			return Count;
		};
		Done(std::move(Response));
		return true;
	});
	FHttpServerModule::Get().StartAllListeners();
}

TEST_F(HttpTest, AStreamedBodyIsSentInPiecesNotHeldWhole)
{
	TSharedPtr<IHttpRouter> Router = BindRouter();
	ASSERT_TRUE(Router);
	constexpr int64 Size = 64 << 20;
	BindStreamedRoute(*Router, Size);

	// Created before the request, so that Growth covers the whole transfer.
	const RawHttp::FPeakMemory Memory;
	// The last argument keeps just the first 64 KiB of the body for comparison while BodyBytes
	// counts all 67,108,864. Holding the whole body on this side would spoil the memory
	// measurement.
	const RawHttp::FAnswer Answer = RawHttp::Exchange(Port, "GET /big HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 30.0, Bytes.size());
	EXPECT_EQ(Answer.Status, 200);
	EXPECT_EQ(Answer.BodyBytes, static_cast<size_t>(Size));
	EXPECT_TRUE(Answer.Body == Bytes) << "the body differs";
	if (RawHttp::FPeakMemory::IsMeasured())
	{
		// The limit is a quarter of the body, so a server that built the whole answer first would
		// go over it.
		EXPECT_LT(Memory.Growth(), static_cast<size_t>(16 << 20));
	}
	std::printf("peak memory rose %.1f MB while sending %lld MB\n", static_cast<double>(Memory.Growth()) / 1048576.0, static_cast<long long>(Size >> 20));
}

TEST_F(HttpTest, PeersThatDontReadTheirAnswersCantHoldEveryWorker)
{
	TSharedPtr<IHttpRouter> Router = BindQuickRoutes();
	ASSERT_TRUE(Router);
	// 256 MB per answer is far more than the socket buffers take, so each send stalls once they
	// are full. The quick routes are already being served at this point; the new one is added to
	// the running router.
	BindStreamedRoute(*Router, 256 << 20);
	// One peer asks for big answers on many connections and reads none of them.
	std::vector<int> Stalled;
	for (int i = 0; i < 20; ++i)
	{
		const int Socket = RawHttp::Connect(Port);
		ASSERT_GE(Socket, 0);
		const std::string Request = "GET /big HTTP/1.1\r\nHost: x\r\n\r\n";
		::send(Socket, Request.data(), Request.size(), MSG_NOSIGNAL);
		Stalled.push_back(Socket);
	}
	PumpFor(0.5);

	// Uses a second loopback address, so that the server sees a different peer from the one behind
	// the stalled connections.
	const int Socket = RawHttp::Connect(Port, "127.0.0.2");
	ASSERT_GE(Socket, 0);
	const auto Started = FClock::now();
	// The stalled peers are still connected here, so an answer within 3 seconds means that they
	// don't hold up others.
	const RawHttp::FAnswer Answer = RawHttp::Exchange(Socket, "GET /quick HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 3.0);
	std::printf("another peer answered in %.3f s\n", std::chrono::duration<double>(FClock::now() - Started).count());
	::close(Socket);
	EXPECT_EQ(Answer.Status, 200);
	EXPECT_EQ(Answer.Body, "ok");
	for (const int Stuck : Stalled)
	{
		::close(Stuck);
	}
}
} // namespace
