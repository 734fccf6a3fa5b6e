// vlt_component_server: plays the cloud service on loopback for tests and the demo.
//
//   vlt_component_server --root DIR [--port N] [--port-file FILE] [--log FILE] [--reports FILE]
//                        [--fault RULE]... [--rules FILE]
//
//   --root DIR        product folder; DownloadFile answers with DIR/<FileName>, sub-folders
//                     ("\\" or "/") included (an unknown or unsafe name gets 200 with an
//                     empty body)
//   --port N          port on 127.0.0.1 (default 5679; 0 picks a free one)
//   --port-file FILE  written (whole, then renamed into place) with the bound port once listening
//   --log FILE        every request: request line, arrival time (ms since 1970, wall clock),
//                     headers, the unscrambled message, the hash check and what was answered, one
//                     "KEY value" line each, ending in "END"; written before the answer is sent
//   --reports FILE    one line per UpdateInstInfo report: DevName=..<TAB>GUID=..<TAB>OSVersion=..
//   --fault RULE      NAME=FAULT[*N]: the first N requests for NAME (a file name, or the
//                     operation name for the other requests, or * for every request) get FAULT
//                     instead of the normal answer; without *N every such request does.
//   --rules FILE      one RULE per line; blank lines and lines starting with # are skipped
//
// Faults: refuse (reset without answering), close (orderly close without answering),
// 500 (status 500), truncate (full Content-Length, half the body, orderly close),
// midbody (half the body, then reset), silent (answer nothing, hold the connection),
// chunked (the normal body in chunks), nolength (no Content-Length, close after the body),
// redirect (302 with a Location), empty (200 with an empty body), drip (the normal answer one
// byte a second: every wait is short, the whole is far below any sound transfer speed),
// hold (logs "HOLD <name>" at once, then gives the normal answer when a file <name>.go appears
// in the product folder, which it deletes: a test changes the client's machine while the
// client waits for this answer).
//
// A request whose path does not unscramble, or whose MsgHash does not match, gets 400.
// Runs until it is killed; each connection is served on a thread of its own.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cloud/HttpErrors.h"
#include "cloud/RequestMessage.h"
#include "cloud/Socket.h"

namespace {
// A request head larger than this is not from our client.
constexpr std::size_t kMaxRequestHead = 65536;
// How long a connection may sit idle between requests, and a silent answer may hold it.
constexpr int kIdleLimitMs = 120000;
// Bytes per send when streaming a product file.
constexpr std::size_t kSendBlock = 1 << 20;
// The pause before each byte of a dripped answer.
constexpr int kDripPauseMs = 1000;
// How often a held answer looks for its go file.
constexpr int kHoldPollMs = 20;
// The key requests are unscrambled with: the service's own copy, not the installer's constant, so
// that requests scrambled with any other key are refused here as the service refuses them.
constexpr std::string_view kServiceRequestKey = "tolbenKRV";

// The wall clock, which the programs under Wine read too: their logs and this one line up. (The
// clocks come with <thread>; the whole of <chrono> does not build for Windows here, its "µs"
// cannot be written in the code page the texts are compiled to.)
long long MillisecondsSinceEpoch() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

enum class Fault { None, Refuse, Close, Status500, Truncate, MidBody, Silent, Chunked, NoLength, Redirect, Empty, Drip, Hold };

struct FaultRule {
  std::string name;
  Fault fault = Fault::None;
  long remaining = -1;  // -1: every matching request
};

struct Settings {
  std::string root;
  int port = 5679;
  std::string portFile;
  std::string log;
  std::string reports;
  std::vector<FaultRule> rules;
};

bool ParseFault(const std::string& text, Fault& fault) {
  static const std::pair<const char*, Fault> names[] = {
      {"refuse", Fault::Refuse},     {"close", Fault::Close},       {"500", Fault::Status500},
      {"truncate", Fault::Truncate}, {"midbody", Fault::MidBody},   {"silent", Fault::Silent},
      {"chunked", Fault::Chunked},   {"nolength", Fault::NoLength}, {"redirect", Fault::Redirect},
      {"empty", Fault::Empty},       {"drip", Fault::Drip},         {"hold", Fault::Hold}};
  for (const auto& [name, value] : names) {
    if (text == name) {
      fault = value;
      return true;
    }
  }
  return false;
}

bool ParseRule(const std::string& text, FaultRule& rule) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) return false;
  rule.name = text.substr(0, equals);
  std::string fault = text.substr(equals + 1);
  const std::size_t star = fault.find('*');
  if (star != std::string::npos) {
    try {
      rule.remaining = std::stol(fault.substr(star + 1));
    } catch (const std::exception&) {
      return false;
    }
    if (rule.remaining < 0) return false;
    fault = fault.substr(0, star);
  }
  return ParseFault(fault, rule.fault);
}

