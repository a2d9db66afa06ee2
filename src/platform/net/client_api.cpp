// Sections: reading answers · requests as JSON · the calls.
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/net/net.h"

namespace qm::net {
namespace {

using nlohmann::json;

constexpr int kNotAuthenticated = 1074;
constexpr int kInvalidSessionTicket = 1100;

// ----------------------------------------------------------------------------- reading answers

// Every read checks the type; a wrong one turns the whole answer into a BadAnswer error.
struct Reader {
  std::string problem;

  const json* Field(const json& object, const char* name, bool required) {
    if (!object.is_object()) {
      Fail(std::string("expected an object around '") + name + "'");
      return nullptr;
    }
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) {
      if (required) Fail(std::string("'") + name + "' is missing");
      return nullptr;
    }
    return &*it;
  }
  std::optional<std::string> String(const json& object, const char* name, bool required) {
    const json* v = Field(object, name, required);
    if (!v) return std::nullopt;
    if (!v->is_string()) {
      Fail(std::string("'") + name + "' is not a text");
      return std::nullopt;
    }
    return v->get<std::string>();
  }
  int Int(const json& object, const char* name, bool required, int fallback = 0) {
    const json* v = Field(object, name, required);
    if (!v) return fallback;
    if (v->is_number_integer()) {
      const auto n = v->get<long long>();
      if (n >= INT_MIN && n <= INT_MAX) return static_cast<int>(n);
    } else if (v->is_number_unsigned()) {
      const auto n = v->get<unsigned long long>();
      if (n <= static_cast<unsigned long long>(INT_MAX)) return static_cast<int>(n);
    }
    Fail(std::string("'") + name + "' is not a 32-bit whole number");
    return fallback;
  }
  bool Bool(const json& object, const char* name, bool required) {
    const json* v = Field(object, name, required);
    if (!v) return false;
    if (!v->is_boolean()) {
      Fail(std::string("'") + name + "' is not true or false");
      return false;
    }
    return v->get<bool>();
  }
  std::optional<PlayerProfileModel> Profile(const json& object, const char* name) {
    const json* v = Field(object, name, false);
    if (!v) return std::nullopt;
    if (!v->is_object()) {
      Fail(std::string("'") + name + "' is not an object");
      return std::nullopt;
    }
    PlayerProfileModel p;
    p.PlayerId = String(*v, "PlayerId", false).value_or("");
    p.DisplayName = String(*v, "DisplayName", false);
    p.AvatarUrl = String(*v, "AvatarUrl", false);
    return p;
  }
  void Fail(std::string why) {
    if (problem.empty()) problem = std::move(why);
  }
};

LoginResult ReadLogin(const json& data, Reader& r) {
  LoginResult out;
  out.PlayFabId = r.String(data, "PlayFabId", true).value_or("");
  (void)r.String(data, "SessionTicket", true);
  out.NewlyCreated = r.Bool(data, "NewlyCreated", false);
  if (const json* payload = r.Field(data, "InfoResultPayload", false)) {
    out.PlayerProfile = r.Profile(*payload, "PlayerProfile");
  }
  return out;
}

LeaderboardResult ReadLeaderboard(const json& data, Reader& r) {
  LeaderboardResult out;
  out.Version = r.Int(data, "Version", false);
  const json* list = r.Field(data, "Leaderboard", true);
  if (!list) return out;
  if (!list->is_array()) {
    r.Fail("'Leaderboard' is not a list");
    return out;
  }
  for (const json& e : *list) {
    PlayerLeaderboardEntry entry;
    entry.PlayFabId = r.String(e, "PlayFabId", true).value_or("");
    entry.DisplayName = r.String(e, "DisplayName", false);
    entry.StatValue = r.Int(e, "StatValue", true);
    entry.Position = r.Int(e, "Position", true);
    entry.Profile = r.Profile(e, "Profile");
    if (!r.problem.empty()) return out;
    out.Leaderboard.push_back(std::move(entry));
  }
  return out;
}

// ------------------------------------------------------------------------- requests as JSON

json Constraints(const PlayerProfileViewConstraints& c) {
  json out = json::object();
  if (c.ShowDisplayName) out["ShowDisplayName"] = true;
  if (c.ShowAvatarUrl) out["ShowAvatarUrl"] = true;
  return out;
}

ApiError Unusable(const char* call, long status, std::string why) {
  ApiError e;
  e.call = call;
  e.httpStatus = status;
  e.error = "BadAnswer";
  e.errorMessage = std::move(why);
  return e;
}

}  // namespace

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
  if (loggedIn_) return LoginState::LoggedIn;
  return *loginsInFlight_ > 0 ? LoginState::LoggingIn : LoginState::LoggedOut;
}

