// The pixel renderer: sprites from the atlas, sprite renderers, materials, cameras, the
// pixel-perfect camera, the virtual follow camera with its shake, the post effect (hue shift),
// the animation controller and particle systems. Everything is drawn by the CPU into one
// framebuffer at the reference resolution (180 game pixels high); the window only scales the
// finished frame up by the whole pixel ratio. 1 art pixel = 0.01 world units.
//
// Sections: Pixels and frame · Sprites and atlas · Materials · Sorting layers ·
// SpriteRenderer and SpriteMask · Cameras (Camera, PixelPerfectCamera, VirtualCamera,
// CameraNoise) · Post processing · Renderer (the service) · Animation · Particles · Layout
// rectangles and the canvas · Colour ring.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace qm {

class Renderer;
namespace detail {
class Rasteriser;
}

// ------------------------------------------------------------------------ Pixels and frame

// One pixel as bytes r, g, b, a in memory order (the PNG order): r | g << 8 | b << 16 | a << 24.
using Pixel = uint32_t;
constexpr Pixel PackPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  return Pixel(r) | Pixel(g) << 8 | Pixel(b) << 16 | Pixel(a) << 24;
}
constexpr uint8_t PixelR(Pixel p) { return uint8_t(p); }
constexpr uint8_t PixelG(Pixel p) { return uint8_t(p >> 8); }
constexpr uint8_t PixelB(Pixel p) { return uint8_t(p >> 16); }
constexpr uint8_t PixelA(Pixel p) { return uint8_t(p >> 24); }
// Each channel * 255 rounded, clamped.
Pixel ToPixel(Color c);
Color ToColor(Pixel p);

// A rectangle: normalised (0..1 of the screen) or in pixels, origin lower left.
struct ViewRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ViewRect&) const = default;
};

// An RGBA image, rows top to bottom (as in a PNG).
struct Image {
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;

  Pixel At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// PNG files (RGBA). Failures carry the path and the reason.
[[nodiscard]] std::optional<Image> LoadPng(const std::string& path, std::string* error = nullptr);
[[nodiscard]] bool SavePng(const Image& image, const std::string& path,
                           std::string* error = nullptr);

// The finished frame of the main camera, and where it goes on the screen.
struct Frame {
  int width = 0;   // game pixels (the reference resolution)
  int height = 0;  // game pixels
  // Rows top to bottom, with kMargin extra pixels on every side, so the sub-pixel shift of
  // smooth scrolling never shows an undrawn edge.
  static constexpr int kMargin = 1;
  std::vector<Pixel> pixels;  // (width + 2 * kMargin) * (height + 2 * kMargin)
  ViewRect viewport;          // screen pixels, origin lower left (the letterbox)
  float pixelRatio = 1;       // screen pixels per game pixel (whole with a pixel camera)
  Vec2 subPixelOffset;        // screen pixels the picture moves (smooth scrolling)
  int screenWidth = 0;
  int screenHeight = 0;

  int stride() const { return width + 2 * kMargin; }
  // (x, y) from the frame's top-left corner, inside the margin.
  Pixel At(int x, int y) const {
    return pixels[size_t(y + kMargin) * size_t(stride()) + size_t(x + kMargin)];
  }
  // The visible frame without its margin.
  void CopyTo(Image& out) const;
};

// The picture a player sees on a screen of the frame's screen size: the frame scaled up by its
// pixel ratio into its viewport, the rest black. `out` is reused (no allocation once big enough).
void ComposeScreen(const Frame& frame, Image& out);

// --------------------------------------------------------------------- Sprites and atlas

class SpriteAtlas;

struct Sprite {
  std::string name;
  std::string folder;           // the resource folder ("Char", "Glimmet", ...)
  int x = 0, y = 0;             // top-left corner in the atlas image, pixels
  int width = 0, height = 0;    // pixels
  Vec2 pivot{0.5f, 0.5f};       // normalised, from the sprite's bottom-left corner
  std::array<int, 4> border{};  // slice borders in pixels: left, bottom, right, top
  float pixelsPerUnit = 100;
  const SpriteAtlas* atlas = nullptr;

  Vec2 size() const { return {width / pixelsPerUnit, height / pixelsPerUnit}; }  // world units
  Vec2 pivotPixels() const { return {pivot.x * width, pivot.y * height}; }
};

// A frame sequence written by the art pipeline (the sprites named in its frames).
struct SpriteSequence {
  std::string name;
  std::vector<const Sprite*> frames;
  float fps = 12;
  bool loop = true;
};

// The width of a pixel-font glyph as the art pipeline measured it.
struct CharSpacing {
  std::string character;
  int pixelWidth = 0;
};

// An atlas image with its sprite table. Sprites keep their address for the atlas's life.
class SpriteAtlas {
 public:
  SpriteAtlas() = default;
  SpriteAtlas(const SpriteAtlas&) = delete;
  SpriteAtlas& operator=(const SpriteAtlas&) = delete;

