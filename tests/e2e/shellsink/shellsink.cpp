// shellsink: a stand-in for the program the shell starts to open an address. The end-to-end tests
// register it as the handler of a protocol; it writes the address it was given, as UTF-8, to a
// file named on its command line and exits.
//
//   shellsink FILE ADDRESS
//
// It has no window and no console, so opening an address leaves nothing on the screen.

#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <cstdio>
#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 3) return 2;
    const std::wstring address = argv[2];
    std::string text;
    if (!address.empty()) {
        int size = WideCharToMultiByte(CP_UTF8, 0, address.data(), static_cast<int>(address.size()),
                                       nullptr, 0, nullptr, nullptr);
        text.resize(static_cast<size_t>(size));
        WideCharToMultiByte(CP_UTF8, 0, address.data(), static_cast<int>(address.size()),
                            text.data(), size, nullptr, nullptr);
    }
    // Written under another name first, so that the file appears whole.
    const std::wstring target = argv[1];
    const std::wstring partial = target + L".part";
    FILE* out = _wfopen(partial.c_str(), L"wb");
    if (!out) return 1;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    return MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
