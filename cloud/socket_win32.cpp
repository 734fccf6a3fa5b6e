// The socket layer on Windows, over Winsock.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "cloud/HttpErrors.h"
#include "cloud/Socket.h"
#include "system/DynamicFunctions.h"
#include "system/SysDir.h"

namespace {
[[noreturn]] void ThrowSocketError(const char* what, int error) {
  // Winsock errors carry only their number, with no system text.
  throw HttpError(std::string(what) + ": socket error # " + std::to_string(error));
}

SOCKET Raw(SocketHandle socket) { return static_cast<SOCKET>(socket); }

// Winsock is not imported: importing it makes every start of the program load and initialise
// ws2_32 (some 2.5 ms before the window can show, under Wine), though only the installation
// itself talks to the network. It is loaded at the first network call, from the system folder by
// its full name, started once, and stays for the life of the process.
struct Winsock {
  // Each slot has the exact type of the header's declaration and is filled from ws2_32 by name, so
  // calls through it keep full type checking.
  decltype(&::WSAStartup) WSAStartup = nullptr;
  decltype(&::WSAGetLastError) WSAGetLastError = nullptr;
  decltype(&::socket) socket = nullptr;
  decltype(&::closesocket) closesocket = nullptr;
  decltype(&::inet_addr) inet_addr = nullptr;
  decltype(&::getaddrinfo) getaddrinfo = nullptr;
  decltype(&::freeaddrinfo) freeaddrinfo = nullptr;
  decltype(&::ioctlsocket) ioctlsocket = nullptr;
  decltype(&::connect) connect = nullptr;
  decltype(&::select) select = nullptr;
  decltype(&::getsockopt) getsockopt = nullptr;
  decltype(&::setsockopt) setsockopt = nullptr;
  decltype(&::send) send = nullptr;
  decltype(&::recv) recv = nullptr;
  decltype(&::bind) bind = nullptr;
  decltype(&::listen) listen = nullptr;
  decltype(&::getsockname) getsockname = nullptr;
  decltype(&::accept) accept = nullptr;
  decltype(&::shutdown) shutdown = nullptr;
  int startError = 0;  // WSAStartup's result; -1 when the library or one of its functions is missing
};

Winsock LoadWinsock() {
  Winsock ws;
  // Starting at -1 makes every early return below leave Ws() throwing. Only a complete load
  // reaches WSAStartup and stores its real result.
  ws.startError = -1;
  const std::string folder = SystemFolder();
  // With no system folder known no library is loaded at all, since the load uses the folder's full
  // path.
  if (folder.empty()) return ws;
  const HMODULE module = LoadLibraryA((folder + "\\ws2_32.dll").c_str());
  if (!module) return ws;
  const auto take = [module](const char* name, auto& slot) { return LookUpFunction(module, name, slot); };
  // The && chain stops at the first name that cannot be found, and WSAStartup is then never
  // called.
  const bool complete = take("WSAStartup", ws.WSAStartup) && take("WSAGetLastError", ws.WSAGetLastError) &&
                        take("socket", ws.socket) && take("closesocket", ws.closesocket) &&
                        take("inet_addr", ws.inet_addr) && take("getaddrinfo", ws.getaddrinfo) &&
                        take("freeaddrinfo", ws.freeaddrinfo) && take("ioctlsocket", ws.ioctlsocket) &&
                        take("connect", ws.connect) && take("select", ws.select) &&
                        take("getsockopt", ws.getsockopt) && take("setsockopt", ws.setsockopt) &&
                        take("send", ws.send) && take("recv", ws.recv) && take("bind", ws.bind) &&
                        take("listen", ws.listen) && take("getsockname", ws.getsockname) &&
                        take("accept", ws.accept) && take("shutdown", ws.shutdown);
  if (!complete) return ws;
  WSADATA data;
  // MAKEWORD(2, 2) asks for Winsock 2.2. A non-zero result stays in startError.
  ws.startError = ws.WSAStartup(MAKEWORD(2, 2), &data);
  return ws;
}

// Winsock, loaded and started; throws when it cannot be.
const Winsock& Ws() {
  // A function-local static is initialised once, even with several threads. A failed load is not
  // retried, so every later call throws again with the same code.
  static const Winsock ws = LoadWinsock();
  if (ws.startError != 0) ThrowSocketError("WSAStartup", ws.startError);
  return ws;
}

// Byte order of the network (big-endian) on this little-endian processor.
std::uint16_t NetworkOrder16(std::uint16_t value) { return static_cast<std::uint16_t>((value << 8) | (value >> 8)); }
// INADDR_LOOPBACK 0x7F000001 becomes 0x0100007F, the byte order sin_addr expects here.
std::uint32_t NetworkOrder32(std::uint32_t value) { return __builtin_bswap32(value); }

// Winsock's fd_set is a count plus an array of sockets, so membership is a linear search. This
// avoids FD_ISSET, whose winsock2.h definition calls a ws2_32 export that is not among the loaded
// functions.
bool InSet(SOCKET socket, const fd_set& set) {
  for (u_int i = 0; i < set.fd_count; ++i) {
    if (set.fd_array[i] == socket) return true;
  }
  return false;
}

UniqueSocket NewTcpSocket() {
  const Winsock& ws = Ws();
  const SOCKET socket = ws.socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET) ThrowSocketError("socket", ws.WSAGetLastError());
  return UniqueSocket(static_cast<SocketHandle>(socket));
}
}  // namespace

