#pragma once

#include "HttpServerResponse.h"

#include <functional>

// Hands a route's response back to the server; only the first call counts. It may be called later than
// the handler's return (on the game thread), and a null response answers 500.
using FHttpResultCallback = std::function<void(TUniquePtr<FHttpServerResponse>&& Response)>;
