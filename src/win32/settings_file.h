// The settings file beside the executable, on the system's profile functions.
#pragma once

#include <string>

#include "core/settings.h"

namespace pendlik {

class SettingsFile : public SettingsStore {
public:
    // The name of the turn every running copy takes to write the file.
    static constexpr wchar_t kTurn[] = L"pendlik-settings";

    // The store on the file at path, writing on the turn of that name.
    explicit SettingsFile(std::wstring path, std::wstring turn = kTurn)
        : path_(std::move(path)), turn_(std::move(turn)) {}
    // Pendlik.dat in the folder of the running executable.
    static std::wstring besideExecutable();

    // Each write replaces the whole file in one step, in the encoding it
    // has (the system's 8-bit code page, UTF-8 or UTF-16 after a byte-order
    // mark); a file that cannot be written back so is left as it is and the
    // write refused.
    void writeText(TextView section, TextView key, TextView value) override;
    // The entries in one replace: a kill keeps all of them or none.
    void writeTexts(TextView section, const std::vector<Entry>& entries) override;
    const std::wstring& path() const { return path_; }

protected:
    // Through the profile functions, which read the first kLongestEntry
    // characters.
    Text readStored(TextView section, TextView key) override;

private:
    std::wstring path_;
    std::wstring turn_;
};

}  // namespace pendlik