class Server {
 public:
  explicit Server(Settings settings) : settings_(std::move(settings)) {}

  void Run() {
    UniqueSocket listener = ListenLoopback(static_cast<std::uint16_t>(settings_.port));
    const std::uint16_t port = BoundPort(listener.get());
    if (!settings_.portFile.empty()) {
      const std::string partial = settings_.portFile + ".partial";
      std::ofstream(partial) << port << "\n";
      std::remove(settings_.portFile.c_str());
      std::rename(partial.c_str(), settings_.portFile.c_str());
    }
    std::cerr << "vlt_component_server: serving " << settings_.root << " on 127.0.0.1:" << port << std::endl;
    for (;;) {
      UniqueSocket client = AcceptClient(listener.get());
      std::thread([this, socket = std::move(client)]() mutable { Serve(std::move(socket)); }).detach();
    }
  }

 private:
  struct Request {
    std::string line;
    std::vector<std::string> headerLines;
    std::string target;
  };

  static bool ReadRequest(SocketHandle socket, std::string& pending, Request& request) {
    for (;;) {
      const std::size_t end = pending.find("\r\n\r\n");
      if (end != std::string::npos) {
        std::istringstream head(pending.substr(0, end + 2));
        pending.erase(0, end + 4);
        std::getline(head, request.line);
        if (!request.line.empty() && request.line.back() == '\r') request.line.pop_back();
        request.headerLines.clear();
        for (std::string line; std::getline(head, line);) {
          if (!line.empty() && line.back() == '\r') line.pop_back();
          request.headerLines.push_back(line);
        }
        const std::size_t firstBlank = request.line.find(' ');
        const std::size_t secondBlank = request.line.find(' ', firstBlank + 1);
        request.target = firstBlank == std::string::npos
                             ? std::string()
                             : request.line.substr(firstBlank + 1, secondBlank - firstBlank - 1);
        return true;
      }
      if (pending.size() > kMaxRequestHead) return false;
      char chunk[8192];
      std::size_t received = 0;
      try {
        received = ReceiveSome(socket, chunk, sizeof chunk, kIdleLimitMs);
      } catch (const HttpError&) {
        return false;
      }
      if (received == 0) return false;
      pending.append(chunk, received);
    }
  }

