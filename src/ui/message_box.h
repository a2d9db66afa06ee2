// A modal window drawn from sprites: a resizable background sized around a pre-drawn message
// sprite and a row of buttons, with an optional close button. Opening and closing it tells the
// UI manager, which greys out every Button of the scene meanwhile.
#pragma once

#include <vector>

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace qm {

class MessageBoxButton;
class MessageBoxCloseButton;

class MessageBox : public Component {
 public:
  struct WindowPadding {
    float horizontal = 0;  // units
    float vertical = 0;    // units
    Vec2 size() const { return {horizontal, vertical}; }
  };

  WindowPadding padding;                       // extra size around the contents
  const Sprite* text = nullptr;                // the message
  Ref<SpriteRenderer> messageWindowText;       // a child of the window, shows `text`
  std::vector<Ref<MessageBoxButton>> buttons;  // may be empty
  bool showCloseButton = false;
  Ref<MessageBoxCloseButton> closeButton;
  SpriteRenderer* messageWindow = nullptr;  // own background renderer, resizable
  Vec2 emptyWindowSize;                     // configured drawn size + padding

  void onCreate() override;
  void onStart() override;

  void ShowWindow();
  void CloseWindow();

 private:
  void ChangeText();
  void SetButtonPositions();
};

}  // namespace qm
