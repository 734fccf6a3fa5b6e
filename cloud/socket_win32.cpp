// The socket layer on Windows, over Winsock.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "cloud/HttpErrors.h"
#include "cloud/Socket.h"

namespace {
[[noreturn]] void ThrowSocketError(const char* what, int error) {
  throw HttpError(std::string(what) + ": socket error # " + std::to_string(error));
}

SOCKET Raw(SocketHandle socket) { return static_cast<SOCKET>(socket); }

// Winsock is started once for the process and left running until it ends.
void EnsureWinsock() {
  static const int started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) ThrowSocketError("WSAStartup", started);
}

UniqueSocket NewTcpSocket() {
  EnsureWinsock();
  const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET) ThrowSocketError("socket", ::WSAGetLastError());
  return UniqueSocket(static_cast<SocketHandle>(socket));
}
}  // namespace

void CloseSocket(SocketHandle socket) { ::closesocket(Raw(socket)); }

std::uint32_t ResolveIpv4(const std::string& host) {
  EnsureWinsock();
  const unsigned long literal = ::inet_addr(host.c_str());
  if (literal != INADDR_NONE) return literal;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int error = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (error != 0 || found == nullptr) throw HttpError("Cannot resolve host " + host + ": error " + std::to_string(error));
  const std::uint32_t address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  ::freeaddrinfo(found);
  return address;
}

UniqueSocket ConnectTcp(const std::string& host, std::uint16_t port, int timeoutMs) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = ResolveIpv4(host);
  UniqueSocket socket = NewTcpSocket();
  const SOCKET raw = Raw(socket.get());
  u_long nonBlocking = timeoutMs > 0 ? 1 : 0;
  if (nonBlocking) ::ioctlsocket(raw, FIONBIO, &nonBlocking);
  if (::connect(raw, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int error = ::WSAGetLastError();
    if (timeoutMs <= 0 || error != WSAEWOULDBLOCK) ThrowSocketError("connect", error);
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(raw, &writable);
    FD_SET(raw, &failed);
    timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const int ready = ::select(0, nullptr, &writable, &failed, &wait);
    if (ready == SOCKET_ERROR) ThrowSocketError("select", ::WSAGetLastError());
    if (ready == 0) throw ConnectTimeoutError();
    if (FD_ISSET(raw, &failed)) {
      int result = 0;
      int length = sizeof result;
      ::getsockopt(raw, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&result), &length);
      ThrowSocketError("connect", result);
    }
  }
  if (timeoutMs > 0) {
    nonBlocking = 0;
    ::ioctlsocket(raw, FIONBIO, &nonBlocking);
  }
  const BOOL one = TRUE;
  ::setsockopt(raw, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  return socket;
}

std::uint64_t MonotonicMs() { return ::GetTickCount64(); }

void SendAll(SocketHandle socket, const char* data, std::size_t size) {
  while (size > 0) {
    const int chunk = size > 0x40000000 ? 0x40000000 : static_cast<int>(size);
    const int sent = ::send(Raw(socket), data, chunk, 0);
    if (sent == SOCKET_ERROR) ThrowSocketError("send", ::WSAGetLastError());
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
}

std::size_t ReceiveSome(SocketHandle socket, char* data, std::size_t size, int timeoutMs) {
  if (timeoutMs > 0) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(Raw(socket), &readable);
    timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const int ready = ::select(0, &readable, nullptr, nullptr, &wait);
    if (ready == SOCKET_ERROR) ThrowSocketError("select", ::WSAGetLastError());
    if (ready == 0) throw ReadTimeoutError();
  }
  const int chunk = size > 0x40000000 ? 0x40000000 : static_cast<int>(size);
  const int received = ::recv(Raw(socket), data, chunk, 0);
  if (received == SOCKET_ERROR) ThrowSocketError("recv", ::WSAGetLastError());
  return static_cast<std::size_t>(received);
}

UniqueSocket ListenLoopback(std::uint16_t port) {
  UniqueSocket socket = NewTcpSocket();
  // Exclusive use: another program on the same port must make this fail, not share it.
  const BOOL one = TRUE;
  ::setsockopt(Raw(socket.get()), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one), sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(Raw(socket.get()), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ThrowSocketError("bind", ::WSAGetLastError());
  }
  if (::listen(Raw(socket.get()), SOMAXCONN) != 0) ThrowSocketError("listen", ::WSAGetLastError());
  return socket;
}

std::uint16_t BoundPort(SocketHandle socket) {
  sockaddr_in address{};
  int length = sizeof address;
  if (::getsockname(Raw(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ThrowSocketError("getsockname", ::WSAGetLastError());
  }
  return ntohs(address.sin_port);
}

UniqueSocket AcceptClient(SocketHandle listener) {
  const SOCKET client = ::accept(Raw(listener), nullptr, nullptr);
  if (client == INVALID_SOCKET) ThrowSocketError("accept", ::WSAGetLastError());
  const BOOL one = TRUE;
  ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  return UniqueSocket(static_cast<SocketHandle>(client));
}

void ShutdownSend(SocketHandle socket) { ::shutdown(Raw(socket), SD_SEND); }

void AbortSocket(UniqueSocket socket) {
  const linger reset{1, 0};
  ::setsockopt(Raw(socket.get()), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset), sizeof reset);
}
