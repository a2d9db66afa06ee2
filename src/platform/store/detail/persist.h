// After a file in the data folder was written and renamed into place: makes it last. On the
// desktop the folder's fsync in Save has done that; in the browser the data folder is a
// mounted copy of the page's IndexedDB storage, written back here.
#pragma once

namespace qm::detail {

void PersistDataFolder();

}  // namespace qm::detail
