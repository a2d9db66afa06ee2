// Cameras: the orthographic camera, the pixel-perfect camera beside it, the virtual follow
// camera with its noise, and the post-processing volume.
#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/detail/camera_view.h"
#include "platform/render/render.h"

namespace qm {

// ------------------------------------------------------------------------------ view maths

namespace detail {

// Turns a camera's position and size into a view of whole game pixels, and maps points between
// screen and world through it. ComputeView is the shared step: viewCenter and both point
// conversions rebuild the view from current state. An enabled PixelPerfectCamera on the same
// object overrides the camera's own size and rectangle. In its late frame a VirtualCamera follows
// its target, then writes its position plus noise to the main camera, so points converted earlier
// use the previous position.
CameraView ComputeView(const Camera& camera, int screenWidth, int screenHeight,
                       int fallbackHeight) {
  CameraView view;
  const int sw = std::max(1, screenWidth), sh = std::max(1, screenHeight);
  const Vec3 pos = camera.transform().position();
  view.trueCenter = pos.xy();
  const auto* pixel = camera.object().GetComponent<PixelPerfectCamera>();
  bool snap = true;
  if (pixel && pixel->enabled()) {
    view.frameWidth = pixel->refResolutionX();
    view.frameHeight = pixel->refResolutionY();
    view.pixelRatio = float(pixel->pixelRatio());
    view.viewport = pixel->pixelRect();
    view.pixelsPerUnit = float(pixel->assetsPPU());
    snap = pixel->upscaleRT();
  } else {
    const ViewRect r = camera.rect();
    view.viewport = {r.x * sw, r.y * sh, r.width * sw, r.height * sh};
    view.frameHeight = std::max(1, fallbackHeight);
    // With a 1920x1080 viewport and a fallback height of 180, the ratio is 6 and the frame is 320
    // wide. The lower limit keeps a viewport of zero height from causing a division by zero.
    view.pixelRatio = std::max(1e-3f, view.viewport.height / float(view.frameHeight));
    view.frameWidth = std::max(1, int(std::lround(view.viewport.width / view.pixelRatio)));
    // The frame's height covers twice the orthographic size: 180 pixels at size 0.9 give 100
    // pixels per unit.
    view.pixelsPerUnit =
        float(view.frameHeight) / (2.0f * std::max(1e-4f, camera.orthographicSize()));
  }
  // The frame's lower-left corner in game pixels of the world grid.
  const float leftPx = view.trueCenter.x * view.pixelsPerUnit - view.frameWidth * 0.5f;
  const float bottomPx = view.trueCenter.y * view.pixelsPerUnit - view.frameHeight * 0.5f;
  float drawnLeft, drawnBottom;
  if (snap) {
    // Snapped to whole game pixels: what is drawn is where the view is.
    drawnLeft = std::floor(leftPx + 0.5f);
    drawnBottom = std::floor(bottomPx + 0.5f);
    view.subPixel = {0, 0};
    // The centre is rebuilt from the snapped corner so that point conversions match the drawn
    // picture. At 100 pixels per unit and 320 wide, x = 0.123 puts the corner at -147.7, which
    // snaps to -148, and the centre becomes 0.12.
    view.trueCenter = {(drawnLeft + view.frameWidth * 0.5f) / view.pixelsPerUnit,
                       (drawnBottom + view.frameHeight * 0.5f) / view.pixelsPerUnit};
  } else {
    // Rounding down, also below zero, leaves a remainder that is never negative: -147.7 gives -148
    // and a subPixel of 0.3.
    drawnLeft = std::floor(leftPx);
    drawnBottom = std::floor(bottomPx);
    view.subPixel = {leftPx - drawnLeft, bottomPx - drawnBottom};
  }
  view.worldAtOrigin = {drawnLeft / view.pixelsPerUnit, drawnBottom / view.pixelsPerUnit};
  return view;
}

}  // namespace detail

namespace {

const Renderer* FindRenderer(const Engine& engine) { return engine.GetService<Renderer>(); }

void ScreenOf(const Component& c, int& w, int& h) {
  // These sizes stand when the engine has no Renderer service.
  w = 1920;
  h = 1080;
  if (const Renderer* r = FindRenderer(c.engine())) {
    w = r->screenWidth();
    h = r->screenHeight();
  }
}

int FallbackHeight(const Component& c) {
  const Renderer* r = FindRenderer(c.engine());
  return r ? r->def().fallbackFrameHeight : RendererDef{}.fallbackFrameHeight;
}

}  // namespace

// ---------------------------------------------------------------------------------- Camera

Camera::Camera(const CameraDef& def)
    : orthographicSize_(def.orthographicSize),
      rect_(def.rect),
      backgroundColor_(def.backgroundColor) {
  // ComputeView divides by the size, so a bad or non-positive one is replaced here, without the
  // warning that SetOrthographicSize logs.
  if (mathf::IsBad(orthographicSize_) || orthographicSize_ <= 0) orthographicSize_ = 0.9f;
}

// An active, enabled camera on the tagged object wins. Otherwise one camera of any tag is looked
// up, and the result is null if there is none or it is disabled, so callers must check.
Camera* Camera::main(const Engine& engine) {
  if (Object* tagged = engine.FindWithTag("MainCamera")) {
    if (Camera* c = tagged->GetComponent<Camera>(); c && c->isActiveAndEnabled()) return c;
  }
  Camera* found = engine.FindObjectOfType<Camera>();
  return found && found->enabled() ? found : nullptr;
}

PixelPerfectCamera* Camera::pixelCamera() const {
  auto* p = object().GetComponent<PixelPerfectCamera>();
  return p && p->enabled() ? p : nullptr;
}

float Camera::orthographicSize() const {
  if (const PixelPerfectCamera* p = pixelCamera()) {
    // 180 reference pixels at 100 per unit give 0.9. The stored size is left alone and applies
    // again once the pixel camera is disabled.
    return float(p->refResolutionY()) / (2.0f * float(p->assetsPPU()));
  }
  return orthographicSize_;
}

void Camera::SetOrthographicSize(float size) {
  if (mathf::IsBad(size) || size <= 0) {
    Log::Warning("render", "Camera size must be a positive number");
    return;
  }
  orthographicSize_ = size;
}

ViewRect Camera::rect() const {
  if (const PixelPerfectCamera* p = pixelCamera()) {
    int w, h;
    ScreenOf(*this, w, h);
    const ViewRect px = p->pixelRect();
    return {px.x / float(std::max(1, w)), px.y / float(std::max(1, h)),
            px.width / float(std::max(1, w)), px.height / float(std::max(1, h))};
  }
  return rect_;
}

// A bad component rejects the whole rectangle and keeps the old one. Other values are stored
// unclamped, and have no effect while a pixel camera is enabled.
void Camera::SetRect(ViewRect normalised) {
  if (mathf::IsBad(normalised.x) || mathf::IsBad(normalised.y) || mathf::IsBad(normalised.width) ||
      mathf::IsBad(normalised.height)) {
    Log::Warning("render", "Camera viewport is not a number");
    return;
  }
  rect_ = normalised;
}

ViewRect Camera::pixelRect() const {
  if (const PixelPerfectCamera* p = pixelCamera()) return p->pixelRect();
  int w, h;
  ScreenOf(*this, w, h);
  return {rect_.x * w, rect_.y * h, rect_.width * w, rect_.height * h};
}

Vec2 Camera::viewCenter() const {
  int w, h;
  ScreenOf(*this, w, h);
  return detail::ComputeView(*this, w, h, FallbackHeight(*this)).trueCenter;
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  int w, h;
  ScreenOf(*this, w, h);
  const detail::CameraView v = detail::ComputeView(*this, w, h, FallbackHeight(*this));
  const float unitsPerScreenPixel = 1.0f / (v.pixelRatio * v.pixelsPerUnit);
  // Measured from trueCenter rather than worldAtOrigin, so the sub-pixel part of an unsnapped view
  // is included.
  const float left = v.trueCenter.x - v.frameWidth * 0.5f / v.pixelsPerUnit;
  const float bottom = v.trueCenter.y - v.frameHeight * 0.5f / v.pixelsPerUnit;
  return {left + (screen.x - v.viewport.x) * unitsPerScreenPixel,
          bottom + (screen.y - v.viewport.y) * unitsPerScreenPixel,
          transform().position().z + screen.z};
}

// The inverse of ScreenToWorldPoint, built on the same edges and scale; a change to one needs the
// matching change in the other.
Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  int w, h;
  ScreenOf(*this, w, h);
  const detail::CameraView v = detail::ComputeView(*this, w, h, FallbackHeight(*this));
  const float screenPixelsPerUnit = v.pixelRatio * v.pixelsPerUnit;
  const float left = v.trueCenter.x - v.frameWidth * 0.5f / v.pixelsPerUnit;
  const float bottom = v.trueCenter.y - v.frameHeight * 0.5f / v.pixelsPerUnit;
  return {v.viewport.x + (world.x - left) * screenPixelsPerUnit,
          v.viewport.y + (world.y - bottom) * screenPixelsPerUnit,
          world.z - transform().position().z};
}

