// The settings menu's pages for the "MainMenu" scene and the game-over screen: the main page
// (the player's id, vibration, swipe sensitivity, fullscreen, the window's size, Audio,
// Colours, the account page, Desktop), the audio page with a volume slider per mixer group, the
// desktop page (quick restart, reduced flashing and shake, the frame-rate cap) and the colours
// page. Each page is a MenuUI with a close
// button; every page's closing saves the settings store. Built inactive under the camera.
#pragma once

#include <array>

#include "content/colours_page.h"

namespace qm {
class Engine;
class Object;
class DesktopSettingsUI;
class MenuSettingsUI;
class MenuUI;
class MessageBox;
class UISlider;
}  // namespace qm

namespace qm::content {

// The game's web site, in front of the account page's path (a build setting).
inline constexpr char kWebEndpoint[] = "https://quillmoor.example";

struct SettingsMenu {
  MenuUI* main = nullptr;
  MenuUI* audio = nullptr;
  MenuUI* desktop = nullptr;  // the desktop game's own settings
  MenuSettingsUI* settings = nullptr;
  DesktopSettingsUI* desktopSettings = nullptr;
  UISlider* sensitivity = nullptr;
  std::array<UISlider*, 4> volumes{};  // Master, Music, Effects, Interface
  ColoursPage colours;
};

SettingsMenu BuildSettingsMenu(Engine& engine, Object& mainCamera, MessageBox* noConnection);

}  // namespace qm::content
