// The settings file beside the executable, on the system's profile functions.
#pragma once

#include <string>

#include "core/settings.h"

namespace pendlik {

class SettingsFile : public SettingsStore {
public:
    explicit SettingsFile(std::wstring path) : path_(std::move(path)) {}
    // Pendlik.dat in the folder of the running executable.
    static std::wstring besideExecutable();

    Text readText(TextView section, TextView key) override;
    void writeText(TextView section, TextView key, TextView value) override;
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
};

}  // namespace pendlik
