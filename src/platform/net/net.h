// The network: an asynchronous HTTP client on one libcurl multi handle, polled once per frame at
// frame begin and never waiting (except in repeatable headless runs, see HttpClientDef), and the
// back-end's Client API on top of it: typed requests and results, the answer's envelope read
// on any HTTP status, an error report without tickets or ids. No JSON leaves this module.
//
// Sections: HttpClient (requests, handles, figures) · ClientApi (calls, results, errors).
//
// Wiring (the app):
//   auto& http = engine.AddService<net::HttpClient>(net::HttpClientDef{.repeatable = headless});
//   auto& api = engine.AddService<net::ClientApi>(http, net::ClientApiDef{.baseUrl = url, .titleId
//   = id}); api.LoginWithCustomID(request, onResult, onError) -> net::ApiCall (dropping it cancels
//   it)
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace qm::net {

// -------------------------------------------------------------------------------- HttpClient

enum class RequestState { Queued, Running, Done, Failed };

struct HttpAnswer {
  long status = 0;   // HTTP status; 0 when no answer arrived
  std::string body;  // at most HttpClientDef::maxAnswerBytes
  bool timedOut = false;
  std::string failure;  // why no usable answer arrived; empty when one did
};

struct HttpClientDef {
  long connectTimeoutMs = 3000;          // milliseconds for the TCP and TLS handshakes
  long totalTimeoutMs = 8000;            // milliseconds for the whole request
  std::size_t maxAnswerBytes = 1 << 20;  // bytes; a longer answer fails the request
  // Repeatable runs (seeded headless): every answer is handed out exactly `answerFrames`
  // polls after its request started, waiting for the network if need be. Otherwise answers are
  // handed out as soon as they arrive and a poll never waits.
  bool repeatable = false;
  int answerFrames = 2;
};

namespace detail {
struct Transfer;
struct HttpState;
}  // namespace detail

using HttpHandler = std::function<void(const HttpAnswer&)>;

// One request. Dropping the handle before its answer was handed out cancels the request; its
// handler then never runs.
class HttpRequest {
 public:
  HttpRequest() = default;
  HttpRequest(HttpRequest&&) noexcept;
  HttpRequest& operator=(HttpRequest&&) noexcept;
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;
  ~HttpRequest();

  RequestState state() const;
  bool finished() const { return state() == RequestState::Done || state() == RequestState::Failed; }
  // The answer, once finished.
  const HttpAnswer& answer() const;
  void Cancel();

 private:
  friend class HttpClient;
  std::shared_ptr<detail::Transfer> transfer_;
  std::weak_ptr<detail::HttpState> client_;
};

class HttpClient : public Service {
 public:
  explicit HttpClient(const HttpClientDef& def = {});
  ~HttpClient() override;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // A JSON POST. Requests of one lane (one back-end) go one at a time, in the order posted.
  // The handler runs on the main thread, inside Poll.
  [[nodiscard]] HttpRequest PostJson(const std::string& lane, const std::string& url,
                                     std::string body, std::vector<std::string> headers,
                                     HttpHandler handler);

  // Starts what may start, moves data, hands out finished answers. Does nothing, and allocates
  // nothing, while no request is open.
  void Poll();
  void OnFrameBegin() override { Poll(); }

  // Figures for the run summary.
  int requestsSent() const;
  int requestsFailed() const;
  int requestsTimedOut() const;
  // The longest Poll so far that the scheduler did not interrupt, milliseconds (a waiting poll
  // counts: waiting is a voluntary switch).
  double pollMaxMs() const;
  int openRequests() const;  // queued or running, not yet handed out
  bool usable() const;       // false when libcurl could not be set up

 private:
  std::shared_ptr<detail::HttpState> state_;
};

// --------------------------------------------------------------------------------- ClientApi

struct ClientApiDef {
  std::string baseUrl;  // "https://TITLE.playfabapi.com" or "http://127.0.0.1:PORT"
  std::string titleId;  // sent with every login; may be empty for the local back-end
};

// An error answer of the back-end, or a request that brought no usable answer.
struct ApiError {
  std::string call;          // "/Client/LoginWithCustomID"
  long httpStatus = 0;       // 0 when no answer arrived
  std::string error;         // "AccountNotFound"; "ConnectionError" or "BadAnswer" from us
  int errorCode = 0;         // 1001; 0 for our own kinds
  std::string errorMessage;  // the back-end's text, or why the answer was unusable
  std::map<std::string, std::vector<std::string>> errorDetails;
  bool timedOut = false;
  // One line: call, error name and number, message and details. Never holds a ticket or id.
  std::string Report() const;
};

struct PlayerProfileViewConstraints {
  bool ShowDisplayName = false;
  bool ShowAvatarUrl = false;
};

struct PlayerProfileModel {
  std::string PlayerId;
  std::optional<std::string> DisplayName;
  std::optional<std::string> AvatarUrl;
};

struct LoginWithCustomIDRequest {
  std::string CustomId;
  bool CreateAccount = false;
  bool GetPlayerProfile = false;                                   // InfoRequestParameters
  std::optional<PlayerProfileViewConstraints> ProfileConstraints;  // InfoRequestParameters
};
struct LoginResult {
  std::string PlayFabId;
  bool NewlyCreated = false;
  std::optional<PlayerProfileModel> PlayerProfile;  // InfoResultPayload.PlayerProfile
};

struct StatisticUpdate {
  std::string StatisticName;
  int Value = 0;
};
struct UpdatePlayerStatisticsRequest {
  std::vector<StatisticUpdate> Statistics;
};
struct UpdatePlayerStatisticsResult {};

struct PlayerLeaderboardEntry {
  std::string PlayFabId;
  std::optional<std::string> DisplayName;
  int StatValue = 0;
  int Position = 0;  // 0-based over the whole board
  std::optional<PlayerProfileModel> Profile;
};
struct GetLeaderboardRequest {
  std::string StatisticName;
  int StartPosition = 0;
  int MaxResultsCount = 10;
  std::optional<PlayerProfileViewConstraints> ProfileConstraints;
};
struct GetLeaderboardAroundPlayerRequest {
  std::string StatisticName;
  int MaxResultsCount = 1;
  std::optional<PlayerProfileViewConstraints> ProfileConstraints;
};
struct LeaderboardResult {
  std::vector<PlayerLeaderboardEntry> Leaderboard;
  int Version = 0;
};

struct UpdateUserTitleDisplayNameRequest {
  std::string DisplayName;
};
struct UpdateUserTitleDisplayNameResult {
  std::string DisplayName;
};

struct UpdateAvatarUrlRequest {
  std::string ImageUrl;
};
struct UpdateAvatarUrlResult {};

// A call in flight. Dropping it before its answer arrives cancels it: no handler runs.
class ApiCall {
 public:
  ApiCall() = default;
  explicit ApiCall(HttpRequest request) : request_(std::move(request)) {}
  bool finished() const {
    return request_.state() != RequestState::Queued && request_.state() != RequestState::Running;
  }

 private:
  HttpRequest request_;
};

template <class T>
using ResultHandler = std::function<void(const T&)>;
using ErrorHandler = std::function<void(const ApiError&)>;

enum class LoginState { LoggedOut, LoggingIn, LoggedIn };

class ClientApi : public Service {
 public:
  ClientApi(HttpClient& http, ClientApiDef def);

  // True after a successful login until the back-end says the session is gone (1074, 1100).
  bool IsClientLoggedIn() const { return loggedIn_; }
  bool loginInFlight() const { return *loginsInFlight_ > 0; }
  LoginState loginState() const;
  const std::string& baseUrl() const { return def_.baseUrl; }

  [[nodiscard]] ApiCall LoginWithCustomID(const LoginWithCustomIDRequest& request,
                                          ResultHandler<LoginResult> onResult,
                                          ErrorHandler onError);
  [[nodiscard]] ApiCall UpdatePlayerStatistics(const UpdatePlayerStatisticsRequest& request,
                                               ResultHandler<UpdatePlayerStatisticsResult> onResult,
                                               ErrorHandler onError);
  [[nodiscard]] ApiCall GetLeaderboard(const GetLeaderboardRequest& request,
                                       ResultHandler<LeaderboardResult> onResult,
                                       ErrorHandler onError);
  [[nodiscard]] ApiCall GetLeaderboardAroundPlayer(const GetLeaderboardAroundPlayerRequest& request,
                                                   ResultHandler<LeaderboardResult> onResult,
                                                   ErrorHandler onError);
  [[nodiscard]] ApiCall UpdateUserTitleDisplayName(
      const UpdateUserTitleDisplayNameRequest& request,
      ResultHandler<UpdateUserTitleDisplayNameResult> onResult, ErrorHandler onError);
  [[nodiscard]] ApiCall UpdateAvatarUrl(const UpdateAvatarUrlRequest& request,
                                        ResultHandler<UpdateAvatarUrlResult> onResult,
                                        ErrorHandler onError);

 private:
  // Reads an answer (detail/answers.h) and hands its result on; gives back the error if any.
  using AnswerHandler = std::function<std::optional<ApiError>(const HttpAnswer&)>;
  ApiCall Send(const char* call, std::string body, bool needsTicket, AnswerHandler onAnswer,
               ErrorHandler onError);
  void SessionLost(const ApiError& error);

  HttpClient& http_;
  ClientApiDef def_;
  std::string sessionTicket_;  // never logged
  bool loggedIn_ = false;
  std::shared_ptr<int> loginsInFlight_ = std::make_shared<int>(0);
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace qm::net
