#pragma once

#include "Delegates/Delegate.h"
#include "HttpPath.h"
#include "HttpResultCallback.h"
#include "HttpServerConstants.h"
#include "HttpServerRequest.h"
#include "Templates/SharedPointer.h"

#include <type_traits>
#include <utility>

struct FHttpRouteHandleInternal;
using FHttpRouteHandle = TSharedPtr<FHttpRouteHandleInternal>;

// Returns true when it handled the request (it then calls the callback, now or later); false lets the
// router answer 404.
using FHttpRequestHandler = TDelegate<bool(const FHttpServerRequest&, const FHttpResultCallback&)>;

// The routes of one TCP port. Handlers run on the game thread, from FHttpModule::Tick.
class IHttpRouter
{
public:
	virtual ~IHttpRouter() = default;

	// Null when the path is not valid, the path is already bound for one of the verbs, or the router was
	// stopped.
	virtual FHttpRouteHandle BindRoute(const FHttpPath& HttpPath, const EHttpServerRequestVerbs& HttpVerbs, const FHttpRequestHandler& Handler) = 0;
	template <typename F>
		requires(!std::is_convertible_v<F, const FHttpRequestHandler&> && std::is_invocable_r_v<bool, F&, const FHttpServerRequest&, const FHttpResultCallback&>)
	FHttpRouteHandle BindRoute(const FHttpPath& HttpPath, const EHttpServerRequestVerbs& HttpVerbs, F&& Handler)
	{
		return BindRoute(HttpPath, HttpVerbs, FHttpRequestHandler::CreateLambda(std::forward<F>(Handler)));
	}
	virtual void UnbindRoute(const FHttpRouteHandle& RouteHandle) = 0;
};
