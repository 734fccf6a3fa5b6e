// The socket layer on POSIX systems (the host build and the component server there).
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "cloud/HttpErrors.h"
#include "cloud/Socket.h"

namespace {
[[noreturn]] void ThrowSocketError(const char* what, int error) {
  // The message carries both the system's text for the error and its number.
  throw HttpError(std::string(what) + ": " + std::strerror(error) + " (" + std::to_string(error) + ")");
}

// Handles travel as intptr_t; on POSIX they hold a plain descriptor, narrowed back to int here.
int Fd(SocketHandle socket) { return static_cast<int>(socket); }

UniqueSocket NewTcpSocket() {
  // SOCK_CLOEXEC keeps the descriptor from being inherited by programs started with exec.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) ThrowSocketError("socket", errno);
  return UniqueSocket(fd);
}
}  // namespace

void CloseSocket(SocketHandle socket) { ::close(Fd(socket)); }

std::uint32_t ResolveIpv4(const std::string& host) {
  in_addr literal{};
  // inet_pton accepts only a dotted IPv4 literal (result 1), and s_addr is already in network byte
  // order.
  if (::inet_pton(AF_INET, host.c_str(), &literal) == 1) return literal.s_addr;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // With AF_INET in the hints every result is IPv4, so the first address can be read as
  // sockaddr_in below.
  const int error = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (error != 0 || found == nullptr) throw HttpError("Cannot resolve host " + host + ": " + ::gai_strerror(error));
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
  const int fd = Fd(socket.get());
  // The flags are saved so that blocking mode can be restored once the connection is made.
  const int flags = ::fcntl(fd, F_GETFL);
  // Only a bounded wait makes the socket non-blocking; connect then returns EINPROGRESS instead of
  // waiting.
  if (timeoutMs > 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    if (timeoutMs <= 0 || error != EINPROGRESS) ThrowSocketError("connect", error);
    pollfd waiting{fd, POLLOUT, 0};
    // The deadline is fixed once, so a poll interrupted by EINTR resumes with only the time that
    // is left rather than a fresh timeoutMs.
    const std::uint64_t deadline = MonotonicMs() + std::uint64_t(timeoutMs);
    for (;;) {
      const std::uint64_t now = MonotonicMs();
      if (now >= deadline) throw ConnectTimeoutError();
      const int ready = ::poll(&waiting, 1, static_cast<int>(deadline - now));
      // POLLOUT means the attempt finished, whether it succeeded or failed; SO_ERROR below tells
      // which.
      if (ready > 0) break;
      if (ready == 0) throw ConnectTimeoutError();
      if (errno != EINTR) ThrowSocketError("poll", errno);
    }
    int result = 0;
    socklen_t length = sizeof result;
    // SO_ERROR holds the pending result of the non-blocking connect, 0 on success.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &length) != 0) ThrowSocketError("getsockopt", errno);
    if (result != 0) ThrowSocketError("connect", result);
  }
  if (timeoutMs > 0) ::fcntl(fd, F_SETFL, flags);
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return socket;
}

std::uint64_t MonotonicMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // Seconds and nanoseconds are folded into whole milliseconds; the sub-millisecond rest is
  // dropped.
  return std::uint64_t(now.tv_sec) * 1000 + std::uint64_t(now.tv_nsec) / 1000000;
}

void SendAll(SocketHandle socket, const char* data, std::size_t size) {
  // send may take only part of the buffer, so the loop advances past each part until size reaches
  // 0; EINTR simply retries.
  while (size > 0) {
    // A peer that reset the connection gives an error here, not SIGPIPE.
    const ssize_t sent = ::send(Fd(socket), data, size, MSG_NOSIGNAL);
    if (sent < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      ThrowSocketError("send", error);
    }
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
}

std::size_t SendSome(SocketHandle socket, const char* data, std::size_t size, int timeoutMs) {
  for (;;) {
    if (timeoutMs > 0) {
      pollfd waiting{Fd(socket), POLLOUT, 0};
      // Each pass waits the full timeoutMs again, so an EINTR restarts the wait.
      const int ready = ::poll(&waiting, 1, timeoutMs);
      if (ready < 0) {
        const int error = errno;
        if (error == EINTR) continue;
        ThrowSocketError("poll", error);
      }
      if (ready == 0) throw SendTimeoutError();
    }
    // With a time limit MSG_DONTWAIT keeps send from blocking after the poll. Without one the send
    // blocks as usual and may still return a partial count.
    const ssize_t sent = ::send(Fd(socket), data, size, MSG_NOSIGNAL | (timeoutMs > 0 ? MSG_DONTWAIT : 0));
    if (sent < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      // The room reported by poll can be gone by the time of send; that case returns 0 bytes
      // rather than failing.
      if (error == EAGAIN || error == EWOULDBLOCK) return 0;
      ThrowSocketError("send", error);
    }
    return static_cast<std::size_t>(sent);
  }
}

std::size_t ReceiveSome(SocketHandle socket, char* data, std::size_t size, int timeoutMs) {
  for (;;) {
    if (timeoutMs > 0) {
      pollfd waiting{Fd(socket), POLLIN, 0};
      const int ready = ::poll(&waiting, 1, timeoutMs);
      if (ready < 0) {
        const int error = errno;
        if (error == EINTR) continue;
        ThrowSocketError("poll", error);
      }
      if (ready == 0) throw ReadTimeoutError();
    }
    // A return of 0 is the peer's orderly close and is passed on as 0.
    const ssize_t received = ::recv(Fd(socket), data, size, 0);
    if (received < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      ThrowSocketError("recv", error);
    }
    return static_cast<std::size_t>(received);
  }
}

UniqueSocket ListenLoopback(std::uint16_t port) {
  UniqueSocket socket = NewTcpSocket();
  const int one = 1;
  ::setsockopt(Fd(socket.get()), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(Fd(socket.get()), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ThrowSocketError("bind", errno);
  }
  if (::listen(Fd(socket.get()), SOMAXCONN) != 0) ThrowSocketError("listen", errno);
  return socket;
}

std::uint16_t BoundPort(SocketHandle socket) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(Fd(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ThrowSocketError("getsockname", errno);
  }
  return ntohs(address.sin_port);
}

UniqueSocket AcceptClient(SocketHandle listener) {
  for (;;) {
    // accept4 sets close-on-exec atomically with the accept.
    const int fd = ::accept4(Fd(listener), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      return UniqueSocket(fd);
    }
    const int error = errno;
    // ECONNABORTED means a client gave up before it was accepted; the listener waits for the next
    // one.
    if (error == EINTR || error == ECONNABORTED) continue;
    ThrowSocketError("accept", error);
  }
}

// Only the sending direction is shut: this side can still receive what the peer sends.
void ShutdownSend(SocketHandle socket) { ::shutdown(Fd(socket), SHUT_WR); }

void AbortSocket(UniqueSocket socket) {
  // Linger on with a zero time-out makes the close discard unsent data and send a reset. That
  // close happens when this by-value owner is destroyed.
  const linger reset{1, 0};
  ::setsockopt(Fd(socket.get()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
}
