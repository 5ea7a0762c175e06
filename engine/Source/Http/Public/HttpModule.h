#pragma once

#include "CoreTypes.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"

#include <memory>

// The HTTP client. Its sockets and worker threads belong to the OS process, so this is a process-wide
// object. Use it from the game thread only.
class FHttpModule
{
public:
	static FHttpModule& Get();
	~FHttpModule();
	FHttpModule(const FHttpModule&) = delete;
	FHttpModule& operator=(const FHttpModule&) = delete;

	TSharedRef<IHttpRequest> CreateRequest();

	// The per-frame pump, on the game thread: delivers finished client requests' completions (and the
	// failures of requests past their time-out), then runs the server's route handlers that wait.
	void Tick();

	// Ends every transfer without calling back and stops the server's listeners; also done at exit.
	void Shutdown();

	// Client requests started and not yet completed or cancelled.
	int32 GetNumRequestsInFlight() const;

	// Largest response body accepted; a bigger one fails the request. A request may set a lower limit.
	static constexpr int64 MaxResponseBytes = int64(256) << 20;

private:
	FHttpModule();
	friend class FHttpRequestImpl;
	struct FImpl;
	std::unique_ptr<FImpl> Impl;
};
