#pragma once
// HTTP/1.1 GET of plain http URLs: the only network primitive the installer needs. One client
// serves one operation; it keeps its connection and cookies until it is destroyed.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cloud/ByteBuffer.h"
#include "cloud/Socket.h"
#include "cloud/Url.h"

struct HttpHeaders;

// Every wait for data is bounded by default, so a server that accepts and stays silent cannot
// hold the installer for ever.
inline constexpr int kDefaultReadTimeoutMs = 30000;

class HttpClient {
 public:
  // Each single wait for incoming data; 0 waits without limit.
  int ReadTimeout = kDefaultReadTimeoutMs;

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
