// The frame the settings pages and the colours page share: a MenuUI under the camera, its
// title, and the close button it points at itself as it opens and hides as it closes; the
// small pieces every page is made of (a child on the UI layer, a sprite, a written label, an
// on/off switch, a written button). Pages are built inactive by their builders.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/math.h"

namespace qm {
class CloseButton;
class Engine;
class MenuUI;
class Object;
class PixelText;
class SpriteRenderer;
class SpriteToggle;
struct Sprite;
}  // namespace qm

namespace qm::content {

inline constexpr const char* kPageLayer = "UI";

const Sprite* PageSprite(const Engine& engine, std::string_view name);
// A child on the UI layer at a local position.
Object& PageChild(Engine& engine, Object& parent, const std::string& name, Vec3 at);
SpriteRenderer& AddPageSprite(Object& o, const Sprite* sprite, int order);

// The page: `name` under `parent` (the camera or a layout rectangle over the view), with the
// title picture `titleSprite` (none when null) and `close` as its close button.
MenuUI& BuildMenuPage(Engine& engine, Object& parent, const std::string& name,
                      const char* titleSprite, CloseButton& close);
// A close button in the view's top-right corner, hidden.
CloseButton& BuildPageCloseButton(Engine& engine, Object& parent, const char* name);

// Written text centred on `at` (its words are set when its page first shows).
PixelText& BuildPageText(Engine& engine, Object& parent, const std::string& name, Vec3 at);
// A switch: a picture with a collider and a SpriteToggle that calls `onClick`.
SpriteRenderer& BuildPageSwitch(Engine& engine, Object& parent, const std::string& name, Vec3 at,
                                const Sprite* picture, std::function<void()> onClick);
// A written button: a sliced button background `width` wide with its text on it, pressed as
// a switch is (a click and its sound); returns the text, which its owner writes.
PixelText& BuildPageTextButton(Engine& engine, Object& parent, const std::string& name, Vec3 at,
                               float width, std::function<void()> onClick);

}  // namespace qm::content
