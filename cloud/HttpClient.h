#pragma once
// HTTP/1.1 GET of plain http URLs: the only network primitive the installer needs. One client
// serves one operation; it keeps its connection and cookies until it is destroyed.
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "cloud/ByteBuffer.h"
#include "cloud/HttpResponse.h"
#include "cloud/Socket.h"
#include "cloud/Url.h"

// Every wait for data is bounded by default, so a server that accepts and stays silent cannot
// hold the installer for ever.
inline constexpr int kDefaultReadTimeoutMs = 30000;
// The low-speed rule of every answer (curl's --speed-limit 1024 --speed-time 30): an answer
// that brings fewer than kLowSpeedBytesPerSecond on average over any kLowSpeedTimeMs fails, so
// a trickle of bytes that each come just inside the read limit cannot hold an attempt open.
inline constexpr std::uint64_t kLowSpeedBytesPerSecond = 1024;
inline constexpr std::uint64_t kLowSpeedTimeMs = 30000;

// The most a client keeps of the cookies servers set, as the text of its Cookie line
// ("a=1; b=2"): a server answering failure after failure with new cookies cannot grow every
// later request without bound.
inline constexpr std::size_t kLargestCookieLine = 4096;

// Judges a transfer by the bytes of its last window. Times are milliseconds of one clock.
class LowSpeedRule {
 public:
  LowSpeedRule(std::uint64_t bytesPerSecond, std::uint64_t windowMs, std::uint64_t startMs)
      : windowBytes_(bytesPerSecond * windowMs / 1000), windowMs_(windowMs), startMs_(startMs) {}
  void Received(std::uint64_t nowMs, std::uint64_t bytes);
  // How long from nowMs until the transfer is too slow if nothing more arrives; 0 once it is.
  std::uint64_t MsUntilTooSlow(std::uint64_t nowMs) const;

 private:
  struct Sample {
    std::uint64_t atMs;
    std::uint64_t total;  // bytes received up to then
  };
  std::uint64_t windowBytes_;
  std::uint64_t windowMs_;
  std::uint64_t startMs_;
  std::uint64_t total_ = 0;
  // The samples of the last window and the one just before it; receives that come close
  // together share one sample, so the list stays short on a fast link.
  std::deque<Sample> samples_;
};

class HttpClient {
 public:
  // Each single wait for incoming data; 0 waits without limit.
  int ReadTimeout = kDefaultReadTimeoutMs;
  // The whole exchange of one GET (connecting, sending, the answer); 0: no such limit.
  int ExchangeTimeLimit = 0;
  // The largest body accepted; a larger one fails the request.
  std::uint64_t MaxBody = kLargestBody;

  // Appends the body of a success answer to buffer; throws HttpError on every failure. Bytes
  // of the body that arrived before a failure may stay appended.
  void Get(const std::string& url, ByteBuffer& buffer);
  // The body byte for byte.
  std::string GetText(const std::string& url);

 private:
  void StoreCookies(const HttpHeaders& headers);

  UniqueSocket connection_;
  std::string connectedHost_;
  std::uint16_t connectedPort_ = 0;
  std::vector<std::pair<std::string, std::string>> cookies_;
};

// The exact request bytes: request line, Host, Accept, Accept-Encoding, User-Agent, then Cookie
// only when cookies are given, then the empty line.
std::string BuildGetRequest(const UrlParts& url,
                            const std::vector<std::pair<std::string, std::string>>& cookies);