  // Where a requested name lies in the product folder, or empty when it is not a plain path
  // inside it. A name may hold sub-folders ("sub\\x.dll" or "sub/x.dll", as manifest keys do);
  // every part must be a plain name: no parent, no hidden or dot-only part, no drive, no device
  // characters.
  static std::string ProductPath(const std::string& root, const std::string& name) {
    constexpr std::size_t kMaxNameLength = 255;
    constexpr int kMaxDepth = 8;
    if (name.empty() || name.size() > kMaxNameLength) return {};
    std::string path = root;
    int depth = 0;
    std::size_t start = 0;
    while (start <= name.size()) {
      std::size_t end = name.find_first_of("\\/", start);
      if (end == std::string::npos) end = name.size();
      const std::string part = name.substr(start, end - start);
      if (part.empty() || part[0] == '.' || part.back() == ' ' || ++depth > kMaxDepth) return {};
      for (unsigned char c : part) {
        if (c < 32 || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') return {};
      }
      path += "/" + part;
      start = end + 1;
    }
    return path;
  }

  Fault TakeFault(const std::string& name) {
    std::lock_guard lock(mutex_);
    for (FaultRule& rule : settings_.rules) {
      if (rule.name != "*" && rule.name != name) continue;
      if (rule.remaining == 0) continue;
      if (rule.remaining > 0) --rule.remaining;
      return rule.fault;
    }
    return Fault::None;
  }

  void Log(const std::string& entry) {
    if (settings_.log.empty()) return;
    std::lock_guard lock(mutex_);
    std::ofstream(settings_.log, std::ios::binary | std::ios::app) << entry << std::flush;
  }

  void Report(const std::string& line) {
    if (settings_.reports.empty()) return;
    std::lock_guard lock(mutex_);
    std::ofstream(settings_.reports, std::ios::binary | std::ios::app) << line << "\n" << std::flush;
  }

  // The entry is logged before the answer goes out, so a client that has its answer can rely
  // on the log holding its request.
  void Commit(std::string& entry, const std::string& answer) {
    entry += answer;
    entry += "END\n";
    Log(entry);
  }

  static void Send(SocketHandle socket, const std::string& bytes) { SendAll(socket, bytes.data(), bytes.size()); }

  static void WaitForClientClose(SocketHandle socket) {
    char chunk[4096];
    try {
      while (ReceiveSome(socket, chunk, sizeof chunk, kIdleLimitMs) > 0) {
      }
    } catch (const HttpError&) {
    }
  }

  // What becomes of the connection after an answer.
  enum class After { Keep, End, Reset };

  After Answer(SocketHandle socket, const Request& request, std::string& entry) {
    std::string message, name, operation;
    bool wellFormed = false;
    try {
      const std::string scrambled = request.target.empty() ? std::string() : request.target.substr(1);
      message = ScrambleText(scrambled, kServiceRequestKey, false);
      wellFormed = true;
    } catch (const ConversionError&) {
      entry += "MESSAGE-ERROR not hexadecimal\n";
    }
    RequestLines lines;
    for (std::size_t start = 0; start < message.size();) {
      std::size_t end = message.find("\r\n", start);
      if (end == std::string::npos) end = message.size();
      lines.push_back(message.substr(start, end - start));
      start = end + 2;
    }
    auto field = [&](const std::string& key) -> std::string {
      for (const std::string& line : lines) {
        if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
      }
      return {};
    };
    for (const std::string& line : lines) entry += "MESSAGE " + line + "\n";
    operation = field("aFlag");
    if (wellFormed && !lines.empty() && lines.back().compare(0, 8, "MsgHash=") == 0) {
      const RequestLines sealed(lines.begin(), lines.end() - 1);
      const bool hashOk = lines.back().substr(8) == ListMD5Hex(sealed);
      entry += hashOk ? "HASH ok\n" : "HASH bad\n";
      wellFormed = hashOk;
    } else {
      entry += "HASH none\n";
      wellFormed = wellFormed && operation == "CheckOutSvcStatus";
    }
    if (!wellFormed) {
      Commit(entry, "ANSWER 400\n");
      Send(socket, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
      return After::Keep;
    }

    name = operation == "DownloadFile" ? field("FileName") : operation;
    std::string body;
    std::ifstream file;
    std::uint64_t size = 0;
    if (operation == "DownloadFile") {
      const std::string path = ProductPath(settings_.root, name);
      std::error_code error;
      if (!path.empty() && std::filesystem::is_regular_file(path, error)) {
        size = std::filesystem::file_size(path, error);
        if (!error) file.open(path, std::ios::binary);
        if (!file.is_open()) size = 0;
      }
    } else if (operation == "UpdateInstInfo") {
      Report("DevName=" + field("DevName") + "\tGUID=" + field("GUID") + "\tOSVersion=" + field("OSVersion"));
      body = "OK";
      size = body.size();
    } else {
      body = "OK";
      size = body.size();
    }

    Fault fault = TakeFault(name);
    if (fault == Fault::Hold) {
      Log("HOLD " + name + "\n");
      const std::string go = ProductPath(settings_.root, name + ".go");
      std::error_code error;
      for (int waited = 0; waited < kIdleLimitMs && !std::filesystem::exists(go, error); waited += kHoldPollMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kHoldPollMs));
      }
      std::filesystem::remove(go, error);
      fault = Fault::None;
    }
    // Reads the answer's body in blocks; fills from the file or the fixed text.
    std::uint64_t offset = 0;
    auto sendBody = [&](std::uint64_t upTo, bool chunked) {
      std::vector<char> block(kSendBlock);
      while (offset < upTo) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kSendBlock, upTo - offset));
        if (file.is_open()) {
          file.read(block.data(), static_cast<std::streamsize>(n));
        } else {
          std::memcpy(block.data(), body.data() + offset, n);
        }
        if (chunked) {
          char sizeLine[32];
          std::snprintf(sizeLine, sizeof sizeLine, "%zx\r\n", n);
          Send(socket, sizeLine);
        }
        SendAll(socket, block.data(), n);
        if (chunked) Send(socket, "\r\n");
        offset += n;
      }
    };
    const std::string length = std::to_string(size);
    switch (fault) {
      case Fault::None:
      case Fault::Hold:
        Commit(entry, "ANSWER 200 " + length + "\n");
        Send(socket, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + length + "\r\n\r\n");
        sendBody(size, false);
        return After::Keep;
      case Fault::Refuse:
        Commit(entry, "ANSWER fault refuse\n");
        return After::Reset;
      case Fault::Close:
        Commit(entry, "ANSWER fault close\n");
        ShutdownSend(socket);
        return After::End;
      case Fault::Status500:
        Commit(entry, "ANSWER fault 500\n");
        Send(socket, "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\n\r\nerror");
        return After::Keep;
      case Fault::Truncate:
      case Fault::MidBody:
        Commit(entry, fault == Fault::Truncate ? "ANSWER fault truncate\n" : "ANSWER fault midbody\n");
        Send(socket, "HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\n\r\n");
        sendBody(size / 2, false);
        if (fault == Fault::MidBody) return After::Reset;
        ShutdownSend(socket);
        return After::End;
      case Fault::Silent:
        Commit(entry, "ANSWER fault silent\n");
        WaitForClientClose(socket);
        return After::End;
      case Fault::Chunked:
        Commit(entry, "ANSWER fault chunked " + length + "\n");
        Send(socket, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        sendBody(size, true);
        Send(socket, "0\r\n\r\n");
        return After::Keep;
      case Fault::NoLength:
        Commit(entry, "ANSWER fault nolength " + length + "\n");
        Send(socket, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        sendBody(size, false);
        ShutdownSend(socket);
        return After::End;
      case Fault::Redirect:
        Commit(entry, "ANSWER fault redirect\n");
        Send(socket, "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1/elsewhere\r\nContent-Length: 0\r\n\r\n");
        return After::Keep;
      case Fault::Drip: {
        Commit(entry, "ANSWER fault drip " + length + "\n");
        // Ends when the client gives up: a send to a closed connection fails.
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\n\r\n";
        for (std::uint64_t at = 0; at < head.size() + size; ++at) {
          char byte = 0;
          if (at < head.size()) {
            byte = head[at];
          } else if (file.is_open()) {
            file.get(byte);
          } else {
            byte = body[at - head.size()];
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(kDripPauseMs));
          SendAll(socket, &byte, 1);
        }
        return After::Keep;
      }
      case Fault::Empty:
        Commit(entry, "ANSWER fault empty\n");
        Send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        return After::Keep;
    }
    return After::End;
  }

  void Serve(UniqueSocket socket) {
    std::string pending;
    Request request;
    while (ReadRequest(socket.get(), pending, request)) {
      const int number = ++requestCount_;
      std::string entry = "REQUEST " + std::to_string(number) + " " + request.line + "\n";
      entry += "TIME " + std::to_string(MillisecondsSinceEpoch()) + "\n";
      for (const std::string& header : request.headerLines) entry += "HEADER " + header + "\n";
      After after = After::End;
      try {
        after = Answer(socket.get(), request, entry);
      } catch (const HttpError& error) {
        Log("SEND-ERROR " + std::to_string(number) + " " + error.what() + "\n");
      }
      if (after == After::Reset) {
        AbortSocket(std::move(socket));
        return;
      }
      if (after == After::End) {
        WaitForClientClose(socket.get());
        return;
      }
    }
  }

  Settings settings_;
  std::mutex mutex_;
  std::atomic<int> requestCount_{0};
};

