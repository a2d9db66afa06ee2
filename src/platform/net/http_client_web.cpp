// The HTTP client in the browser: one fetch per request through emscripten's fetch library.
// The browser calls back between frames; an answer is only noted then and handed to its
// handler in the next Poll, on the main loop, in the order of posting, as on the desktop.
// Repeatable runs hand an answer out no earlier than `answerFrames` polls after its start;
// a poll cannot wait for the network here, so a late answer comes in a later poll.
//
// Sections: transfers · handles · the client (post, poll, figures).
#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <string_view>

#include "platform/core/log.h"
#include "platform/net/net.h"

namespace qm::net {
namespace detail {

// ---------------------------------------------------------------------------------- transfers

struct Transfer {
  std::string lane;
  std::string url;
  std::string body;  // the browser reads it while the request runs
  std::vector<std::string> headers;
  std::vector<std::string> headerParts;  // name, value, name, value, …
  std::vector<const char*> headerArray;  // pointers into headerParts, null-terminated
  HttpHandler handler;
  RequestState state = RequestState::Queued;
  HttpAnswer answer;
  emscripten_fetch_t* fetch = nullptr;
  uint64_t startPoll = 0;
  double startMs = 0;
  bool arrived = false;  // the request ended; the answer waits to be handed out
  std::size_t maxBytes = 0;
  long timeoutMs = 0;
};

struct HttpState {
  HttpClientDef def;
  std::deque<std::shared_ptr<Transfer>> open;    // in the order posted, until handed out
  std::vector<std::shared_ptr<Transfer>> ready;  // scratch: answers handed out this poll
  uint64_t polls = 0;
  int sent = 0;
  int failed = 0;
  int timedOut = 0;
  double pollMaxMs = 0;

  void Remove(Transfer& t) {
    if (!t.fetch) return;
    t.fetch->userData = nullptr;
    emscripten_fetch_close(t.fetch);  // aborts one still running
    t.fetch = nullptr;
  }

