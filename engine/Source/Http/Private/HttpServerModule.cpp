#include "HttpServerModule.h"

#include "HttpModule.h"
#include "Logging/LogMacros.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

DEFINE_LOG_CATEGORY_STATIC(LogHttpServer, Log, All);

namespace BmHttp
{
// Requests carry no more than a small form; anything bigger is answered 413 before a handler sees it.
constexpr size_t MaxRequestBodyBytes = 64 * 1024;
// Concurrent connections per port; further ones wait in the accept backlog.
constexpr size_t ServerThreadsPerPort = 4;
// How long a connection waits for the game thread to answer before it gets 503.
constexpr auto GameThreadWait = std::chrono::seconds(15);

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

// A request handed from a listener thread to the game thread. Guarded by its queue's mutex.
struct FPendingRequest
{
	FHttpServerRequest Request;
	bool bDone = false;
	bool bAbandoned = false;
	int Status = 500;
	std::string ContentType;
	std::string Body;
	std::vector<std::pair<std::string, std::string>> Headers;
};

struct FRequestQueue
{
	std::mutex Mutex;
	std::condition_variable Answered;
	std::deque<std::shared_ptr<FPendingRequest>> Waiting;
	bool bStopping = false;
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
		if (!Response->Body.IsEmpty())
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
	explicit FHttpRouterImpl(uint32 InPort) : Port(InPort), Queue(std::make_shared<FRequestQueue>()) {}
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
		Server.set_keep_alive_timeout(1);
		Server.new_task_queue = [] { return new httplib::ThreadPool(ServerThreadsPerPort); };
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
		Listener = std::thread([this] { Server.listen_after_bind(); });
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
		Res.set_content(Pending->Body, Pending->ContentType.empty() ? "application/octet-stream" : Pending->ContentType.c_str());
	}

	struct FRoute
	{
		uint64 Id = 0;
		FHttpPath Path;
		EHttpServerRequestVerbs Verbs = EHttpServerRequestVerbs::VERB_NONE;
		FHttpRequestHandler Handler;
	};

	httplib::Server Server;
	std::thread Listener;
	std::shared_ptr<FRequestQueue> Queue;
	std::vector<FRoute> Routes;
	uint64 NextRouteId = 1;
	bool bStopped = false;
};

struct FHttpServerModule::FImpl
{
	std::map<uint32, std::shared_ptr<FHttpRouterImpl>> Routers;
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
	auto Router = std::make_shared<FHttpRouterImpl>(Port);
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
