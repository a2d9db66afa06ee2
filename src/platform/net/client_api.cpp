// Sections: requests as JSON · the calls. The answers are read in detail/answers.cpp.
#include <nlohmann/json.hpp>

#include "platform/net/detail/answers.h"
#include "platform/net/net.h"

namespace qm::net {
namespace {

using nlohmann::json;
using namespace detail;

// An error with either of these two codes ends the login; see SessionLost.
constexpr int kNotAuthenticated = 1074;
constexpr int kInvalidSessionTicket = 1100;

// ------------------------------------------------------------------------- requests as JSON

json Constraints(const PlayerProfileViewConstraints& c) {
  // Starts as an object rather than null, so with both flags off the result is {}. A flag that is
  // off is left out, not sent as false.
  json out = json::object();
  if (c.ShowDisplayName) out["ShowDisplayName"] = true;
  if (c.ShowAvatarUrl) out["ShowAvatarUrl"] = true;
  return out;
}

}  // namespace

// Parts that are zero or empty are left out. An error "BadAnswer" with no code, status 200 and the
// message "m" reads "failed: BadAnswer (HTTP 200): m" after the call's name.
std::string ApiError::Report() const {
  std::string out = call + " failed: " + (error.empty() ? std::string("UnknownError") : error);
  if (errorCode != 0) out += " " + std::to_string(errorCode);
  if (httpStatus != 0) out += " (HTTP " + std::to_string(httpStatus) + ")";
  if (!errorMessage.empty()) out += ": " + errorMessage;
  for (const auto& [key, texts] : errorDetails) {
    out += "; " + key + ":";
    for (const std::string& t : texts) out += " " + t;
  }
  return out;
}

// ---------------------------------------------------------------------------------- the calls

ClientApi::ClientApi(HttpClient& http, ClientApiDef def) : http_(http), def_(std::move(def)) {
  while (!def_.baseUrl.empty() && def_.baseUrl.back() == '/') def_.baseUrl.pop_back();
}

LoginState ClientApi::loginState() const {
  // Being logged in wins over a login in flight, so a second login during a session still reports
  // LoggedIn.
  if (loggedIn_) return LoginState::LoggedIn;
  return *loginsInFlight_ > 0 ? LoginState::LoggingIn : LoginState::LoggedOut;
}

// Send passes every error through here, and codes other than the two above leave the session as it
// is.
void ClientApi::SessionLost(const ApiError& error) {
  if (error.errorCode != kNotAuthenticated && error.errorCode != kInvalidSessionTicket) return;
  loggedIn_ = false;
  sessionTicket_.clear();
}

ApiCall ClientApi::Send(const char* call, std::string body, bool needsTicket,
                        AnswerHandler onAnswer, ErrorHandler onError) {
  std::vector<std::string> headers;
  // The ticket is copied into the header now, so a later login or a lost session does not alter a
  // request already handed over.
  if (needsTicket) headers.push_back("X-Authorization: " + sessionTicket_);
  std::weak_ptr<char> alive = alive_;
  auto handler = [this, alive, onAnswer = std::move(onAnswer),
                  onError = std::move(onError)](const HttpAnswer& answer) {
    // The handler holds a bare this, and an answer may arrive after the client is gone. The weak
    // copy of alive_ tells, and then neither the members nor the caller's handlers are touched.
    if (alive.expired()) return;
    if (const std::optional<ApiError> error = onAnswer(answer)) {
      // The session is updated before the caller hears of the error, so an onError that asks for
      // the login state or starts a new login does not see the old ticket. No member is used after
      // onError returns.
      SessionLost(*error);
      if (onError) onError(*error);
    }
  };
  return ApiCall(http_.PostJson(def_.baseUrl, def_.baseUrl + call, std::move(body),
                                std::move(headers), std::move(handler)));
}

ApiCall ClientApi::LoginWithCustomID(const LoginWithCustomIDRequest& request,
                                     ResultHandler<LoginResult> onResult, ErrorHandler onError) {
  json body = {{"TitleId", def_.titleId},
               {"CustomId", request.CustomId},
               {"CreateAccount", request.CreateAccount}};
  json info = json::object();
  if (request.GetPlayerProfile) info["GetPlayerProfile"] = true;
  if (request.ProfileConstraints)
    info["ProfileConstraints"] = Constraints(*request.ProfileConstraints);
  // The key is sent only when the caller asked for something extra.
  if (!info.empty()) body["InfoRequestParameters"] = std::move(info);
  // The guard below is a null shared_ptr, which still runs its deleter when the last copy goes.
  // Both handlers passed to Send hold a copy, and the deleter captures the pointer to the count
  // instead of this.
  ++*loginsInFlight_;
  // The count of logins in flight falls however the call ends, also when it is dropped.
  auto inFlight =
      std::shared_ptr<void>(nullptr, [counter = loginsInFlight_](void*) { --*counter; });
  return Send(
      kLoginCall, body.dump(), false,
      [this, inFlight, onResult = std::move(onResult)](
          const HttpAnswer& answer) mutable -> std::optional<ApiError> {
        std::string ticket;
        Answer<LoginResult> read = ReadLoginAnswer(answer, ticket);
        // Leaving here keeps sessionTicket_ and loggedIn_ as they were, so a failed second login
        // does not by itself end a running session; only the codes in SessionLost do.
        if (!read.result) return read.error;
        sessionTicket_ = std::move(ticket);
        loggedIn_ = true;
        inFlight.reset();
        if (onResult) onResult(*read.result);
        return std::nullopt;
      },
      [inFlight, onError = std::move(onError)](const ApiError& e) mutable {
        inFlight.reset();
        if (onError) onError(e);
      });
}

namespace {
// The handler of an answer: reads it with `read` and hands the result on, or gives the error back.
template <class T, class Read>
auto Deliver(Read read, ResultHandler<T> onResult) {
  // The answer is read even when onResult is empty, so a failure still reaches Send and from there
  // SessionLost and onError.
  return
      [read, onResult = std::move(onResult)](const HttpAnswer& answer) -> std::optional<ApiError> {
        Answer<T> a = read(answer);
        if (!a.result) return a.error;
        if (onResult) onResult(*a.result);
        return std::nullopt;
      };
}
}  // namespace

ApiCall ClientApi::UpdatePlayerStatistics(const UpdatePlayerStatisticsRequest& request,
                                          ResultHandler<UpdatePlayerStatisticsResult> onResult,
                                          ErrorHandler onError) {
  // Made an array up front, so a request without statistics sends [] and not null.
  json list = json::array();
  for (const StatisticUpdate& s : request.Statistics) {
    // The library turns a brace list into an object when its elements are all pairs that begin
    // with a text, so this appends one object with two keys.
    list.push_back({{"StatisticName", s.StatisticName}, {"Value", s.Value}});
  }
  return Send(kStatisticsCall, json{{"Statistics", std::move(list)}}.dump(), true,
              Deliver<UpdatePlayerStatisticsResult>(ReadStatisticsAnswer, std::move(onResult)),
              std::move(onError));
}

ApiCall ClientApi::GetLeaderboard(const GetLeaderboardRequest& request,
                                  ResultHandler<LeaderboardResult> onResult, ErrorHandler onError) {
  json body = {{"StatisticName", request.StatisticName},
               {"StartPosition", request.StartPosition},
               {"MaxResultsCount", request.MaxResultsCount}};
  // Without constraints the key is absent; constraints with both flags off are sent as {}.
  if (request.ProfileConstraints)
    body["ProfileConstraints"] = Constraints(*request.ProfileConstraints);
  // One reader serves both leaderboard calls, so the lambda binds the call's name for it to put
  // into errors. GetLeaderboardAroundPlayer does the same with its own name.
  return Send(kLeaderboardCall, body.dump(), true,
              Deliver<LeaderboardResult>(
                  [](const HttpAnswer& a) { return ReadLeaderboardAnswer(kLeaderboardCall, a); },
                  std::move(onResult)),
              std::move(onError));
}

ApiCall ClientApi::GetLeaderboardAroundPlayer(const GetLeaderboardAroundPlayerRequest& request,
                                              ResultHandler<LeaderboardResult> onResult,
                                              ErrorHandler onError) {
  json body = {{"StatisticName", request.StatisticName},
               {"MaxResultsCount", request.MaxResultsCount}};
  if (request.ProfileConstraints)
    body["ProfileConstraints"] = Constraints(*request.ProfileConstraints);
  return Send(kAroundPlayerCall, body.dump(), true,
              Deliver<LeaderboardResult>(
                  [](const HttpAnswer& a) { return ReadLeaderboardAnswer(kAroundPlayerCall, a); },
                  std::move(onResult)),
              std::move(onError));
}

ApiCall ClientApi::UpdateUserTitleDisplayName(
    const UpdateUserTitleDisplayNameRequest& request,
    ResultHandler<UpdateUserTitleDisplayNameResult> onResult, ErrorHandler onError) {
  // dump() throws on text that is not valid UTF-8, so the display name must be valid by the time
  // it gets here. The name in the result is the one in the answer, not a copy of the request's.
  return Send(kDisplayNameCall, json{{"DisplayName", request.DisplayName}}.dump(), true,
              Deliver<UpdateUserTitleDisplayNameResult>(ReadDisplayNameAnswer, std::move(onResult)),
              std::move(onError));
}

ApiCall ClientApi::UpdateAvatarUrl(const UpdateAvatarUrlRequest& request,
                                   ResultHandler<UpdateAvatarUrlResult> onResult,
                                   ErrorHandler onError) {
  // The result holds nothing read from the answer; that onResult runs at all is the news that the
  // change went through.
  return Send(kAvatarCall, json{{"ImageUrl", request.ImageUrl}}.dump(), true,
              Deliver<UpdateAvatarUrlResult>(ReadAvatarAnswer, std::move(onResult)),
              std::move(onError));
}

}  // namespace qm::net
