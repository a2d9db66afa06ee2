// The account deletion page on the maker's web site, opened from the settings menu.
#pragma once

#include <optional>
#include <string>

namespace qm {

// Web endpoint + "/deleteaccount/?playfabID=" + the id percent-encoded + "&game=Quillmoor";
// none before the first login (no id).
std::optional<std::string> AccountDeletionPage(const std::string& playfabID);

// RFC 3986: letters, digits and -._~ stay; every other byte becomes %XX.
std::string PercentEncode(const std::string& text);

}  // namespace qm