void CloseSocket(SocketHandle socket) { Ws().closesocket(Raw(socket)); }

std::uint32_t ResolveIpv4(const std::string& host) {
  const Winsock& ws = Ws();
  const unsigned long literal = ws.inet_addr(host.c_str());
  if (literal != INADDR_NONE) return literal;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int error = ws.getaddrinfo(host.c_str(), nullptr, &hints, &found);
  // getaddrinfo's non-zero result is reported as its plain number.
  if (error != 0 || found == nullptr) throw HttpError("Cannot resolve host " + host + ": error " + std::to_string(error));
  const std::uint32_t address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  ws.freeaddrinfo(found);
  return address;
}

UniqueSocket ConnectTcp(const std::string& host, std::uint16_t port, int timeoutMs) {
  const Winsock& ws = Ws();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = NetworkOrder16(port);
  address.sin_addr.s_addr = ResolveIpv4(host);
  UniqueSocket socket = NewTcpSocket();
  const SOCKET raw = Raw(socket.get());
  // FIONBIO is set only when a time limit is given, so connect returns WSAEWOULDBLOCK at once
  // instead of waiting.
  u_long nonBlocking = timeoutMs > 0 ? 1 : 0;
  if (nonBlocking) ws.ioctlsocket(raw, FIONBIO, &nonBlocking);
  if (ws.connect(raw, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int error = ws.WSAGetLastError();
    if (timeoutMs <= 0 || error != WSAEWOULDBLOCK) ThrowSocketError("connect", error);
    // Winsock reports a finished connect in the write set and a failed one in the except set, so
    // the socket is placed in both.
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(raw, &writable);
    FD_SET(raw, &failed);
    // Milliseconds split into seconds and microseconds: 2500 gives {2, 500000}.
    timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // Winsock ignores the first argument of select. There is a single wait here, with no retry
    // loop.
    const int ready = ws.select(0, nullptr, &writable, &failed, &wait);
    if (ready == SOCKET_ERROR) ThrowSocketError("select", ws.WSAGetLastError());
    if (ready == 0) throw ConnectTimeoutError();
    // On failure SO_ERROR supplies the connect's error number; its own result is not checked.
    if (InSet(raw, failed)) {
      int result = 0;
      int length = sizeof result;
      ws.getsockopt(raw, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&result), &length);
      ThrowSocketError("connect", result);
    }
  }
  if (timeoutMs > 0) {
    // Blocking mode is restored so later sends and receives wait as the callers expect.
    nonBlocking = 0;
    ws.ioctlsocket(raw, FIONBIO, &nonBlocking);
  }
  const BOOL one = TRUE;
  // Nagle's algorithm is turned off so small requests go out at once; a failure is ignored.
  ws.setsockopt(raw, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  return socket;
}

std::uint64_t MonotonicMs() { return TickCount64(); }

void SendAll(SocketHandle socket, const char* data, std::size_t size) {
  const Winsock& ws = Ws();
  while (size > 0) {
    // send takes an int length, so at most 0x40000000 bytes go per call. A larger buffer takes
    // several passes, each advancing by what was really sent.
    const int chunk = size > 0x40000000 ? 0x40000000 : static_cast<int>(size);
    const int sent = ws.send(Raw(socket), data, chunk, 0);
    if (sent == SOCKET_ERROR) ThrowSocketError("send", ws.WSAGetLastError());
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
}

std::size_t SendSome(SocketHandle socket, const char* data, std::size_t size, int timeoutMs) {
  const Winsock& ws = Ws();
  const int chunk = size > 0x40000000 ? 0x40000000 : static_cast<int>(size);
  if (timeoutMs <= 0) {
    // Without a time limit this is one plain blocking send, which may still take only part of the
    // buffer.
    const int sent = ws.send(Raw(socket), data, chunk, 0);
    if (sent == SOCKET_ERROR) ThrowSocketError("send", ws.WSAGetLastError());
    return static_cast<std::size_t>(sent);
  }
  fd_set writable;
  FD_ZERO(&writable);
  FD_SET(Raw(socket), &writable);
  timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  const int ready = ws.select(0, nullptr, &writable, nullptr, &wait);
  if (ready == SOCKET_ERROR) ThrowSocketError("select", ws.WSAGetLastError());
  if (ready == 0) throw SendTimeoutError();
  // Room for some bytes is not room for all: a blocking send would wait for the rest.
  u_long nonBlocking = 1;
  ws.ioctlsocket(Raw(socket), FIONBIO, &nonBlocking);
  const int sent = ws.send(Raw(socket), data, chunk, 0);
  // The error is read before ioctlsocket, which may replace the thread's last error.
  const int error = sent == SOCKET_ERROR ? ws.WSAGetLastError() : 0;
  nonBlocking = 0;
  ws.ioctlsocket(Raw(socket), FIONBIO, &nonBlocking);
  // The room select reported may have gone by the time of the send; that counts as 0 bytes sent.
  if (error == WSAEWOULDBLOCK) return 0;
  if (sent == SOCKET_ERROR) ThrowSocketError("send", error);
  return static_cast<std::size_t>(sent);
}

std::size_t ReceiveSome(SocketHandle socket, char* data, std::size_t size, int timeoutMs) {
  const Winsock& ws = Ws();
  if (timeoutMs > 0) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(Raw(socket), &readable);
    timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // The socket also becomes readable when the peer closes, so recv then returns 0 instead of
    // blocking.
    const int ready = ws.select(0, &readable, nullptr, nullptr, &wait);
    if (ready == SOCKET_ERROR) ThrowSocketError("select", ws.WSAGetLastError());
    if (ready == 0) throw ReadTimeoutError();
  }
  // The same int cap as for send; a return of 0 is the peer's orderly close.
  const int chunk = size > 0x40000000 ? 0x40000000 : static_cast<int>(size);
  const int received = ws.recv(Raw(socket), data, chunk, 0);
  if (received == SOCKET_ERROR) ThrowSocketError("recv", ws.WSAGetLastError());
  return static_cast<std::size_t>(received);
}

UniqueSocket ListenLoopback(std::uint16_t port) {
  const Winsock& ws = Ws();
  UniqueSocket socket = NewTcpSocket();
  // Exclusive use: another program on the same port must make this fail, not share it.
  const BOOL one = TRUE;
  ws.setsockopt(Raw(socket.get()), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one), sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = NetworkOrder16(port);
  // The loopback address converted to network order, as sin_addr requires.
  address.sin_addr.s_addr = NetworkOrder32(INADDR_LOOPBACK);
  if (ws.bind(Raw(socket.get()), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ThrowSocketError("bind", ws.WSAGetLastError());
  }
  if (ws.listen(Raw(socket.get()), SOMAXCONN) != 0) ThrowSocketError("listen", ws.WSAGetLastError());
  return socket;
}

std::uint16_t BoundPort(SocketHandle socket) {
  const Winsock& ws = Ws();
  sockaddr_in address{};
  int length = sizeof address;
  if (ws.getsockname(Raw(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ThrowSocketError("getsockname", ws.WSAGetLastError());
  }
  // Swapping bytes is its own inverse, so the same function turns the network-order port back into
  // a host number.
  return NetworkOrder16(address.sin_port);
}

UniqueSocket AcceptClient(SocketHandle listener) {
  const Winsock& ws = Ws();
  // accept blocks until a client arrives. Any failure, including a closed listener, throws at
  // once.
  const SOCKET client = ws.accept(Raw(listener), nullptr, nullptr);
  if (client == INVALID_SOCKET) ThrowSocketError("accept", ws.WSAGetLastError());
  const BOOL one = TRUE;
  // Accepted connections also turn off Nagle's algorithm so short answers are not delayed.
  ws.setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  return UniqueSocket(static_cast<SocketHandle>(client));
}

// SD_SEND shuts only the sending direction; receiving stays possible.
void ShutdownSend(SocketHandle socket) { Ws().shutdown(Raw(socket), SD_SEND); }

void AbortSocket(UniqueSocket socket) {
  const linger reset{1, 0};
  // Linger on with a zero time-out makes the close that follows, when this by-value owner is
  // destroyed, send a reset and drop unsent data.
  Ws().setsockopt(Raw(socket.get()), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset), sizeof reset);
}
