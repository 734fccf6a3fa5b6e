// The HTTP client: GETs over one kept connection, with cookies and limits on time and size.
#include "cloud/HttpClient.h"

#include <algorithm>

#include "cloud/HttpErrors.h"
#include "cloud/HttpResponse.h"

namespace {
// Receives that come within this time of each other share one low-speed sample.
constexpr std::uint64_t kLowSpeedSampleMs = 250;

// The socket under the reader, with the client's limits on every wait, sending included.
class SocketSource : public ByteSource {
 public:
  SocketSource(SocketHandle socket, int readTimeoutMs, std::uint64_t deadlineMs)
      : socket_(socket),
        readTimeoutMs_(readTimeoutMs),
        deadlineMs_(deadlineMs),
        lowSpeed_(kLowSpeedBytesPerSecond, kLowSpeedTimeMs, MonotonicMs()) {}

  // The request goes out under the same limits as every wait for the answer: a server that
  // takes no bytes holds the client no longer than one that sends none.
  void Send(const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
      const Wait wait = NextWait(Direction::Sending);
      try {
        done += SendSome(socket_, bytes.data() + done, bytes.size() - done, wait.ms);
      } catch (const SendTimeoutError&) {
        if (wait.limit == Limit::LowSpeed) throw TransferTooSlowError();
        throw;
      }
    }
  }

  std::size_t Receive(char* data, std::size_t size) override {
    const Wait wait = NextWait(Direction::Receiving);
    std::size_t received = 0;
    try {
      received = ReceiveSome(socket_, data, size, wait.ms);
    } catch (const ReadTimeoutError&) {
      if (wait.limit == Limit::LowSpeed) throw TransferTooSlowError();
      throw;
    }
    lowSpeed_.Received(MonotonicMs(), received);
    receivedAny_ = receivedAny_ || received > 0;
    return received;
  }

  bool ReceivedAny() const { return receivedAny_; }

 private:
  enum class Direction { Sending, Receiving };
  enum class Limit { Read, Deadline, LowSpeed };
  struct Wait {
    int ms;  // 0: no limit
    Limit limit;
  };

  // The next wait ends at the read limit, at the exchange's end or when the low-speed rule would
  // fail the transfer, whichever is first; throws when one of them has already passed.
  Wait NextWait(Direction direction) const {
    Limit limit = Limit::Read;
    const std::uint64_t now = MonotonicMs();
    std::uint64_t wait = readTimeoutMs_ > 0 ? std::uint64_t(readTimeoutMs_) : UINT64_MAX;
    if (deadlineMs_ != 0) {
      if (now >= deadlineMs_) {
        if (direction == Direction::Sending) throw SendTimeoutError();
        throw ReadTimeoutError();
      }
      if (deadlineMs_ - now < wait) {
        wait = deadlineMs_ - now;
        limit = Limit::Deadline;
      }
    }
    const std::uint64_t untilTooSlow = lowSpeed_.MsUntilTooSlow(now);
    if (untilTooSlow == 0) throw TransferTooSlowError();
    if (untilTooSlow < wait) {
      wait = untilTooSlow;
      limit = Limit::LowSpeed;
    }
    return {wait == UINT64_MAX ? 0 : static_cast<int>(wait), limit};
  }

  SocketHandle socket_;
  int readTimeoutMs_;
  std::uint64_t deadlineMs_;
  LowSpeedRule lowSpeed_;
  bool receivedAny_ = false;
};

// A cookie with a control character in it could break the Cookie line it would be sent in.
bool IsSendableCookieText(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}
}  // namespace

void LowSpeedRule::Received(std::uint64_t nowMs, std::uint64_t bytes) {
  total_ += bytes;
  if (!samples_.empty() && nowMs < samples_.back().atMs + kLowSpeedSampleMs) {
    // Counting these bytes a little early can only make the rule judge sooner, never later.
    samples_.back().total = total_;
  } else {
    samples_.push_back({nowMs, total_});
  }
  // The latest sample at or before the window's start is all that is needed of older ones.
  while (samples_.size() >= 2 && samples_[1].atMs + windowMs_ <= nowMs) samples_.pop_front();
}

std::uint64_t LowSpeedRule::MsUntilTooSlow(std::uint64_t nowMs) const {
  // Too slow at a time t (at least one window after the start) when fewer than windowBytes_
  // arrived in (t - window, t]. With nothing more arriving, that is once the last sample that
  // keeps the window's count high enough has left it.
  const std::uint64_t earliest = std::max(nowMs, startMs_ + windowMs_);
  std::uint64_t failsAt = earliest;
  if (total_ >= windowBytes_) {
    const std::uint64_t enough = total_ - windowBytes_;
    failsAt = UINT64_MAX;
    for (const Sample& sample : samples_) {
      if (sample.total > enough) {
        failsAt = std::max(earliest, sample.atMs + windowMs_);
        break;
      }
    }
  }
  return failsAt - nowMs;
}

