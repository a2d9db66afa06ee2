// Index: helpers · open and versions · dispatch · login · statistics · boards · names and
// profile · admin.
#include "backend_service.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <limits>
#include <random>
#include <shared_mutex>

#include "json_writer.h"
#include "reset_schedule.h"

namespace qm::backend {
namespace {

using nlohmann::json;

// Statistic values are held to the signed 32-bit range while sums run in int64, so adding two of
// them cannot wrap and an overflow can be seen afterwards.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kUint32Max = std::numeric_limits<std::uint32_t>::max();
// Writes to the version before a reset are still taken for this long after it.
constexpr std::int64_t kPreviousVersionGraceMs = 10'000;
constexpr std::int64_t kMaxResults = 100;
constexpr int kMaxBansPerCall = 100;
constexpr std::size_t kMaxBanReason = 140;
constexpr std::size_t kMaxStatisticUpdates = 100;
constexpr std::size_t kLoginsBetweenSessionSweeps = 1024;
// The protocol names no bound for avatar URLs; a URL of more than 2 kB is no URL anyone serves,
// and the bound keeps a page of 100 rows small.
constexpr std::size_t kMaxAvatarUrlBytes = 2048;

Reply InvalidParams(ErrorDetails problems) {
  std::string message = "Invalid input parameters";
  return ErrorReply(ApiError::InvalidParams, std::move(message), std::move(problems));
}

// Only the display name and avatar URL are open to clients.
bool AsksForMore(const std::optional<ProfileConstraints>& constraints) {
  return constraints && constraints->asksForMore;
}

Reply ProfileRefusal() {
  return ErrorReply(
      ApiError::RequestViewConstraintParamsNotAllowed,
      "Invalid view constraints: clients may read ShowDisplayName and ShowAvatarUrl only");
}

Reply Unknown(std::string_view statistic) {
  return ErrorReply(ApiError::StatisticNotFound, "Statistic not found: " + std::string(statistic));
}

// Code points of valid UTF-8, or nullopt. `control` is set for C0, DEL and C1 characters.
std::optional<std::size_t> CountUtf8(std::string_view text, bool& control) {
  control = false;
  std::size_t count = 0;
  // Each round reads one character. The lead byte gives the length and the top bits, and each
  // further byte adds six: C3 AB starts with 3, then (3 << 6) | 0x2B makes 0xEB, one character
  // from two bytes. A stray continuation byte or a lead above F7 ends the count with nullopt.
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t point = 0;
    if (lead < 0x80) {
      length = 1;
      point = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      point = lead & 0x07;
    } else {
      return std::nullopt;
    }
    if (i + length > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      point = (point << 6) | (next & 0x3F);
    }
    // The smallest code point allowed for each length, indexed by that length. It refuses a
    // character spelt longer than needed, such as C0 80 for 0. Values past 0x10FFFF and the
    // surrogates D800 to DFFF are not characters either.
    constexpr std::uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kMinimum[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
      return std::nullopt;
    }
    if (point < 0x20 || (point >= 0x7F && point <= 0x9F)) control = true;
    ++count;
    i += length;
  }
  return count;
}

json BanJson(const BanRecord& ban) {
  json out = {{"BanId", std::to_string(ban.id)},
              {"PlayFabId", ban.playerId},
              {"Reason", ban.reason},
              {"Created", FormatTimestamp(ban.createdMs)},
              {"Active", ban.active}};
  if (ban.expiresMs) out["Expires"] = FormatTimestamp(*ban.expiresMs);
  return out;
}

// The moment of expiry no longer counts as banned: a ban for 0 hours expires at its creation time
// and is at no point in force.
bool BanInForce(const BanRecord& ban, std::int64_t now) {
  return ban.active && (!ban.expiresMs || *ban.expiresMs > now);
}

// The shape of an AccountBanned answer's details is the service's least documented part; it is
// made here only: reason as key, expiries listed longest first ("Indefinite" for a permanent ban).
ErrorDetails BanDetails(const std::vector<const BanRecord*>& bans) {
  std::map<std::string, std::vector<std::optional<std::int64_t>>> byReason;
  for (const BanRecord* ban : bans) byReason[ban->reason].push_back(ban->expiresMs);
  ErrorDetails details;
  for (auto& [reason, expiries] : byReason) {
    std::sort(expiries.begin(), expiries.end(), [](const auto& a, const auto& b) {
      if (!a || !b) return !a && b;
      return *a > *b;
    });
    auto& texts = details[reason];
    for (const auto& expiry : expiries) {
      texts.push_back(expiry ? FormatTimestamp(*expiry) : std::string("Indefinite"));
    }
  }
  return details;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Helpers

std::string DisplayNameProblem(std::string_view name) {
  bool control = false;
  // The limits count characters, not bytes: "Zoë" takes four bytes but counts as 3 and passes. Bad
  // UTF-8 is reported first, since neither the count nor the control flag means anything without
  // it. An empty result means the name is acceptable.
  const auto count = CountUtf8(name, control);
  if (!count) return "must be valid UTF-8";
  if (*count < 3 || *count > 25) return "length must be between 3 and 25 characters";
  if (control) return "must not contain control characters";
  return {};
}

// Folds A to Z only, so "ANNA" and "Anna" share the key "anna" while accented capitals stay as
// they are. The bytes of longer UTF-8 characters are all above 0x7F, so the change cannot hit a
// part of one.
std::string DisplayNameKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

// Fills the buffer from the right, one hexadecimal digit per four bits, with leading zeros: 255
// becomes 00000000000000FF. No terminating zero is written, so callers pass the length of 16
// along.
void WritePlayerId(std::uint64_t id, char (&text)[16]) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (int i = 15; i >= 0; --i) {
    text[i] = kDigits[id & 0xF];
    id >>= 4;
  }
}

std::string FormatPlayerId(std::uint64_t id) {
  char text[16];
  WritePlayerId(id, text);
  return std::string(text, sizeof text);
}

std::optional<std::uint64_t> ParsePlayerId(std::string_view text) {
  // Exactly 16 digits fill the 64 bits, so the shifts below push no digit out. Both letter cases
  // are read; FormatPlayerId then gives upper case, so one player has one id text as the key of
  // activeBans_.
  if (text.size() != 16) return std::nullopt;
  std::uint64_t id = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return std::nullopt;
    id = (id << 4) | static_cast<std::uint64_t>(digit);
  }
  return id;
}

// The optional "PlayFabId" of a read: the named player, or the caller when it is absent or
// empty. A malformed id is a problem of the request (and the caller is used meanwhile).
static std::uint64_t ReadPlayerOrCaller(RequestFields& fields, std::uint64_t caller) {
  const auto target = fields.String("PlayFabId", false);
  if (!target || target->empty()) return caller;
  const auto parsed = ParsePlayerId(*target);
  if (!parsed) {
    fields.Problem("PlayFabId", "must be 16 hexadecimal digits");
    return caller;
  }
  return *parsed;
}

bool SecretsEqual(std::string_view a, std::string_view b) {
  // Walks the full length of the longer text whatever the contents.
  const std::size_t length = std::max(a.size(), b.size());
  // Different lengths start with a difference, because missing bytes count as 0 below and "ab"
  // would otherwise equal "ab" followed by a zero byte. Differences gather in one value that is
  // judged after the loop.
  unsigned difference = a.size() == b.size() ? 0u : 1u;
  for (std::size_t i = 0; i < length; ++i) {
    const auto x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0u;
    const auto y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0u;
    difference |= x ^ y;
  }
  return difference == 0;
}

