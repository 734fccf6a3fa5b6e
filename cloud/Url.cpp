// Splitting a plain http URL into the parts the transport uses.
#include "cloud/Url.h"

#include "cloud/HttpErrors.h"

UrlParts ParseUrl(std::string_view url) {
  UrlParts parts;
  const std::size_t schemeEnd = url.find("://");
  // A missing "://" or an empty scheme is rejected; any other scheme text is kept as written.
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) throw HttpError("Invalid URL: " + std::string(url));
  parts.scheme = std::string(url.substr(0, schemeEnd));
  std::string_view rest = url.substr(schemeEnd + 3);
  // The fragment is cut first, so a "/" or "?" inside it never counts as path or query.
  rest = rest.substr(0, rest.find('#'));

  const std::size_t authorityEnd = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, authorityEnd);
  rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);

  const std::size_t colon = authority.find(':');
  parts.host = std::string(authority.substr(0, colon));
  if (parts.host.empty()) throw HttpError("Invalid URL: " + std::string(url));
  if (colon != std::string_view::npos) {
    const std::string_view digits = authority.substr(colon + 1);
    unsigned port = 0;
    for (char c : digits) {
      // Checking port > 6553 before each new digit stops long digit strings early: "70000" fails
      // at its fifth digit, once port is 7000.
      if (c < '0' || c > '9' || port > 6553) throw HttpError("Invalid port in URL: " + std::string(url));
      port = port * 10 + unsigned(c - '0');
    }
    // An empty port ("h:") and port 0 are rejected here, and so are 65536..65539, which pass the
    // loop.
    if (digits.empty() || port == 0 || port > 65535) throw HttpError("Invalid port in URL: " + std::string(url));
    parts.port = static_cast<std::uint16_t>(port);
  }

  const std::size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    parts.hasQuery = true;
    parts.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  // rest "/a/b/f.txt" gives path "/a/b/" and document "f.txt". An empty rest keeps the default
  // path "/" and leaves document empty.
  const std::size_t lastSlash = rest.rfind('/');
  if (lastSlash == std::string_view::npos) {
    parts.document = std::string(rest);
  } else {
    parts.path = std::string(rest.substr(0, lastSlash + 1));
    parts.document = std::string(rest.substr(lastSlash + 1));
  }
  return parts;
}

std::string RequestTarget(const UrlParts& url) {
  std::string target = url.path + url.document;
  if (url.hasQuery) target += "?" + url.query;
  return target;
}