std::string BuildGetRequest(const UrlParts& url,
                            const std::vector<std::pair<std::string, std::string>>& cookies) {
  std::string request;
  request.append("GET ").append(RequestTarget(url)).append(" HTTP/1.1\r\n");
  request.append("Host: ").append(url.host);
  if (url.port != 80) request.append(":").append(std::to_string(url.port));
  request.append(
      "\r\n"
      "Accept: text/html, */*\r\n"
      "Accept-Encoding: identity\r\n"
      "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n");
  if (!cookies.empty()) {
    request.append("Cookie: ");
    for (std::size_t i = 0; i < cookies.size(); ++i) {
      if (i > 0) request.append("; ");
      request.append(cookies[i].first).append("=").append(cookies[i].second);
    }
    request.append("\r\n");
  }
  request.append("\r\n");
  return request;
}

void HttpClient::StoreCookies(const HttpHeaders& headers) {
  for (const std::string& value : headers.FindAll("Set-Cookie")) {
    const std::string pair = value.substr(0, value.find(';'));
    const std::size_t equals = pair.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    std::string cookieName = pair.substr(0, equals);
    std::string cookieValue = pair.substr(equals + 1);
    if (!IsSendableCookieText(cookieName) || !IsSendableCookieText(cookieValue)) continue;
    if (pair.size() > kLargestCookieLine) {
      // One that could never be sent takes nobody's place, and its old value is no longer the server's.
      std::erase_if(cookies_, [&cookieName](const auto& cookie) { return cookie.first == cookieName; });
      continue;
    }
    bool replaced = false;
    for (auto& cookie : cookies_) {
      if (cookie.first == cookieName) {
        cookie.second = cookieValue;
        replaced = true;
      }
    }
    if (!replaced) cookies_.emplace_back(std::move(cookieName), std::move(cookieValue));
  }
  // Every failed answer may set more; what the Cookie line would carry beyond the bound goes,
  // the cookies stored first going first.
  const auto pairLength = [](const std::pair<std::string, std::string>& cookie) {
    return cookie.first.size() + 1 + cookie.second.size();
  };
  std::size_t lineLength = 0;
  for (const auto& cookie : cookies_) lineLength += (lineLength > 0 ? 2 : 0) + pairLength(cookie);
  std::size_t dropped = 0;
  for (; dropped < cookies_.size() && lineLength > kLargestCookieLine; ++dropped) {
    const bool last = dropped + 1 == cookies_.size();
    lineLength -= pairLength(cookies_[dropped]) + (last ? 0 : 2);
  }
  cookies_.erase(cookies_.begin(), cookies_.begin() + static_cast<std::ptrdiff_t>(dropped));
}

void HttpClient::Get(const std::string& url, ByteBuffer& buffer) {
  const UrlParts parts = ParseUrl(url);
  const std::uint64_t deadline = ExchangeTimeLimit > 0 ? MonotonicMs() + std::uint64_t(ExchangeTimeLimit) : 0;
  if (connection_ && (connectedHost_ != parts.host || connectedPort_ != parts.port)) connection_.reset();
  bool reused = static_cast<bool>(connection_);
  for (;;) {
    if (!connection_) {
      int connectLimit = 0;
      if (deadline != 0) {
        const std::uint64_t now = MonotonicMs();
        if (now >= deadline) throw ConnectTimeoutError();
        connectLimit = static_cast<int>(deadline - now);
      }
      connection_ = ConnectTcp(parts.host, parts.port, connectLimit);
      connectedHost_ = parts.host;
      connectedPort_ = parts.port;
    }
    // A connection that fails half-way holds unknown bytes: it is never used again.
    UniqueSocket connection = std::move(connection_);
    const std::string request = BuildGetRequest(parts, cookies_);
    SocketSource source(connection.get(), ReadTimeout, deadline);
    ResponseReader reader(source);
    ResponseHead head;
    bool keepAlive = false;
    try {
      source.Send(request);
      keepAlive = ReadResponse(reader, buffer, head, MaxBody);
    } catch (const HttpProtocolError&) {
      StoreCookies(head.headers);
      throw;
    } catch (const ReadTimeoutError&) {
      throw;
    } catch (const SendTimeoutError&) {
      throw;
    } catch (const TransferTooSlowError&) {
      throw;
    } catch (const HttpError&) {
      // A kept connection that the server closed while it lay idle: not one byte of this
      // answer came, and a GET may be repeated, so it goes once more on a new connection.
      if (!reused || source.ReceivedAny()) throw;
      reused = false;
      continue;
    }
    StoreCookies(head.headers);
    if (keepAlive) connection_ = std::move(connection);
    return;
  }
}

std::string HttpClient::GetText(const std::string& url) {
  ByteBuffer buffer;
  Get(url, buffer);
  return std::string(buffer.View());
}