// ---------------------------------------------------------------------------------------------
// Open and versions

BackendService::BackendService(const BackendConfig& config) : config_(config) {}

BackendService::~BackendService() { Close(); }

std::int64_t BackendService::Now() const {
  if (config_.clock) return config_.clock();
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Brings database and memory together in a fixed order: the configured boards get their stored or
// a fresh state, overdue resets are applied, then values, profiles and bans are loaded. Boards the
// database holds but the settings do not list are left out of boards_, so calls naming them are
// answered as unknown. The write lock is held throughout, the state lock except while RollBoards
// runs.
bool BackendService::Open(std::string* error) {
  std::lock_guard write(writeMutex_);
  std::unique_lock state(stateMutex_);
  if (!store_.Open(config_.databasePath, error)) return false;
  const std::int64_t now = Now();
  std::vector<StatisticState> stored;
  if (!store_.LoadStatistics(stored)) return Fail(error, store_.LastError());
  boards_.clear();
  if (!store_.Begin()) return Fail(error, store_.LastError());
  for (const StatisticDef& def : config_.statistics) {
    auto board = std::make_unique<Board>();
    board->def = def;
    auto it = std::find_if(stored.begin(), stored.end(),
                           [&](const StatisticState& s) { return s.name == def.name; });
    if (it == stored.end()) {
      board->state = {def.name, 0, now, NextResetAfter(def.reset, now)};
    } else {
      board->state = *it;
      // A changed period takes effect from the next reset already scheduled.
      if (def.reset == ResetPeriod::Never) {
        board->state.nextResetMs.reset();
      } else if (!board->state.nextResetMs) {
        board->state.nextResetMs = NextResetAfter(def.reset, now);
      }
    }
    if (!store_.SaveStatistic(board->state)) {
      store_.Rollback();
      return Fail(error, store_.LastError());
    }
    boards_.emplace(def.name, std::move(board));
  }
  if (!store_.Commit()) return Fail(error, store_.LastError());
  state.unlock();  // RollBoards takes it to apply what it committed
  if (!RollBoards(now)) return Fail(error, store_.LastError());
  state.lock();
  // Values are read after the overdue resets because LoadBoard picks them by version number; read
  // earlier, they would belong to versions that have just closed.
  for (auto& [name, board] : boards_) {
    if (!LoadBoard(*board)) return Fail(error, store_.LastError());
  }
  profiles_.clear();
  const bool profilesLoaded = store_.LoadProfiles(
      [this](std::uint64_t id, std::optional<std::string> name, std::optional<std::string> avatar) {
        profiles_.emplace(id, Profile{std::move(name), std::move(avatar)});
      });
  if (!profilesLoaded) return Fail(error, store_.LastError());
  std::vector<BanRecord> bans;
  if (!store_.LoadActiveBans(bans)) return Fail(error, store_.LastError());
  activeBans_.clear();
  for (BanRecord& ban : bans) activeBans_[ban.playerId].push_back(std::move(ban));
  return true;
}

// Empties memory along with the database, so tickets from before no longer work after a new Open.
// The locks are taken in the order write, state, then shard or login; code that holds several must
// keep to this order, or two threads can wait for each other.
void BackendService::Close() {
  std::lock_guard write(writeMutex_);
  std::unique_lock state(stateMutex_);
  store_.Close();
  boards_.clear();
  profiles_.clear();
  activeBans_.clear();
  ticketsOfPlayer_.clear();
  for (SessionShard& shard : sessionShards_) {
    std::lock_guard lock(shard.mutex);
    shard.sessions.clear();
  }
  std::lock_guard logins(loginMutex_);
  loginsByAddress_.clear();
}

// Called from Open with both locks held. Loads the open version and the one before it, the two
// that calls can read or post to; version 0 has nothing before it.
bool BackendService::LoadBoard(Board& board) {
  board.current.Clear();
  board.previous.Clear();
  const auto into = [](LeaderboardIndex& index) {
    return [&index](const StoredValue& v) { index.Set({v.player, v.value, v.reachedMs}); };
  };
  if (!store_.LoadValues(board.def.name, board.state.version, into(board.current))) return false;
  if (board.state.version > 0 &&
      !store_.LoadValues(board.def.name, board.state.version - 1, into(board.previous))) {
    return false;
  }
  return true;
}

void BackendService::ShiftVersion(Board& board, std::int64_t versionsAdvanced) {
  // One step ahead, the open values become the previous ones without copying; the swap leaves the
  // older values in current, where they are cleared. After several steps at once nobody has posted
  // to the versions passed over: from 5 to 8 the previous one is 7, which is empty. The state lock
  // must be held exclusively.
  if (versionsAdvanced == 1) {
    std::swap(board.previous, board.current);
    board.current.Clear();
  } else if (versionsAdvanced > 1) {
    board.previous.Clear();
    board.current.Clear();
  }
}

// Runs before every routed call. The common case, nothing due, costs a shared lock that readers
// hold side by side. When a reset is due the shared lock is given up first, as RollBoards takes
// the exclusive one. Several threads may get this far together; RollBoards looks again under the
// write lock, so the later ones find nothing due and no reset is applied twice.
bool BackendService::EnsureRolled(std::int64_t now) {
  {
    std::shared_lock state(stateMutex_);
    const bool due = std::any_of(boards_.begin(), boards_.end(), [now](const auto& item) {
      return item.second->state.nextResetMs && now >= *item.second->state.nextResetMs;
    });
    if (!due) return true;
  }
  std::lock_guard write(writeMutex_);
  if (RollBoards(now)) return true;
  (void)StoreFailure("statistic reset");
  return false;
}

// The caller holds the write lock, which lets this read the boards without the state lock, but
// must not hold the state lock, since it is taken below. On a false return memory still has the
// old versions, and the next call tries again.
bool BackendService::RollBoards(std::int64_t now) {
  struct Due {
    Board* board;
    StatisticState next;
    std::int64_t advanced;
  };
  std::vector<Due> due;
  for (auto& [name, board] : boards_) {
    StatisticState next = board->state;
    std::int64_t advanced = 0;
    // Catches up one reset at a time, so versions count periods even when nobody called. An hourly
    // board at version 4, due at 10:00 and first asked at 12:30, passes 10:00, 11:00 and 12:00:
    // version 7, started 12:00, next reset 13:00, advanced 3. The start is the scheduled moment,
    // not the time of the call, so the grace time counts from there.
    while (next.nextResetMs && now >= *next.nextResetMs) {
      ++next.version;
      ++advanced;
      next.versionStartedMs = *next.nextResetMs;
      next.nextResetMs = NextResetAfter(board->def.reset, *next.nextResetMs);
    }
    if (advanced > 0) due.push_back({board.get(), next, advanced});
  }
  if (due.empty()) return true;
  // All resets that fell due are one write; memory follows only once it is committed.
  if (!store_.Begin()) return false;
  for (const Due& d : due) {
    if (!store_.SaveStatistic(d.next)) {
      store_.Rollback();
      return false;
    }
  }
  if (!store_.Commit()) {
    store_.Rollback();
    return false;
  }
  std::unique_lock state(stateMutex_);
  for (const Due& d : due) {
    // The pointers still hold, as no other thread changes boards_ while the write lock is held.
    // State and values change in one exclusive hold, so a reader cannot pair the new version
    // number with the old rows.
    d.board->state = d.next;
    ShiftVersion(*d.board, d.advanced);
  }
  return true;
}

// The common end of a failed database step in a call; the write lock must be held. The rollback
// ends a transaction the handler may have left open, inside which SQLite would refuse the next
// Begin. The client gets a general text, and the database's own message goes to the log.
Reply BackendService::StoreFailure(const char* what) {
  store_.Rollback();
  if (config_.log) {
    config_.log(LogLevel::Error,
                std::string("database failure in ") + what + ": " + store_.LastError());
  }
  return ErrorReply(ApiError::InternalServerError, "The server could not store the request");
}

// activeBans_ may be read under either lock: Authenticate holds the state lock, login the write
// lock. Bans whose time is over can still be in the map, so each is tested against `now`, and a
// ban runs out without any clean-up.
std::optional<Reply> BackendService::BanReply(std::string_view playerId, std::int64_t now) const {
  auto it = activeBans_.find(std::string(playerId));
  if (it == activeBans_.end()) return std::nullopt;
  std::vector<const BanRecord*> inForce;
  for (const BanRecord& ban : it->second) {
    if (BanInForce(ban, now)) inForce.push_back(&ban);
  }
  if (inForce.empty()) return std::nullopt;
  return ErrorReply(ApiError::AccountBanned, "The account making this request is currently banned",
                    BanDetails(inForce));
}

// The player id, a dash and eight random 32-bit numbers of eight digits each: 16 + 1 + 64 = 81
// characters. Authenticate finds the player through the session map and does not read the id out
// of this text.
std::string BackendService::NewTicket(std::string_view playerId) {
  std::random_device random;
  std::string ticket(playerId);
  ticket += '-';
  char part[9];
  for (int i = 0; i < 8; ++i) {
    std::snprintf(part, sizeof part, "%08X", static_cast<unsigned>(random()));
    ticket += part;
  }
  return ticket;
}

// One ticket maps to the same shard for as long as the process runs, so a single small lock covers
// its session, and calls whose tickets fall in other shards do not wait for it.
BackendService::SessionShard& BackendService::ShardOf(const std::string& ticket) {
  return sessionShards_[std::hash<std::string>{}(ticket) % kSessionShards];
}

// Called by login with the write lock held, which guards the counter and ticketsOfPlayer_. Of each
// 1024 logins 1023 return at once and the last one sweeps. Without the sweep, sessions nobody uses
// again and windows of addresses that do not come back would pile up, since Authenticate drops an
// expired session only when its ticket is sent.
void BackendService::PruneSessions(std::int64_t now) {
  if (++loginsSincePrune_ < kLoginsBetweenSessionSweeps) return;
  loginsSincePrune_ = 0;
  for (SessionShard& shard : sessionShards_) {
    std::lock_guard lock(shard.mutex);
    std::erase_if(shard.sessions, [now](const auto& item) { return item.second.expiresMs <= now; });
  }
  for (auto it = ticketsOfPlayer_.begin(); it != ticketsOfPlayer_.end();) {
    std::erase_if(it->second, [now](const LiveTicket& t) { return t.expiresMs <= now; });
    it = it->second.empty() ? ticketsOfPlayer_.erase(it) : std::next(it);
  }
  std::lock_guard logins(loginMutex_);
  const std::int64_t windowMs =
      std::int64_t{std::max(1, config_.loginRateLimitWindowSeconds)} * 1000;
  std::erase_if(loginsByAddress_,
                [&](const auto& item) { return now - item.second.startMs >= windowMs; });
}

// Counts logins per address in fixed windows. It runs before the body is judged and without the
// write lock, so failed attempts count too, and refused ones do not hold up the writers;
// loginMutex_ covers the map.
std::optional<Reply> BackendService::ThrottleLogin(std::string_view address, std::int64_t now) {
  if (config_.loginRateLimitRequests <= 0) return std::nullopt;
  const std::int64_t windowMs =
      std::int64_t{std::max(1, config_.loginRateLimitWindowSeconds)} * 1000;
  std::lock_guard lock(loginMutex_);
  AddressWindow& window = loginsByAddress_[std::string(address)];
  // A finished window or a clock set back starts a new window at `now`. Without the second case a
  // start in the future could keep an address waiting longer than one window.
  if (now - window.startMs >= windowMs || now < window.startMs) window = {now, 0};
  if (++window.count <= config_.loginRateLimitRequests) return std::nullopt;
  // The time left, rounded up to seconds for the answer: 14,500 ms into a 60 s window 45,500 ms
  // are left, and the client is told 46. Rounding down would invite a retry that is still refused.
  const std::int64_t waitMs = window.startMs + windowMs - now;
  return ThrottledReply(static_cast<int>(std::max<std::int64_t>(1, (waitMs + 999) / 1000)),
                        "Too many logins from this address; retry later");
}

// Called by login with the write lock held, which guards ticketsOfPlayer_. Expired tickets are
// dropped before counting, so a player at the limit can log in again as soon as the oldest one
// ends.
std::optional<Reply> BackendService::SessionCapReply(std::uint64_t player, std::int64_t now) {
  auto it = ticketsOfPlayer_.find(player);
  if (it == ticketsOfPlayer_.end()) return std::nullopt;
  std::vector<LiveTicket>& live = it->second;
  std::erase_if(live, [now](const LiveTicket& t) { return t.expiresMs <= now; });
  if (live.size() < static_cast<std::size_t>(std::max(1, config_.maxSessionsPerPlayer))) {
    return std::nullopt;
  }
  // Tickets end in the order they were made: the first one frees a place.
  const std::int64_t waitMs = live.front().expiresMs - now;
  return ThrottledReply(static_cast<int>(std::max<std::int64_t>(1, (waitMs + 999) / 1000)),
                        "Too many live sessions for this player; retry later");
}

// An empty result means the call may go on and `caller` is filled in. The ticket is checked first,
// then the rate limit, then bans, so a banned player's calls still count towards the limit, and a
// throttled call is answered without looking at bans.
std::optional<Reply> BackendService::Authenticate(const std::string* ticket, std::int64_t now,
                                                  Caller& caller) {
  if (ticket == nullptr || ticket->empty()) {
    return ErrorReply(ApiError::NotAuthenticated,
                      "This API method requires the X-Authorization header (a session ticket)");
  }
  {
    SessionShard& shard = ShardOf(*ticket);
    std::lock_guard lock(shard.mutex);
    auto it = shard.sessions.find(*ticket);
    if (it == shard.sessions.end() || it->second.expiresMs <= now) {
      // Removed on sight. Its entry in ticketsOfPlayer_ stays until a login clears it, since that
      // map needs the write lock, which is not held here.
      if (it != shard.sessions.end()) shard.sessions.erase(it);
      return ErrorReply(ApiError::NotAuthenticated,
                        "The session ticket is unknown or has expired; log in again");
    }
    Session& session = it->second;
    if (config_.rateLimitRequests > 0) {
      const std::int64_t windowMs =
          std::int64_t{std::max(1, config_.rateLimitWindowSeconds)} * 1000;
      // The same kind of fixed window as for logins, kept in the session. With a limit of 100 per
      // 60 s, the 101st call is refused until 60 s after the window began. Refused calls are
      // counted but do not prolong the window.
      if (now - session.windowStartMs >= windowMs || now < session.windowStartMs) {
        session.windowStartMs = now;
        session.windowCount = 0;
      }
      if (++session.windowCount > config_.rateLimitRequests) {
        const std::int64_t waitMs = session.windowStartMs + windowMs - now;
        return ThrottledReply(static_cast<int>(std::max<std::int64_t>(1, (waitMs + 999) / 1000)));
      }
    }
    // Copied, because another thread may erase the session once the shard lock is released.
    caller = {session.player, session.playerId};
  }
  // Taken only after the shard lock is released: Close holds the state lock while it takes the
  // shard locks, and holding both in the opposite order here could block the two threads for good.
  // Looking at bans on each call lets a new ban stop tickets already issued.
  std::shared_lock state(stateMutex_);
  return BanReply(caller.playerId, now);
}

// ---------------------------------------------------------------------------------------------
// Dispatch

const std::vector<BackendService::Route>& BackendService::Routes() {
  // Each path appears once, so the order of rows has no meaning. Where a call has both an /Admin
  // and a /Server path, they share one handler. The Access value decides which check HandleRoute
  // makes before it calls the handler.
  static const std::vector<Route> routes = {
      {"/Client/LoginWithCustomID", Access::Anonymous, &BackendService::LoginWithCustomId},
      {"/Client/UpdatePlayerStatistics", Access::Ticket, &BackendService::UpdatePlayerStatistics},
      {"/Client/GetLeaderboard", Access::Ticket, &BackendService::GetLeaderboard},
      {"/Client/GetLeaderboardAroundPlayer", Access::Ticket,
       &BackendService::GetLeaderboardAroundPlayer},
      {"/Client/UpdateUserTitleDisplayName", Access::Ticket,
       &BackendService::UpdateUserTitleDisplayName},
      {"/Client/UpdateAvatarUrl", Access::Ticket, &BackendService::UpdateAvatarUrl},
      {"/Client/GetPlayerProfile", Access::Ticket, &BackendService::GetPlayerProfile},
      {"/Client/GetTime", Access::Ticket, &BackendService::GetTime},
      {"/Admin/BanUsers", Access::SecretKey, &BackendService::BanUsers},
      {"/Server/BanUsers", Access::SecretKey, &BackendService::BanUsers},
      {"/Admin/RevokeAllBansForUser", Access::SecretKey, &BackendService::RevokeAllBansForUser},
      {"/Server/RevokeAllBansForUser", Access::SecretKey, &BackendService::RevokeAllBansForUser},
      {"/Admin/GetUserBans", Access::SecretKey, &BackendService::GetUserBans},
      {"/Server/GetUserBans", Access::SecretKey, &BackendService::GetUserBans},
      {"/Admin/IncrementPlayerStatisticVersion", Access::SecretKey,
       &BackendService::IncrementPlayerStatisticVersion},
      {"/Admin/ResetUserStatistics", Access::SecretKey, &BackendService::ResetUserStatistics},
      {"/Server/ResetUserStatistics", Access::SecretKey, &BackendService::ResetUserStatistics},
  };
  return routes;
}

// Entry point of a call, run on the server's threads. Cheap checks come first: path and method,
// then content type; after that the body is parsed and HandleRoute takes over. Exceptions derived
// from std::exception end here as an InternalServerError answer.
Reply BackendService::Handle(const CallRequest& request) {
  try {
    const Route* route = nullptr;
    for (const Route& candidate : Routes()) {
      if (candidate.path == request.path) route = &candidate;
    }
    // With no key configured the admin surface does not exist at all.
    if (route == nullptr || request.method != "POST" ||
        (route->access == Access::SecretKey && config_.adminKey.empty())) {
      return ErrorReply(ApiError::InvalidAPIEndpoint, "No such API: " + std::string(request.path),
                        {}, 404);
    }
    // Drops parameters and trailing blanks: "Application/JSON ; charset=utf-8" shrinks to
    // "Application/JSON" and is then compared in lower case. Without a ';' find gives npos and the
    // text stays whole.
    std::string_view type = request.contentType.substr(0, request.contentType.find(';'));
    while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
    std::string lowered(type);
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lowered != "application/json") {
      return ErrorReply(ApiError::InvalidContentType, "Content-Type must be application/json");
    }
    // Parsed outside every lock; its problems are answered after the access check.
    const std::optional<json> body = ParseRequestJson(request.body);
    return HandleRoute(*route, request, body ? *body : json(json::value_t::discarded));
  } catch (const json::exception& e) {
    // The library's texts may quote the request; only the kind of fault is logged.
    if (config_.log) {
      config_.log(LogLevel::Error, "request failed: JSON error " + std::to_string(e.id));
    }
  } catch (const std::exception& e) {
    if (config_.log) config_.log(LogLevel::Error, std::string("request failed: ") + e.what());
  }
  return ErrorReply(ApiError::InternalServerError, "The server failed to answer the request");
}