  // `folder`/sprites.json and the image it names. On failure nothing changes and `error`
  // says which file, where and why.
  [[nodiscard]] bool Load(const std::string& folder, std::string* error = nullptr);
  // The same from memory; sourceName is used in error messages.
  [[nodiscard]] bool Parse(std::string_view spritesJson, Image image, const std::string& sourceName,
                           std::string* error = nullptr);
  // A sprite over a new rectangle of pixels added to this atlas (solid squares, test art).
  // Pixels are rows top to bottom, width * height of them.
  const Sprite& AddSprite(std::string name, std::string folder, int width, int height,
                          const std::vector<Pixel>& pixels, Vec2 pivot = {0.5f, 0.5f},
                          std::array<int, 4> border = {});

  const Sprite* Find(std::string_view name) const;
  // Every sprite of a folder, in load order.
  void FindFolder(std::string_view folder, std::vector<const Sprite*>& out) const;
  const SpriteSequence* FindSequence(std::string_view name) const;
  const std::vector<std::unique_ptr<Sprite>>& sprites() const { return sprites_; }
  const std::vector<SpriteSequence>& sequences() const { return sequences_; }
  const std::vector<CharSpacing>& charSpacings() const { return charSpacings_; }
  const Image& image() const { return image_; }

 private:
  Image image_;
  std::vector<std::unique_ptr<Sprite>> sprites_;
  std::vector<SpriteSequence> sequences_;
  std::vector<CharSpacing> charSpacings_;
};

// ---------------------------------------------------------------------------- Materials

// A per-pixel step of the rasteriser for materials made in game code (the colour-wheel ring).
// texel is the sprite's pixel; u, v in 0..1 across the sprite from its bottom-left corner.
class Material;
using PixelShader = Pixel (*)(const Material& material, Pixel texel, float u, float v);

enum class MaterialKind {
  Default,   // draws the art as it is
  Recolour,  // the shell and body marker colours drawn in "ShellColor" and "BodyColor"
  Shader,    // a PixelShader
};

// A material with named colour and float parameters. Renderers hold their own copy (their
// instance): changing one renderer's parameters changes no other renderer.
class Material {
 public:
  Material() = default;
  static Material Default() { return Material(); }
  // Both colours start as the art's own marker colours, so it looks like the default first.
  static Material Recolour();
  static Material WithShader(std::string name, PixelShader shader);

  MaterialKind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  PixelShader shader() const { return shader_; }

  // False (and nothing stored) for a NaN or infinite value.
  bool SetColor(std::string_view name, Color c);
  Color GetColor(std::string_view name) const;  // white when unset
  bool HasColor(std::string_view name) const;
  bool SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;  // 0 when unset
  bool HasFloat(std::string_view name) const;

 private:
  struct ColorParam {
    std::string name;
    Color value;
  };
  struct FloatParam {
    std::string name;
    float value;
  };
  MaterialKind kind_ = MaterialKind::Default;
  std::string name_ = "Default";
  PixelShader shader_ = nullptr;
  std::vector<ColorParam> colors_;
  std::vector<FloatParam> floats_;
};

// The marker colours the art uses for the shell and the body, and their shades.
inline constexpr Pixel kShellMarker = PackPixel(0xE6, 0x4D, 0x17);
inline constexpr Pixel kBodyMarker = PackPixel(0x3B, 0xE6, 0x17);
// light = round(c + (255 - c) * 0.4), dark = round(c * 0.65), per channel; alpha kept.
Pixel ShadeLight(Pixel base);
Pixel ShadeDark(Pixel base);

// ------------------------------------------------------------------------ Sorting layers

// Sorting layers are registered on the Renderer by name, in drawing order. "Default" always
// exists and has id 0; unknown names give id 0 too.

// --------------------------------------------------------------- SpriteRenderer, SpriteMask

enum class SpriteDrawMode { Simple, Sliced };
enum class MaskInteraction { None, VisibleInsideMask, VisibleOutsideMask };

struct Bounds {
  Vec3 center;
  Vec3 size;
  Vec3 min() const { return center - size * 0.5f; }
  Vec3 max() const { return center + size * 0.5f; }
};

class SpriteMask;

// Common to everything the Renderer draws: sorting layer and order.
class Drawable : public Component {
 public:
  int sortingLayerID() const;
  void SetSortingLayerID(int id) {
    sortingLayerId_ = id;
    pendingLayer_.clear();
  }
  // Unknown names fall back to "Default" (id 0).
  void SetSortingLayerName(std::string_view name);
  std::string sortingLayerName() const;
  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order) { sortingOrder_ = order; }

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // Called by the Renderer, in sorting order.
  virtual void Draw(detail::Rasteriser& raster) = 0;
  // False only when Draw would put no pixel into the raster's frame (margin included): the
  // Renderer then neither sorts nor draws it this frame.
  virtual bool MayDrawIn(const detail::Rasteriser& /*raster*/) const { return true; }

