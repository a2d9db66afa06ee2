// Sections: the typed reader · the envelope · each call's data.
#include "platform/net/detail/answers.h"

#include <climits>
#include <nlohmann/json.hpp>

namespace qm::net::detail {
namespace {

using nlohmann::json;

// ---------------------------------------------------------------------------- the typed reader

// Every read checks the type; the first problem is kept and turns the answer into an error.
struct Reader {
  // Empty as long as the reads so far went well. After a problem the reads still return fallbacks,
  // so a caller can read on, but it must check this before it uses the values.
  std::string problem;

  // An explicit null counts as missing, which is a problem only for a required field. A parent
  // that is not an object is a problem even for an optional one. The pointer leads into `object`
  // and lives no longer than it does.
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
    // Optional means the field may be absent, not that it may have another type: a number here
    // fails the answer even when `required` is false.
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
    // Reached by values of another type, such as 1.5 or "7", and by whole numbers like 3000000000
    // that do not fit an int.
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
    // A missing profile is no problem and gives nullopt. One that is there but lacks its fields
    // still gives a model, with an empty PlayerId and no name or picture.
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

ApiError Unusable(const char* call, long status, std::string why) {
  ApiError e;
  e.call = call;
  e.httpStatus = status;
  // This name is set here and not by the back-end, so a report tells an unreadable answer from an
  // error the service sent.
  e.error = "BadAnswer";
  e.errorMessage = std::move(why);
  return e;
}

// -------------------------------------------------------------------------------- the envelope

// One text of an error's details: a text as it is, a number or flag as written. A list or object
// is not spelled out: printing one recurses once per level, and a deeply nested one from a
// faulty back-end would overflow the stack.
std::string DetailText(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_array()) return "(a list)";
  if (value.is_object()) return "(an object)";
  return value.dump();
}

// The answer's data object on success; otherwise the error, read from the envelope on any
// status, or why the answer is unusable. `data` points into `body`, so an envelope is read where
// it was opened, never copied.
struct Envelope {
  json body;
  // Null until Open has found a usable data object, which is how the readers below tell success
  // from failure. Copying an Envelope would leave the copy pointing into the first one's body, so
  // Open fills one in place.
  const json* data = nullptr;
  ApiError error;
};

void Open(const char* call, const HttpAnswer& answer, Envelope& out) {
  // A failed transfer is settled first, since there is then no envelope to read; status and body
  // are not looked at.
  if (!answer.failure.empty()) {
    out.error.call = call;
    out.error.error = "ConnectionError";
    out.error.errorMessage = answer.failure;
    out.error.timedOut = answer.timedOut;
    return;
  }
  // The last argument turns exceptions off: bad JSON comes back as a discarded value, which the
  // next line tests.
  out.body = json::parse(answer.body, nullptr, false);
  if (out.body.is_discarded() || !out.body.is_object()) {
    out.error = Unusable(call, answer.status, "the answer is not a JSON object");
    return;
  }
  Reader r;
  const int code = r.Int(out.body, "code", true);
  if (!r.problem.empty()) {
    out.error = Unusable(call, answer.status, r.problem);
    return;
  }
  // Both the code in the body and the HTTP status must be 200. A body with code 200 under HTTP 500
  // goes on to the error fields and, if it has no "errorCode", ends as BadAnswer.
  if (code == 200 && answer.status == 200) {
    const json* data = r.Field(out.body, "data", true);
    if (!data || !data->is_object()) {
      out.error = Unusable(call, answer.status, "'data' is missing or not an object");
      return;
    }
    out.data = data;
    return;
  }
  ApiError& e = out.error;
  e.call = call;
  e.httpStatus = answer.status;
  e.errorCode = r.Int(out.body, "errorCode", true);
  e.error = r.String(out.body, "error", false).value_or("");
  e.errorMessage = r.String(out.body, "errorMessage", false).value_or("");
  if (const json* details = r.Field(out.body, "errorDetails", false);
      details && details->is_object()) {
    for (const auto& [key, value] : details->items()) {
      // The key is entered even when its list is empty. {"Name": ["too short", "taken"]} gives two
      // texts, which Report prints as "; Name: too short taken".
      auto& texts = e.errorDetails[key];
      if (value.is_array()) {
        for (const json& t : value) texts.push_back(DetailText(t));
      } else {
        texts.push_back(DetailText(value));
      }
    }
  }
  // A malformed error envelope is replaced as a whole, so fields read before the problem, such as
  // the error's name, do not survive half-filled.
  if (!r.problem.empty()) out.error = Unusable(call, answer.status, r.problem);
}

// The result stays empty, and that is what the client tests before it takes the error.
template <class T>
Answer<T> Failed(const ApiError& error) {
  Answer<T> out;
  out.error = error;
  return out;
}

template <class T>
Answer<T> Succeeded(T result) {
  Answer<T> out;
  out.result = std::move(result);
  return out;
}

}  // namespace

// -------------------------------------------------------------------------- each call's data

Answer<LoginResult> ReadLoginAnswer(const HttpAnswer& answer, std::string& sessionTicket) {
  Envelope envelope;
  Open(kLoginCall, answer, envelope);
  if (!envelope.data) return Failed<LoginResult>(envelope.error);
  const json& data = *envelope.data;
  Reader r;
  LoginResult out;
  out.PlayFabId = r.String(data, "PlayFabId", true).value_or("");
  std::string ticket = r.String(data, "SessionTicket", true).value_or("");
  out.NewlyCreated = r.Bool(data, "NewlyCreated", false);
  // Without the payload the login still succeeds and simply has no profile.
  if (const json* payload = r.Field(data, "InfoResultPayload", false)) {
    out.PlayerProfile = r.Profile(*payload, "PlayerProfile");
  }
  // The status can be written as 200 because Open yields data for no other status.
  if (!r.problem.empty()) return Failed<LoginResult>(Unusable(kLoginCall, 200, r.problem));
  // The caller's string is set only after the whole answer has passed, so a refused answer leaves
  // it untouched.
  sessionTicket = std::move(ticket);
  return Succeeded(std::move(out));
}

Answer<UpdatePlayerStatisticsResult> ReadStatisticsAnswer(const HttpAnswer& answer) {
  Envelope envelope;
  Open(kStatisticsCall, answer, envelope);
  if (!envelope.data) return Failed<UpdatePlayerStatisticsResult>(envelope.error);
  // Open has checked that the data is an object; nothing inside it is needed.
  return Succeeded(UpdatePlayerStatisticsResult{});
}

Answer<LeaderboardResult> ReadLeaderboardAnswer(const char* call, const HttpAnswer& answer) {
  Envelope envelope;
  Open(call, answer, envelope);
  if (!envelope.data) return Failed<LeaderboardResult>(envelope.error);
  const json& data = *envelope.data;
  Reader r;
  LeaderboardResult out;
  out.Version = r.Int(data, "Version", false);
  const json* list = r.Field(data, "Leaderboard", true);
  // A missing list has already been noted by Field, so this adds the case of a wrong type. An
  // empty list is fine and gives an empty leaderboard.
  if (list && !list->is_array()) r.Fail("'Leaderboard' is not a list");
  if (list && list->is_array()) {
    for (const json& e : *list) {
      PlayerLeaderboardEntry entry;
      entry.PlayFabId = r.String(e, "PlayFabId", true).value_or("");
      entry.DisplayName = r.String(e, "DisplayName", false);
      entry.StatValue = r.Int(e, "StatValue", true);
      // INT_MAX is refused below along with negative places, because adding 1 to it would overflow
      // an int.
      entry.Position = r.Int(e, "Position", true);
      // A 0-based place: the game shows Position + 1.
      if (entry.Position < 0 || entry.Position == INT_MAX) r.Fail("'Position' is not a place");
      entry.Profile = r.Profile(e, "Profile");
      // Stops before the faulty entry is added. One bad entry refuses the whole list, since the
      // check after the loop then returns an error instead of the entries read so far.
      if (!r.problem.empty()) break;
      out.Leaderboard.push_back(std::move(entry));
    }
  }
  if (!r.problem.empty()) return Failed<LeaderboardResult>(Unusable(call, 200, r.problem));
  return Succeeded(std::move(out));
}

Answer<UpdateUserTitleDisplayNameResult> ReadDisplayNameAnswer(const HttpAnswer& answer) {
  Envelope envelope;
  Open(kDisplayNameCall, answer, envelope);
  if (!envelope.data) return Failed<UpdateUserTitleDisplayNameResult>(envelope.error);
  Reader r;
  UpdateUserTitleDisplayNameResult out;
  // Required, because the name in the answer is the whole content of the result; the empty
  // fallback does not get out, as the check below fails first.
  out.DisplayName = r.String(*envelope.data, "DisplayName", true).value_or("");
  if (!r.problem.empty()) {
    return Failed<UpdateUserTitleDisplayNameResult>(Unusable(kDisplayNameCall, 200, r.problem));
  }
  return Succeeded(std::move(out));
}

Answer<UpdateAvatarUrlResult> ReadAvatarAnswer(const HttpAnswer& answer) {
  Envelope envelope;
  Open(kAvatarCall, answer, envelope);
  if (!envelope.data) return Failed<UpdateAvatarUrlResult>(envelope.error);
  // As with statistics, a valid envelope with a data object is enough, and its fields are not
  // read.
  return Succeeded(UpdateAvatarUrlResult{});
}

}  // namespace qm::net::detail