// The order of steps decides which fault a client hears of: overdue resets, access, body, then the
// handler's own checks. A caller without a valid ticket or key is therefore told nothing about the
// body.
Reply BackendService::HandleRoute(const Route& route, const CallRequest& request,
                                  const json& body) {
  // One reading of the clock serves the whole call, so resets, ticket expiry, version rules and
  // stored times agree with each other.
  const std::int64_t now = Now();
  if (!EnsureRolled(now)) {
    return ErrorReply(ApiError::InternalServerError, "The server could not store the request");
  }
  Caller caller;
  if (route.access == Access::Ticket) {
    if (auto refused = Authenticate(request.ticket, now, caller)) return *refused;
  } else if (route.access == Access::SecretKey) {
    // config_.adminKey is not empty here, as Handle turns these routes away without one. `caller`
    // stays unfilled, and the admin handlers ignore it.
    if (request.secretKey == nullptr || !SecretsEqual(*request.secretKey, config_.adminKey)) {
      return ErrorReply(ApiError::NotAuthorized, "Missing or wrong X-SecretKey");
    }
  } else if (auto throttled = ThrottleLogin(request.remoteAddress, now)) {
    return *throttled;
  }
  if (body.is_discarded()) {
    // A second pass only to say where the text stops being JSON.
    const std::string where = "is not valid JSON (" + JsonProblem(request.body) + ")";
    return ErrorReply(ApiError::InvalidParams, "Invalid input parameters", {{"body", {where}}});
  }
  if (!body.is_object()) {
    return ErrorReply(ApiError::InvalidParams, "Invalid input parameters",
                      {{"body", {"must be a JSON object"}}});
  }
  try {
    return (this->*route.handler)(caller, body, now);
  } catch (...) {
    // A write that throws half-way leaves nothing behind.
    std::unique_lock write(writeMutex_, std::try_to_lock);
    if (write.owns_lock()) store_.Rollback();
    throw;
  }
}

