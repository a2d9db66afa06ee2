// The shortest decimal text that reads back as a float, taken as a double: 0.9f gives 0.9.
// The standard library's float to_chars does it where the library has it; the browser build's
// libc++ 14 has none, and finds the same digits by trying 1 to 9 significant digits.
#pragma once

namespace qm {

double ShortestDecimal(float value);

}  // namespace qm