 protected:
  Renderer* renderer() const;
  // For constructors: the name is looked up once the object is in the engine.
  void SetSortingLayerNameLater(std::string name) { pendingLayer_ = std::move(name); }

 private:
  friend class Renderer;
  mutable int sortingLayerId_ = 0;
  mutable std::string pendingLayer_;  // a name given before the object joined the engine
  int sortingOrder_ = 0;
  uint64_t registration_ = 0;
  size_t registryIndex_ = SIZE_MAX;  // SIZE_MAX: not registered
};

struct SpriteRendererDef {
  const Sprite* sprite = nullptr;
  Color color = Color::White();  // tint and alpha
  bool flipX = false;
  bool flipY = false;
  std::string sortingLayer = "Default";
  int sortingOrder = 0;
  SpriteDrawMode drawMode = SpriteDrawMode::Simple;
  Vec2 size{0, 0};  // world units, the drawn size in Sliced mode (0 = the sprite's size)
  Material material;
  MaskInteraction maskInteraction = MaskInteraction::None;
};

class SpriteRenderer : public Drawable {
 public:
  SpriteRenderer() = default;
  explicit SpriteRenderer(SpriteRendererDef def);

  const Sprite* sprite() const { return sprite_; }
  void SetSprite(const Sprite* sprite) { sprite_ = sprite; }
  Color color() const { return color_; }
  void SetColor(Color c);  // NaN or infinite channels are refused (warning)
  bool flipX() const { return flipX_; }
  void SetFlipX(bool flip) { flipX_ = flip; }
  bool flipY() const { return flipY_; }
  void SetFlipY(bool flip) { flipY_ = flip; }

  SpriteDrawMode drawMode() const { return drawMode_; }
  void SetDrawMode(SpriteDrawMode mode) { drawMode_ = mode; }
  // World units. In Simple mode the sprite's own size; in Sliced mode the drawn size.
  Vec2 size() const;
  void SetSize(Vec2 size);  // refused for NaN, infinite or negative values

  // The renderer's own material instance.
  Material& material() { return material_; }
  const Material& material() const { return material_; }
  void SetMaterial(const Material& m) { material_ = m; }

  MaskInteraction maskInteraction() const { return maskInteraction_; }
  void SetMaskInteraction(MaskInteraction m) { maskInteraction_ = m; }
  // The mask this renderer is clipped by (empty: the first active mask under the same parent
  // or above it).
  void SetMask(SpriteMask* mask) { mask_ = mask; }

  // World-space box around what is drawn (zero size without a sprite).
  Bounds bounds() const;

  void Draw(detail::Rasteriser& raster) override;
  // From the cached world basis: the drawn rectangle's box against the frame.
  bool MayDrawIn(const detail::Rasteriser& raster) const override;

 private:
  const Sprite* sprite_ = nullptr;
  Color color_ = Color::White();
  bool flipX_ = false;
  bool flipY_ = false;
  SpriteDrawMode drawMode_ = SpriteDrawMode::Simple;
  Vec2 size_{0, 0};
  Material material_;
  MaskInteraction maskInteraction_ = MaskInteraction::None;
  Ref<SpriteMask> mask_;
};

// A rectangular mask: the world-space box of its sprite (or of one game pixel when it has
// none) under its transform. Renderers that ask for it draw only inside (or outside) of it.
class SpriteMask : public Component {
 public:
  SpriteMask() = default;
  explicit SpriteMask(const Sprite* sprite) : sprite_(sprite) {}
  const Sprite* sprite() const { return sprite_; }
  void SetSprite(const Sprite* sprite) { sprite_ = sprite; }
  Bounds bounds() const;

 private:
  const Sprite* sprite_ = nullptr;
};

// ----------------------------------------------------------------------------- Cameras

struct CameraDef {
  float orthographicSize = 0.9f;  // world units, half the view's height
  ViewRect rect{0, 0, 1, 1};      // normalised viewport (a pixel camera overrides it)
  Color backgroundColor = Color::Black();
};