// ----------------------------------------------------------------------- PixelPerfectCamera

PixelPerfectCamera::PixelPerfectCamera(const PixelPerfectCameraDef& def)
    : assetsPPU_(std::max(1, def.assetsPPU)),
      refResolutionX_(std::max(1, def.refResolutionX)),
      refResolutionY_(std::max(1, def.refResolutionY)),
      upscaleRT_(def.upscaleRT) {}

// The width must stay at least 1 because pixelRatio divides by it.
void PixelPerfectCamera::SetRefResolutionX(int x) {
  if (x < 1) {
    Log::Warning("render", "Reference width below one pixel; using 1");
  }
  refResolutionX_ = std::max(1, x);
}

void PixelPerfectCamera::SetRefResolutionY(int y) { refResolutionY_ = std::max(1, y); }

int PixelPerfectCamera::pixelRatio() const {
  int w, h;
  ScreenOf(*this, w, h);
  // Integer division finds the largest whole scale that fits both ways: 1366x768 over 320x180
  // gives 4. A screen smaller than the frame still gets 1.
  return std::max(1, std::min(w / refResolutionX_, h / refResolutionY_));
}

ViewRect PixelPerfectCamera::pixelRect() const {
  int w, h;
  ScreenOf(*this, w, h);
  const int ratio = pixelRatio();
  const int vw = refResolutionX_ * ratio, vh = refResolutionY_ * ratio;
  // Centred on whole screen pixels; a screen too small for the frame shows its middle.
  return {float((w - vw) / 2), float((h - vh) / 2), float(vw), float(vh)};
}

