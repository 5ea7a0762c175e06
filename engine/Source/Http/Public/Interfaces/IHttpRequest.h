#pragma once

#include "Containers/UnrealString.h"
#include "CoreTypes.h"
#include "Delegates/Delegate.h"
#include "Templates/SharedPointer.h"

class IHttpRequest;
class IHttpResponse;

using FHttpRequestPtr = TSharedPtr<IHttpRequest>;
using FHttpRequestRef = TSharedRef<IHttpRequest>;
using FHttpResponsePtr = TSharedPtr<IHttpResponse>;

// (Request, Response, bConnectedSuccessfully). Response is null when no HTTP answer arrived (no
// connection, time-out, a body over the size cap).
DECLARE_DELEGATE_ThreeParams(FHttpRequestCompleteDelegate, FHttpRequestPtr, FHttpResponsePtr, bool);

namespace EHttpRequestStatus
{
enum Type
{
	NotStarted,
	Processing,
	Failed,
	Failed_ConnectionError,
	Succeeded,
};
const char* ToString(Type Status);
} // namespace EHttpRequestStatus

// One HTTP request. Use it on the game thread; its completion is delivered there by FHttpModule::Tick.
// While it is processing, the HTTP module keeps it alive, so a caller may let go of it.
class IHttpRequest
{
public:
	virtual ~IHttpRequest() = default;

	virtual FString GetURL() const = 0;
	virtual FString GetVerb() const = 0;
	// "http://host[:port][/path][?query]"; a host with ":" goes in square brackets.
	virtual void SetURL(const FString& URL) = 0;
	// Only "GET" is supported (the default).
	virtual void SetVerb(const FString& Verb) = 0;
	// The whole request's time limit in seconds, from ProcessRequest to completion; 0 or less: none.
	virtual void SetTimeout(float InTimeoutSecs) = 0;
	virtual void ClearTimeout() = 0;
	virtual float GetTimeout() const = 0;
	// The longest body of a successful (2xx) answer the request takes in: FHttpModule::MaxResponseBytes
	// unless set lower (a larger value counts as that); other answers, such as an error page, keep the
	// module's limit. A Content-Length above the limit, or a body that grows past it, ends the transfer at
	// once; the completion then gets no response and WasResponseTooLarge answers true.
	virtual void SetMaxResponseBytes(int64 MaxBytes) = 0;
	virtual int64 GetMaxResponseBytes() const = 0;
	virtual bool WasResponseTooLarge() const = 0;

	virtual FHttpRequestCompleteDelegate& OnProcessRequestComplete() = 0;

	// Starts the request. False (with a warning) when it can't start; the completion then reports the
	// failure from the next tick, so a caller waiting for it is never left hanging.
	virtual bool ProcessRequest() = 0;
	// Stops a request in flight. Its completion is never called.
	virtual void CancelRequest() = 0;

	virtual EHttpRequestStatus::Type GetStatus() const = 0;
	virtual FHttpResponsePtr GetResponse() const = 0;
	virtual float GetElapsedTime() const = 0;
};
