// Colour gradients for particles: colour keys and alpha keys, blended linearly.
#include <algorithm>

#include "platform/core/log.h"
#include "platform/render/render.h"

namespace qm {
namespace {

// Blends a colour track and a separate alpha track over time. SetKeys filters, cuts and sorts the
// key lists, and EvaluateKeys relies on that order when it looks for the first key at or after t.
// Outside the keys' range the nearest end key holds. Between two keys the blend is linear: alpha 0
// at time 0 and 1 at time 0.5 give 0.5 at t = 0.25.
template <class Key, class Value, class Get>
Value EvaluateKeys(const std::vector<Key>& keys, float t, Get get) {
  if (keys.empty()) return Value{};
  if (t <= keys.front().time) return get(keys.front());
  for (size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].time) {
      const Key& a = keys[i - 1];
      const Key& b = keys[i];
      const float span = b.time - a.time;
      const float k = span <= 0 ? 1.0f : (t - a.time) / span;
      return get(a) + (get(b) - get(a)) * k;
    }
  }
  return get(keys.back());
}

constexpr size_t kMaxKeys = 8;

}  // namespace

Gradient Gradient::Constant(Color c) {
  Color opaque = c;
  opaque.a = 1;
  return Gradient({{opaque, 0}, {opaque, 1}}, {{c.a, 0}, {c.a, 1}});
}

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys,
                       std::vector<GradientAlphaKey> alphaKeys) {
  auto bad = [](float v) { return mathf::IsBad(v); };
  // A NaN time would break the ordering that the sorts below need.
  std::erase_if(colorKeys, [&](const GradientColorKey& k) {
    return bad(k.time) || bad(k.color.r) || bad(k.color.g) || bad(k.color.b);
  });
  std::erase_if(alphaKeys, [&](const GradientAlphaKey& k) { return bad(k.time) || bad(k.alpha); });
  // The cut comes before the sort, so the first eight keys as passed stay, not the eight earliest.
  if (colorKeys.size() > kMaxKeys || alphaKeys.size() > kMaxKeys) {
    Log::Warning("render", "Gradient: more than 8 keys; the rest are left out");
    if (colorKeys.size() > kMaxKeys) colorKeys.resize(kMaxKeys);
    if (alphaKeys.size() > kMaxKeys) alphaKeys.resize(kMaxKeys);
  }
  // Stable, so two keys at one time keep their given order and make a hard step: the first holds
  // at that time, the second takes over just after.
  std::stable_sort(
      colorKeys.begin(), colorKeys.end(),
      [](const GradientColorKey& a, const GradientColorKey& b) { return a.time < b.time; });
  std::stable_sort(
      alphaKeys.begin(), alphaKeys.end(),
      [](const GradientAlphaKey& a, const GradientAlphaKey& b) { return a.time < b.time; });
  if (colorKeys.empty()) colorKeys = {{Color::White(), 0}};
  if (alphaKeys.empty()) alphaKeys = {{1, 0}};
  colorKeys_ = std::move(colorKeys);
  alphaKeys_ = std::move(alphaKeys);
}

Color Gradient::Evaluate(float t) const {
  Color c = EvaluateKeys<GradientColorKey, Color>(
      colorKeys_, t, [](const GradientColorKey& k) { return k.color; });
  // Replaces the alpha blended from the colour keys, which is why SetKeys doesn't check that one.
  c.a = EvaluateKeys<GradientAlphaKey, float>(alphaKeys_, t,
                                              [](const GradientAlphaKey& k) { return k.alpha; });
  return c;
}

Color MinMaxGradient::Evaluate(float t, float mix) const {
  if (mode == GradientMode::Gradient) return gradientMin.Evaluate(t);
  return mathf::Lerp(gradientMin.Evaluate(t), gradientMax.Evaluate(t), mix);
}

}  // namespace qm
