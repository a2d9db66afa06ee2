#include "backend/backend_server.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "api_error.h"
#include "backend_service.h"

namespace qm::backend {
namespace {

// Paths come from the network: keep log lines on one line and short.
std::string PrintablePath(const std::string& path) {
  std::string out;
  for (char c : path.substr(0, 200)) {
    out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  }
  return out;
}

void WriteReply(const Reply& reply, httplib::Response& res) {
  res.status = reply.httpStatus;
  if (reply.retryAfterSeconds > 0)
    res.set_header("Retry-After", std::to_string(reply.retryAfterSeconds));
  res.set_content(reply.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                  "application/json; charset=utf-8");
}

}  // namespace

struct BackendServer::Impl {
  explicit Impl(BackendConfig c) : config(std::move(c)), service(config) {}

  void Log(const httplib::Request& req, int status, std::chrono::steady_clock::time_point begin) {
    if (!config.log) return;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    char tail[64];
    std::snprintf(tail, sizeof tail, " %d %.2f ms", status, ms);
    // Method, path and outcome only: tickets, keys and bodies never reach the log.
    config.log(LogLevel::Information,
               PrintablePath(req.method) + " " + PrintablePath(req.path) + tail);
  }

  BackendConfig config;
  BackendService service;
  httplib::Server http;
  std::thread thread;
  std::atomic<bool> running{false};
  std::atomic<bool> listenEnded{false};
  int port = 0;
};

BackendServer::BackendServer(BackendConfig config)
    : impl_(std::make_unique<Impl>(std::move(config))) {}

BackendServer::~BackendServer() { Stop(); }

Status BackendServer::Start() {
  Impl& impl = *impl_;
  if (impl.running) return Status::Error("the back-end is already running");
  if (impl.config.databasePath.empty()) return Status::Error("no database file given");
  if (Status status = impl.service.Open(); !status.ok) return status;

  httplib::Server& http = impl.http;
  const int threads = std::max(1, impl.config.threads);
  http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  http.set_payload_max_length(impl.config.maxBodyBytes);
  // Headers and body go out as separate writes; without this Nagle holds the body back.
  http.set_tcp_nodelay(true);
  http.set_keep_alive_max_count(100000);
  // Idle connections close soon, so that Stop never waits long for them.
  http.set_keep_alive_timeout(1);
  http.set_read_timeout(5, 0);
  http.set_write_timeout(5, 0);
  // One route takes every POST once its body is read; the service does its own dispatch.
  http.Post(".*", [&impl](const httplib::Request& req, httplib::Response& res) {
    const auto begin = std::chrono::steady_clock::now();
    CallRequest call;
    call.method = req.method;
    call.path = req.path;
    const auto contentType = req.headers.find("Content-Type");
    if (contentType != req.headers.end()) call.contentType = contentType->second;
    const auto ticket = req.headers.find("X-Authorization");
    if (ticket != req.headers.end()) call.ticket = &ticket->second;
    const auto key = req.headers.find("X-SecretKey");
    if (key != req.headers.end()) call.secretKey = &key->second;
    call.body = req.body;
    call.remoteAddress = req.remote_addr;
    const Reply reply = impl.service.Handle(call);
    WriteReply(reply, res);
    impl.Log(req, reply.httpStatus, begin);
  });
  // Requests refused by the transport itself (too large, malformed) still get an envelope.
  http.set_error_handler(httplib::Server::HandlerWithResponse([&impl](const httplib::Request& req,
                                                                      httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    const auto begin = std::chrono::steady_clock::now();
    Reply reply;
    if (res.status == 413) {
      reply = ErrorReply(
          ApiError::InvalidRequest,
          "The request body is larger than " + std::to_string(impl.config.maxBodyBytes) + " bytes",
          {}, 413);
    } else if (res.status == 404) {
      reply = ErrorReply(ApiError::InvalidAPIEndpoint, "No such API", {}, 404);
    } else {
      reply = ErrorReply(ApiError::InvalidRequest, "The request could not be read", {}, res.status);
    }
    WriteReply(reply, res);
    impl.Log(req, reply.httpStatus, begin);
    return httplib::Server::HandlerResponse::Handled;
  }));

  const std::string& host = impl.config.listenHost;
  if (impl.config.port == 0) {
    impl.port = http.bind_to_any_port(host);
    if (impl.port <= 0) impl.port = 0;
  } else if (http.bind_to_port(host, impl.config.port)) {
    impl.port = impl.config.port;
  }
  if (impl.port == 0) {
    impl.service.Close();
    return Status::Error("cannot listen on " + host + ":" + std::to_string(impl.config.port));
  }
  impl.running = true;
  impl.listenEnded = false;
  impl.thread = std::thread([&impl] {
    (void)impl.http.listen_after_bind();
    impl.listenEnded = true;
  });
  // httplib ignores a stop() that comes before its accept loop runs, so Start returns only once
  // the loop is up (or has ended at once).
  while (!impl.http.is_running()) {
    if (impl.thread.joinable() && impl.listenEnded) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return {};
}

void BackendServer::Stop() {
  Impl& impl = *impl_;
  if (!impl.running.exchange(false)) return;
  impl.http.stop();
  if (impl.thread.joinable()) impl.thread.join();
  impl.service.Close();
  impl.port = 0;
}

bool BackendServer::Running() const { return impl_->running; }

int BackendServer::Port() const { return impl_->port; }

}  // namespace qm::backend
