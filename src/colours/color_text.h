// Stored colour texts in double precision: a float read from the store is taken as the decimal
// it was written as, so the defaults E64D17 and 3BE617 survive a load and a save unchanged
// (0.9f times 255 falls just short of 229.5; 0.9 does not).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/math.h"

namespace qm::colours {

// The shortest decimal that reads back as `value`, as a double (0.9f gives 0.9).
double Decimal(float value);
// Six upper-case hexadecimal digits, each channel * 255 rounded in double precision.
std::string ColorToHex(Color c);
// Six hexadecimal digits without "#"; nullopt when the text is anything else.
std::optional<Color> HexToColor(std::string_view text);

}  // namespace qm::colours