  void Cancel(const std::shared_ptr<Transfer>& t) {
    Remove(*t);
    t->handler = nullptr;
    std::erase(open, t);
  }
};

namespace {

// Both outcomes end here, from the browser's event loop: the answer is copied and noted.
void OnFetchDone(emscripten_fetch_t* fetch) {
  auto* t = static_cast<Transfer*>(fetch->userData);
  if (!t) {
    emscripten_fetch_close(fetch);
    return;
  }
  t->arrived = true;
  t->answer.status = fetch->status;
  const auto bytes = static_cast<std::size_t>(fetch->numBytes);
  if (fetch->status == 0) {
    // No answer: the browser does not say why (no network, refused, blocked by CORS, timeout).
    t->answer.body.clear();
    t->answer.timedOut = emscripten_get_now() - t->startMs >= double(t->timeoutMs);
    t->answer.failure = t->answer.timedOut ? "Timeout was reached" : "Could not connect";
  } else if (bytes > t->maxBytes) {
    t->answer.status = 0;
    t->answer.failure = "the answer is longer than " + std::to_string(t->maxBytes) + " bytes";
  } else if (fetch->data && bytes > 0) {
    t->answer.body.assign(fetch->data, bytes);
  }
  t->fetch = nullptr;
  emscripten_fetch_close(fetch);
}

bool IsHttpUrl(std::string_view url) {
  return url.substr(0, 7) == "http://" || url.substr(0, 8) == "https://";
}

}  // namespace
}  // namespace detail

using detail::HttpState;
using detail::Transfer;

// ------------------------------------------------------------------------------------ handles

HttpRequest::HttpRequest(HttpRequest&& other) noexcept
    : transfer_(std::move(other.transfer_)), client_(std::move(other.client_)) {}

HttpRequest& HttpRequest::operator=(HttpRequest&& other) noexcept {
  if (this != &other) {
    Cancel();
    transfer_ = std::move(other.transfer_);
    client_ = std::move(other.client_);
  }
  return *this;
}

HttpRequest::~HttpRequest() { Cancel(); }

RequestState HttpRequest::state() const {
  return transfer_ ? transfer_->state : RequestState::Failed;
}

const HttpAnswer& HttpRequest::answer() const {
  static const HttpAnswer kNone{.failure = "no request"};
  return transfer_ ? transfer_->answer : kNone;
}

void HttpRequest::Cancel() {
  if (!transfer_) return;
  transfer_->handler = nullptr;
  if (!finished()) {
    if (auto client = client_.lock()) client->Cancel(transfer_);
  }
  transfer_.reset();
}

// --------------------------------------------------------------------------------- the client

HttpClient::HttpClient(const HttpClientDef& def) : state_(std::make_shared<HttpState>()) {
  state_->def = def;
  state_->ready.reserve(8);
}

HttpClient::~HttpClient() {
  for (const auto& t : state_->open) {
    state_->Remove(*t);
    t->handler = nullptr;
  }
  state_->open.clear();
}

bool HttpClient::usable() const { return true; }
int HttpClient::requestsSent() const { return state_->sent; }
int HttpClient::requestsFailed() const { return state_->failed; }
int HttpClient::requestsTimedOut() const { return state_->timedOut; }
double HttpClient::pollMaxMs() const { return state_->pollMaxMs; }
int HttpClient::openRequests() const { return static_cast<int>(state_->open.size()); }

HttpRequest HttpClient::PostJson(const std::string& lane, const std::string& url, std::string body,
                                 std::vector<std::string> headers, HttpHandler handler) {
  auto t = std::make_shared<Transfer>();
  t->lane = lane;
  t->url = url;
  t->body = std::move(body);
  t->headers = std::move(headers);
  t->handler = std::move(handler);
  t->maxBytes = state_->def.maxAnswerBytes;
  t->timeoutMs = state_->def.totalTimeoutMs;
  HttpRequest request;
  request.transfer_ = t;
  request.client_ = state_;
  state_->open.push_back(std::move(t));
  return request;
}

namespace {

bool Start(HttpState& s, Transfer& t) {
  if (!detail::IsHttpUrl(t.url)) return false;
  t.headerParts = {"Content-Type", "application/json"};
  for (const std::string& h : t.headers) {
    const auto colon = h.find(':');
    if (colon == std::string::npos) continue;
    const auto value = h.find_first_not_of(' ', colon + 1);
    t.headerParts.push_back(h.substr(0, colon));
    t.headerParts.push_back(value == std::string::npos ? std::string() : h.substr(value));
  }
  t.headerArray.clear();
  for (const std::string& part : t.headerParts) t.headerArray.push_back(part.c_str());
  t.headerArray.push_back(nullptr);

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "POST");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.requestHeaders = t.headerArray.data();
  attr.requestData = t.body.data();
  attr.requestDataSize = t.body.size();
  attr.timeoutMSecs = static_cast<unsigned long>(std::max(1L, s.def.totalTimeoutMs));
  attr.onsuccess = &detail::OnFetchDone;
  attr.onerror = &detail::OnFetchDone;
  attr.userData = &t;
  t.startMs = emscripten_get_now();
  t.state = RequestState::Running;
  t.startPoll = s.polls;
  ++s.sent;
  t.fetch = emscripten_fetch(&attr, t.url.c_str());
  if (!t.fetch) {
    t.state = RequestState::Queued;
    --s.sent;
    return false;
  }
  return true;
}

bool LaneBusy(const HttpState& s, const Transfer& t) {
  for (const auto& other : s.open) {
    if (other.get() == &t) return false;  // the first open request of its lane
    if (other->lane == t.lane) return true;
  }
  return false;
}

}  // namespace

void HttpClient::Poll() {
  HttpState& s = *state_;
  if (s.open.empty()) return;
  const auto begin = std::chrono::steady_clock::now();
  ++s.polls;

  // 1. Start the first open request of every lane that has none running.
  for (const auto& t : s.open) {
    if (t->state != RequestState::Queued || t->arrived || LaneBusy(s, *t)) continue;
    if (!Start(s, *t)) {
      t->arrived = true;
      t->answer.failure = "the request could not be started";
    }
  }

  // 2. Hand out the answers that arrived (and are due), in the order of posting.
  s.ready.clear();
  for (const auto& t : s.open) {
    if (!t->arrived) continue;
    if (s.def.repeatable && t->state == RequestState::Running &&
        s.polls < t->startPoll + static_cast<uint64_t>(s.def.answerFrames)) {
      continue;
    }
    s.ready.push_back(t);
  }
  for (const auto& t : s.ready) {
    std::erase(s.open, t);
    const bool ok = t->answer.failure.empty();
    t->state = ok ? RequestState::Done : RequestState::Failed;
    if (!ok) ++s.failed;
    if (t->answer.timedOut) ++s.timedOut;
  }
  for (const auto& t : s.ready) {
    // A handler may post new requests or drop others; each runs once.
    HttpHandler handler = std::move(t->handler);
    t->handler = nullptr;
    if (handler) handler(t->answer);
  }
  s.ready.clear();

  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  s.pollMaxMs = std::max(s.pollMaxMs, ms);
}

}  // namespace qm::net
