/*
 * Lays sprites out in rows from the top left of the screen, each with its name below it, and logs
 * what could not be shown. The names come from a sprite table loaded here, the pictures from the
 * renderer, so a name can lack a picture. Positions are counted in pixels and turned into world
 * units only when an object is placed.
 */
#include "content/art_sheet_scene.h"

#include <algorithm>
#include <string>

#include "content/assets.h"
#include "content/layer_matrix.h"
#include "content/survivors.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "ui/pixel_text.h"

namespace qm::content {
namespace {

// Scene numbers, in game pixels.
constexpr int kMargin = 4;
constexpr int kGap = 6;           // between cells of a row
constexpr int kRowGap = 3;        // between rows
constexpr int kLabelHeight = 10;  // a line of the font with its descenders
constexpr int kGlyphGap = 1;      // the font's space after each glyph
const Color kBackground{0.10f, 0.09f, 0.15f, 1};
const Color kLabelColor{0.75f, 0.80f, 0.86f, 1};

// Adds up the glyph widths and one pixel after each, the last included. A character without an
// entry counts as 5 pixels, so without a table a three-letter name is 3 * (5 + 1) = 18 wide.
int LabelWidth(const Renderer& renderer, const std::string& name) {
  int width = 0;
  const std::vector<CharSpacing>* table = renderer.charSpacings();
  for (const char c : name) {
    int w = 5;
    if (table) {
      for (const CharSpacing& s : *table) {
        if (s.character.size() == 1 && s.character[0] == c) {
          w = s.pixelWidth;
          break;
        }
      }
    }
    width += w + kGlyphGap;
  }
  return width;
}

// The font loader comes alive when the scene's batch closes, so names are written at start.
class SheetLabel : public Component {
 public:
  explicit SheetLabel(std::string name) : name_(std::move(name)) {}
  void onStart() override {
    if (PixelText* text = object().GetComponent<PixelText>()) {
      text->SetSoringLayer("UI");
      text->SetText(name_, kLabelColor);
    }
  }

 private:
  std::string name_;
};

}  // namespace

void BuildArtSheetScene(Engine& engine) {
  EnsureSurvivors(engine);
  ApplyLayerMatrix(engine.SceneService<PhysicsWorld>());
  Renderer* renderer = engine.GetService<Renderer>();
  if (!renderer) {
    Log::Error("content", "ArtSheet needs the renderer");
    return;
  }
  // One game pixel per screen pixel: the sheet is as large as the screen.
  const int width = renderer->screenWidth();
  const int height = renderer->screenHeight();

  Object& cameraObject = engine.CreateObject("Main Camera");
  cameraObject.SetTag("MainCamera");
  // Half a screen from the origin both ways, which puts the world's origin at the screen's bottom
  // left corner; x and rowTop below can then be plain pixels from there.
  cameraObject.transform().SetLocalPosition(
      {width * kWorldUnitsPerPixel / 2, height * kWorldUnitsPerPixel / 2, -10});
  cameraObject.AddComponent<Camera>(CameraDef{.backgroundColor = kBackground});
  cameraObject.AddComponent<PixelPerfectCamera>(
      PixelPerfectCameraDef{.refResolutionX = width, .refResolutionY = height});

  // The sprite table itself gives every name in load order.
  SpriteAtlas table;
  std::string error;
  if (!table.Load(AssetDir().string(), &error)) {
    Log::Error("content", "ArtSheet: " + error);
    return;
  }

  int x = kMargin;
  // The y axis points up, so rows start near the full height and rowTop shrinks with each new row.
  int rowTop = height - kMargin;
  int rowHeight = 0;
  int placed = 0;
  int missing = 0;
  for (const auto& entry : table.sprites()) {
    const Sprite* sprite = renderer->FindSprite(entry->name);
    if (!sprite) {
      ++missing;
      continue;
    }
    const int cellWidth = std::max(sprite->width, LabelWidth(*renderer, sprite->name));
    const int cellHeight = sprite->height + kLabelHeight;
    // A cell that would cross the right margin starts a new row. One already at the row's start
    // stays there however wide it is, since another row would give it no more room.
    if (x + cellWidth > width - kMargin && x > kMargin) {
      x = kMargin;
      rowTop -= rowHeight + kRowGap;
      rowHeight = 0;
    }
    // Ends the whole loop, even if a smaller sprite further on would fit. Sprites not reached
    // count as neither placed nor missing, which is how the warning below finds their number.
    if (rowTop - cellHeight < kMargin) break;  // the screen is full

    Object& picture = engine.CreateObject(sprite->name);
    const Vec2 pivot = sprite->pivotPixels();
    // An object's position is its sprite's pivot, so the pivot is added to the picture's lower
    // left corner. With x 4, rowTop 100, height 16 and pivot (8, 0) the object goes to (12, 84)
    // and the picture fills 84 to 100.
    picture.transform().SetLocalPosition({(x + pivot.x) * kWorldUnitsPerPixel,
                                          (rowTop - sprite->height + pivot.y) * kWorldUnitsPerPixel,
                                          0});
    picture.AddComponent<SpriteRenderer>(
        SpriteRendererDef{.sprite = sprite, .sortingLayer = "Level"});

    Object& label = engine.CreateObject(sprite->name + " label");
    label.transform().SetLocalPosition(
        {x * kWorldUnitsPerPixel, (rowTop - cellHeight + 3) * kWorldUnitsPerPixel, 0});
    label.AddComponent<PixelText>();
    label.AddComponent<SheetLabel>(sprite->name);

    x += cellWidth + kGap;
    rowHeight = std::max(rowHeight, cellHeight);
    ++placed;
  }
  const int total = static_cast<int>(table.sprites().size());
  if (placed + missing < total) {
    Log::Warning("content", "ArtSheet: " + std::to_string(total - placed - missing) +
                                " sprites did not fit on a " + std::to_string(width) + "x" +
                                std::to_string(height) + " screen");
  }
  if (missing > 0) {
    Log::Error("content", "ArtSheet: " + std::to_string(missing) +
                              " sprites of the table are not in the atlas");
  }
}

}  // namespace qm::content
