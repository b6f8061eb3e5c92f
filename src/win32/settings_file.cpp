// The settings file on GetPrivateProfileStringW and WritePrivateProfileStringW.
#include "win32/settings_file.h"

#include <windows.h>

#include "core/error.h"
#include "win32/app.h"

namespace pendlik {

std::wstring SettingsFile::besideExecutable() {
    return ui::App::exeFolder() + ui::wide(kSettingsFile);
}

Text SettingsFile::readText(TextView section, TextView key) {
    wchar_t buffer[2048] = {};  // at most 2047 characters of an entry are read
    GetPrivateProfileStringW(ui::wide(section).c_str(), ui::wide(key).c_str(), L"", buffer, 2048,
                             path_.c_str());
    return ui::narrow(buffer);
}

void SettingsFile::writeText(TextView section, TextView key, TextView value) {
    if (!WritePrivateProfileStringW(ui::wide(section).c_str(), ui::wide(key).c_str(),
                                    ui::wide(value).c_str(), path_.c_str())) {
        throw settingsWriteFailed(ui::narrow(path_));
    }
}

}  // namespace pendlik
