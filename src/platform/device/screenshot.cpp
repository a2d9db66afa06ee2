// Screenshots: the frame laid out for a window size, scaled and letterboxed, as a PNG; and the
// device services (vibration, the addresses it opens).
#include <algorithm>
#include <cctype>

#include "platform/core/log.h"
#include "platform/device/device.h"

namespace qm {

void ComposeWindowPicture(const Frame& frame, int windowWidth, int windowHeight, Image& out) {
  windowWidth = std::max(1, windowWidth);
  windowHeight = std::max(1, windowHeight);
  if (windowWidth == frame.screenWidth && windowHeight == frame.screenHeight) {
    ComposeScreen(frame, out);
    return;
  }
  // Another size than the frame was laid out for: the largest whole ratio that fits, centred.
  Frame laid = frame;
  const int ratio = std::max(1, std::min(windowWidth / std::max(1, frame.width),
                                         windowHeight / std::max(1, frame.height)));
  laid.screenWidth = windowWidth;
  laid.screenHeight = windowHeight;
  laid.pixelRatio = float(ratio);
  const int vw = frame.width * ratio, vh = frame.height * ratio;
  laid.viewport = {float((windowWidth - vw) / 2), float((windowHeight - vh) / 2), float(vw),
                   float(vh)};
  const float k = frame.pixelRatio > 0 ? float(ratio) / frame.pixelRatio : 1.0f;
  laid.subPixelOffset = frame.subPixelOffset * k;
  ComposeScreen(laid, out);
}

bool SaveScreenshot(const Frame& frame, const std::string& path, int windowWidth, int windowHeight,
                    std::string* error) {
  if (frame.width <= 0 || frame.height <= 0) {
    if (error) *error = path + ": no frame has been rendered yet";
    return false;
  }
  Image picture;
  ComposeWindowPicture(frame, windowWidth, windowHeight, picture);
  return SavePng(picture, path, error);
}

// ------------------------------------------------------------------------------------ Device

void Device::Vibrate() {
  ++vibrations_;
  if (window_) window_->Rumble(0.75f, 250);
}

bool IsOpenableUrl(std::string_view url) {
  for (const char c : url) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  }
  const auto startsWith = [url](std::string_view scheme) {
    if (url.size() < scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    }
    return true;
  };
  if (startsWith("https://")) {
    const std::string_view rest = url.substr(8);
    return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
  }
  if (startsWith("mailto:")) return url.size() > 7;
  return false;
}

bool Device::OpenURL(const std::string& url) {
  if (!IsOpenableUrl(url)) {
    // Only the kind is named: the address may carry anything.
    Log::Warning("device", "Not opening a link that is not an https: or mailto: address");
    return false;
  }
  openedUrls_.push_back(url);
  return window_ && window_->OpenURL(url);
}

}  // namespace qm
