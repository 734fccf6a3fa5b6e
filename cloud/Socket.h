#pragma once
// The small socket layer under the transport and the component server: blocking TCP over
// IPv4. One implementation per platform (socket_win32.cpp, socket_posix.cpp); failures are
// raised as HttpError with the system's error code read on the failing line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/UniqueAny.h"

using SocketHandle = std::intptr_t;
inline constexpr SocketHandle kNoSocket = -1;

void CloseSocket(SocketHandle socket);
using UniqueSocket = UniqueAny<SocketHandle, CloseSocket, kNoSocket>;

// A literal IPv4 address as is, otherwise the system resolver's first IPv4 address.
// Network byte order.
std::uint32_t ResolveIpv4(const std::string& host);

// timeoutMs > 0 bounds the wait for the connection (ConnectTimeoutError); 0 leaves it to the
// system's own TCP time-out.
UniqueSocket ConnectTcp(const std::string& host, std::uint16_t port, int timeoutMs = 0);

void SendAll(SocketHandle socket, const char* data, std::size_t size);

// Waits at most timeoutMs for room to send (0: no limit) and sends what the connection takes
// then, up to size bytes, without blocking further; returns how many (0 when the room went
// meanwhile). Throws SendTimeoutError after the wait.
std::size_t SendSome(SocketHandle socket, const char* data, std::size_t size, int timeoutMs);

// Waits at most timeoutMs for data (0: no limit) and receives up to size bytes. Returns 0 when
// the peer closed the connection in an orderly way; throws ReadTimeoutError after the wait.
std::size_t ReceiveSome(SocketHandle socket, char* data, std::size_t size, int timeoutMs);

// Milliseconds on a clock that only moves forward, for time limits that span several waits.
std::uint64_t MonotonicMs();

// Server side, for the component server and the test servers: listens on 127.0.0.1:port
// (port 0 picks a free one; BoundPort tells which).
UniqueSocket ListenLoopback(std::uint16_t port);
std::uint16_t BoundPort(SocketHandle socket);
// Blocks until a client connects; throws HttpError when the listener was closed or failed.
UniqueSocket AcceptClient(SocketHandle listener);
// Sends FIN: the peer sees an orderly close after what was sent.
void ShutdownSend(SocketHandle socket);
// Closes with a reset instead of an orderly close.
void AbortSocket(UniqueSocket socket);
