// Sections: transfers · handles · the client (post, poll, figures).
#include <curl/curl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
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
  std::string body;  // curl reads it in place while the transfer runs
  std::vector<std::string> headers;
  HttpHandler handler;
  RequestState state = RequestState::Queued;
  HttpAnswer answer;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  uint64_t startPoll = 0;
  bool arrived = false;  // the transfer ended; the answer waits to be handed out
  bool tooLong = false;
  std::size_t maxBytes = 0;
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

struct HttpState {
  HttpClientDef def;
  CURLM* multi = nullptr;
  bool globalInit = false;
  std::deque<std::shared_ptr<Transfer>> open;    // in the order posted, until handed out
  std::vector<std::shared_ptr<Transfer>> ready;  // scratch: answers handed out this poll
  uint64_t polls = 0;
  int sent = 0;
  int failed = 0;
  int timedOut = 0;
  double pollMaxMs = 0;

  void Remove(Transfer& t) {
    if (!t.easy) return;
    curl_multi_remove_handle(multi, t.easy);
    curl_easy_cleanup(t.easy);
    curl_slist_free_all(t.headerList);
    t.easy = nullptr;
    t.headerList = nullptr;
  }

  void Cancel(const std::shared_ptr<Transfer>& t) {
    Remove(*t);
    t->handler = nullptr;
    std::erase(open, t);
  }
};

namespace {

size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (t->answer.body.size() + bytes > t->maxBytes) {
    t->tooLong = true;
    return 0;  // ends the transfer with a write error
  }
  t->answer.body.append(data, bytes);
  return bytes;
}

bool IsLoopbackUrl(std::string_view url) {
  for (std::string_view host : {"http://127.", "http://localhost", "http://[::1]"}) {
    if (url.substr(0, host.size()) == host) return true;
  }
  return false;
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
  transfer_->handler = nullptr;  // also an answer already taken out but not yet handed over
  if (!finished()) {
    if (auto client = client_.lock()) client->Cancel(transfer_);
  }
  transfer_.reset();
}

// --------------------------------------------------------------------------------- the client

HttpClient::HttpClient(const HttpClientDef& def) : state_(std::make_shared<HttpState>()) {
  state_->def = def;
  state_->ready.reserve(8);
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    Log::Error("net", "libcurl could not be set up; the game stays offline");
    return;
  }
  state_->globalInit = true;
  state_->multi = curl_multi_init();
  if (!state_->multi) Log::Error("net", "libcurl could not be set up; the game stays offline");
}

HttpClient::~HttpClient() {
  for (const auto& t : state_->open) {
    state_->Remove(*t);
    t->handler = nullptr;
  }
  state_->open.clear();
  if (state_->multi) curl_multi_cleanup(state_->multi);
  if (state_->globalInit) curl_global_cleanup();
  state_->multi = nullptr;
}

bool HttpClient::usable() const { return state_->multi != nullptr; }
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
  HttpRequest request;
  request.transfer_ = t;
  request.client_ = state_;
  if (!state_->multi) {
    // Handed out as a failure at the next poll, like any request that found no network.
    t->arrived = true;
    t->answer.failure = "libcurl is not available";
  }
  state_->open.push_back(std::move(t));
  return request;
}

namespace {

bool Start(HttpState& s, Transfer& t) {
  CURL* e = curl_easy_init();
  if (!e) return false;
  t.headerList = curl_slist_append(nullptr, "Content-Type: application/json");
  t.headerList = curl_slist_append(t.headerList, "Expect:");
  for (const std::string& h : t.headers) t.headerList = curl_slist_append(t.headerList, h.c_str());
  curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);
  curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.body.c_str());
  curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(t.body.size()));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &detail::OnData);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, s.def.connectTimeoutMs);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, s.def.totalTimeoutMs);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // curl reads at most about a hundred buffers per poll: small ones keep a flood of data (a
  // runaway answer) from taking a frame's time.
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 4096L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "Quillmoor");
  // A proxy from the environment never sees what goes to this machine's own back-end.
  if (detail::IsLoopbackUrl(t.url)) curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
  if (curl_multi_add_handle(s.multi, e) != CURLM_OK) {
    curl_easy_cleanup(e);
    curl_slist_free_all(t.headerList);
    t.headerList = nullptr;
    return false;
  }
  t.easy = e;
  t.state = RequestState::Running;
  t.startPoll = s.polls;
  ++s.sent;
  return true;
}

void Finish(HttpState& s, Transfer& t, CURLcode code) {
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  s.Remove(t);
  t.arrived = true;
  t.answer.status = code == CURLE_OK ? status : 0;
  if (code == CURLE_OK) return;
  t.answer.body.clear();
  t.answer.timedOut = code == CURLE_OPERATION_TIMEDOUT;
  if (t.tooLong) {
    t.answer.failure =
        "the answer is longer than " + std::to_string(s.def.maxAnswerBytes) + " bytes";
  } else {
    t.answer.failure = curl_easy_strerror(code);
  }
}

void Transfer1(HttpState& s) {
  int running = 0;
  if (curl_multi_perform(s.multi, &running) != CURLM_OK) return;
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(s.multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    char* p = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &p);
    const CURLcode code = msg->data.result;
    if (p) Finish(s, *reinterpret_cast<Transfer*>(p), code);
  }
}

bool LaneBusy(const HttpState& s, const Transfer& t) {
  for (const auto& other : s.open) {
    if (other.get() == &t) return false;  // the first open request of its lane
    if (other->lane == t.lane) return true;
  }
  return false;
}

}  // namespace

// Involuntary context switches of the calling thread so far: a poll the scheduler interrupted
// measures the machine's load, not the client.
namespace {
long Preemptions() {
  rusage usage{};
  return ::getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_nivcsw : 0;
}
}  // namespace

void HttpClient::Poll() {
  HttpState& s = *state_;
  if (s.open.empty()) return;
  const long preemptedBefore = Preemptions();
  const auto begin = std::chrono::steady_clock::now();
  ++s.polls;

  // 1. Start the first open request of every lane that has none running.
  if (s.multi) {
    for (const auto& t : s.open) {
      if (t->state != RequestState::Queued || t->arrived || LaneBusy(s, *t)) continue;
      if (!Start(s, *t)) {
        t->arrived = true;
        t->answer.failure = "the request could not be started";
      }
    }
    // 2. Move data; note what ended.
    Transfer1(s);
    // 3. Repeatable runs: an answer that is due is waited for.
    if (s.def.repeatable) {
      for (const auto& t : s.open) {
        while (t->state == RequestState::Running && !t->arrived &&
               s.polls >= t->startPoll + static_cast<uint64_t>(s.def.answerFrames)) {
          int events = 0;
          curl_multi_poll(s.multi, nullptr, 0, 10, &events);
          Transfer1(s);
        }
      }
    }
  }

  // 4. Hand out the answers that arrived (and are due), in the order of posting.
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
  if (Preemptions() == preemptedBefore) s.pollMaxMs = std::max(s.pollMaxMs, ms);
}

}  // namespace qm::net
