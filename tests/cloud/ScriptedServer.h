#pragma once
// A loopback server for transport tests that answers each request with exact scripted bytes
// and records every request it received. One thread; connections are served one at a time.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cloud/HttpClient.h"
#include "cloud/HttpErrors.h"
#include "cloud/Socket.h"

struct ScriptedReply {
  enum After { KeepOpen, Close, Reset };
  std::string bytes;
  After after = KeepOpen;
  bool silent = false;  // send nothing, hold the connection until the client gives up
  std::function<void()> beforeReply;  // runs after the request arrived, before the answer
  int dripMs = 0;  // when set, the bytes go one at a time with this pause before each next one
};

class ScriptedServer {
 public:
  explicit ScriptedServer(std::vector<ScriptedReply> script)
      : script_(std::move(script)), listener_(ListenLoopback(0)), port_(BoundPort(listener_.get())) {
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedServer() {
    stopping_ = true;
    try {
      ConnectTcp("127.0.0.1", port_);  // wakes the accept
    } catch (const HttpError&) {
    }
    thread_.join();
  }

  std::uint16_t Port() const { return port_; }
  std::string Url(const std::string& target = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + target;
  }
  std::vector<std::string> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  int Connections() const { return connections_; }

 private:
  // The request head up to its empty line; false when the client closed first.
  static bool ReadRequest(SocketHandle socket, std::string& pending, std::string& request) {
    for (;;) {
      const std::size_t end = pending.find("\r\n\r\n");
      if (end != std::string::npos) {
        request = pending.substr(0, end + 4);
        pending.erase(0, end + 4);
        return true;
      }
      char chunk[4096];
      std::size_t received = 0;
      try {
        received = ReceiveSome(socket, chunk, sizeof chunk, 0);
      } catch (const HttpError&) {
        return false;
      }
      if (received == 0) return false;
      pending.append(chunk, received);
    }
  }

  static void WaitForClientClose(SocketHandle socket) {
    char chunk[4096];
    try {
      // Outlasts the client's longest read limit: the client is the one to give up.
      while (ReceiveSome(socket, chunk, sizeof chunk, 2 * kDefaultReadTimeoutMs) > 0) {
      }
    } catch (const HttpError&) {
    }
  }

  void Serve() {
    std::size_t next = 0;
    for (;;) {
      UniqueSocket client;
      try {
        client = AcceptClient(listener_.get());
      } catch (const HttpError&) {
        return;
      }
      if (stopping_) return;
      ++connections_;
      std::string pending, request;
      while (ReadRequest(client.get(), pending, request)) {
        {
          std::lock_guard lock(mutex_);
          requests_.push_back(request);
        }
        if (next >= script_.size()) break;
        const ScriptedReply& reply = script_[next++];
        if (reply.beforeReply) reply.beforeReply();
        if (reply.silent) {
          WaitForClientClose(client.get());
          break;
        }
        try {
          if (reply.dripMs > 0) {
            for (std::size_t i = 0; i < reply.bytes.size() && !stopping_; ++i) {
              if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.dripMs));
              SendAll(client.get(), reply.bytes.data() + i, 1);
            }
          } else {
            SendAll(client.get(), reply.bytes.data(), reply.bytes.size());
          }
        } catch (const HttpError&) {
          break;
        }
        if (reply.after == ScriptedReply::Reset) {
          AbortSocket(std::move(client));
          break;
        }
        if (reply.after == ScriptedReply::Close) {
          ShutdownSend(client.get());
          WaitForClientClose(client.get());
          break;
        }
      }
    }
  }

  std::vector<ScriptedReply> script_;
  UniqueSocket listener_;
  std::uint16_t port_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::vector<std::string> requests_;
};
