// Fuzz target: the back-end's request bodies, for every Client and Admin call. The first byte
// picks the call, the rest is the body, handed to the service as the transport hands it over
// (with a live session ticket and the admin key). Every answer must be a whole envelope, and no
// input may make the server fail inside (InternalServerError).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "backend_service.h"

namespace {

constexpr const char* kPaths[] = {
    "/Client/LoginWithCustomID",
    "/Client/UpdatePlayerStatistics",
    "/Client/GetLeaderboard",
    "/Client/GetLeaderboardAroundPlayer",
    "/Client/UpdateUserTitleDisplayName",
    "/Client/UpdateAvatarUrl",
    "/Client/GetPlayerProfile",
    "/Client/GetTime",
    "/Admin/BanUsers",
    "/Admin/RevokeAllBansForUser",
    "/Admin/GetUserBans",
    "/Admin/IncrementPlayerStatisticVersion",
    "/Admin/ResetUserStatistics",
};
constexpr std::size_t kPathCount = sizeof kPaths / sizeof kPaths[0];

struct Target {
  std::string dir;
  qm::backend::BackendConfig config;
  std::unique_ptr<qm::backend::BackendService> service;
  std::string ticket;
  std::string key = "fuzz-admin-key";
};

Target* target = nullptr;

qm::backend::Reply Call(const std::string& path, std::string_view body) {
  qm::backend::CallRequest call;
  call.method = "POST";
  call.path = path;
  call.contentType = "application/json";
  call.ticket = &target->ticket;
  call.secretKey = &target->key;
  call.body = body;
  call.remoteAddress = "127.0.0.1";
  return target->service->Handle(call);
}

// A fresh database and service, logged in once.
void Reopen() {
  target->service.reset();
  std::error_code ignored;
  std::filesystem::remove_all(target->dir, ignored);
  std::filesystem::create_directories(target->dir);
  target->service = std::make_unique<qm::backend::BackendService>(target->config);
  if (std::string error; !target->service->Open(&error)) {
    std::fprintf(stderr, "fuzz_backend_request: %s\n", error.c_str());
    std::abort();
  }
  const auto login = Call(kPaths[0], R"({"CustomId":"fuzz-player","CreateAccount":true})");
  target->ticket = login.body.at("data").at("SessionTicket").get<std::string>();
}

void Cleanup() {
  if (target == nullptr) return;
  target->service.reset();
  std::error_code ignored;
  std::filesystem::remove_all(target->dir, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  target = new Target;
  // Commits wait for the disk; on a memory file system they do not, and the fuzzer runs fast.
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                         ? "/dev/shm"
                                         : std::filesystem::temp_directory_path();
  target->dir = (base / ("qm_fuzz_backend_" + std::to_string(getpid()))).string();
  target->config.databasePath = target->dir + "/backend.db";
  target->config.adminKey = target->key;
  target->config.loginRateLimitRequests = 0;
  target->config.maxSessionsPerPlayer = 1 << 20;
  Reopen();
  std::atexit(Cleanup);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Every login may make an account and a session; starting afresh now and then keeps a long run
  // within the fuzzer's memory limit.
  static int inputs = 0;
  if (++inputs % 20'000 == 0) Reopen();
  const std::string path = kPaths[data[0] % kPathCount];
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  const qm::backend::Reply reply = Call(path, body);
  // Board pages arrive written out; they must parse as the same envelope.
  const nlohmann::json envelope =
      reply.text.empty() ? reply.body : nlohmann::json::parse(reply.text, nullptr, false);
  const bool whole =
      envelope.is_object() && envelope.contains("code") &&
      (reply.httpStatus == 200 ? envelope.contains("data")
                               : envelope.contains("errorCode") && envelope.contains("error"));
  if (!whole || envelope.value("errorCode", 0) == 1110) {
    std::fprintf(stderr, "fuzz_backend_request: %s answered %s\n", path.c_str(),
                 envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    std::abort();
  }
  // The transport writes every answer out; so does the fuzzer.
  (void)envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return 0;
}
