#include "cloud/HttpClient.h"

#include "cloud/HttpErrors.h"
#include "cloud/HttpResponse.h"

namespace {
class SocketSource : public ByteSource {
 public:
  SocketSource(SocketHandle socket, int timeoutMs) : socket_(socket), timeoutMs_(timeoutMs) {}
  std::size_t Receive(char* data, std::size_t size) override {
    return ReceiveSome(socket_, data, size, timeoutMs_);
  }

 private:
  SocketHandle socket_;
  int timeoutMs_;
};
}  // namespace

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
    bool replaced = false;
    for (auto& cookie : cookies_) {
      if (cookie.first == cookieName) {
        cookie.second = cookieValue;
        replaced = true;
      }
    }
    if (!replaced) cookies_.emplace_back(std::move(cookieName), std::move(cookieValue));
  }
}

void HttpClient::Get(const std::string& url, ByteBuffer& buffer) {
  const UrlParts parts = ParseUrl(url);
  if (connection_ && (connectedHost_ != parts.host || connectedPort_ != parts.port)) connection_.reset();
  if (!connection_) {
    connection_ = ConnectTcp(parts.host, parts.port);
    connectedHost_ = parts.host;
    connectedPort_ = parts.port;
  }
  // A connection that fails half-way holds unknown bytes: it is never used again.
  UniqueSocket connection = std::move(connection_);
  const std::string request = BuildGetRequest(parts, cookies_);
  SendAll(connection.get(), request.data(), request.size());

  SocketSource source(connection.get(), ReadTimeout);
  ResponseReader reader(source);
  ResponseHead head;
  bool keepAlive = false;
  try {
    keepAlive = ReadResponse(reader, buffer, head);
  } catch (const HttpProtocolError&) {
    StoreCookies(head.headers);
    throw;
  }
  StoreCookies(head.headers);
  if (keepAlive) connection_ = std::move(connection);
}

std::string HttpClient::GetText(const std::string& url) {
  ByteBuffer buffer;
  Get(url, buffer);
  return std::string(buffer.View());
}
