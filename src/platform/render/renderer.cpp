// The Renderer service: atlases and sprite look-ups, sorting layers, the registry of what
// draws, and the frame: clear, draw in sorting order, post effect.
#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/core/log.h"
#include "platform/render/detail/camera_view.h"
#include "platform/render/detail/rasteriser.h"
#include "platform/render/render.h"

namespace qm {

// layers and layerIds run in parallel: the same index gives a layer's name and its id, and that
// index is its drawing rank. layerNamesById is indexed by id and only grows. sortBuffer outlives
// the frame because drawnLastFrame() reads its size.
struct Renderer::Impl {
  struct SortItem {
    int layer;
    int order;
    float z;
    uint64_t registration;
    Drawable* drawable;
  };
  RendererDef def;
  std::vector<std::string> layers{"Default"};  // in drawing order
  std::vector<int> layerIds{0};                // id of each position
  std::vector<std::string> layerNamesById{"Default"};
  std::vector<Drawable*> drawables;
  std::vector<SortItem> sortBuffer;
  std::vector<PostProcessVolume*> volumes;
  uint64_t nextRegistration = 1;
  detail::Rasteriser raster;
  bool warnedFrameSize = false;
};

Renderer::Renderer(Engine& engine, const RendererDef& def)
    : engine_(engine), impl_(std::make_unique<Impl>()) {
  impl_->def = def;
  // Both lists get the same capacity since a frame sorts at most one item per registered drawable,
  // so neither reallocates until that count is passed.
  impl_->drawables.reserve(def.drawableCapacity);
  impl_->sortBuffer.reserve(def.drawableCapacity);
  impl_->volumes.reserve(16);
  // Render clamps the frame to these maxima before it resizes the buffer; the margin is counted on
  // both sides of each axis.
  frame_.pixels.reserve(size_t(def.maxFrameWidth + 2 * Frame::kMargin) *
                        size_t(def.maxFrameHeight + 2 * Frame::kMargin));
  screenWidth_ = std::max(1, def.screenWidth);
  screenHeight_ = std::max(1, def.screenHeight);
  // The built-in atlas goes in first, so its WhitePixel is found before a sprite of that name in
  // an atlas loaded later. Atlases are held by pointer, so this reference stays good when the list
  // grows.
  SpriteAtlas& builtIn = AddAtlas();
  whitePixel_ = &builtIn.AddSprite("WhitePixel", "", 1, 1, {PackPixel(255, 255, 255)});
}

Renderer::~Renderer() {
  // Drawables that outlive the service must not call back into it.
  for (Drawable* d : impl_->drawables) d->registryIndex_ = SIZE_MAX;
}

const RendererDef& Renderer::def() const { return impl_->def; }

// ------------------------------------------------------------------------------- sprites

bool Renderer::LoadAtlas(const std::string& folder, std::string* error) {
  // The atlas is filled on its own and joins the list only once loaded, so a failure leaves the
  // look-ups as they were.
  auto atlas = std::make_unique<SpriteAtlas>();
  std::string why;
  if (!atlas->Load(folder, &why)) {
    Log::Error("render", "Atlas not loaded: " + why);
    if (error) *error = why;
    return false;
  }
  atlases_.push_back(std::move(atlas));
  return true;
}

SpriteAtlas& Renderer::AddAtlas() {
  atlases_.push_back(std::make_unique<SpriteAtlas>());
  return *atlases_.back();
}

// Atlases are asked in the order they were added and the first match wins. A miss is recorded once
// per name, even through this const method; HasSprite makes the same search without recording.
const Sprite* Renderer::FindSprite(std::string_view name) const {
  for (const auto& a : atlases_) {
    if (const Sprite* s = a->Find(name)) return s;
  }
  // Remembered, so a scene test can name every sprite a builder asked for and did not get.
  if (std::find(missingSprites_.begin(), missingSprites_.end(), name) == missingSprites_.end()) {
    missingSprites_.emplace_back(name);
  }
  return nullptr;
}

bool Renderer::HasSprite(std::string_view name) const {
  for (const auto& a : atlases_) {
    if (a->Find(name)) return true;
  }
  return false;
}

void Renderer::FindSpritesInFolder(std::string_view folder, std::vector<const Sprite*>& out) const {
  for (const auto& a : atlases_) a->FindFolder(folder, out);
}

const SpriteSequence* Renderer::FindSequence(std::string_view name) const {
  for (const auto& a : atlases_) {
    if (const SpriteSequence* s = a->FindSequence(name)) return s;
  }
  return nullptr;
}

// Tables are not merged: the first atlas that has one supplies it, and null means none does.
const std::vector<CharSpacing>* Renderer::charSpacings() const {
  for (const auto& a : atlases_) {
    if (!a->charSpacings().empty()) return &a->charSpacings();
  }
  return nullptr;
}

// ------------------------------------------------------------------------ sorting layers

void Renderer::SetSortingLayers(const std::vector<std::string>& names) {
  // Example: {"Back", "Default", "Front"} gives the ids 1, 0, 2. A later {"Front", "Back"} gets
  // Default put in front, and the order Default, Front, Back has the ids 0, 2, 1, so ids held by
  // drawables still mean the same layers.
  Impl& m = *impl_;
  std::vector<std::string> layers;
  for (const std::string& n : names) {
    if (!n.empty() && std::find(layers.begin(), layers.end(), n) == layers.end())
      layers.push_back(n);
  }
  if (std::find(layers.begin(), layers.end(), "Default") == layers.end())
    layers.insert(layers.begin(), "Default");
  // Ids: Default 0, the others numbered in the order first seen; an id once given keeps its name.
  for (const std::string& n : layers) {
    // Names left out of the new list stay here, which keeps their ids from being handed to another
    // layer.
    if (std::find(m.layerNamesById.begin(), m.layerNamesById.end(), n) == m.layerNamesById.end()) {
      m.layerNamesById.push_back(n);
    }
  }
  m.layers = layers;
  m.layerIds.clear();
  for (const std::string& n : layers) {
    m.layerIds.push_back(int(std::find(m.layerNamesById.begin(), m.layerNamesById.end(), n) -
                             m.layerNamesById.begin()));
  }
}

// An unknown name, or one no longer in the list, gives 0, the id of Default.
int Renderer::SortingLayerId(std::string_view name) const {
  const Impl& m = *impl_;
  for (size_t i = 0; i < m.layers.size(); ++i) {
    if (m.layers[i] == name) return m.layerIds[i];
  }
  return 0;
}

// The view points into the current layer list and dangles once SetSortingLayers replaces it. An id
// without a current layer gives an empty view.
std::string_view Renderer::SortingLayerName(int id) const {
  const Impl& m = *impl_;
  for (size_t i = 0; i < m.layers.size(); ++i) {
    if (m.layerIds[i] == id) return m.layers[i];
  }
  return {};
}

int Renderer::SortingLayerValue(int id) const {
  const Impl& m = *impl_;
  // Filled in during the scan: when the id is not found, the loop has passed every layer and so
  // has met Default, whose rank is then used.
  int defaultValue = 0;
  for (size_t i = 0; i < m.layers.size(); ++i) {
    if (m.layerIds[i] == id) return int(i);
    if (m.layerIds[i] == 0) defaultValue = int(i);
  }
  return defaultValue;
}

// -------------------------------------------------------------------------------- screen

void Renderer::SetScreenSize(int width, int height) {
  screenWidth_ = std::max(1, width);
  screenHeight_ = std::max(1, height);
}

// ---------------------------------------------------------------------------- registry

void Renderer::Register(Drawable& d) {
  if (d.registryIndex_ != SIZE_MAX) return;
  d.registryIndex_ = impl_->drawables.size();
  // Numbers are not reused, so an object that registers again comes after the others among equals
  // in the sort.
  d.registration_ = impl_->nextRegistration++;
  impl_->drawables.push_back(&d);
}

void Renderer::Unregister(Drawable& d) {
  const size_t i = d.registryIndex_;
  auto& list = impl_->drawables;
  if (i == SIZE_MAX || i >= list.size() || list[i] != &d) return;
  // Removal in constant time: the last entry fills the gap, so [A, B, C] without A becomes [C, B].
  // The list therefore loses registration order, which is why the sort uses the registration
  // number.
  list[i] = list.back();
  list[i]->registryIndex_ = i;
  list.pop_back();
  // This must follow the index update above: when d is itself the last entry, that update wrote i
  // into d.
  d.registryIndex_ = SIZE_MAX;
}

size_t Renderer::drawableCount() const { return impl_->drawables.size(); }
size_t Renderer::drawnLastFrame() const { return impl_->sortBuffer.size(); }

// Volumes keep their registration order, and Render takes the first enabled one.
void Renderer::Register(PostProcessVolume& v) {
  auto& list = impl_->volumes;
  if (std::find(list.begin(), list.end(), &v) == list.end()) list.push_back(&v);
}

void Renderer::Unregister(PostProcessVolume& v) { std::erase(impl_->volumes, &v); }

// ------------------------------------------------------------------------------- frame

void Renderer::OnRender() { Render(); }

void Renderer::OnSceneUnload() {}

void Renderer::Render() {
  Impl& m = *impl_;
  ++framesRendered_;
  frame_.screenWidth = screenWidth_;
  frame_.screenHeight = screenHeight_;
  const Camera* camera = Camera::main(engine_);
  detail::CameraView view;
  Pixel background = PackPixel(0, 0, 0);
  if (camera) {
    view = detail::ComputeView(*camera, screenWidth_, screenHeight_, m.def.fallbackFrameHeight);
    background = ToPixel(camera->backgroundColor());
  } else {
    view.frameHeight = m.def.fallbackFrameHeight;
    // Whole-number scaling, at least 1: a 1920x1080 screen with a fallback height of 360 gives a
    // ratio of 3 and a frame 640 wide. The fallback height is a divisor here and must not be 0.
    view.pixelRatio = std::max(1, screenHeight_ / view.frameHeight);
    view.frameWidth = std::max(1, screenWidth_ / int(view.pixelRatio));
    view.viewport = {0, 0, float(screenWidth_), float(screenHeight_)};
  }
  if (view.frameWidth > m.def.maxFrameWidth || view.frameHeight > m.def.maxFrameHeight) {
    if (!m.warnedFrameSize) {
      Log::Warning("render",
                   "Frame of " + std::to_string(view.frameWidth) + "x" +
                       std::to_string(view.frameHeight) +
                       " game pixels is larger than the reserved one; drawing a part of it");
      m.warnedFrameSize = true;
    }
    view.frameWidth = std::min(view.frameWidth, m.def.maxFrameWidth);
    view.frameHeight = std::min(view.frameHeight, m.def.maxFrameHeight);
  }
  frame_.width = view.frameWidth;
  frame_.height = view.frameHeight;
  frame_.viewport = view.viewport;
  frame_.pixelRatio = view.pixelRatio;
  // Turns the offset from game pixels into screen pixels: 0.25 at a ratio of 4 is 1.
  frame_.subPixelOffset = {view.subPixel.x * view.pixelRatio, view.subPixel.y * view.pixelRatio};
  frame_.pixels.resize(size_t(frame_.stride()) * size_t(frame_.height + 2 * Frame::kMargin));
  m.raster.Begin(frame_, view.pixelsPerUnit, view.worldAtOrigin, background);
  // Without a camera the frame is still set up with a black background, but nothing is drawn and
  // no post effect runs. Emptying the buffer makes drawnLastFrame() report 0.
  if (!camera) {
    m.sortBuffer.clear();
    return;
  }

  // Only what can reach the frame is sorted and drawn (most of a stage lies outside the view).
  m.sortBuffer.clear();
  for (Drawable* d : m.drawables) {
    // Asked only after Begin, because MayDrawIn works with the view the rasteriser was given for
    // this frame.
    if (!d->isActiveAndEnabled() || !d->MayDrawIn(m.raster)) continue;
    // The layer id is turned into its rank once here, so the comparison needs no look-up.
    m.sortBuffer.push_back({SortingLayerValue(d->sortingLayerID()), d->sortingOrder(),
                            d->transform().position().z, d->registration_, d});
  }
  // Registration numbers are unique, so no two items tie and the unstable std::sort still gives
  // equal-looking items the same order each frame.
  std::sort(m.sortBuffer.begin(), m.sortBuffer.end(),
            [](const Impl::SortItem& a, const Impl::SortItem& b) {
              if (a.layer != b.layer) return a.layer < b.layer;
              if (a.order != b.order) return a.order < b.order;
              if (a.z != b.z) return a.z > b.z;  // farther from the camera first
              return a.registration < b.registration;
            });
  for (const Impl::SortItem& item : m.sortBuffer) item.drawable->Draw(m.raster);

  // Runs after all drawing since it changes the finished pixels. The first enabled volume ends the
  // loop even if its adjustments are inactive; volumes are not blended.
  for (const PostProcessVolume* v : m.volumes) {
    if (!v->isActiveAndEnabled()) continue;
    if (const ColorAdjustments* ca = v->colorAdjustments(); ca && ca->active) {
      m.raster.HueShift(mathf::Clamp(ca->hueShift, -180.0f, 180.0f));
    }
    break;
  }
}

// ---------------------------------------------------------------------- PostProcessVolume

void PostProcessVolume::onEnable() {
  if (Renderer* r = engine().GetService<Renderer>()) r->Register(*this);
}
void PostProcessVolume::onDisable() {
  if (Renderer* r = engine().GetService<Renderer>()) r->Unregister(*this);
}
// Unregistering twice is harmless: the second erase finds nothing.
void PostProcessVolume::onDestroy() { onDisable(); }

// -------------------------------------------------------------------------- DrawOrderKey

int64_t DrawOrderKey(const Object& object) {
  const Drawable* d = object.GetComponent<Drawable>();
  const Renderer* r = object.engine().GetService<Renderer>();
  if (!d || !r) return INT64_MIN;
  const int64_t layer = r->SortingLayerValue(d->sortingLayerID());
  // Adding 2^31 shifts the order into 0 to 2^32 - 1, less than the 2^33 between layers, so no
  // order can cross into another layer. Layer 1 with order -5 gives 10737418235, above layer 0's
  // highest key, 4294967295. Real keys are never negative, so INT64_MIN sorts before them. Depth
  // and registration are not part of the key.
  return layer * (int64_t(1) << 33) + int64_t(d->sortingOrder()) + (int64_t(1) << 31);
}

}  // namespace qm