class PixelPerfectCamera;

// The orthographic camera. The main camera is the enabled camera on an object tagged
// "MainCamera", else the first enabled camera.
class Camera : public Component {
 public:
  Camera() = default;
  explicit Camera(const CameraDef& def);

  static Camera* main(const Engine& engine);

  // With a pixel-perfect camera on the same object: reference height / (2 * pixels per unit).
  float orthographicSize() const;
  void SetOrthographicSize(float size);
  Color backgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(Color c) { backgroundColor_ = c; }

  // The viewport, normalised and in screen pixels (origin lower left).
  ViewRect rect() const;
  void SetRect(ViewRect normalised);
  ViewRect pixelRect() const;
  int pixelWidth() const { return int(pixelRect().width); }
  int pixelHeight() const { return int(pixelRect().height); }

  // Screen pixels (origin lower left) to world and back; z is kept as given (world z = the
  // camera's z + depth, screen z = depth).
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Vec3 WorldToScreenPoint(Vec3 world) const;
  // The centre of the view in world units as drawn this frame.
  Vec2 viewCenter() const;

 private:
  float orthographicSize_ = 0.9f;
  ViewRect rect_{0, 0, 1, 1};
  Color backgroundColor_ = Color::Black();
  PixelPerfectCamera* pixelCamera() const;
};

struct PixelPerfectCameraDef {
  int assetsPPU = 100;       // art pixels per world unit
  int refResolutionX = 320;  // game pixels
  int refResolutionY = 180;  // game pixels
  bool upscaleRT = true;     // true: the view snaps to whole game pixels
};

// The pixel-perfect camera beside a Camera: the frame is refResolutionX x refResolutionY game
// pixels, scaled up by the whole pixel ratio and letterboxed.
class PixelPerfectCamera : public Component {
 public:
  PixelPerfectCamera() = default;
  explicit PixelPerfectCamera(const PixelPerfectCameraDef& def);

  int assetsPPU() const { return assetsPPU_; }
  int refResolutionX() const { return refResolutionX_; }
  void SetRefResolutionX(int x);  // at least 1
  int refResolutionY() const { return refResolutionY_; }
  void SetRefResolutionY(int y);  // at least 1
  bool upscaleRT() const { return upscaleRT_; }
  void SetUpscaleRT(bool on) { upscaleRT_ = on; }
  // Whole screen pixels per game pixel for the current screen: the largest ratio at which the
  // reference resolution fits, at least 1.
  int pixelRatio() const;
  // The letterboxed viewport in screen pixels.
  ViewRect pixelRect() const;

 private:
  int assetsPPU_ = 100;
  int refResolutionX_ = 320;
  int refResolutionY_ = 180;
  bool upscaleRT_ = true;
};

// The shake of a virtual camera: smooth noise scaled by the two gains.
struct CameraNoiseDef {
  float amplitude = 0.05f;  // world units at amplitude gain 1
  float frequency = 1.0f;   // cycles per second at frequency gain 1
  uint32_t seed = 1;
};

class CameraNoise : public Component {
 public:
  CameraNoise() = default;
  explicit CameraNoise(const CameraNoiseDef& def) : def_(def) {}
  float m_AmplitudeGain = 0;
  float m_FrequencyGain = 1;
  // The offset for the given time (world units); zero at amplitude gain 0.
  Vec2 Offset(double timeSeconds) const;
  void Advance(float deltaSeconds);  // moves the noise's own clock by delta * frequency gain
  Vec2 CurrentOffset() const;

 private:
  CameraNoiseDef def_;
  double phase_ = 0;
};

struct VirtualCameraDef {
  Object* follow = nullptr;  // may be null: the camera stays where it is
  Vec2 followOffset{0, 0};   // world units
  bool followX = true;
  bool followY = true;
};

// Drives the main camera: after every frame callback the main camera's object moves to this
// object's position plus its noise. The object follows its target when it has one.
class VirtualCamera : public Component {
 public:
  VirtualCamera() = default;
  explicit VirtualCamera(const VirtualCameraDef& def);

  void SetFollow(Object* target);
  Object* follow() const;
  CameraNoise* noise() const;  // the CameraNoise on the same object, or null
  // Moves this camera (and the main camera with it) at once.
  void ForceCameraPosition(Vec3 position, Quat rotation);

  void onLateFrame() override;

 private:
  Object* follow_ = nullptr;
  std::weak_ptr<const char> followLife_;
  Vec2 followOffset_{0, 0};
  bool followX_ = true;
  bool followY_ = true;
};

