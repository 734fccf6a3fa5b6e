#pragma once
// The parts of a plain http URL as the transport uses them.
#include <cstdint>
#include <string>
#include <string_view>

struct UrlParts {
  std::string scheme;
  std::string host;
  std::uint16_t port = 80;
  std::string path = "/";  // from the first "/" after the host up to and including the last "/"
  std::string document;    // after the last "/"
  std::string query;       // after the first "?"
  bool hasQuery = false;
};

// Throws HttpError for a text that is not scheme://host[:port][/...] or has a bad port.
UrlParts ParseUrl(std::string_view url);

// Path and document, then "?" and the query when there is one; the fragment is never sent.
std::string RequestTarget(const UrlParts& url);
