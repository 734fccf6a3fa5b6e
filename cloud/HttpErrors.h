#pragma once
// What a failed GET raises. Callers of the cloud operations catch them all alike; tests and
// the component server tell them apart.
#include <stdexcept>
#include <string>

struct HttpError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The server answered, but with a status that is not a success (redirects included).
struct HttpProtocolError : HttpError {
  HttpProtocolError(int code, const std::string& text) : HttpError(text), Code(code) {}
  int Code;
};

// No data arrived within the client's read time limit.
struct ReadTimeoutError : HttpError {
  ReadTimeoutError() : HttpError("Read timed out.") {}
};

// The request could not be handed to the connection within the client's time limit.
struct SendTimeoutError : HttpError {
  SendTimeoutError() : HttpError("Send timed out.") {}
};

// The connection was not made within the client's time limit.
struct ConnectTimeoutError : HttpError {
  ConnectTimeoutError() : HttpError("Connect timed out.") {}
};

// The answer arrived so slowly that the low-speed rule ended it.
struct TransferTooSlowError : HttpError {
  TransferTooSlowError() : HttpError("Transfer too slow.") {}
};
