/*
 * Builds the web address of the account deletion page, escaping the player's id so that it stays
 * one query value.
 */
#include "profile/account_page.h"

#include "profile/links.h"

namespace qm {

std::string PercentEncode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    // Where char is signed, a byte such as 0xC3 is negative, and the shift below would index
    // outside kHex; unsigned, it gives %C3.
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::optional<std::string> AccountDeletionPage(const std::string& playfabID) {
  if (playfabID.empty()) return std::nullopt;
  return std::string(links::kWebEndpoint) +
         "/deleteaccount/?playfabID=" + PercentEncode(playfabID) + "&game=Quillmoor";
}

}  // namespace qm