int Usage() {
  std::cerr << "usage: vlt_component_server --root DIR [--port N] [--port-file FILE] [--log FILE]\n"
               "                            [--reports FILE] [--fault NAME=FAULT[*N]]... [--rules FILE]\n";
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    FaultRule rule;
    if (option == "--root") {
      settings.root = value;
    } else if (option == "--port") {
      settings.port = std::atoi(value.c_str());
      if (settings.port < 0 || settings.port > 65535) return Usage();
    } else if (option == "--port-file") {
      settings.portFile = value;
    } else if (option == "--log") {
      settings.log = value;
    } else if (option == "--reports") {
      settings.reports = value;
    } else if (option == "--fault") {
      if (!ParseRule(value, rule)) {
        std::cerr << "vlt_component_server: bad fault rule " << value << "\n";
        return 2;
      }
      settings.rules.push_back(rule);
    } else if (option == "--rules") {
      std::ifstream rules(value);
      if (!rules) {
        std::cerr << "vlt_component_server: cannot read " << value << "\n";
        return 2;
      }
      for (std::string line; std::getline(rules, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (!ParseRule(line, rule)) {
          std::cerr << "vlt_component_server: bad fault rule " << line << "\n";
          return 2;
        }
        settings.rules.push_back(rule);
      }
    } else {
      return Usage();
    }
  }
  if (settings.root.empty()) return Usage();
  try {
    Server(std::move(settings)).Run();
  } catch (const HttpError& error) {
    std::cerr << "vlt_component_server: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
