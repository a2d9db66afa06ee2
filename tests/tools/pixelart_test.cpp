#include <gtest/gtest.h>

#include "pixelart.h"

TEST(ShadeRule, MatchesMarkerPalette) {
  EXPECT_EQ(qm::pixelart::ShadeDark({230, 77, 23, 255}), (qm::pixelart::Rgba{150, 50, 15, 255}));
}
