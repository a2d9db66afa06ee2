// The answers the game's back-end client reads, as the back-end sends them. The input is one
// answer: a first line "<call> <HTTP status>" ("/Client/GetLeaderboard 200") and the body after
// it. The answer is read exactly as the client reads it, and a board's entries become the lines
// the leaderboard window draws. Any answer gives a result or an error, never a crash; a result
// holds only what the reader promises.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/net/detail/answers.h"
#include "profile/leaderboard_line.h"

namespace {

using namespace qm::net;
using namespace qm::net::detail;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// A failed read names its call.
template <class T>
void CheckError(const Answer<T>& a, const char* call) {
  if (a.result) return;
  Check(a.error.call == call);
  (void)a.error.Report();
}

void ReadBoard(const char* call, const HttpAnswer& answer) {
  const Answer<LeaderboardResult> a = ReadLeaderboardAnswer(call, answer);
  CheckError(a, call);
  if (!a.result) return;
  for (const PlayerLeaderboardEntry& e : a.result->Leaderboard) {
    Check(e.Position >= 0 && e.Position < INT_MAX);
    const qm::LeaderboardLine line = qm::LeaderboardLine::FromEntry(e);
    Check(line.rank == e.Position + 1 && line.score == e.StatValue);
    if (line.playerName) Check(line.playerName->size() <= e.DisplayName->size());
    for (const qm::Color& c : {line.shellColor, line.bodyColor}) {
      for (const float v : {c.r, c.g, c.b, c.a}) Check(v >= 0 && v <= 1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t eol = input.find('\n');
  if (eol == std::string_view::npos) return 0;
  const std::string_view head = input.substr(0, eol);
  const size_t space = head.find(' ');
  if (space == std::string_view::npos) return 0;
  const std::string call(head.substr(0, space));
  const std::string status(head.substr(space + 1));
  HttpAnswer answer;
  answer.status = std::strtol(status.c_str(), nullptr, 10);
  answer.body = std::string(input.substr(eol + 1));

  if (call == kLoginCall) {
    std::string ticket = "unchanged";
    const Answer<LoginResult> a = ReadLoginAnswer(answer, ticket);
    CheckError(a, kLoginCall);
    // The ticket is handed out only with a result.
    Check(a.result.has_value() || ticket == "unchanged");
    if (a.result && a.result->PlayerProfile && a.result->PlayerProfile->DisplayName) {
      (void)qm::LeaderboardLine::DrawnName(a.result->PlayerProfile->DisplayName);
    }
  } else if (call == kStatisticsCall) {
    CheckError(ReadStatisticsAnswer(answer), kStatisticsCall);
  } else if (call == kLeaderboardCall) {
    ReadBoard(kLeaderboardCall, answer);
  } else if (call == kAroundPlayerCall) {
    ReadBoard(kAroundPlayerCall, answer);
  } else if (call == kDisplayNameCall) {
    const Answer<UpdateUserTitleDisplayNameResult> a = ReadDisplayNameAnswer(answer);
    CheckError(a, kDisplayNameCall);
    if (a.result) (void)qm::LeaderboardLine::DrawnName(a.result->DisplayName);
  } else if (call == kAvatarCall) {
    CheckError(ReadAvatarAnswer(answer), kAvatarCall);
  }
  return 0;
}