// ---------------------------------------------------------------------------------------------
// Login

Reply BackendService::LoginWithCustomId(const Caller&, const json& body, std::int64_t now) {
  // Checks the fields, finds or creates the player in one transaction, then hands out a ticket.
  // Problems are collected over all fields, so one answer lists them together.
  ErrorDetails problems;
  RequestFields fields(body, problems);
  // Required only when the settings name a title, and compared only then, which is why it can be
  // dereferenced below without another test.
  const auto titleId = fields.String("TitleId", !config_.titleId.empty());
  const auto customId = fields.String("CustomId", true);
  const bool create = fields.Bool("CreateAccount", false).value_or(false);
  bool wantProfile = false;
  std::optional<ProfileConstraints> constraints;
  if (const json* info = fields.Object("InfoRequestParameters", false)) {
    RequestFields infoFields(*info, problems, "InfoRequestParameters.");
    wantProfile = infoFields.Bool("GetPlayerProfile", false).value_or(false);
    constraints = ReadProfileConstraints(infoFields, "ProfileConstraints");
  }
  if (customId && customId->empty()) fields.Problem("CustomId", "must not be empty");
  if (!problems.empty()) return InvalidParams(std::move(problems));
  if (AsksForMore(constraints)) return ProfileRefusal();
  if (!config_.titleId.empty() && *titleId != config_.titleId) {
    return ErrorReply(ApiError::InvalidTitleId, "Invalid title id");
  }

  // Held to the end of the call. Two first logins with the same CustomId run one after the other,
  // and the second finds the player the first one created.
  std::lock_guard write(writeMutex_);
  bool ok = true;
  std::optional<PlayerRecord> player = store_.FindPlayerByCustomId(*customId, ok);
  if (!ok) return StoreFailure("login");
  const bool newlyCreated = !player;
  std::optional<std::int64_t> previousLogin;
  if (player) {
    // Both refusals come before anything is written, so a refused login leaves the last login time
    // as it was.
    if (auto banned = BanReply(FormatPlayerId(player->id), now)) return *banned;
    if (auto capped = SessionCapReply(player->id, now)) return *capped;
    previousLogin = player->lastLoginMs;
  } else if (!create) {
    return ErrorReply(ApiError::AccountNotFound, "User not found");
  }
  if (!store_.Begin()) return StoreFailure("login");
  if (newlyCreated) {
    std::random_device random;
    PlayerRecord record;
    record.customId = *customId;
    record.createdMs = now;
    do {
      // Two 32-bit draws make the 64-bit id, and a taken one leads to another draw. The write lock
      // keeps a free id free until it is inserted.
      record.id = (std::uint64_t{random()} << 32) | random();
      const bool taken = store_.PlayerIdTaken(record.id, ok);
      if (!ok) return StoreFailure("login");
      if (!taken) break;
    } while (true);
    record.lastLoginMs = now;
    if (!store_.InsertPlayer(record)) return StoreFailure("login");
    player = std::move(record);
  } else if (!store_.SetLastLogin(player->id, now)) {
    return StoreFailure("login");
  }
  if (!store_.Commit()) return StoreFailure("login");
  player->lastLoginMs = now;
  if (newlyCreated) {
    // The empty profile makes the player known: profiles_ is where GetPlayerProfile, the boards
    // and the admin calls look a player up.
    std::unique_lock state(stateMutex_);
    profiles_.emplace(player->id, Profile{});
  }

  const std::string playerId = FormatPlayerId(player->id);
  const std::string ticket = NewTicket(playerId);
  // Widened to int64 before the multiplication: a lifetime of 1,000,000,000 s, the most a config
  // file may give, is 10^12 ms and would not fit a 32-bit int.
  const std::int64_t expiresMs = now + std::int64_t{config_.ticketLifetimeSeconds} * 1000;
  PruneSessions(now);
  {
    // Stored after the commit, so no ticket exists for a player the database did not take. The
    // rate window starts at the login with a count of 0.
    SessionShard& shard = ShardOf(ticket);
    std::lock_guard lock(shard.mutex);
    shard.sessions[ticket] = {player->id, playerId, expiresMs, now, 0};
  }
  ticketsOfPlayer_[player->id].push_back({expiresMs, ticket});

  json payload = {{"UserDataVersion", 0}, {"UserReadOnlyDataVersion", 0}};
  // A brand-new player has no profile yet; the game relies on that to name the player.
  if (wantProfile && !newlyCreated) {
    payload["PlayerProfile"] =
        ProfileJson(player->id, Profile{player->displayName, player->avatarUrl}, constraints);
  }
  json data = {
      {"SessionTicket", ticket},
      {"PlayFabId", playerId},
      {"NewlyCreated", newlyCreated},
      {"LastLoginTime",
       previousLogin ? FormatTimestamp(*previousLogin) : std::string("0001-01-01T00:00:00Z")},
      {"InfoResultPayload", std::move(payload)},
      {"SettingsForUser",
       {{"NeedsAttribution", false}, {"GatherDeviceInfo", false}, {"GatherFocusInfo", false}}}};
  return SuccessReply(std::move(data));
}