// ------------------------------------------------------------------------------ CameraNoise

namespace {

// Smooth 1D value noise in -1..1 (cosine-blended lattice of hashed values).
float Noise1(double t, uint32_t seed) {
  const double f = std::floor(t);
  // The same index and seed give the same value, so the noise is repeatable. The low 16 bits,
  // 0..65535, map onto -1..1.
  const auto lattice = [seed](int64_t i) {
    uint32_t h = uint32_t(i) * 0x9E3779B1u ^ seed * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return float(h & 0xFFFFu) / 32767.5f - 1.0f;
  };
  const float a = lattice(int64_t(f)), b = lattice(int64_t(f) + 1);
  const float k = float(t - f);
  // The cosine blend is flat at both ends, so the curve has no kinks where lattice cells meet.
  const float s = (1.0f - std::cos(k * mathf::kPi)) * 0.5f;
  return a + (b - a) * s;
}

}  // namespace

Vec2 CameraNoise::Offset(double timeSeconds) const {
  if (m_AmplitudeGain == 0) return {0, 0};
  const double t = timeSeconds * def_.frequency;
  const float amp = def_.amplitude * m_AmplitudeGain;
  // The time shift and altered seed keep the two axes from moving in step.
  return {amp * Noise1(t, def_.seed), amp * Noise1(t + 17.31, def_.seed ^ 0xA5A5A5A5u)};
}

// Adding up scaled time steps lets the gain change speed without making the noise jump, as scaling
// the total time would.
void CameraNoise::Advance(float deltaSeconds) {
  if (!mathf::IsBad(deltaSeconds) && !mathf::IsBad(m_FrequencyGain))
    phase_ += double(deltaSeconds) * m_FrequencyGain;
}

Vec2 CameraNoise::CurrentOffset() const { return Offset(phase_); }

// ---------------------------------------------------------------------------- VirtualCamera

VirtualCamera::VirtualCamera(const VirtualCameraDef& def)
    : followOffset_(def.followOffset), followX_(def.followX), followY_(def.followY) {
  SetFollow(def.follow);
}

// The weak token does not keep the target alive; it lets follow() return null once the target's
// token has expired.
void VirtualCamera::SetFollow(Object* target) {
  follow_ = target;
  followLife_ = target ? target->lifeToken() : std::weak_ptr<const char>{};
}

Object* VirtualCamera::follow() const { return followLife_.expired() ? nullptr : follow_; }

CameraNoise* VirtualCamera::noise() const { return object().GetComponent<CameraNoise>(); }

void VirtualCamera::ForceCameraPosition(Vec3 position, Quat rotation) {
  transform().SetPosition(position);
  transform().SetRotation(rotation);
  // Skipped when the main camera sits on this object, which has already moved. Otherwise it takes
  // x and y but keeps its own z and rotation.
  if (Camera* cam = Camera::main(engine()); cam && &cam->object() != &object()) {
    cam->transform().SetPosition({position.x, position.y, cam->transform().position().z});
  }
}

void VirtualCamera::onLateFrame() {
  Vec3 pos = transform().position();
  if (Object* target = follow()) {
    const Vec3 t = target->transform().position();
    if (followX_) pos.x = t.x + followOffset_.x;
    if (followY_) pos.y = t.y + followOffset_.y;
    // Stored without the shake, so noise offsets cannot build up from frame to frame on an axis
    // that is not followed.
    transform().SetPosition(pos);
  }
  Vec2 shake{0, 0};
  if (CameraNoise* n = noise(); n && n->enabled()) {
    n->Advance(engine().deltaTime());
    shake = n->CurrentOffset();
  }
  Camera* cam = Camera::main(engine());
  if (!cam || &cam->object() == &object()) return;
  const float z = cam->transform().position().z;
  cam->transform().SetPosition({pos.x + shake.x, pos.y + shake.y, z});
}

}  // namespace qm