// ----------------------------------------------------------------------- Post processing

struct ColorAdjustments {
  bool active = true;
  float hueShift = 0;  // degrees, -180..180
};

// A global post-processing volume. The Renderer applies the effects of the first active one.
class PostProcessVolume : public Component {
 public:
  PostProcessVolume() = default;
  explicit PostProcessVolume(bool withColorAdjustments)
      : hasColorAdjustments_(withColorAdjustments) {}
  // Null when the volume's profile holds no colour-adjustments effect.
  ColorAdjustments* colorAdjustments() {
    return hasColorAdjustments_ ? &colorAdjustments_ : nullptr;
  }
  const ColorAdjustments* colorAdjustments() const {
    return hasColorAdjustments_ ? &colorAdjustments_ : nullptr;
  }

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  bool registered_ = false;
  bool hasColorAdjustments_ = true;
  ColorAdjustments colorAdjustments_;
};

// --------------------------------------------------------------------------- Renderer

struct RendererDef {
  int maxFrameWidth = 1024;  // game pixels; the framebuffer is reserved at this size
  int maxFrameHeight = 512;
  size_t drawableCapacity = 8192;  // renderers reserved for (more works, with one allocation)
  int fallbackFrameHeight = 180;   // game pixels, for a main camera without a pixel camera
  int screenWidth = 1920;          // screen pixels until the window says otherwise
  int screenHeight = 1080;
};

// The engine service that draws. Add it once: engine.AddService<Renderer>(engine).
class Renderer : public Service {
 public:
  explicit Renderer(Engine& engine, const RendererDef& def = {});
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  ~Renderer() override;

  Engine& engine() const { return engine_; }
  const RendererDef& def() const;

  // ---- Sprites. Atlases are searched in the order they were added.
  [[nodiscard]] bool LoadAtlas(const std::string& folder, std::string* error = nullptr);
  SpriteAtlas& AddAtlas();  // an empty atlas to add sprites to (solid squares, test art)
  const Sprite* FindSprite(std::string_view name) const;
  // A probe for sprites a scene may make itself when the art has none (not counted as missing).
  bool HasSprite(std::string_view name) const;
  // Every name FindSprite was asked for and did not find, first miss first.
  const std::vector<std::string>& missingSprites() const { return missingSprites_; }
  void FindSpritesInFolder(std::string_view folder, std::vector<const Sprite*>& out) const;
  const SpriteSequence* FindSequence(std::string_view name) const;
  const std::vector<CharSpacing>* charSpacings() const;  // of the first atlas that has any
  // A white square of one game pixel with its pivot at the centre.
  const Sprite& whitePixel() const { return *whitePixel_; }

  // ---- Sorting layers, in drawing order (first drawn first). "Default" is kept where the list
  // names it, or put first when it does not.
  void SetSortingLayers(const std::vector<std::string>& names);
  int SortingLayerId(std::string_view name) const;  // 0 for unknown names
  std::string_view SortingLayerName(int id) const;  // "" for unknown ids
  int SortingLayerValue(int id) const;              // drawing position; unknown ids = Default

  // ---- Screen (window) size in pixels.
  void SetScreenSize(int width, int height);
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }

  // ---- The frame. OnRender draws the main camera's view into the frame.
  void OnRender() override;
  void OnSceneUnload() override;
  void Render();
  const Frame& frame() const { return frame_; }
  uint64_t framesRendered() const { return framesRendered_; }

  // Registration of what draws (Drawable and PostProcessVolume call these).
  void Register(Drawable& d);
  void Unregister(Drawable& d);
  size_t drawableCount() const;
  // Of those, how many were in view (sorted and drawn) in the last frame.
  size_t drawnLastFrame() const;
  void Register(PostProcessVolume& v);
  void Unregister(PostProcessVolume& v);

 private:
  struct Impl;
  Engine& engine_;
  std::unique_ptr<Impl> impl_;
  Frame frame_;
  std::vector<std::unique_ptr<SpriteAtlas>> atlases_;
  const Sprite* whitePixel_ = nullptr;
  mutable std::vector<std::string> missingSprites_;
  int screenWidth_ = 1920;
  int screenHeight_ = 1080;
  uint64_t framesRendered_ = 0;
};

// Where an object's renderer draws in the sorting order (higher = on top); the lowest value
// for objects without a renderer. The app hands this to the input module for pointer picking.
int64_t DrawOrderKey(const Object& object);

// --------------------------------------------------------------------------- Animation