// ---------------------------------------------------------------------------------------------
// Statistics

Reply BackendService::UpdatePlayerStatistics(const Caller& caller, const json& body,
                                             std::int64_t now) {
  // The whole list is checked and every new value worked out before one transaction saves them;
  // memory changes after the commit. A request so takes effect in full or not at all.
  if (!config_.allowClientStatistics) {
    return ErrorReply(ApiError::APINotEnabledForGameClientAccess,
                      "The title does not allow clients to post player statistics");
  }
  ErrorDetails problems;
  RequestFields fields(body, problems);
  const json* list = fields.Array("Statistics", true);
  if (list != nullptr && (list->empty() || list->size() > kMaxStatisticUpdates)) {
    fields.Problem("Statistics",
                   "must hold 1 to " + std::to_string(kMaxStatisticUpdates) + " updates");
  }
  struct Update {
    Board* board;
    LeaderboardIndex* index;
    std::int64_t version;
    std::int64_t value;
  };
  std::vector<Update> updates;
  std::vector<std::string> names;
  // The writer is the only one to change boards, so it reads them without the state lock.
  std::lock_guard write(writeMutex_);
  if (list != nullptr && problems.empty()) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      const std::string prefix = "Statistics[" + std::to_string(i) + "].";
      if (!(*list)[i].is_object()) {
        problems["Statistics[" + std::to_string(i) + "]"].push_back("must be an object");
        continue;
      }
      RequestFields item((*list)[i], problems, prefix);
      const auto name = item.String("StatisticName", true);
      const auto value = item.Integer("Value", true, kInt32Min, kInt32Max);
      const auto version = item.Integer("Version", false, 0, kUint32Max);
      if (!name || !value) continue;
      // From here on this entry gets exactly one update or the call returns, so names[i] and
      // updates[i] stay a pair for the checks below.
      names.push_back(*name);
      auto found = boards_.find(*name);
      if (found == boards_.end()) {
        // Collected as a problem to keep the envelope's details; answered as its own error below.
        updates.push_back({nullptr, nullptr, 0, 0});
        continue;
      }
      Board& board = *found->second;
      Update update{&board, &board.current, board.state.version, *value};
      // A post that names no version goes to the open one. With version 7 open since time T, a
      // post to 8 is invalid, 6 is taken up to T + 9,999 ms and closed from T + 10,000 ms, and 5
      // is closed. A late post then changes the previous values and leaves the open board alone.
      if (version && *version != board.state.version) {
        if (*version > board.state.version) {
          return ErrorReply(ApiError::StatisticVersionInvalid,
                            "Statistic " + *name + " has no version " + std::to_string(*version));
        }
        if (*version != board.state.version - 1 ||
            now >= board.state.versionStartedMs + kPreviousVersionGraceMs) {
          return ErrorReply(ApiError::StatisticVersionClosedForWrites,
                            "Version " + std::to_string(*version) + " of statistic " + *name +
                                " is closed for writes");
        }
        update.index = &board.previous;
        update.version = *version;
      }
      updates.push_back(update);
    }
  }
  if (!problems.empty()) return InvalidParams(std::move(problems));
  for (std::size_t i = 0; i < updates.size(); ++i) {
    if (updates[i].board == nullptr) return Unknown(names[i]);
    for (std::size_t k = 0; k < i; ++k) {
      if (names[k] == names[i]) {
        return ErrorReply(ApiError::DuplicateStatisticName,
                          "Statistic " + names[i] + " appears more than once");
      }
    }
  }

  // Work out every new value first, so an overflow refuses the whole request.
  std::vector<std::pair<LeaderboardIndex*, BoardEntry>> changes;
  std::vector<std::pair<const Update*, StoredValue>> writes;
  for (const Update& update : updates) {
    // Without an earlier value the posted one is taken as it is, whatever the aggregation. With
    // 500 stored and 300 posted, Last and Min give 300, Max keeps 500 and Sum makes 800.
    const auto old = update.index->Find(caller.player);
    std::int64_t value = update.value;
    if (old) {
      switch (update.board->def.aggregation) {
        case Aggregation::Last:
          break;
        case Aggregation::Max:
          value = std::max(old->value, update.value);
          break;
        case Aggregation::Min:
          value = std::min(old->value, update.value);
          break;
        case Aggregation::Sum:
          // Both numbers fit 32 bits, so the int64 sum is exact: 2,147,483,647 + 1 gives
          // 2,147,483,648, which the check below refuses.
          value = old->value + update.value;
          break;
      }
    }
    if (value < kInt32Min || value > kInt32Max) {
      return ErrorReply(ApiError::StatisticValueAggregationOverflow,
                        "Statistic " + update.board->def.name + " would overflow");
    }
    if (old && old->value == value) continue;  // who reached a value first keeps the place
    writes.push_back({&update, {caller.player, value, now}});
    changes.push_back({update.index, {caller.player, value, now}});
  }
  if (!writes.empty()) {
    if (!store_.Begin()) return StoreFailure("statistics");
    for (auto& [update, stored] : writes) {
      if (!store_.SaveValue(update->board->def.name, update->version, stored)) {
        return StoreFailure("statistics");
      }
    }
    if (!store_.Commit()) return StoreFailure("statistics");
    // Readers wait only for the change in memory, never for the commit.
    std::unique_lock state(stateMutex_);
    for (auto& [index, entry] : changes) index->Set(entry);
  }
  return SuccessReply(json::object());
}

