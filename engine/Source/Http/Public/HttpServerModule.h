#pragma once

#include "CoreTypes.h"
#include "IHttpRouter.h"
#include "Templates/SharedPointer.h"

#include <memory>

// The HTTP server: one router per TCP port. Listening sockets belong to the OS process, so this is a
// process-wide object. Use it from the game thread only.
class FHttpServerModule
{
public:
	static FHttpServerModule& Get();
	~FHttpServerModule();
	FHttpServerModule(const FHttpServerModule&) = delete;
	FHttpServerModule& operator=(const FHttpServerModule&) = delete;

	// The router of the port, bound at once on every IPv4 address (the same router again for a port
	// already bound here). A port that can't be bound gives null whatever bFailOnBindFailure says: a
	// router that would never listen must not pass for a working one.
	TSharedPtr<IHttpRouter> GetHttpRouter(uint32 Port, bool bFailOnBindFailure = false);

	// Routers hand requests to their handlers from now on (requests that came earlier wait for it).
	void StartAllListeners();

	// Stops and joins every listener and forgets the routers, so that their ports can be bound again.
	void StopAllListeners();

	// Runs the handlers of the requests waiting for the game thread. FHttpModule::Tick calls it.
	void ProcessRequests();

private:
	FHttpServerModule();
	struct FImpl;
	std::unique_ptr<FImpl> Impl;
};