enum class AnimatedProperty {
  ScaleX,
  ScaleY,
  ScaleZ,  // the object's local scale
  PositionX,
  PositionY,
  PositionZ,   // the object's local position, world units
  ColorAlpha,  // the sprite renderer's colour alpha
};

struct CurveKey {
  float time = 0;  // seconds into the clip
  float value = 0;
};

// Linear between keys, constant before the first and after the last.
struct AnimationCurve {
  AnimatedProperty property = AnimatedProperty::ScaleX;
  std::vector<CurveKey> keys;
  float Evaluate(float time) const;
};

struct SpriteKey {
  float time = 0;  // seconds
  const Sprite* sprite = nullptr;
};

struct AnimationEvent {
  float time = 0;      // seconds into the clip
  std::string method;  // called with Object::SendMessage on the animator's object
};

struct AnimationClip {
  std::string name;
  float length = 0;  // seconds; 0 = up to the last key
  bool loop = false;
  std::vector<SpriteKey> sprites;  // shown from their time on
  std::vector<AnimationCurve> curves;
  std::vector<AnimationEvent> events;

  // A clip of sprite frames at fps frames per second (length = frames / fps).
  static AnimationClip FromFrames(std::string name, const std::vector<const Sprite*>& frames,
                                  float fps, bool loop);
  static AnimationClip FromSequence(const SpriteSequence& sequence);
  float Duration() const;
};

enum class ConditionMode { If, IfNot, Trigger };

struct AnimatorCondition {
  ConditionMode mode = ConditionMode::If;
  std::string parameter;
};

struct AnimatorTransition {
  std::string from;  // a state name; "" = from any state
  std::string to;
  std::vector<AnimatorCondition> conditions;  // all must hold
  bool hasExitTime = false;  // also wait until the state has played exitTime of its clip
  float exitTime = 1;        // normalised (1 = the clip's end)
};

struct AnimatorState {
  std::string name;
  std::shared_ptr<const AnimationClip> clip;  // may be null (an empty state)
  float speed = 1;
};

enum class ParameterType { Bool, Trigger };

struct AnimatorParameter {
  std::string name;
  ParameterType type = ParameterType::Bool;
  bool defaultValue = false;
};

// Clips, states and transitions; made by content code, shared by every animator that uses it.
struct AnimatorController {
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  std::string defaultState;  // "" = the first state
};

// Plays a controller on its object: sprite frames go to the object's SpriteRenderer, curves to
// its transform and colour, events through SendMessage. Evaluated after the frame callbacks.
class Animator : public Component {
 public:
  Animator() = default;
  explicit Animator(std::shared_ptr<const AnimatorController> controller);

  void SetController(std::shared_ptr<const AnimatorController> controller);
  // Unknown parameter names log a warning once and change nothing.
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  float speed() const { return speed_; }
  void SetSpeed(float speed);  // NaN or infinite refused
  // Jumps to a state (normalised time 0..1 of its clip).
  void Play(std::string_view state, float normalizedTime = 0);

  std::string_view currentStateName() const;
  bool IsInState(std::string_view state) const { return currentStateName() == state; }
  float stateTime() const { return stateTime_; }  // seconds into the current state
  float normalizedTime() const;

  // Advances by delta seconds (times speed); the engine calls it every frame.
  void Step(float deltaSeconds);

  void onCreate() override;
  void onEnable() override;
  void onLateFrame() override;

 private:
  int FindState(std::string_view name) const;
  int FindParameter(std::string_view name) const;
  void Enter(int state, float time);
  void Apply();
  void FireEvents(float from, float to, bool inclusiveFrom);
  bool TryTransitions();

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<bool> values_;
  int state_ = -1;
  float stateTime_ = 0;
  bool freshState_ = true;
  float speed_ = 1;
};

// --------------------------------------------------------------------------- Particles

struct GradientColorKey {
  Color color;
  float time = 0;  // 0..1 of the particle's life
};
struct GradientAlphaKey {
  float alpha = 1;
  float time = 0;
};

// Colour and alpha keys, blended linearly; up to 8 of each.
class Gradient {
 public:
  Gradient() = default;
  Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
    SetKeys(std::move(colorKeys), std::move(alphaKeys));
  }
  static Gradient Constant(Color c);
  void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);
  Color Evaluate(float t) const;
  const std::vector<GradientColorKey>& colorKeys() const { return colorKeys_; }
  const std::vector<GradientAlphaKey>& alphaKeys() const { return alphaKeys_; }

 private:
  std::vector<GradientColorKey> colorKeys_{{Color::White(), 0}, {Color::White(), 1}};
  std::vector<GradientAlphaKey> alphaKeys_{{1, 0}, {1, 1}};
};