void ClientApi::SessionLost(const ApiError& error) {
  if (error.errorCode != kNotAuthenticated && error.errorCode != kInvalidSessionTicket) return;
  loggedIn_ = false;
  sessionTicket_.clear();
}

ApiCall ClientApi::Send(const char* call, std::string body, bool needsTicket, DataHandler onData,
                        ErrorHandler onError) {
  std::vector<std::string> headers;
  if (needsTicket) headers.push_back("X-Authorization: " + sessionTicket_);
  std::weak_ptr<char> alive = alive_;
  auto handler = [this, alive, call, onData = std::move(onData),
                  onError = std::move(onError)](const HttpAnswer& answer) {
    if (alive.expired()) return;
    auto fail = [&](const ApiError& e) {
      SessionLost(e);
      if (onError) onError(e);
    };
    if (!answer.failure.empty()) {
      ApiError e;
      e.call = call;
      e.error = "ConnectionError";
      e.errorMessage = answer.failure;
      e.timedOut = answer.timedOut;
      fail(e);
      return;
    }
    const json body = json::parse(answer.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
      fail(Unusable(call, answer.status, "the answer is not a JSON object"));
      return;
    }
    Reader r;
    const int code = r.Int(body, "code", true);
    if (!r.problem.empty()) {
      fail(Unusable(call, answer.status, r.problem));
      return;
    }
    if (code == 200 && answer.status == 200) {
      const json* data = r.Field(body, "data", true);
      if (!data || !data->is_object()) {
        fail(Unusable(call, answer.status, "'data' is missing or not an object"));
        return;
      }
      onData(data);
      return;
    }
    ApiError e;
    e.call = call;
    e.httpStatus = answer.status;
    e.errorCode = r.Int(body, "errorCode", true);
    e.error = r.String(body, "error", false).value_or("");
    e.errorMessage = r.String(body, "errorMessage", false).value_or("");
    if (const json* details = r.Field(body, "errorDetails", false);
        details && details->is_object()) {
      for (const auto& [key, value] : details->items()) {
        auto& texts = e.errorDetails[key];
        if (value.is_array()) {
          for (const json& t : value)
            texts.push_back(t.is_string() ? t.get<std::string>() : t.dump());
        } else {
          texts.push_back(value.is_string() ? value.get<std::string>() : value.dump());
        }
      }
    }
    if (!r.problem.empty()) {
      fail(Unusable(call, answer.status, r.problem));
      return;
    }
    fail(e);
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
  if (!info.empty()) body["InfoRequestParameters"] = std::move(info);
  ++*loginsInFlight_;
  constexpr const char* kCall = "/Client/LoginWithCustomID";
  // The count of logins in flight falls however the call ends, also when it is dropped.
  auto inFlight =
      std::shared_ptr<void>(nullptr, [counter = loginsInFlight_](void*) { --*counter; });
  return Send(
      kCall, body.dump(), false,
      [this, inFlight, onResult = std::move(onResult), onError](const void* data) mutable {
        const json& d = *static_cast<const json*>(data);
        Reader r;
        LoginResult result = ReadLogin(d, r);
        if (!r.problem.empty()) {
          inFlight.reset();
          if (onError) onError(Unusable(kCall, 200, r.problem));
          return;
        }
        sessionTicket_ = d["SessionTicket"].get<std::string>();
        loggedIn_ = true;
        inFlight.reset();
        if (onResult) onResult(result);
      },
      [inFlight, onError](const ApiError& e) mutable {
        inFlight.reset();
        if (onError) onError(e);
      });
}

ApiCall ClientApi::UpdatePlayerStatistics(const UpdatePlayerStatisticsRequest& request,
                                          ResultHandler<UpdatePlayerStatisticsResult> onResult,
                                          ErrorHandler onError) {
  json list = json::array();
  for (const StatisticUpdate& s : request.Statistics) {
    list.push_back({{"StatisticName", s.StatisticName}, {"Value", s.Value}});
  }
  return Send(
      "/Client/UpdatePlayerStatistics", json{{"Statistics", std::move(list)}}.dump(), true,
      [onResult = std::move(onResult)](const void*) {
        if (onResult) onResult(UpdatePlayerStatisticsResult{});
      },
      std::move(onError));
}

namespace {
template <class Fn>
auto LeaderboardData(const char* call, Fn onResult, ErrorHandler onError) {
  return [call, onResult = std::move(onResult), onError](const void* data) {
    Reader r;
    LeaderboardResult result = ReadLeaderboard(*static_cast<const json*>(data), r);
    if (!r.problem.empty()) {
      if (onError) onError(Unusable(call, 200, r.problem));
      return;
    }
    if (onResult) onResult(result);
  };
}
}  // namespace

ApiCall ClientApi::GetLeaderboard(const GetLeaderboardRequest& request,
                                  ResultHandler<LeaderboardResult> onResult, ErrorHandler onError) {
  json body = {{"StatisticName", request.StatisticName},
               {"StartPosition", request.StartPosition},
               {"MaxResultsCount", request.MaxResultsCount}};
  if (request.ProfileConstraints)
    body["ProfileConstraints"] = Constraints(*request.ProfileConstraints);
  constexpr const char* kCall = "/Client/GetLeaderboard";
  return Send(kCall, body.dump(), true, LeaderboardData(kCall, std::move(onResult), onError),
              onError);
}

ApiCall ClientApi::GetLeaderboardAroundPlayer(const GetLeaderboardAroundPlayerRequest& request,
                                              ResultHandler<LeaderboardResult> onResult,
                                              ErrorHandler onError) {
  json body = {{"StatisticName", request.StatisticName},
               {"MaxResultsCount", request.MaxResultsCount}};
  if (request.ProfileConstraints)
    body["ProfileConstraints"] = Constraints(*request.ProfileConstraints);
  constexpr const char* kCall = "/Client/GetLeaderboardAroundPlayer";
  return Send(kCall, body.dump(), true, LeaderboardData(kCall, std::move(onResult), onError),
              onError);
}

ApiCall ClientApi::UpdateUserTitleDisplayName(
    const UpdateUserTitleDisplayNameRequest& request,
    ResultHandler<UpdateUserTitleDisplayNameResult> onResult, ErrorHandler onError) {
  constexpr const char* kCall = "/Client/UpdateUserTitleDisplayName";
  return Send(
      kCall, json{{"DisplayName", request.DisplayName}}.dump(), true,
      [onResult = std::move(onResult), onError](const void* data) {
        Reader r;
        UpdateUserTitleDisplayNameResult result;
        result.DisplayName =
            r.String(*static_cast<const json*>(data), "DisplayName", true).value_or("");
        if (!r.problem.empty()) {
          if (onError) onError(Unusable(kCall, 200, r.problem));
          return;
        }
        if (onResult) onResult(result);
      },
      onError);
}

ApiCall ClientApi::UpdateAvatarUrl(const UpdateAvatarUrlRequest& request,
                                   ResultHandler<UpdateAvatarUrlResult> onResult,
                                   ErrorHandler onError) {
  return Send(
      "/Client/UpdateAvatarUrl", json{{"ImageUrl", request.ImageUrl}}.dump(), true,
      [onResult = std::move(onResult)](const void*) {
        if (onResult) onResult(UpdateAvatarUrlResult{});
      },
      std::move(onError));
}

}  // namespace qm::net
