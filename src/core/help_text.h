// The help window's text.
#pragma once

namespace pendlik {

// Twenty-three lines joined by CR LF; several lines end with a space.
extern const char16_t kHelpText[];

}  // namespace pendlik
