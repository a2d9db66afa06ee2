// Makes the links of a legal text work: a tap on a link opens the address of the link's id
// (the table below; any other id opens the maker's web site). A drag that scrolls the text is
// no tap, and a tap beside every link does nothing.
#pragma once

#include <string_view>

#include "platform/core/core.h"
#include "profile/links.h"

namespace qm {

class RichText;

class LinkController : public Component {
 public:
  static constexpr const char* EmailContact = links::kEmailContact;
  static constexpr const char* EmailPrivacy = links::kEmailPrivacy;
  static constexpr const char* PlayFabTerms = links::kPlayFabTerms;
  static constexpr const char* EnginePrivacy = links::kEnginePrivacy;
  static constexpr const char* DefaultUrl = links::kDefaultUrl;

  Ref<RichText> text;  // taken from the same object on creation when not set

  // The address a link id opens.
  static const char* UrlFor(std::string_view linkId);

  void onCreate() override;
  void onPointerClick(const PointerEvent& e) override;
};

}  // namespace qm
