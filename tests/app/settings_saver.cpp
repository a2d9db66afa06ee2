// A process that does nothing but save the settings store, as fast as it can, each save a new
// version of the file: the kill test stops it at random moments with SIGKILL.
//   settings_saver <settings file>
#include <cstdio>
#include <string>

#include "platform/store/store.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: settings_saver <settings file>\n");
    return 2;
  }
  qm::SettingsStore store{std::string(argv[1])};
  // Each version is told apart by its counter, and its text length changes with it.
  for (int version = store.GetInt("version", 0) + 1;; ++version) {
    store.SetInt("version", version);
    store.SetString("pad",
                    std::string(static_cast<size_t>(1000 + version % 977), 'a' + version % 26));
    if (!store.Save()) return 1;
  }
}
