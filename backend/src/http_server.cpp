// Index: sockets · accepting · reading a request · answering.
#include "http_server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace qm::backend {
namespace {

// Serves HTTP/1.0 and 1.1 over plain TCP with one accepting thread and one detached thread per
// admitted connection. Listen must succeed before Start, and Stop ends both kinds of thread. A
// connection thread loops through reading the head, parsing it, reading the body, calling the
// handler and writing the answer, until the connection is not to be kept or something fails. The
// connection counts and the stopping flag are shared under one mutex, while an event descriptor
// wakes threads that wait for input. Sockets are non-blocking, so waits go through poll with a
// deadline.
constexpr std::size_t kReadChunk = 16 * 1024;
constexpr std::size_t kMaxChunkLine = 1024;  // a chunk-size line with its extensions
// Connections the kernel may queue while the accepting thread is busy; the system can impose a
// lower cap.
constexpr int kListenBacklog = 1024;

// Deadlines use the steady clock, so a change of the wall clock neither shortens nor extends them.
// The values only make sense compared with each other.
long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Handles ASCII letters only and ignores the locale, so header names compare the same on every
// machine.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

// The result is a view into the caller's text and must not outlive it. Only spaces and tabs go: "
// 5\t" becomes "5".
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Checks methods and header names. The empty text fails, so a header line that begins with its
// colon is refused, and a space fails too, which catches "Name : value".
bool IsToken(std::string_view text) {
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
  });
}

// A status not listed here still gets a non-empty phrase; clients act on the number.
const char* Reason(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 408:
      return "Request Timeout";
    case 413:
      return "Payload Too Large";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    default:
      return "Status";
  }
}

// This text is the key for the per-address connection count and becomes the request's remote
// address. A family other than IPv4 or IPv6 gives the empty text, so such peers would share one
// count.
std::string AddressOf(const sockaddr_storage& peer) {
  char text[INET6_ADDRSTRLEN] = "";
  if (peer.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(peer).sin_addr, text, sizeof text);
  } else if (peer.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr, text, sizeof text);
  }
  return text;
}

// Content-Length: digits only, and no more than fit.
bool ParseLength(std::string_view text, std::size_t& out) {
  // Eighteen digits stay below 2^63, so the multiplication below cannot overflow a 64-bit size.
  // Signs, spaces and an empty value fail.
  if (text.empty() || text.size() > 18) return false;
  out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<std::size_t>(c - '0');
  }
  return true;
}

// The hexadecimal size at the start of a chunk-size line (extensions after ';' are ignored).
bool ParseChunkSize(std::string_view line, std::size_t& out) {
  // For "1A;name=x" the part before ';' is "1A", which gives 1 * 16 + 10 = 26. Without a ';' the
  // find yields npos and the whole line is kept.
  line = Trimmed(line.substr(0, line.find(';')));
  // Fifteen hexadecimal digits are 60 bits, which leaves room for the small additions Serve makes
  // to a size without wrapping. Leading zeros count towards the fifteen.
  if (line.empty() || line.size() > 15) return false;
  out = 0;
  for (char c : line) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    out = out * 16 + static_cast<std::size_t>(digit);
  }
  return true;
}

}  // namespace

// Names are stored in lower case by Serve and compared exactly, so `name` must be lower case. With
// duplicates the first one wins. The pointer is valid until the headers are cleared for the next
// request.
const std::string* HttpRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return &value;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Sockets

HttpServer::HttpServer(HttpLimits limits, Handler handler, RefusalHandler refusal)
    : limits_(limits), handler_(std::move(handler)), refusal_(std::move(refusal)) {}

// Stop comes first because connection threads use this object and poll stopFd_; the descriptors
// may only be closed once those threads are done.
HttpServer::~HttpServer() {
  Stop();
  if (listenFd_ >= 0) close(listenFd_);
  if (stopFd_ >= 0) close(stopFd_);
}

