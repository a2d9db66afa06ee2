// The Client API's error names and numbers, and the JSON envelopes of answers.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace qm::backend {

enum class ApiError {
  InvalidParams,                          // 1000
  AccountNotFound,                        // 1001
  AccountBanned,                          // 1002
  InvalidTitleId,                         // 1004
  UserisNotValid,                         // 1030
  PlayerNotInGame,                        // 1033
  NameNotAvailable,                       // 1058
  InvalidRequest,                         // 1071
  NotAuthenticated,                       // 1074
  APINotEnabledForGameClientAccess,       // 1082
  NotAuthorized,                          // 1089
  InternalServerError,                    // 1110
  InvalidAPIEndpoint,                     // 1131
  InvalidContentType,                     // 1144
  StatisticNotFound,                      // 1195
  StatisticVersionClosedForWrites,        // 1197
  StatisticVersionInvalid,                // 1198
  APIClientRequestRateLimitExceeded,      // 1199
  DuplicateStatisticName,                 // 1253
  LeaderboardVersionNotAvailable,         // 1277
  RequestViewConstraintParamsNotAllowed,  // 1303
  StatisticValueAggregationOverflow,      // 1308
};

using ErrorDetails = std::map<std::string, std::vector<std::string>>;

[[nodiscard]] const char* ApiErrorName(ApiError error);
[[nodiscard]] int ApiErrorNumber(ApiError error);

// One answer: the HTTP status and the JSON body (always an envelope).
struct Reply {
  int httpStatus = 200;
  nlohmann::json body;
  int retryAfterSeconds = 0;  // > 0 adds Retry-After
  // The body already written out (the board pages); when set, `body` is unused.
  std::string text;
};

[[nodiscard]] Reply SuccessReply(nlohmann::json data);
[[nodiscard]] Reply ErrorReply(ApiError error, std::string message, ErrorDetails details = {},
                               int httpStatus = 400);
[[nodiscard]] Reply ThrottledReply(
    int retryAfterSeconds, std::string message = "Too many requests for this session; retry later");

}  // namespace qm::backend
