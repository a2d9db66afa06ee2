// Reading the back-end's answers, apart from the transport: the envelope first (on any HTTP
// status: {"code":200,"data":{...}} or the error {"code","error","errorCode","errorMessage",
// "errorDetails"}), then the data of each call. Every read checks the type; an answer that does
// not fit is a "BadAnswer" error. Functions of the answer alone, so the fuzz target reads answers
// exactly as the client does, without a network.
#pragma once

#include <optional>
#include <string>

#include "platform/net/net.h"

namespace qm::net::detail {

inline constexpr char kLoginCall[] = "/Client/LoginWithCustomID";
inline constexpr char kStatisticsCall[] = "/Client/UpdatePlayerStatistics";
inline constexpr char kLeaderboardCall[] = "/Client/GetLeaderboard";
inline constexpr char kAroundPlayerCall[] = "/Client/GetLeaderboardAroundPlayer";
inline constexpr char kDisplayNameCall[] = "/Client/UpdateUserTitleDisplayName";
inline constexpr char kAvatarCall[] = "/Client/UpdateAvatarUrl";

// A call's result, or the error that stands in its place.
template <class T>
struct Answer {
  std::optional<T> result;
  ApiError error;  // meaningful when there is no result
};

// The ticket of a successful login goes to `sessionTicket`, and nowhere else.
Answer<LoginResult> ReadLoginAnswer(const HttpAnswer& answer, std::string& sessionTicket);
Answer<UpdatePlayerStatisticsResult> ReadStatisticsAnswer(const HttpAnswer& answer);
// `call` is kLeaderboardCall or kAroundPlayerCall: both answer a list of entries.
Answer<LeaderboardResult> ReadLeaderboardAnswer(const char* call, const HttpAnswer& answer);
Answer<UpdateUserTitleDisplayNameResult> ReadDisplayNameAnswer(const HttpAnswer& answer);
Answer<UpdateAvatarUrlResult> ReadAvatarAnswer(const HttpAnswer& answer);

}  // namespace qm::net::detail
