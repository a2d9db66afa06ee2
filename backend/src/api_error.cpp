/*
 * Turns an ApiError, or a plain success, into the Reply whose JSON envelope a client reads. One
 * constant table gives each error its name and number, and ErrorReply joins that entry with a word
 * for the HTTP status. ThrottledReply builds on ErrorReply and adds the waiting time. Nothing here
 * keeps state between calls.
 */
#include "api_error.h"

#include <array>

namespace qm::backend {
namespace {

struct ErrorInfo {
  const char* name;
  int number;
};

// Indexed by ApiError; the numbers are the service's own.
constexpr std::array<ErrorInfo, 22> kErrors = {{
    {"InvalidParams", 1000},
    {"AccountNotFound", 1001},
    {"AccountBanned", 1002},
    {"InvalidTitleId", 1004},
    {"UserisNotValid", 1030},
    {"PlayerNotInGame", 1033},
    {"NameNotAvailable", 1058},
    {"InvalidRequest", 1071},
    {"NotAuthenticated", 1074},
    {"APINotEnabledForGameClientAccess", 1082},
    {"NotAuthorized", 1089},
    {"InternalServerError", 1110},
    {"InvalidAPIEndpoint", 1131},
    {"InvalidContentType", 1144},
    {"StatisticNotFound", 1195},
    {"StatisticVersionClosedForWrites", 1197},
    {"StatisticVersionInvalid", 1198},
    {"APIClientRequestRateLimitExceeded", 1199},
    {"DuplicateStatisticName", 1253},
    {"LeaderboardVersionNotAvailable", 1277},
    {"RequestViewConstraintParamsNotAllowed", 1303},
    {"StatisticValueAggregationOverflow", 1308},
}};
// The table is indexed by the enumerator's position: the last one is 21, so 22 rows are needed. A
// new error needs its enumerator and its row at the same place, and the array length raised by
// one.
static_assert(static_cast<std::size_t>(ApiError::StatisticValueAggregationOverflow) + 1 ==
              kErrors.size());

const char* StatusWord(int httpStatus) {
  switch (httpStatus) {
    case 200:
      return "OK";
    case 400:
      return "BadRequest";
    case 401:
      return "Unauthorized";
    case 404:
      return "NotFound";
    case 413:
      return "PayloadTooLarge";
    case 429:
      return "TooManyRequests";
    case 500:
      return "InternalServerError";
    // The statuses 408, 431 and 501, used when the server refuses a request itself, end here.
    default:
      return "Error";
  }
}

}  // namespace

const char* ApiErrorName(ApiError error) { return kErrors[static_cast<std::size_t>(error)].name; }

int ApiErrorNumber(ApiError error) { return kErrors[static_cast<std::size_t>(error)].number; }

Reply SuccessReply(nlohmann::json data) {
  Reply reply;
  reply.body = {{"code", 200}, {"status", "OK"}, {"data", std::move(data)}};
  return reply;
}

Reply ErrorReply(ApiError error, std::string message, ErrorDetails details, int httpStatus) {
  Reply reply;
  reply.httpStatus = httpStatus;
  reply.body = {{"code", httpStatus},
                {"status", StatusWord(httpStatus)},
                {"error", ApiErrorName(error)},
                {"errorCode", ApiErrorNumber(error)},
                {"errorMessage", std::move(message)}};
  if (!details.empty()) {
    nlohmann::json detailJson = nlohmann::json::object();
    for (auto& [key, texts] : details) detailJson[key] = texts;
    reply.body["errorDetails"] = std::move(detailJson);
  }
  return reply;
}

Reply ThrottledReply(int retryAfterSeconds, std::string message) {
  Reply reply =
      ErrorReply(ApiError::APIClientRequestRateLimitExceeded, std::move(message), {}, 429);
  // The wait goes out twice: in the body, and through the Reply field that becomes the Retry-After
  // header.
  reply.body["retryAfterSeconds"] = retryAfterSeconds;
  reply.retryAfterSeconds = retryAfterSeconds;
  return reply;
}

}  // namespace qm::backend
