// What draws sprites: the Drawable base (sorting layer and order, registration with the
// Renderer), the SpriteRenderer (simple and sliced, flips, tint, materials, masks) and the
// rectangular SpriteMask.
#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/detail/rasteriser.h"
#include "platform/render/render.h"

namespace qm {

// -------------------------------------------------------------------------------- Drawable

Renderer* Drawable::renderer() const { return engine().GetService<Renderer>(); }

// A layer name set while the engine has no Renderer waits in pendingLayer_; the first call that
// finds one turns it into an id and clears it. Until then the previous id is returned, so callers
// may ask at any time.
int Drawable::sortingLayerID() const {
  if (!pendingLayer_.empty()) {
    if (const Renderer* r = engine().GetService<Renderer>()) {
      sortingLayerId_ = r->SortingLayerId(pendingLayer_);
      pendingLayer_.clear();
    }
  }
  return sortingLayerId_;
}

// Resolves at once when a Renderer is there and otherwise leaves the name waiting. An empty name
// changes nothing, because an empty pendingLayer_ means that no name is waiting.
void Drawable::SetSortingLayerName(std::string_view name) {
  pendingLayer_ = std::string(name);
  (void)sortingLayerID();
}

// A waiting name is handed back as it was set, so it reads back even before it has an id. With no
// Renderer to ask, the answer is "Default" whatever the id.
std::string Drawable::sortingLayerName() const {
  if (!pendingLayer_.empty()) return pendingLayer_;
  const Renderer* r = engine().GetService<Renderer>();
  return r ? std::string(r->SortingLayerName(sortingLayerId_)) : std::string("Default");
}

void Drawable::onCreate() { (void)sortingLayerID(); }

void Drawable::onEnable() {
  if (Renderer* r = renderer()) r->Register(*this);
}

void Drawable::onDisable() {
  if (Renderer* r = renderer()) r->Unregister(*this);
}

// Repeats what onDisable does, so no destroyed drawable stays registered however it got here.
// Unregister may therefore be called twice for one drawable.
void Drawable::onDestroy() {
  if (Renderer* r = renderer()) r->Unregister(*this);
}

// -------------------------------------------------------------------------- SpriteRenderer

namespace {

// One bad channel condemns the whole colour: callers keep the old one rather than mix channels.
bool Finite(Color c) {
  return !mathf::IsBad(c.r) && !mathf::IsBad(c.g) && !mathf::IsBad(c.b) && !mathf::IsBad(c.a);
}

// The world-space frame of an object: origin and the images of its local x and y axes.
using WorldBasis = Transform::Basis;

// Local rectangle [x0, x1] x [y0, y1] (world units in the object's space) drawn from the
// source texels (sx, sy top-left, w x h).
void DrawPiece(detail::Rasteriser& raster, const Sprite& sprite, const WorldBasis& b, float x0,
               float y0, float x1, float y1, int sx, int sy, int w, int h,
               const detail::DrawParams& params) {
  // A border of 0 gives a slice without texels; leaving here keeps w and h, the divisors of du and
  // dv, above zero.
  if (w <= 0 || h <= 0 || x1 == x0 || y1 == y0) return;
  const float k = raster.pixelsPerUnit();
  const Vec3 corner = b.origin + b.x * x0 + b.y * y0;
  const Vec2 origin = raster.WorldToFrame(corner.xy());
  // Frame pixels per source texel along each local axis: 16 texels over 1 unit at 32 pixels per
  // unit give 1 / 16 * 32 = 2.
  const float du = (x1 - x0) / float(w) * k, dv = (y1 - y0) / float(h) * k;
  detail::Affine m;
  m.ox = origin.x;
  m.oy = origin.y;
  // The z parts of the axes are dropped, so an object turned 60 degrees about its y axis is drawn
  // at half its width.
  m.ux = b.x.x * du;
  m.uy = b.x.y * du;
  m.vx = b.y.x * dv;
  m.vy = b.y.y * dv;
  raster.DrawQuad(sprite.atlas->image(), sprite.x + sx, sprite.y + sy, w, h, m, params);
}

// Searches the object, then its direct children, then the parent and the parent's children, and so
// on up to the root; the first active mask wins. A mask on a grandchild is found only if that
// object's parent lies on the way up.
const SpriteMask* FindMask(const Object& object) {
  for (const Object* o = &object; o; o = o->parent()) {
    if (const auto* m = o->GetComponent<SpriteMask>(); m && m->isActiveAndEnabled()) return m;
    for (const Object* child : o->children()) {
      if (const auto* m = child->GetComponent<SpriteMask>(); m && m->isActiveAndEnabled()) return m;
    }
  }
  return nullptr;
}

}  // namespace

SpriteRenderer::SpriteRenderer(SpriteRendererDef def)
    : sprite_(def.sprite),
      flipX_(def.flipX),
      flipY_(def.flipY),
      drawMode_(def.drawMode),
      material_(std::move(def.material)),
      maskInteraction_(def.maskInteraction) {
  // A bad colour or size in the def is passed over without a log line, and the member keeps its
  // initial value.
  if (Finite(def.color)) color_ = def.color;
  if (!mathf::IsBad(def.size.x) && !mathf::IsBad(def.size.y) && def.size.x >= 0 &&
      def.size.y >= 0) {
    size_ = def.size;
  }
  SetSortingOrder(def.sortingOrder);
  if (def.sortingLayer != "Default") SetSortingLayerNameLater(def.sortingLayer);
}

// A NaN alpha would slip past the "color_.a <= 0" tests in Draw and MayDrawIn, so it must be
// stopped here.
void SpriteRenderer::SetColor(Color c) {
  if (!Finite(c)) {
    Log::Warning("render", "Sprite colour is not a number; kept the old one");
    return;
  }
  color_ = c;
}

// The set size counts only in Sliced mode, and {0, 0} there means the sprite's own size. One
// positive side is enough to use it: {2, 0} is returned as it is and draws nothing.
Vec2 SpriteRenderer::size() const {
  if (drawMode_ == SpriteDrawMode::Sliced && (size_.x > 0 || size_.y > 0)) return size_;
  return sprite_ ? sprite_->size() : Vec2{0, 0};
}

void SpriteRenderer::SetSize(Vec2 size) {
  if (mathf::IsBad(size.x) || mathf::IsBad(size.y) || size.x < 0 || size.y < 0) {
    Log::Warning("render", "Sprite size must be finite and not negative");
    return;
  }
  size_ = size;
}

Bounds SpriteRenderer::bounds() const {
  const Vec3 at = transform().position();
  if (!sprite_) return {at, {0, 0, 0}};
  const Vec2 sz = size();
  const Vec2 pivot = sprite_->pivot;
  // A flip mirrors about the pivot. With pivot.x 0.25 and width 4 the rectangle runs from -1 to 3,
  // flipped from 1 to -3; the min and max below put the ends in order.
  const float fx = flipX_ ? -1.0f : 1.0f, fy = flipY_ ? -1.0f : 1.0f;
  const float x0 = -pivot.x * sz.x * fx, x1 = (1 - pivot.x) * sz.x * fx;
  const float y0 = -pivot.y * sz.y * fy, y1 = (1 - pivot.y) * sz.y * fy;
  const Transform& t = transform();
  Vec3 lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
  // All four corners are needed because a rotation can make any of them the extreme: a unit square
  // turned by 45 degrees needs a box about 1.41 wide.
  for (const Vec3 local : {Vec3{x0, y0, 0}, Vec3{x1, y0, 0}, Vec3{x0, y1, 0}, Vec3{x1, y1, 0}}) {
    const Vec3 w = t.TransformPoint(local);
    lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
    hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
  }
  return {(lo + hi) * 0.5f, hi - lo};
}

void SpriteRenderer::Draw(detail::Rasteriser& raster) {
  if (!sprite_ || !sprite_->atlas || color_.a <= 0) return;
  detail::DrawParams params;
  params.tint = color_;
  params.material = material_.kind() == MaterialKind::Default ? nullptr : &material_;
  if (maskInteraction_ != MaskInteraction::None) {
    // An assigned mask comes before the search, which is repeated on each Draw. When neither gives
    // a mask, VisibleOutsideMask draws the sprite unclipped.
    const SpriteMask* mask = mask_ ? mask_.get() : FindMask(object());
    if (mask) {
      const Bounds mb = mask->bounds();
      const Vec2 lo = raster.WorldToFrame(mb.min().xy()), hi = raster.WorldToFrame(mb.max().xy());
      // Rounds halves upwards on both sides of zero (-2.5 becomes -2), so a mask edge rounds the
      // same way off the frame as on it.
      params.mask = {int(std::floor(lo.x + 0.5f)), int(std::floor(lo.y + 0.5f)),
                     int(std::floor(hi.x + 0.5f)), int(std::floor(hi.y + 0.5f))};
      params.clipInside = maskInteraction_ == MaskInteraction::VisibleInsideMask;
      params.clipOutside = maskInteraction_ == MaskInteraction::VisibleOutsideMask;
    } else if (maskInteraction_ == MaskInteraction::VisibleInsideMask) {
      return;  // inside no mask: nothing shows
    }
  }
  WorldBasis b = transform().worldBasis();
  // Negating the axis in this local copy mirrors the picture about the pivot, while the rectangles
  // below stay unflipped.
  if (flipX_) b.x = -b.x;
  if (flipY_) b.y = -b.y;
  const Sprite& s = *sprite_;
  const float ppu = s.pixelsPerUnit;
  const Vec2 sz = size();
  const float px = s.pivot.x * sz.x, py = s.pivot.y * sz.y;
  if (drawMode_ == SpriteDrawMode::Simple ||
      (s.border[0] == 0 && s.border[1] == 0 && s.border[2] == 0 && s.border[3] == 0)) {
    DrawPiece(raster, s, b, -px, -py, sz.x - px, sz.y - py, 0, 0, s.width, s.height, params);
    return;
  }
  // Nine slices: the corners keep their size, the edges stretch one way, the middle both.
  int l = s.border[0], bo = s.border[1], r = s.border[2], t = s.border[3];
  // Borders are in texels and the rectangle in world units: 8 texels at 16 pixels per unit take
  // 0.5.
  float L = l / ppu, B = bo / ppu, R = r / ppu, T = t / ppu;
  // Borders too wide for the size shrink in proportion instead of overlapping: 0.5 + 0.5 in a
  // width of 0.6 gives k = 0.6 and 0.3 each, with no width left for the middle.
  if (L + R > sz.x && L + R > 0) {
    const float k = sz.x / (L + R);
    L *= k;
    R *= k;
  }
  if (B + T > sz.y && B + T > 0) {
    const float k = sz.y / (B + T);
    B *= k;
    T *= k;
  }
  // The cuts in world units and the cuts in texels share their indices: slice i lies between
  // entries i and i + 1 of both xs and cols.
  const float xs[4] = {-px, -px + L, sz.x - px - R, sz.x - px};
  const float ys[4] = {-py, -py + B, sz.y - py - T, sz.y - py};
  const int cols[4] = {0, l, s.width - r, s.width};
  // Source rows from the top of the sprite rectangle: bottom slice is the last rows.
  const int rowsFromBottom[4] = {0, bo, s.height - t, s.height};
  for (int j = 0; j < 3; ++j) {
    const int h = rowsFromBottom[j + 1] - rowsFromBottom[j];
    // With height 16 and a bottom border of 3, the bottom slice (j = 0) starts at source row 16 -
    // 3 = 13; the top slice starts at row 0.
    const int sy = s.height - rowsFromBottom[j + 1];
    for (int i = 0; i < 3; ++i) {
      const int w = cols[i + 1] - cols[i];
      DrawPiece(raster, s, b, xs[i], ys[j], xs[i + 1], ys[j + 1], cols[i], sy, w, h, params);
    }
  }
}

// A cheap test that may say yes to a sprite that ends up invisible, for instance through its mask,
// which is not looked at here.
bool SpriteRenderer::MayDrawIn(const detail::Rasteriser& raster) const {
  if (!sprite_ || !sprite_->atlas || color_.a <= 0) return false;  // Draw puts nothing down
  const Transform::Basis& b = transform().worldBasis();
  const Vec2 sz = size();
  const float k = raster.pixelsPerUnit();
  // The drawn rectangle in local units, the flips folded into the axes as Draw does.
  const float x0 = -sprite_->pivot.x * sz.x, x1 = x0 + sz.x;
  const float y0 = -sprite_->pivot.y * sz.y, y1 = y0 + sz.y;
  const Vec2 ex = b.x.xy() * (flipX_ ? -k : k), ey = b.y.xy() * (flipY_ ? -k : k);
  const Vec2 o = raster.WorldToFrame(b.origin.xy());
  // Each axis adds its own smallest share, which gives the exact box of a turned or flipped
  // rectangle without visiting its corners. A flipped axis of -32 over -0.5 to 0.5 still adds -16
  // here and 16 to maxX.
  const float minX = o.x + std::min(ex.x * x0, ex.x * x1) + std::min(ey.x * y0, ey.x * y1);
  const float maxX = o.x + std::max(ex.x * x0, ex.x * x1) + std::max(ey.x * y0, ey.x * y1);
  const float minY = o.y + std::min(ex.y * x0, ex.y * x1) + std::min(ey.y * y0, ey.y * y1);
  const float maxY = o.y + std::max(ex.y * x0, ex.y * x1) + std::max(ey.y * y0, ey.y * y1);
  // Two pixels of slack cover the rasteriser's rounding; a NaN never culls.
  const float slack = float(Frame::kMargin) + 2.0f;
  // Comparisons with NaN are false, so asking "not outside" instead of "inside" is what keeps such
  // a sprite.
  return !(maxX < -slack || maxY < -slack || minX > float(raster.width()) + slack ||
           minY > float(raster.height()) + slack);
}

// ------------------------------------------------------------------------------ SpriteMask

Bounds SpriteMask::bounds() const {
  const Transform& t = transform();
  // Without a sprite the mask is a square of 0.01 units around the object's origin, before its
  // scale.
  float x0 = -0.005f, x1 = 0.005f, y0 = -0.005f, y1 = 0.005f;
  if (sprite_) {
    const Vec2 sz = sprite_->size();
    x0 = -sprite_->pivot.x * sz.x;
    x1 = x0 + sz.x;
    y0 = -sprite_->pivot.y * sz.y;
    y1 = y0 + sz.y;
  }
  Vec3 lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
  // The result is an upright box around the transformed corners, and Draw clips to that box: a
  // turned mask covers more than its sprite does.
  for (const Vec3 local : {Vec3{x0, y0, 0}, Vec3{x1, y0, 0}, Vec3{x0, y1, 0}, Vec3{x1, y1, 0}}) {
    const Vec3 w = t.TransformPoint(local);
    lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
    hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
  }
  return {(lo + hi) * 0.5f, hi - lo};
}

}  // namespace qm