// ---------------------------------------------------------------------------------------------
// Boards

json BackendService::ProfileJson(std::uint64_t player, const Profile& profile,
                                 const std::optional<ProfileConstraints>& c) const {
  // A player without a name or avatar lacks the key; no null is written. The avatar appears only
  // when the constraints ask for it. BoardReply writes the same object by hand, so a change here
  // belongs there too.
  json out = {{"PlayerId", FormatPlayerId(player)}};
  if (!config_.titleId.empty()) out["TitleId"] = config_.titleId;
  // Without constraints a profile carries the display name only.
  const bool showName = !c || c->showDisplayName;
  if (showName && profile.displayName) out["DisplayName"] = *profile.displayName;
  if (c && c->showAvatarUrl && profile.avatarUrl) out["AvatarUrl"] = *profile.avatarUrl;
  return out;
}

void BackendService::CopyRows(const std::vector<BoardEntry>& entries, std::size_t firstPosition,
                              std::vector<Row>& rows) const {
  // The caller holds the state lock. Profiles are copied into the rows so that BoardReply can
  // write the answer after the lock is released. Positions count from 0: with firstPosition 20 the
  // third row is at 22.
  rows.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Row row{entries[i], firstPosition + i, {}, false};
    if (auto it = profiles_.find(entries[i].player); it != profiles_.end()) {
      row.profile = it->second;
      row.known = true;
    }
    rows.push_back(std::move(row));
  }
}

Reply BackendService::BoardReply(std::int64_t version, std::optional<std::int64_t> nextReset,
                                 const std::vector<Row>& rows,
                                 const std::optional<ProfileConstraints>& c) const {
  // The most read answer is written straight out; keys in the order the JSON library sorts
  // them, so the text is the same as every other answer's form.
  Reply reply;
  // An estimate that saves repeated growth: 100 rows reserve 64 + 19,200 = 19,264 characters, and
  // a longer text still grows.
  reply.text.reserve(64 + rows.size() * 192);
  char playerId[16];
  {
    JsonWriter out(reply.text);
    out.BeginObject();
    out.Key("code");
    out.Integer(200);
    out.Key("data");
    out.BeginObject();
    out.Key("Leaderboard");
    out.BeginArray();
    // Governs the nested Profile object only; the row's own DisplayName is written whenever the
    // player has one.
    const bool showName = !c || c->showDisplayName;
    for (const Row& row : rows) {
      WritePlayerId(row.entry.player, playerId);
      const std::string_view id(playerId, sizeof playerId);
      out.BeginObject();
      if (row.profile.displayName) {
        out.Key("DisplayName");
        out.String(*row.profile.displayName);
      }
      out.Key("PlayFabId");
      out.String(id);
      out.Key("Position");
      out.Unsigned(row.position);
      if (c) {
        // The same fields as ProfileJson, in the same order.
        out.Key("Profile");
        out.BeginObject();
        if (row.known && c->showAvatarUrl && row.profile.avatarUrl) {
          out.Key("AvatarUrl");
          out.String(*row.profile.avatarUrl);
        }
        if (row.known && showName && row.profile.displayName) {
          out.Key("DisplayName");
          out.String(*row.profile.displayName);
        }
        out.Key("PlayerId");
        out.String(id);
        if (row.known && !config_.titleId.empty()) {
          out.Key("TitleId");
          out.String(config_.titleId);
        }
        out.EndObject();
      }
      out.Key("StatValue");
      out.Integer(row.entry.value);
      out.EndObject();
    }
    out.EndArray();
    if (nextReset) {
      out.Key("NextReset");
      out.String(FormatTimestamp(*nextReset));
    }
    out.Key("Version");
    out.Integer(version);
    out.EndObject();
    out.Key("status");
    out.String("OK");
    out.EndObject();
  }  // the writer gives the text its length
  return reply;
}

const LeaderboardIndex* BackendService::ReadTarget(RequestFields& fields, const Board*& board,
                                                   std::int64_t& version,
                                                   std::optional<Reply>& error) {
  // The caller holds the state lock and keeps it while it uses the returned pointer, which leads
  // into boards_. Null comes with a problem in `fields` or with `error` set, so the caller tests
  // both before it touches the index or the board.
  const auto name = fields.String("StatisticName", true);
  const auto requested = fields.Integer("Version", false, 0, kInt32Max);
  // Absent counts as true, so a Version given alone is honoured; an explicit false makes the call
  // read the open version instead.
  const bool useVersion = fields.Bool("UseSpecificVersion", false).value_or(true);
  if (!name) return nullptr;
  auto found = boards_.find(*name);
  if (found == boards_.end()) {
    error = Unknown(*name);
    return nullptr;
  }
  board = found->second.get();
  version = board->state.version;
  if (!requested || !useVersion || *requested == version) return &board->current;
  // With version 5 open, 4 is served from the previous values, and 3 or 6 is answered as not
  // available. At version 0 this compares with -1, which the lower bound of 0 on Version rules
  // out.
  if (*requested == version - 1) {
    version = *requested;
    return &board->previous;
  }
  error = ErrorReply(ApiError::LeaderboardVersionNotAvailable,
                     "Version " + std::to_string(*requested) + " of " + *name +
                         " is not available; the current version is " + std::to_string(version));
  return nullptr;
}