enum class GradientMode { Gradient, TwoGradients };

// A gradient, or a random mix of two fixed per particle.
struct MinMaxGradient {
  GradientMode mode = GradientMode::Gradient;
  Gradient gradientMin;  // the gradient in Gradient mode
  Gradient gradientMax;
  MinMaxGradient() = default;
  MinMaxGradient(Gradient g) : gradientMin(std::move(g)) {}  // NOLINT: a gradient is one
  MinMaxGradient(Gradient a, Gradient b)
      : mode(GradientMode::TwoGradients), gradientMin(std::move(a)), gradientMax(std::move(b)) {}
  Color Evaluate(float t, float mix) const;
};

// A random value between two numbers, fixed per particle.
struct FloatRange {
  float min = 0;
  float max = 0;
  FloatRange() = default;
  FloatRange(float v) : min(v), max(v) {}  // NOLINT: a constant is a range
  FloatRange(float a, float b) : min(a), max(b) {}
};

enum class ParticleShape {
  Circle,  // from a disc of `radius` (or its edge), moving outwards
  Line,    // from a line of half length `radius` along the system's facing (+z, projected),
           // moving out to the line's left side
  Point,
};

struct ParticleBurst {
  float time = 0;  // seconds into the system's cycle
  int count = 0;
};

struct ParticleCollisionDef {
  bool enabled = false;
  uint32_t collidesWith = 0xFFFFFFFFu;  // physics layer mask
  float bounce = 0;                     // 0..1 of the speed kept along the normal
  float lifetimeLoss = 1;  // 0..1 of the start lifetime lost per hit (1 = the particle dies)
  bool sendCollisionMessages = true;
};

struct ParticleSystemDef {
  size_t maxParticles = 1000;
  float duration = 5;  // seconds of one cycle
  bool looping = true;
  bool playOnAwake = true;
  FloatRange startLifetime{5};  // seconds
  FloatRange startSpeed{5};     // world units per second
  FloatRange startSize{0.01f};  // world units (0.01 = one game pixel)
  Color startColor = Color::White();
  Color startColorMax = Color::White();  // a random mix of startColor and this per particle
  float gravityModifier = 0;             // times -9.81 world units per second squared
  bool worldSpace = true;                // false: particles move with the system's object
  bool emission = true;
  float rateOverTime = 10;  // particles per second
  std::vector<ParticleBurst> bursts;
  ParticleShape shape = ParticleShape::Circle;
  float radius = 1;           // world units
  bool emitFromEdge = false;  // circle: from its rim only
  bool colorOverLifetimeEnabled = false;
  MinMaxGradient colorOverLifetime;
  const Sprite* sprite = nullptr;  // null = a solid square of the particle's size
  std::string sortingLayer = "Default";
  int sortingOrder = 0;
  ParticleCollisionDef collision;
};

struct ParticleCollisionEvent {
  Vec3 intersection;  // world units
  Vec3 normal;
  Vec3 velocity;  // of the particle when it hit
  Object* other = nullptr;
};

class ParticleSystem : public Drawable {
 public:
  explicit ParticleSystem(const ParticleSystemDef& def = {});

  void Play();
  void Stop();   // stops emitting; living particles run out
  void Clear();  // removes every particle
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return playing_ && emissionEnabled_; }
  // n particles at once from the shape, with the start values (or this lifetime, seconds).
  void Emit(int count);
  void Emit(int count, float lifetime);
  size_t particleCount() const { return count_; }

  // Emission module.
  bool emissionEnabled() const { return emissionEnabled_; }
  void SetEmissionEnabled(bool on) { emissionEnabled_ = on; }
  float rateOverTime() const { return def_.rateOverTime; }
  void SetRateOverTime(float perSecond);
  int burstCount() const { return int(def_.bursts.size()); }
  ParticleBurst GetBurst(int index) const;
  void SetBurst(int index, ParticleBurst burst);  // index may be the next one, to add

  // Shape module.
  float shapeRadius() const { return def_.radius; }
  void SetShapeRadius(float radius);

  // Colour over lifetime module.
  void SetColorOverLifetime(MinMaxGradient gradient);
  const MinMaxGradient& colorOverLifetime() const { return def_.colorOverLifetime; }

  const ParticleSystemDef& def() const { return def_; }

  // Collisions (against the scene's 2D physics colliders, triggers excepted) of the last
  // simulation step with `other` (all objects when null); reuses `out`.
  size_t GetCollisionEvents(const Object* other, std::vector<ParticleCollisionEvent>& out) const;
  // Called at the end of a simulation step once per object that particles of this system hit.
  void SetCollisionListener(std::function<void(Object& other)> listener) {
    collisionListener_ = std::move(listener);
  }

  // Per-particle access for tests and tools.
  struct Particle {
    Vec3 position;  // world units (local with worldSpace false)
    Vec3 velocity;  // world units per second
    float age = 0;
    float lifetime = 1;
    float size = 0.01f;
    Color color;
    float mix = 0;  // where between the two gradients
    float startLifetime = 1;
  };
  const Particle& particle(size_t i) const { return particles_[i]; }

  void Simulate(float deltaSeconds);

  void onCreate() override;
  void onFrame() override;
  void Draw(detail::Rasteriser& raster) override;

 private:
  void Spawn(float lifetime);
  Vec3 EmitterPosition() const;

  ParticleSystemDef def_;
  std::vector<Particle> particles_;
  size_t count_ = 0;
  std::vector<ParticleCollisionEvent> collisions_;
  std::vector<Object*> hitObjects_;
  std::function<void(Object&)> collisionListener_;
  bool playing_ = false;
  bool emissionEnabled_ = true;
  float cycleTime_ = 0;
  float emitAccumulator_ = 0;
  std::vector<bool> burstDone_;
};

