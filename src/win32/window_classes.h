// The names the program's windows are registered under. The tests and benchmarks find the
// program's windows by them from outside, through Wine's list of windows, so they are plain
// ASCII here and need no <windows.h>; win32/ids.h gives the program the same names in wide
// characters.
#pragma once

#include <array>
#include <cstddef>

namespace pendlik::window_class {

inline constexpr char kGame[] = "TForm1";
inline constexpr char kHelp[] = "TForm2";
inline constexpr char kSettings[] = "TForm3";
inline constexpr char kTable[] = "TForm4";
inline constexpr char kName[] = "TForm5";
inline constexpr char kLinkLabel[] = "TLinkLabel";

// An ASCII name in wide characters, with its terminating zero, at compile time.
template <std::size_t N>
constexpr std::array<wchar_t, N> wide(const char (&name)[N]) {
    std::array<wchar_t, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<wchar_t>(name[i]);
    return out;
}

}  // namespace pendlik::window_class