Reply BackendService::GetLeaderboard(const Caller&, const json& body, std::int64_t) {
  ErrorDetails problems;
  RequestFields fields(body, problems);
  const auto start = fields.Integer("StartPosition", true, 0, kInt32Max);
  const auto count = fields.Integer("MaxResultsCount", false, 1, kMaxResults).value_or(10);
  const auto constraints = ReadProfileConstraints(fields, "ProfileConstraints");
  const Board* board = nullptr;
  std::int64_t version = 0;
  std::optional<Reply> error;
  std::optional<std::int64_t> nextReset;
  std::vector<Row> rows;
  {
    std::shared_lock state(stateMutex_);
    const LeaderboardIndex* index = ReadTarget(fields, board, version, error);
    // Faults of the request are answered before an unknown board or version, although ReadTarget
    // has already looked. Past these three checks `start` has a value and `index` is not null.
    if (!problems.empty()) return InvalidParams(std::move(problems));
    if (AsksForMore(constraints)) return ProfileRefusal();
    if (error) return *error;
    std::vector<BoardEntry> entries;
    index->Page(static_cast<std::size_t>(*start), static_cast<std::size_t>(count), entries);
    CopyRows(entries, static_cast<std::size_t>(*start), rows);
    // The board's next scheduled reset, also when the rows come from the previous version.
    nextReset = board->state.nextResetMs;
  }
  return BoardReply(version, nextReset, rows, constraints);
}

Reply BackendService::GetLeaderboardAroundPlayer(const Caller& caller, const json& body,
                                                 std::int64_t) {
  ErrorDetails problems;
  RequestFields fields(body, problems);
  const std::uint64_t player = ReadPlayerOrCaller(fields, caller.player);
  const auto count = fields.Integer("MaxResultsCount", false, 1, kMaxResults).value_or(10);
  const auto constraints = ReadProfileConstraints(fields, "ProfileConstraints");
  const Board* board = nullptr;
  std::int64_t version = 0;
  std::optional<Reply> error;
  std::optional<std::int64_t> nextReset;
  std::vector<Row> rows;
  {
    std::shared_lock state(stateMutex_);
    const LeaderboardIndex* index = ReadTarget(fields, board, version, error);
    if (!problems.empty()) return InvalidParams(std::move(problems));
    if (AsksForMore(constraints)) return ProfileRefusal();
    if (error) return *error;
    // The caller's ticket already proves that the player exists, so only another player's id needs
    // this check.
    if (player != caller.player && !profiles_.contains(player)) {
      return ErrorReply(ApiError::AccountNotFound, "User not found");
    }
    nextReset = board->state.nextResetMs;
    std::vector<BoardEntry> entries;
    const auto position = index->PositionOf(player);
    if (!position) {
      // A player without a value is answered alone, at position 0 with value 0.
      entries.push_back({player, 0, 0});
      CopyRows(entries, 0, rows);
    } else {
      const std::size_t size = index->Size();
      const auto want = static_cast<std::size_t>(count);
      // (want - 1) / 2 rows go above the player, or fewer near the top, as the unsigned
      // subtraction must not pass below 0. For 10 rows that is 4: position 20 gives rows 16 to 25,
      // and position 2 starts at 0.
      std::size_t start = *position - std::min(*position, (want - 1) / 2);
      // Near the end the window moves up to stay full: with 24 entries and position 22, start 18
      // would leave 6 rows, so it becomes 14 and rows 14 to 23 are shown. A board with fewer
      // entries than `want` is shown whole.
      if (start + want > size) start = size > want ? size - want : 0;
      index->Page(start, want, entries);
      CopyRows(entries, start, rows);
    }
  }
  return BoardReply(version, nextReset, rows, constraints);
}

// ---------------------------------------------------------------------------------------------
// Names and profile

Reply BackendService::UpdateUserTitleDisplayName(const Caller& caller, const json& body,
                                                 std::int64_t) {
  ErrorDetails problems;
  RequestFields fields(body, problems);
  const auto name = fields.String("DisplayName", true);
  if (name) {
    if (std::string problem = DisplayNameProblem(*name); !problem.empty()) {
      fields.Problem("DisplayName", std::move(problem));
    }
  }
  if (!problems.empty()) return InvalidParams(std::move(problems));
  std::lock_guard write(writeMutex_);
  if (!store_.Begin()) return StoreFailure("display name");
  bool taken = false;
  // A false result has two meanings: with `taken` set another player has the name, otherwise the
  // database failed. In both cases the open transaction must end, here by Rollback or inside
  // StoreFailure.
  if (!store_.SetDisplayName(caller.player, *name, DisplayNameKey(*name), taken)) {
    if (!taken) return StoreFailure("display name");
    store_.Rollback();
    return ErrorReply(ApiError::NameNotAvailable, "Name not available",
                      {{"DisplayName", {"is taken by another player"}}});
  }
  if (!store_.Commit()) return StoreFailure("display name");
  {
    std::unique_lock state(stateMutex_);
    // Board rows take names from profiles_ when they are read, so the new name shows on every
    // board from the next read on.
    profiles_[caller.player].displayName = *name;
  }
  return SuccessReply({{"DisplayName", *name}});
}

Reply BackendService::UpdateAvatarUrl(const Caller& caller, const json& body, std::int64_t) {
  ErrorDetails problems;
  RequestFields fields(body, problems);
  const auto url = fields.String("ImageUrl", true);
  if (url && url->size() > kMaxAvatarUrlBytes) {
    fields.Problem("ImageUrl", "must be at most " + std::to_string(kMaxAvatarUrlBytes) + " bytes");
  }
  if (!problems.empty()) return InvalidParams(std::move(problems));
  // An empty text removes the avatar.
  const std::optional<std::string> stored = url->empty() ? std::nullopt : url;
  std::lock_guard write(writeMutex_);
  // The chain stops at the first failure, and StoreFailure rolls back what was begun.
  if (!store_.Begin() || !store_.SetAvatarUrl(caller.player, stored) || !store_.Commit()) {
    return StoreFailure("avatar url");
  }
  {
    std::unique_lock state(stateMutex_);
    profiles_[caller.player].avatarUrl = stored;
  }
  return SuccessReply(json::object());
}

Reply BackendService::GetPlayerProfile(const Caller& caller, const json& body, std::int64_t) {
  ErrorDetails problems;
  RequestFields fields(body, problems);
  const std::uint64_t player = ReadPlayerOrCaller(fields, caller.player);
  const auto constraints = ReadProfileConstraints(fields, "ProfileConstraints");
  if (!problems.empty()) return InvalidParams(std::move(problems));
  if (AsksForMore(constraints)) return ProfileRefusal();
  Profile profile;
  {
    std::shared_lock state(stateMutex_);
    auto it = profiles_.find(player);
    if (it == profiles_.end()) {
      return ErrorReply(ApiError::PlayerNotInGame, "The player has not played this title");
    }
    profile = it->second;
  }
  return SuccessReply({{"PlayerProfile", ProfileJson(player, profile, constraints)}});
}

Reply BackendService::GetTime(const Caller&, const json&, std::int64_t now) {
  return SuccessReply({{"Time", FormatTimestamp(now)}});
}

// ---------------------------------------------------------------------------------------------
// Admin

std::optional<std::string> BackendService::AdminPlayerId(RequestFields& fields,
                                                         std::optional<Reply>& error) const {
  // The caller holds the write lock, which is enough to read profiles_. When no id comes back, a
  // missing or malformed field is a problem in `fields`, while an unknown player is in `error`,
  // where the first one found is kept.
  const auto text = fields.String("PlayFabId", true);
  if (!text) return std::nullopt;
  // The same canonical form as every other call: 16 hexadecimal digits, stored upper-case.
  const auto parsed = ParsePlayerId(*text);
  if (!parsed) {
    fields.Problem("PlayFabId", "must be 16 hexadecimal digits");
    return std::nullopt;
  }
  if (!profiles_.contains(*parsed)) {
    if (!error)
      error = ErrorReply(ApiError::UserisNotValid, "User not found: " + FormatPlayerId(*parsed));
    return std::nullopt;
  }
  return FormatPlayerId(*parsed);
}

