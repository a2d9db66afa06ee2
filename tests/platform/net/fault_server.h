// A misbehaving HTTP server on 127.0.0.1, port 0: one real listening socket whose connections
// get the answer of the chosen fault. Shared by the network and profile tests.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qm::testing {

enum class Fault {
  NeverAnswers,    // reads the request and keeps the connection open, silent
  AnswersAfter5s,  // a good envelope, five seconds late
  NonJson200,
  Html500,
  TruncatedJson,
  WrongTypes,  // an envelope whose fields have the wrong types
  TenMegabytes,
  Scripted,  // the given replies in turn, the last one again and again
};

inline std::string HttpReply(int status, const std::string& type, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
         "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

inline std::string FaultReply(Fault fault) {
  switch (fault) {
    case Fault::NonJson200:
      return HttpReply(200, "text/plain", "all good, no JSON here");
    case Fault::Html500:
      return HttpReply(500, "text/html",
                       "<html><body><h1>500 Internal Server Error</h1></body></html>");
    case Fault::TruncatedJson:
      return HttpReply(200, "application/json", R"({"code":200,"status":"OK","data":{"Leaderb)");
    case Fault::WrongTypes:
      return HttpReply(200, "application/json",
                       R"({"code":200,"status":"OK","data":{"PlayFabId":42,"SessionTicket":["x"],)"
                       R"("Leaderboard":"none","DisplayName":7}})");
    case Fault::TenMegabytes: {
      std::string body = R"({"code":200,"status":"OK","data":{"Leaderboard":[],"pad":")";
      body.append(10u << 20, 'x');
      body += "\"}}";
      return HttpReply(200, "application/json", body);
    }
    case Fault::AnswersAfter5s:
      return HttpReply(200, "application/json",
                       R"({"code":200,"status":"OK","data":{"Leaderboard":[],"Version":0}})");
    case Fault::NeverAnswers:
    case Fault::Scripted:
      break;
  }
  return {};
}

class FaultServer {
 public:
  explicit FaultServer(Fault fault, std::vector<std::string> script = {})
      : fault_(fault), script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FaultServer() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
    for (int fd : held_) ::close(fd);
  }
  int port() const { return port_; }
  // What arrived so far: each request's head and body as received.
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // A port on which nothing listens: connections are refused.
  static int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
  }

 private:
  void Serve() {
    while (!stop_) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      // Read the request head and body (small; one read is enough on loopback).
      char buffer[8192];
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got > 0) {
        std::lock_guard lock(mutex_);
        requests_.emplace_back(buffer, static_cast<size_t>(got));
      }
      if (fault_ == Fault::NeverAnswers) {
        held_.push_back(fd);
        continue;
      }
      if (fault_ == Fault::AnswersAfter5s) {
        for (int i = 0; i < 50 && !stop_; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      std::string reply = FaultReply(fault_);
      if (fault_ == Fault::Scripted && !script_.empty()) {
        reply = script_[std::min(served_, script_.size() - 1)];
      }
      ++served_;
      size_t sent = 0;
      while (sent < reply.size()) {
        const ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      ::close(fd);
    }
  }

  Fault fault_;
  std::vector<std::string> script_;
  size_t served_ = 0;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<int> held_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

}  // namespace qm::testing
