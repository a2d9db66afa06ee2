// The local back-end server: the game's Client API over HTTP, stored in SQLite.
//
//   qm::backend::BackendConfig config{.databasePath = dir + "/backend.db"};
//   qm::backend::BackendServer server(std::move(config));
//   if (std::string error; !server.Start(&error)) { ... }
//   int port = server.Port();   // the bound port, also when config.port was 0
//   ...
//   server.Stop();
#pragma once

#include <memory>

#include "backend/backend_config.h"

namespace qm::backend {

class BackendServer {
 public:
  explicit BackendServer(BackendConfig config);
  ~BackendServer();
  BackendServer(const BackendServer&) = delete;
  BackendServer& operator=(const BackendServer&) = delete;

  // Opens (creating or migrating) the database, loads the boards, binds and starts serving on
  // its own threads. Fails with a message when the database or the address cannot be used.
  [[nodiscard]] bool Start(std::string* error = nullptr);
  // Stops accepting, finishes the requests in flight and closes the database. Safe to repeat.
  void Stop();
  [[nodiscard]] bool Running() const;
  // The bound port; 0 before Start.
  [[nodiscard]] int Port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qm::backend
