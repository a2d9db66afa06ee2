// The back-end's HTTP/1.1 transport. Every open connection has its own thread, so a request is
// served as soon as it has arrived whatever the other connections do; slow or idle clients hold
// nothing but their own sleeping thread, and are bounded: connections in all and per client
// address, the time a request may take to arrive, the idle time between kept-alive requests.
// One body limit holds for every framing (Content-Length and chunked) and is enforced before the
// body is read.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qm::backend {

struct HttpLimits {
  std::size_t maxBodyBytes = 64 * 1024;  // bytes of a decoded body
  std::size_t maxHeadBytes = 16 * 1024;  // bytes of the request line and headers
  int maxConnections = 1024;
  int maxConnectionsPerAddress = 64;
  int idleTimeoutMs = 5000;      // waiting for the next request on a connection
  int requestTimeoutMs = 10000;  // from a request's first byte to its last
  int writeTimeoutMs = 10000;    // for an answer to leave
};

struct HttpRequest {
  std::string method;
  std::string path;                                          // the target without its query
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;
  std::string remoteAddress;
  // The value of the header with this lower-case name, or nullptr.
  [[nodiscard]] const std::string* Header(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::string body;
  std::string contentType = "application/json; charset=utf-8";
  int retryAfterSeconds = 0;                                 // > 0 adds Retry-After
  std::vector<std::pair<std::string, std::string>> headers;  // more header lines, as given
};

// Why the transport answers a request without handing it on.
enum class HttpRefusal {
  BodyTooLarge,        // 413
  HeadTooLarge,        // 431
  Malformed,           // 400
  NotImplemented,      // 501: a transfer coding other than chunked
  Timeout,             // 408: the request did not arrive in time
  TooManyConnections,  // 429: over the connection limits
};

class HttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;
  // Makes the answer to a refusal; `request` holds what was read of it (maybe nothing).
  using RefusalHandler = std::function<HttpResponse(HttpRefusal, const HttpRequest& request)>;

  HttpServer(HttpLimits limits, Handler handler, RefusalHandler refusal);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and listens on host:port (port 0 picks a free one). False with `error` set on failure.
  [[nodiscard]] bool Listen(const std::string& host, int port, std::string* error);
  // Accepts and serves on the server's own threads until Stop.
  void Start();
  // Stops accepting, lets requests in flight finish, closes every connection and waits for them.
  void Stop();
  [[nodiscard]] int Port() const { return port_; }

 private:
  enum class Read { Ok, Closed, Timeout, Stopped };

  void AcceptLoop();
  void Refuse(int fd, const std::string& address);
  void Serve(int fd, std::string address);
  // Reads what the socket has, waiting until `deadlineMs` (steady clock) at most.
  Read ReadMore(int fd, std::string& buffer, long long deadlineMs);
  bool WriteAll(int fd, std::string_view data);
  void Answer(int fd, const HttpResponse& response, bool keepAlive);
  void Forget(const std::string& address);

  HttpLimits limits_;
  Handler handler_;
  RefusalHandler refusal_;
  int listenFd_ = -1;
  int stopFd_ = -1;  // an eventfd that turns readable once, at Stop
  int port_ = 0;
  std::thread acceptor_;
  std::mutex mutex_;
  std::condition_variable allClosed_;
  int open_ = 0;
  std::unordered_map<std::string, int> openByAddress_;
  bool stopping_ = false;
};

}  // namespace qm::backend