// Tries the resolved addresses in order and keeps the first that can be bound and listened on. On
// failure `error` holds the reason of the last bind or listen that failed, or the general text set
// before the loop; on success it is cleared.
bool HttpServer::Listen(const std::string& host, int port, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
    if (error) *error = gai_strerror(rc);
    return false;
  }
  if (error) *error = "no usable address";
  for (addrinfo* a = found; a != nullptr && listenFd_ < 0; a = a->ai_next) {
    const int fd =
        socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    const int yes = 1;
    // Allows a restarted server to bind its port while connections of the previous run are still
    // in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, kListenBacklog) != 0) {
      // errno is read before close, which may overwrite it.
      if (error) *error = std::strerror(errno);
      close(fd);
      continue;
    }
    listenFd_ = fd;
  }
  freeaddrinfo(found);
  if (listenFd_ < 0) return false;
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  // Asks the socket for its real port, since port 0 lets the system choose one.
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &length);
  port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                            : reinterpret_cast<sockaddr_in&>(bound).sin_port);
  stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopFd_ < 0) {
    if (error) *error = std::strerror(errno);
    close(listenFd_);
    // Reset so that the destructor does not close the same descriptor a second time.
    listenFd_ = -1;
    return false;
  }
  if (error) error->clear();
  return true;
}

void HttpServer::Start() {
  // Set before the thread exists, so nothing else can be reading the flag from the accepting side
  // yet.
  stopping_ = false;
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

// Blocks until the accepting thread and every connection have ended; requests already handed to
// the handler are finished first. It returns at once if the server was never started or is already
// stopping.
void HttpServer::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || !acceptor_.joinable()) return;
    stopping_ = true;
  }
  const std::uint64_t one = 1;
  (void)!write(stopFd_, &one, sizeof one);  // every poll on it wakes, now and later
  // The acceptor is joined before the wait because only it raises open_; afterwards the count can
  // only fall, so reaching zero is final.
  acceptor_.join();
  std::unique_lock lock(mutex_);
  allClosed_.wait(lock, [this] { return open_ == 0; });
}

// Undoes the counting done in AcceptLoop, exactly once per admitted connection. An address whose
// count reaches zero is erased, so the map holds only addresses with open connections.
void HttpServer::Forget(const std::string& address) {
  std::lock_guard lock(mutex_);
  --open_;
  if (auto it = openByAddress_.find(address); it != openByAddress_.end() && --it->second == 0) {
    openByAddress_.erase(it);
  }
  // Notified with the lock still held, so the waiter in Stop cannot return, and the server be
  // destroyed, before this call is done with the condition variable.
  if (open_ == 0) allClosed_.notify_all();
}

// ---------------------------------------------------------------------------------------------
// Accepting

void HttpServer::AcceptLoop() {
  pollfd waits[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
  while (true) {
    if (poll(waits, 2, -1) < 0 && errno != EINTR) break;
    if (waits[1].revents != 0) break;
    // Takes all pending connections per wake-up; accept4 fails with EAGAIN once the queue is empty
    // and control goes back to poll.
    while (true) {
      sockaddr_storage peer{};
      socklen_t length = sizeof peer;
      const int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &length,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        // Out of descriptors: wait a little rather than spin; the backlog keeps the rest.
        if (errno == EMFILE || errno == ENFILE) poll(nullptr, 0, 10);
        break;
      }
      std::string address = AddressOf(peer);
      bool admitted = false;
      {
        std::lock_guard lock(mutex_);
        // The lookup creates an entry of zero for a new address. If the total limit then refuses
        // the connection, that entry is erased again below, so refused addresses do not pile up in
        // the map.
        int& fromAddress = openByAddress_[address];
        if (open_ < limits_.maxConnections && fromAddress < limits_.maxConnectionsPerAddress) {
          ++open_;
          ++fromAddress;
          admitted = true;
        } else if (fromAddress == 0) {
          openByAddress_.erase(address);
        }
      }
      // Refused outside the lock, so the refusal callback and the socket calls do not hold up
      // connections that are closing.
      if (!admitted) {
        Refuse(fd, address);
        continue;
      }
      const int yes = 1;
      // Sends small answers immediately instead of letting the kernel hold them back to merge them
      // with later data.
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      // Nobody joins this thread; open_ stands in for it. It was counted before the thread
      // started, so Stop cannot overlook a connection that is only just beginning.
      std::thread([this, fd, address = std::move(address)]() mutable {
        Serve(fd, std::move(address));
      }).detach();
    }
  }
}