// ------------------------------------------------------------------ Layout rectangles

// A user-interface rectangle: a size, anchors given as fractions of the parent's rectangle and
// a position relative to them. With a LayoutRect on the parent object, Apply() places this
// object (local x, y; z kept) and passes on to the children's rectangles; without one the
// object stays where it is and its rectangle is just its size around its pivot. World units.
class LayoutRect : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};  // fractions of the parent's rectangle
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};  // world units from the anchors' reference point to the pivot
  Vec2 sizeDelta{0, 0};         // world units added to the anchors' box (the size when they meet)
  Vec2 pivot{0.5f, 0.5f};       // normalised, from the lower-left corner (a track's: its left end)

  // Width and height, world units.
  Vec2 size() const;
  // The rectangle in the object's own local units: lower-left corner and size.
  ViewRect rect() const;
  // Places the object from its parent's rectangle, then every child rectangle from this one.
  void Apply();

  void onCreate() override { Apply(); }

 private:
  const LayoutRect* parentRect() const;
};

// A screen-space canvas: the root of a tree of layout rectangles drawn over the view. On an
// object under the main camera (at its centre), it keeps the LayoutRect on the same object as
// big as the camera's view, following changes of the screen and of the view; pixelRect() is
// that view in screen pixels. The canvas covers the screen wherever the view does (a
// letterboxed view's bars hold nothing to lay out).
class Canvas : public Component {
 public:
  // The camera's viewport in screen pixels (origin lower left); empty without a main camera.
  ViewRect pixelRect() const;
  // The view's size in world units.
  Vec2 viewSize() const;
  // Screen pixels per pixel of what the canvas shows (the pixel camera's ratio, else 1).
  int pixelRatio() const;

  void onCreate() override;
  void onLateFrame() override;

 private:
  void Fit();
  Vec2 fitted_{-1, -1};
};

// ------------------------------------------------------------------------- Colour ring

// One segment rule for the colour wheel's pick and for its ring, so that what the ring shows
// under its marker is what the wheel picks. Double precision throughout.
struct ColorRingPick {
  Color color;
  double hue = 0;     // the discrete hue k / (colorsCount - 1), 0..1
  bool grey = false;  // the last segment
};
// The place under a marker on the colour circle, in turns 0..1: markerTurns counter-clockwise
// from +x, startingAngle in degrees, hue the ring's rotation in turns.
double ColorRingPlace(double markerTurns, double startingAngle, double hue, int wheelsCount);
// The colour at a place: a hue segment at (sat, val), or in the last segment a grey that runs
// from black (val 0.25, sat 1) to white (val 1, sat 0.25).
ColorRingPick ColorRingColor(double place, int colorsCount, double sat, double val);
// HSV to RGB with hue in turns (0 and 1 both red); channels 0..1.
void HsvToRgb(double h, double s, double v, double rgb[3]);
// The ring's material: per pixel of its sprite (a disc or ring shape, centred) the colour of
// the place under that pixel from "_Hue", "_StartingAngle", "_ColorsCount", "_WheelsCount",
// "_Sat" and "_Val" (1 when unset) and the marker's angle "_PickerAngle" (turns). The pixels
// within "_PickerWidth" turns of the marker show the marker's own colour; the sequence's seam
// lies opposite the marker. The art's brightness shades the colour.
Material ColorRingMaterial();

}  // namespace qm