Reply BackendService::BanUsers(const Caller&, const json& body, std::int64_t now) {
  ErrorDetails problems;
  RequestFields fields(body, problems);
  const json* list = fields.Array("Bans", true);
  if (list != nullptr && (list->empty() || list->size() > kMaxBansPerCall)) {
    fields.Problem("Bans", "must hold 1 to " + std::to_string(kMaxBansPerCall) + " bans");
  }
  // Taken before the ids are looked up and kept until the bans are in memory, so no other writer
  // comes between the check and the change.
  std::lock_guard write(writeMutex_);
  std::optional<Reply> unknown;
  std::vector<BanRecord> bans;
  if (list != nullptr && problems.empty()) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      const std::string name = "Bans[" + std::to_string(i) + "]";
      if (!(*list)[i].is_object()) {
        problems[name].push_back("must be an object");
        continue;
      }
      RequestFields item((*list)[i], problems, name + ".");
      const auto playerId = AdminPlayerId(item, unknown);
      const auto reason = item.String("Reason", false);
      const auto hours = item.Integer("DurationInHours", false, 0, kUint32Max);
      bool control = false;
      // Invalid UTF-8 gives no count; value_or then supplies 141, which fails the same test as a
      // text that is too long.
      if (reason && CountUtf8(*reason, control).value_or(kMaxBanReason + 1) > kMaxBanReason) {
        item.Problem("Reason", "must be valid UTF-8 of at most 140 characters");
      }
      // Skipped instead of returned, so faults in later entries are collected as well.
      if (!playerId) continue;
      BanRecord ban;
      ban.playerId = *playerId;
      ban.reason = reason.value_or("");
      ban.createdMs = now;
      // Without hours the ban has no expiry and lasts until it is revoked. 24 hours add 86,400,000
      // ms, and the largest number accepted, 4,294,967,295 hours, still fits int64.
      if (hours) ban.expiresMs = now + *hours * 3'600'000;
      bans.push_back(std::move(ban));
    }
  }
  if (!problems.empty()) return InvalidParams(std::move(problems));
  if (unknown) return *unknown;  // nothing is banned when one of the ids names nobody
  if (!store_.Begin()) return StoreFailure("ban");
  for (BanRecord& ban : bans) {
    if (!store_.InsertBan(ban)) return StoreFailure("ban");
  }
  if (!store_.Commit()) return StoreFailure("ban");
  json data = json::array();
  std::unique_lock state(stateMutex_);
  for (BanRecord& ban : bans) {
    data.push_back(BanJson(ban));
    activeBans_[ban.playerId].push_back(std::move(ban));
  }
  return SuccessReply({{"BanData", std::move(data)}});
}

Reply BackendService::RevokeAllBansForUser(const Caller&, const json& body, std::int64_t now) {
  ErrorDetails problems;
  RequestFields fields(body, problems);
  std::lock_guard write(writeMutex_);
  std::optional<Reply> unknown;
  const auto playerId = AdminPlayerId(fields, unknown);
  if (!problems.empty()) return InvalidParams(std::move(problems));
  if (unknown) return *unknown;
  json data = json::array();
  auto it = activeBans_.find(*playerId);
  if (it != activeBans_.end()) {
    if (!store_.Begin()) return StoreFailure("revoke bans");
    for (const BanRecord& ban : it->second) {
      // The same `now` serves this loop and the one below, so the bans marked inactive in the
      // database are the ones reported. Bans that ran out by themselves are left as they are.
      if (BanInForce(ban, now) && !store_.DeactivateBan(ban.id)) return StoreFailure("revoke bans");
    }
    if (!store_.Commit()) return StoreFailure("revoke bans");
    std::unique_lock state(stateMutex_);
    for (BanRecord& ban : it->second) {
      if (!BanInForce(ban, now)) continue;
      ban.active = false;
      data.push_back(BanJson(ban));
    }
    // What is left in the list has expired or been revoked, and neither can refuse a call any
    // more.
    activeBans_.erase(it);
  }
  return SuccessReply({{"BanData", std::move(data)}});
}

Reply BackendService::GetUserBans(const Caller&, const json& body, std::int64_t) {
  ErrorDetails problems;
  RequestFields fields(body, problems);
  std::lock_guard write(writeMutex_);
  std::optional<Reply> unknown;
  const auto playerId = AdminPlayerId(fields, unknown);
  if (!problems.empty()) return InvalidParams(std::move(problems));
  if (unknown) return *unknown;
  std::vector<BanRecord> bans;
  // Read from the database, because activeBans_ forgets a player's bans once they are revoked.
  // Nothing is written, yet the write lock is held, since store_ is shared with the writers.
  if (!store_.BansOf(*playerId, bans)) return StoreFailure("bans");
  json data = json::array();
  for (const BanRecord& ban : bans) data.push_back(BanJson(ban));
  return SuccessReply({{"BanData", std::move(data)}});
}

Reply BackendService::IncrementPlayerStatisticVersion(const Caller&, const json& body,
                                                      std::int64_t now) {
  ErrorDetails problems;
  RequestFields fields(body, problems);
  const auto name = fields.String("StatisticName", true);
  if (!problems.empty()) return InvalidParams(std::move(problems));
  std::lock_guard write(writeMutex_);
  auto found = boards_.find(*name);
  if (found == boards_.end()) return Unknown(*name);
  Board& board = *found->second;
  // A manual reset leaves the scheduled one where it is.
  StatisticState next = board.state;
  // From version 4 to 5, the values of 4 become the previous version: still readable, and open to
  // late posts for the grace time, which counts from the start set on the next line.
  ++next.version;
  next.versionStartedMs = now;
  if (!store_.Begin() || !store_.SaveStatistic(next) || !store_.Commit()) {
    return StoreFailure("statistic reset");
  }
  {
    std::unique_lock state(stateMutex_);
    board.state = next;
    ShiftVersion(board, 1);
  }
  return SuccessReply({{"StatisticVersion",
                        {{"StatisticName", *name},
                         {"Version", next.version},
                         {"ActivationTime", FormatTimestamp(now)}}}});
}

Reply BackendService::ResetUserStatistics(const Caller&, const json& body, std::int64_t) {
  ErrorDetails problems;
  RequestFields fields(body, problems);
  const auto playerId = fields.String("PlayFabId", true);
  std::optional<std::uint64_t> player;
  // Reads the id itself instead of through AdminPlayerId, because an unknown player is answered
  // with AccountNotFound here and not with UserisNotValid.
  if (playerId) {
    player = ParsePlayerId(*playerId);
    if (!player) fields.Problem("PlayFabId", "must be 16 hexadecimal digits");
  }
  if (!problems.empty()) return InvalidParams(std::move(problems));
  std::lock_guard write(writeMutex_);
  if (!profiles_.contains(*player)) return ErrorReply(ApiError::AccountNotFound, "User not found");
  if (!store_.Begin() || !store_.DeletePlayerValues(*player) || !store_.Commit()) {
    return StoreFailure("reset statistics");
  }
  std::unique_lock state(stateMutex_);
  // All boards change in one hold of the lock, so a reader does not see the player gone from one
  // and still on another. The profile and any bans stay, and the next post counts as a first
  // value.
  for (auto& [name, board] : boards_) {
    board->current.Remove(*player);
    board->previous.Remove(*player);
  }
  return SuccessReply(json::object());
}

}  // namespace qm::backend
