// quillmoor-backend: the local back-end as a program.
//   quillmoor-backend --listen 127.0.0.1:PORT --db FILE [--config FILE] [--admin-key-file FILE]
// Port 0 picks a free port; the bound address is the first line on stdout.
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>

#include "backend/backend_server.h"

namespace {

using qm::backend::LogLevel;

constexpr const char* kUsage =
    "usage: quillmoor-backend --db FILE [--listen HOST:PORT] [--config FILE] "
    "[--admin-key-file FILE] [--cors ORIGIN]\n"
    "  --listen HOST:PORT    address to serve on (default 127.0.0.1:0; port 0 picks a free one)\n"
    "  --db FILE             SQLite database, created when missing\n"
    "  --config FILE         JSON settings (statistics, title id, limits)\n"
    "  --admin-key-file FILE file whose first line is the X-SecretKey of the admin calls\n"
    "  --cors ORIGIN         answer the browser page at ORIGIN (http[s]://HOST[:PORT]), and\n"
    "                        no other page; without it no browser page may call\n"
    "The admin key may also come from the environment variable QM_BACKEND_ADMIN_KEY.\n";

// Also handed to the server as its log callback, so it must bear calls from several threads: the
// timestamp is built in locals, and only the output itself is done under the lock.
void WriteLog(LogLevel level, std::string_view text) {
  static std::mutex mutex;  // one writer at a time keeps lines whole
  const char* tag = level == LogLevel::Information ? "info"
                    : level == LogLevel::Warning   ? "warning"
                                                   : "error";
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::lock_guard lock(mutex);
  // The view need not end in a zero byte, so the precision bounds what is printed.
  std::fprintf(stderr, "%s [%s] backend: %.*s\n", stamp, tag, static_cast<int>(text.size()),
               text.data());
}

// Splits at the last colon, since an IPv6 host has colons of its own: "[::1]:8080" gives host
// "::1" and port 8080, the brackets being dropped. An empty host, as in ":80", is refused. The
// outputs may already be written when the result is false.
bool ParseListen(std::string_view text, std::string& host, int& port) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  host = std::string(text.substr(0, colon));
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  const std::string digits(text.substr(colon + 1));
  // At most five digits keeps the number within 99999, so atoi cannot overflow and the last check
  // only has to refuse 65536 and up.
  if (digits.empty() || digits.size() > 5 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  port = std::atoi(digits.c_str());
  return port <= 65535;
}

// A page's origin as a browser sends it: scheme, host and maybe a port; no path, no spaces.
bool IsOrigin(std::string_view text) {
  std::string_view rest;
  if (text.rfind("http://", 0) == 0) {
    rest = text.substr(7);
  } else if (text.rfind("https://", 0) == 0) {
    rest = text.substr(8);
  } else {
    return false;
  }
  if (rest.empty()) return false;
  for (const char c : rest) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '/' || c == '?' || c == '#' ||
        c == '@' || c == '*') {
      return false;
    }
  }
  return true;
}

// Decides only whether main logs the plain HTTP warning. It compares text and resolves nothing, so
// a host name other than "localhost" that leads to loopback still gives the warning.
bool IsLoopback(const std::string& host) {
  return host == "127.0.0.1" || host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  qm::backend::BackendConfig config;
  std::string listen = "127.0.0.1:0";
  std::string configPath;
  std::string keyPath;
  // Apart from help, options come in pairs: the value is taken before the option is recognised,
  // which is why the unknown-option message looks back to argv[i - 1]. A repeated option keeps its
  // last value. Bad usage exits with 2, a failure to load a file or start the server with 1.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "quillmoor-backend: %s needs a value\n%s", argv[i], kUsage);
      return 2;
    }
    const std::string value = argv[++i];
    if (arg == "--listen")
      listen = value;
    else if (arg == "--db")
      config.databasePath = value;
    else if (arg == "--config")
      configPath = value;
    else if (arg == "--admin-key-file")
      keyPath = value;
    else if (arg == "--cors") {
      if (!IsOrigin(value)) {
        std::fprintf(stderr,
                     "quillmoor-backend: --cors wants an origin, http[s]://HOST[:PORT] with "
                     "nothing after, got \"%s\"\n",
                     value.c_str());
        return 2;
      }
      config.corsOrigin = value;
    } else {
      std::fprintf(stderr, "quillmoor-backend: unknown option %s\n%s", argv[i - 1], kUsage);
      return 2;
    }
  }
  if (config.databasePath.empty()) {
    std::fprintf(stderr, "quillmoor-backend: --db FILE is required\n%s", kUsage);
    return 2;
  }
  if (!ParseListen(listen, config.listenHost, config.port)) {
    std::fprintf(stderr, "quillmoor-backend: --listen wants HOST:PORT, got \"%s\"\n",
                 listen.c_str());
    return 2;
  }
  if (!configPath.empty()) {
    if (std::string error; !qm::backend::LoadConfigFile(configPath, config, &error)) {
      std::fprintf(stderr, "quillmoor-backend: %s\n", error.c_str());
      return 1;
    }
  }
  // The command line names a file, never the key itself, so it stays out of process listings.
  if (!keyPath.empty()) {
    if (std::string error; !qm::backend::LoadAdminKeyFile(keyPath, config.adminKey, &error)) {
      std::fprintf(stderr, "quillmoor-backend: %s\n", error.c_str());
      return 1;
    }
  } else if (const char* key = std::getenv("QM_BACKEND_ADMIN_KEY");
             key != nullptr && *key != '\0') {
    // Reached only without --admin-key-file, so the file wins over the environment; a variable
    // that is set but empty counts as unset.
    config.adminKey = key;
  }
  config.log = WriteLog;

  // Signals are taken by sigwait below, so the server's threads must not receive them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // New threads inherit the signal mask of their creator, so this must come before the server is
  // made and started. A signal that arrives during start-up stays pending until sigwait takes it.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  // Both values are taken now because config is moved into the server two lines on and must not be
  // read after that.
  const bool loopback = IsLoopback(config.listenHost);
  const std::string host = config.listenHost;
  qm::backend::BackendServer server(std::move(config));
  if (std::string error; !server.Start(&error)) {
    std::fprintf(stderr, "quillmoor-backend: %s\n", error.c_str());
    return 1;
  }
  // ParseListen dropped the brackets, so they are put back around a host with colons; without them
  // the port would look like one more part of the address.
  const bool ipv6 = host.find(':') != std::string::npos;
  std::printf(ipv6 ? "[%s]:%d\n" : "%s:%d\n", host.c_str(), server.Port());
  // Stdout to a pipe is buffered in full, and the program is about to block in sigwait; without
  // the flush a parent process would wait in vain for the address.
  std::fflush(stdout);
  if (!loopback) {
    WriteLog(LogLevel::Warning, "serving plain HTTP beyond loopback on " + host);
  }
  WriteLog(LogLevel::Information, "listening on port " + std::to_string(server.Port()));

  int received = 0;
  sigwait(&signals, &received);
  WriteLog(LogLevel::Information, received == SIGINT ? "SIGINT: stopping" : "SIGTERM: stopping");
  server.Stop();
  return 0;
}
