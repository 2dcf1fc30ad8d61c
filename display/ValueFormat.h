#pragma once

#include <string>

#include "platform/view/Color.h"

namespace velmora {

// `value` widened to double and written like printf's "%.<places>f": fixed
// notation, correctly rounded from the exact stored value (ties to even), "." as
// the separator whatever the locale. A negative `places` counts as omitted (6),
// as printf treats a negative precision argument.
std::string roundedText(float value, int places);

// The value-label text of a usage fraction: its two-place text read back as a
// whole count of hundredths, followed by "%" (0.5349 -> "53%"). A fraction too
// large in size to count (NaN, the infinities, beyond about 9.2e16) gives "--".
std::string percentText(float value);

// Green below 0.6, orange from 0.6 to 0.8, red above 0.8 up to 1.0, green again
// above 1.0 and for NaN; compared in single precision on the unrounded fraction.
platform::Color usageColor(float value);

}  // namespace velmora
