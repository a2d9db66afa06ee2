// The addresses the game opens: the maker's mail addresses, the back-end's terms, the engine
// maker's privacy policy, the maker's web site (also the base of the account page). They are
// build settings (QM_LINK_* in CMake), on reserved .example names until the game has a site.
#pragma once

namespace qm::links {

inline constexpr char kEmailContact[] = QM_LINK_EMAIL_CONTACT;
inline constexpr char kEmailPrivacy[] = QM_LINK_EMAIL_PRIVACY;
inline constexpr char kPlayFabTerms[] = QM_LINK_PLAYFAB_TERMS;
inline constexpr char kEnginePrivacy[] = QM_LINK_ENGINE_PRIVACY;
inline constexpr char kDefaultUrl[] = QM_LINK_DEFAULT_URL;
inline constexpr char kWebEndpoint[] = QM_LINK_WEB_ENDPOINT;  // the account page's base

}  // namespace qm::links
