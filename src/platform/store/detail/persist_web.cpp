// The page mounts IndexedDB storage over the data folder before the game starts; a save
// writes the folder back. One write-back runs at a time: a save that comes while one runs asks
// for another after it, so the last save always reaches the storage.
#include <emscripten.h>

#include "platform/store/detail/persist.h"

namespace qm::detail {
namespace {

// clang-format off
EM_JS(void, WriteBackDataFolder, (), {
  var state = Module.qmPersist || (Module.qmPersist = {running: false, again: false});
  if (state.running) {
    state.again = true;
    return;
  }
  var run = function() {
    state.running = true;
    state.again = false;
    FS.syncfs(false, function(error) {
      state.running = false;
      if (error) console.warn('quillmoor: the settings could not be written to storage: ' + error);
      if (state.again) run();
    });
  };
  run();
});
// clang-format on

}  // namespace

void PersistDataFolder() { WriteBackDataFolder(); }

}  // namespace qm::detail
