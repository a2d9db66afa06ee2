/*
 * Joins the HTTP transport to the service that answers calls. A request passes through Serve,
 * which answers browser preflights itself and hands the rest to BackendService::Handle as a
 * CallRequest; the Reply is logged and written out as an HttpResponse. Requests the transport
 * turns down go to Refuse and do not reach the service. Start opens the service before it binds
 * the port, and Stop shuts the transport before it closes the service, so requests are served
 * while the database is open.
 */
#include "backend/backend_server.h"

#include <atomic>
#include <chrono>
#include <cstdio>

#include "api_error.h"
#include "backend_service.h"
#include "http_server.h"

namespace qm::backend {
namespace {

// Paths come from the network: keep log lines on one line and short.
std::string PrintablePath(const std::string& path) {
  std::string out;
  // Cuts at 200 bytes and replaces control characters, so "/a\nb" is logged as "/a?b". The cast
  // keeps bytes from 0x80 up, which a signed char holds as negative numbers, from counting as
  // control characters.
  for (char c : path.substr(0, 200)) {
    out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  }
  return out;
}

HttpResponse ToHttp(Reply reply) {
  HttpResponse response;
  response.status = reply.httpStatus;
  response.retryAfterSeconds = reply.retryAfterSeconds;
  // A prepared text goes out as it is. Otherwise invalid UTF-8 is replaced while writing: an error
  // message may quote the request path, and the library's strict mode would throw on bad bytes,
  // here outside the catch blocks of Handle.
  response.body = reply.text.empty()
                      ? reply.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                      : std::move(reply.text);
  return response;
}

}  // namespace

struct BackendServer::Impl {
  // `config` is the member here, as the parameter is called c. Members are built in declaration
  // order, so config has to stay declared above service.
  explicit Impl(BackendConfig c) : config(std::move(c)), service(config) {}

  void Log(const HttpRequest& req, int status, std::chrono::steady_clock::time_point begin) {
    if (!config.log) return;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    char tail[64];
    std::snprintf(tail, sizeof tail, " %d %.2f ms", status, ms);
    // Method, path and outcome only: tickets, keys and bodies never reach the log.
    const std::string method = req.method.empty() ? "-" : PrintablePath(req.method);
    const std::string path = req.path.empty() ? "-" : PrintablePath(req.path);
    config.log(LogLevel::Information, method + " " + path + tail);
  }

  // A browser page's origin: the configured one is answered with CORS headers, every other
  // origin is not, so its browser keeps the answer from the page.
  bool CorsAllowed(const HttpRequest& req) const {
    const std::string* origin = req.Header("origin");
    return origin && !config.corsOrigin.empty() && *origin == config.corsOrigin;
  }

  // A browser asks before a JSON POST with the ticket header: POST and those headers only.
  HttpResponse Preflight(const HttpRequest& req, std::chrono::steady_clock::time_point begin) {
    HttpResponse response;
    response.contentType = "text/plain";
    if (!CorsAllowed(req)) {
      response.status = 403;
    } else {
      response.status = 204;
      // X-SecretKey is not listed, so a browser will not send it from a page. The browser may keep
      // this answer for 600 seconds, and Vary tells caches that it depends on the origin.
      response.headers = {{"Access-Control-Allow-Origin", config.corsOrigin},
                          {"Access-Control-Allow-Methods", "POST"},
                          {"Access-Control-Allow-Headers", "Content-Type, X-Authorization"},
                          {"Access-Control-Max-Age", "600"},
                          {"Vary", "Origin"}};
    }
    Log(req, response.status, begin);
    return response;
  }

  HttpResponse Serve(const HttpRequest& req) {
    const auto begin = std::chrono::steady_clock::now();
    // Both headers together mark a preflight. Any other OPTIONS request goes on to Handle, which
    // answers 404 to methods other than POST.
    if (req.method == "OPTIONS" && req.Header("origin") &&
        req.Header("access-control-request-method")) {
      return Preflight(req, begin);
    }
    CallRequest call;
    call.method = req.method;
    call.path = req.path;
    if (const std::string* type = req.Header("content-type")) call.contentType = *type;
    // Null when the header is absent; Handle needs that to tell a missing ticket or key.
    call.ticket = req.Header("x-authorization");
    call.secretKey = req.Header("x-secretkey");
    call.body = req.body;
    call.remoteAddress = req.remoteAddress;
    Reply reply = service.Handle(call);
    Log(req, reply.httpStatus, begin);
    HttpResponse response = ToHttp(std::move(reply));
    // Error answers get the headers too, or the page could not read why its call failed.
    if (CorsAllowed(req)) {
      response.headers = {{"Access-Control-Allow-Origin", config.corsOrigin}, {"Vary", "Origin"}};
    }
    return response;
  }