void HttpServer::Refuse(int fd, const std::string& address) {
  // Answered at once from the accepting thread: what the client has sent so far is dropped, the
  // throttling answer goes out if the socket takes it, and the connection closes.
  char drain[4096];
  // Closing a TCP socket with unread input can reset the connection, and the client might then
  // lose the answer.
  while (recv(fd, drain, sizeof drain, MSG_DONTWAIT) > 0) {
  }
  HttpRequest nothing;
  nothing.remoteAddress = address;
  const HttpResponse response = refusal_(HttpRefusal::TooManyConnections, nothing);
  // Built here and sent with one non-blocking call rather than through Answer, which may wait for
  // a slow client and would stall accepting. A retry time of zero or less is sent as 1 second.
  std::string text = "HTTP/1.1 429 Too Many Requests\r\nContent-Type: " + response.contentType +
                     "\r\nContent-Length: " + std::to_string(response.body.size()) +
                     "\r\nRetry-After: " + std::to_string(std::max(1, response.retryAfterSeconds)) +
                     "\r\nConnection: close\r\n\r\n" + response.body;
  (void)!send(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  shutdown(fd, SHUT_WR);
  close(fd);
}

// ---------------------------------------------------------------------------------------------
// Reading a request

HttpServer::Read HttpServer::ReadMore(int fd, std::string& buffer, long long deadlineMs) {
  char chunk[kReadChunk];
  while (true) {
    const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
    if (got > 0) {
      buffer.append(chunk, static_cast<std::size_t>(got));
      return Read::Ok;
    }
    if (got == 0) return Read::Closed;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Read::Closed;
    const long long left = deadlineMs - NowMs();
    if (left <= 0) return Read::Timeout;
    pollfd waits[2] = {{fd, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    // The wait is capped at a minute, which also keeps the value within int. A poll that ends
    // early just goes round the loop, where the remaining time is computed anew.
    const int ready = poll(waits, 2, static_cast<int>(std::min<long long>(left, 60'000)));
    if (ready < 0 && errno != EINTR) return Read::Closed;
    // A request not yet whole is not in flight: a stopping server drops it.
    if (waits[1].revents != 0) return Read::Stopped;
  }
}

// Owns the socket and closes it on every ordinary way out. The buffer outlives a single request:
// bytes received beyond one request are the start of the next.
void HttpServer::Serve(int fd, std::string address) {
  std::string buffer;
  buffer.reserve(kReadChunk);
  HttpRequest request;
  request.remoteAddress = address;
  // Answers with "Connection: close". The code that calls it then leaves the connection loop,
  // because the position in the byte stream is no longer known to be the start of a request.
  const auto refuse = [&](HttpRefusal why) {
    HttpResponse response = refusal_(why, request);
    Answer(fd, response, false);
  };
  bool keepAlive = true;
  while (keepAlive) {
    // 1. Wait for the first byte of the next request, at most the idle time.
    std::size_t headEnd = std::string::npos;
    long long deadline = NowMs() + limits_.idleTimeoutMs;
    // Bytes left over from the previous read mean the next request has already begun, so the
    // request time applies instead of the idle time.
    bool started = !buffer.empty();
    if (started) deadline = NowMs() + limits_.requestTimeoutMs;
    bool ended = false;
    // 2. Read the head: request line and headers.
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (buffer.size() > limits_.maxHeadBytes) {
        refuse(HttpRefusal::HeadTooLarge);
        ended = true;
        break;
      }
      const Read read = ReadMore(fd, buffer, deadline);
      // A connection that was merely idle is closed without an answer; only a request that was
      // begun and not completed gets the timeout refusal.
      if (read == Read::Timeout && started) refuse(HttpRefusal::Timeout);
      if (read != Read::Ok) {
        ended = true;
        break;
      }
      if (!started) {
        started = true;
        // Set once, at the first bytes, and used for the body as well, so head and body together
        // have one time budget.
        deadline = NowMs() + limits_.requestTimeoutMs;
      }
      // Blank lines before a request are allowed and skipped.
      const std::size_t text = buffer.find_first_not_of("\r\n");
      buffer.erase(0, text == std::string::npos ? buffer.size() : text);
    }
    if (ended) break;
    // Needed besides the check in the loop: a single read can bring in the end of a head that is
    // already over the limit.
    if (headEnd > limits_.maxHeadBytes) {
      refuse(HttpRefusal::HeadTooLarge);
      break;
    }
    // 3. Parse it.
    request.method.clear();
    request.path.clear();
    request.headers.clear();
    request.body.clear();
    std::string_view head(buffer.data(), headEnd);
    std::size_t lineEnd = head.find("\r\n");
    const std::string_view line = head.substr(0, lineEnd);
    // In "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from
    // 4, "/a?b=1", and the stored path is "/a". A third space would end up in the version and fail
    // its comparison.
    const std::size_t space1 = line.find(' ');
    const std::size_t space2 =
        space1 == std::string_view::npos ? space1 : line.find(' ', space1 + 1);
    if (space2 == std::string_view::npos) {
      refuse(HttpRefusal::Malformed);
      break;
    }
    request.method = std::string(line.substr(0, space1));
    const std::string_view target = line.substr(space1 + 1, space2 - space1 - 1);
    const std::string_view version = line.substr(space2 + 1);
    request.path = std::string(target.substr(0, target.find('?')));
    if (!IsToken(request.method) || request.path.empty() ||
        (version != "HTTP/1.1" && version != "HTTP/1.0")) {
      refuse(HttpRefusal::Malformed);
      break;
    }
    bool malformed = false;
    // `lineEnd` is the line break before the field being read. After "GET /a HTTP/1.1" it is 15,
    // so the first field starts at 17. The last field has no line break behind it, as the head was
    // cut before the blank line, and runs to the end.
    while (lineEnd != std::string_view::npos && lineEnd < head.size()) {
      const std::size_t next = head.find("\r\n", lineEnd + 2);
      const std::string_view field = head.substr(
          lineEnd + 2, (next == std::string_view::npos ? head.size() : next) - lineEnd - 2);
      lineEnd = next;
      const std::size_t colon = field.find(':');
      // Folded lines and names with spaces are refused rather than guessed at.
      if (colon == std::string_view::npos || !IsToken(field.substr(0, colon))) {
        malformed = true;
        break;
      }
      request.headers.emplace_back(Lowered(field.substr(0, colon)),
                                   std::string(Trimmed(field.substr(colon + 1))));
    }
    if (malformed) {
      refuse(HttpRefusal::Malformed);
      break;
    }
    const std::string* connection = request.Header("connection");
    const std::string connectionValue = connection != nullptr ? Lowered(*connection) : "";
    // HTTP/1.1 keeps the connection unless told to close; HTTP/1.0 closes it unless asked to keep
    // it.
    keepAlive = version == "HTTP/1.1" ? connectionValue.find("close") == std::string::npos
                                      : connectionValue.find("keep-alive") != std::string::npos;
    buffer.erase(0, headEnd + 4);  // `head` and the views into it end here

    // 4. The body: one limit, whatever the framing, checked before a byte of it is read.
    std::size_t length = 0;
    bool sawLength = false;
    bool chunked = false;
    bool framingError = false;
    for (const auto& [key, value] : request.headers) {
      if (key == "content-length") {
        std::size_t parsed = 0;
        // Repeated lengths are accepted only if they agree: 5 and 5 pass, 5 and 6 are a framing
        // error.
        if (!ParseLength(value, parsed) || (sawLength && parsed != length)) framingError = true;
        length = parsed;
        sawLength = true;
      } else if (key == "transfer-encoding") {
        if (Lowered(value) != "chunked") {
          refuse(HttpRefusal::NotImplemented);
          // The refusal has already been sent; the flag only carries the exit out of the inner
          // loop.
          malformed = true;
          break;
        }
        chunked = true;
      }
    }
    if (malformed) break;
    // Both framings at once is how requests are smuggled past proxies: refused.
    if (framingError || (chunked && sawLength)) {
      refuse(HttpRefusal::Malformed);
      break;
    }
    if (length > limits_.maxBodyBytes) {
      refuse(HttpRefusal::BodyTooLarge);
      break;
    }
    if (const std::string* expect = request.Header("expect");
        expect != nullptr && Lowered(*expect) == "100-continue") {
      // Comes after the checks on the declared length, so a client that waits for permission is
      // refused before it sends a body that is too large.
      if (!WriteAll(fd, "HTTP/1.1 100 Continue\r\n\r\n")) break;
    }
    Read read = Read::Ok;
    if (!chunked) {
      while (buffer.size() < length && (read = ReadMore(fd, buffer, deadline)) == Read::Ok) {
      }
      if (read == Read::Ok) {
        // Takes exactly `length` bytes; the rest stays in the buffer for the next request. Without
        // any framing header the length is 0 and the body is empty.
        request.body.assign(buffer, 0, length);
        buffer.erase(0, length);
      }
    } else {
      bool done = false;
      while (!done && read == Read::Ok) {
        const std::size_t sizeEnd = buffer.find("\r\n");
        if (sizeEnd == std::string::npos) {
          // Keeps a size line that never ends from growing the buffer without bound.
          if (buffer.size() > kMaxChunkLine) {
            malformed = true;
            break;
          }
          read = ReadMore(fd, buffer, deadline);
          continue;
        }
        std::size_t size = 0;
        if (!ParseChunkSize(std::string_view(buffer).substr(0, sizeEnd), size)) {
          malformed = true;
          break;
        }
        // The body never exceeds the limit, so the subtraction cannot wrap. Comparing with the
        // remaining room also avoids adding an unchecked size to the total.
        if (size > limits_.maxBodyBytes - request.body.size()) {
          refuse(HttpRefusal::BodyTooLarge);
          malformed = true;
          // Marks the refusal as already answered, so the malformed answer after the loop is not
          // sent as well.
          read = Read::Closed;
          break;
        }
        if (size == 0) {
          // Trailer fields up to the blank line (the search starts at the size line's own line
          // end, so no trailers is found too); kept within the head limit, then dropped.
          std::size_t trailerEnd;
          while ((trailerEnd = buffer.find("\r\n\r\n", sizeEnd)) == std::string::npos) {
            if (buffer.size() > limits_.maxHeadBytes) {
              malformed = true;
              break;
            }
            if ((read = ReadMore(fd, buffer, deadline)) != Read::Ok) break;
          }
          if (malformed || read != Read::Ok) break;
          buffer.erase(0, trailerEnd + 4);
          done = true;
          break;
        }
        // Waits for size line, data and closing line break together. For "5\r\nhello\r\n" sizeEnd
        // is 1, so 1 + 2 + 5 + 2 = 10 bytes are needed, the data starts at 3 and its line break is
        // at 8.
        while (buffer.size() < sizeEnd + 2 + size + 2 &&
               (read = ReadMore(fd, buffer, deadline)) == Read::Ok) {
        }
        if (read != Read::Ok) break;
        if (buffer.compare(sizeEnd + 2 + size, 2, "\r\n") != 0) {
          malformed = true;
          break;
        }
        request.body.append(buffer, sizeEnd + 2, size);
        buffer.erase(0, sizeEnd + 2 + size + 2);
      }
      if (malformed && read == Read::Ok) {
        refuse(HttpRefusal::Malformed);
        break;
      }
      if (malformed) break;
    }
    // Only a timeout is answered; a closed peer or a stopping server just ends the connection.
    if (read == Read::Timeout) refuse(HttpRefusal::Timeout);
    if (read != Read::Ok) break;

    // 5. Answer. A request in flight is finished even while the server stops.
    const HttpResponse response = handler_(request);
    {
      std::lock_guard lock(mutex_);
      // Read after the handler returns, so a stop that began meanwhile is announced to the client
      // as "Connection: close".
      if (stopping_) keepAlive = false;
    }
    Answer(fd, response, keepAlive);
  }
  close(fd);
  // Must stay the last use of this object: once the count reaches zero, Stop can return and the
  // server may be destroyed.
  Forget(address);
}

// ---------------------------------------------------------------------------------------------
// Answering

bool HttpServer::WriteAll(int fd, std::string_view data) {
  const long long deadline = NowMs() + limits_.writeTimeoutMs;
  while (!data.empty()) {
    // The flag turns a write to a closed connection into an error; by default it would raise
    // SIGPIPE and end the process.
    const ssize_t sent = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      data.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    const long long left = deadline - NowMs();
    if (left <= 0) return false;
    pollfd wait = {fd, POLLOUT, 0};
    if (poll(&wait, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
  }
  return true;
}

// Head and body go out as one text, which avoids a separate small packet for the head.
// Content-Length counts bytes, so the client knows where the answer ends on a connection that
// stays open.
void HttpServer::Answer(int fd, const HttpResponse& response, bool keepAlive) {
  std::string text;
  text.reserve(160 + response.body.size());
  text += "HTTP/1.1 ";
  text += std::to_string(response.status);
  text += ' ';
  text += Reason(response.status);
  text += "\r\nContent-Type: ";
  text += response.contentType;
  text += "\r\nContent-Length: ";
  text += std::to_string(response.body.size());
  if (response.retryAfterSeconds > 0) {
    text += "\r\nRetry-After: ";
    text += std::to_string(response.retryAfterSeconds);
  }
  for (const auto& [name, value] : response.headers) {
    text += "\r\n";
    text += name;
    text += ": ";
    text += value;
  }
  text += keepAlive ? "\r\nConnection: keep-alive\r\n\r\n" : "\r\nConnection: close\r\n\r\n";
  text += response.body;
  (void)WriteAll(fd, text);
}

}  // namespace qm::backend
