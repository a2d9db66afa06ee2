/*
 * Turns a click on a rich text into an opened address: the click position gives a link index, the
 * index gives the link's id, and UrlFor gives the address for that id.
 */
#include "profile/link_controller.h"

#include <string>

#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/render/rich_text.h"

namespace qm {

const char* LinkController::UrlFor(std::string_view linkId) {
  if (linkId == "EmailContact") return EmailContact;
  if (linkId == "EmailPrivacy") return EmailPrivacy;
  if (linkId == "PlayFabTerms") return PlayFabTerms;
  if (linkId == "EnginePrivacy") return EnginePrivacy;
  return DefaultUrl;
}

void LinkController::onCreate() {
  // A text set beforehand wins over the one on this object.
  if (!text) text = object().GetComponent<RichText>();
}

void LinkController::onPointerClick(const PointerEvent& e) {
  RichText* shown = text.get();
  if (!shown) {
    Log::Warning("profile", object().name() + ".TextController: Text can not be null");
    return;
  }
  if (shown->pressWasDrag()) return;  // the player scrolled
  const int index = shown->FindLinkAt(e.worldPosition);
  // A negative index means no link lies under the pointer; this must precede the cast to size_t
  // below.
  if (index < 0) return;
  const std::string& id = shown->links()[static_cast<size_t>(index)].id;
  const char* url = UrlFor(id);
  Log::Info("profile", "URL clicked: linkInfo[" + std::to_string(index) + "].id=" + id +
                           "   ==>   url=" + url);
  if (Device* device = engine().GetService<Device>()) (void)device->OpenURL(url);
}

}  // namespace qm