  // Requests the transport refuses itself still get the error envelope.
  HttpResponse Refuse(HttpRefusal why, const HttpRequest& req) {
    const auto begin = std::chrono::steady_clock::now();
    Reply reply;
    switch (why) {
      case HttpRefusal::BodyTooLarge:
        reply = ErrorReply(
            ApiError::InvalidRequest,
            "The request body is larger than " + std::to_string(config.maxBodyBytes) + " bytes", {},
            413);
        break;
      case HttpRefusal::HeadTooLarge:
        reply = ErrorReply(ApiError::InvalidRequest, "The request headers are too large", {}, 431);
        break;
      case HttpRefusal::NotImplemented:
        reply = ErrorReply(ApiError::InvalidRequest,
                           "Only the chunked transfer coding is understood", {}, 501);
        break;
      case HttpRefusal::Timeout:
        reply = ErrorReply(ApiError::InvalidRequest, "The request did not arrive in time", {}, 408);
        break;
      case HttpRefusal::TooManyConnections:
        reply = ThrottledReply(1, "Too many open connections; retry later");
        break;
      case HttpRefusal::Malformed:
        reply = ErrorReply(ApiError::InvalidRequest, "The request could not be read", {}, 400);
        break;
    }
    Log(req, reply.httpStatus, begin);
    return ToHttp(std::move(reply));
  }

  BackendConfig config;
  BackendService service;
  std::unique_ptr<HttpServer> http;
  std::atomic<bool> running{false};
  int port = 0;
};

BackendServer::BackendServer(BackendConfig config)
    : impl_(std::make_unique<Impl>(std::move(config))) {}

BackendServer::~BackendServer() { Stop(); }

bool BackendServer::Start(std::string* error) {
  Impl& impl = *impl_;
  if (impl.running) return Fail(error, "the back-end is already running");
  if (impl.config.databasePath.empty()) return Fail(error, "no database file given");
  if (!impl.service.Open(error)) return false;

  const BackendConfig& c = impl.config;
  HttpLimits limits;
  limits.maxBodyBytes = c.maxBodyBytes;
  limits.maxConnections = std::max(1, c.maxConnections);
  limits.maxConnectionsPerAddress = std::max(1, c.maxConnectionsPerAddress);
  limits.idleTimeoutMs = std::max(1, c.idleTimeoutSeconds) * 1000;
  limits.requestTimeoutMs = std::max(1, c.requestTimeoutSeconds) * 1000;
  limits.writeTimeoutMs = limits.requestTimeoutMs;
  // The callbacks keep a reference to Impl, which stays at one heap address for as long as the
  // BackendServer lives.
  impl.http = std::make_unique<HttpServer>(
      limits, [&impl](const HttpRequest& req) { return impl.Serve(req); },
      [&impl](HttpRefusal why, const HttpRequest& req) { return impl.Refuse(why, req); });
  std::string why;
  if (!impl.http->Listen(c.listenHost, c.port, &why)) {
    // Undoes Open, so a later Start begins again from a closed service.
    impl.http.reset();
    impl.service.Close();
    return Fail(error,
                "cannot listen on " + c.listenHost + ":" + std::to_string(c.port) + ": " + why);
  }
  // Read back after Listen, because port 0 in the settings lets the system choose.
  impl.port = impl.http->Port();
  impl.http->Start();
  impl.running = true;
  return true;
}

void BackendServer::Stop() {
  Impl& impl = *impl_;
  // The exchange lets one caller do the work. The destructor, a repeated call, or a Stop after a
  // failed Start finds false and returns.
  if (!impl.running.exchange(false)) return;
  impl.http->Stop();
  impl.http.reset();
  impl.service.Close();
  impl.port = 0;
}

bool BackendServer::Running() const { return impl_->running; }

int BackendServer::Port() const { return impl_->port; }

}  // namespace qm::backend
