#include "platform/store/detail/persist.h"

namespace qm::detail {

// Nothing more to do: Save has flushed the file and the folder.
void PersistDataFolder() {}

}  // namespace qm::detail
