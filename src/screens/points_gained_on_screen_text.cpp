/*
 * ShowPoints places the number and sets a goal above it; onFrame raises it there, then returns its
 * characters and switches the object off.
 */
#include "screens/points_gained_on_screen_text.h"

#include <charconv>
#include <string_view>

#include "ui/pixel_text.h"

namespace qm {

void PointsGainedOnScreenText::onCreate() { text = object().GetComponent<PixelText>(); }

void PointsGainedOnScreenText::ShowPoints(int points, Vec3 pos) {
  transform().SetPosition(pos);
  targetPos = {pos.x, pos.y + moveUpDistance, pos.z};
  // A 32-bit int needs at most 11 characters with its sign, so the conversion always fits.
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, points);
  if (text) text->SetText(std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
}

void PointsGainedOnScreenText::onFrame() {
  if (transform().position().y >= targetPos.y) {
    if (text) text->ReturnCharactersToPool();
    object().SetActive(false);
  }
  transform().SetPosition(
      mathf::MoveTowards(transform().position(), targetPos, moveSpeed * engine().deltaTime()));
}

}  // namespace qm
