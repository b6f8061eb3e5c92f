// The settings file beside the executable, on the system's profile functions.
#pragma once

#include <string>

#include "core/settings.h"

namespace pendlik {

class SettingsFile : public SettingsStore {
public:
    // The store on the file at path, writing on the turn every running copy
    // takes for that file, named from its path (fileTurnName()), so that
    // copies in other folders, with files of their own, wait for none.
    explicit SettingsFile(std::wstring path);
    // The same on a turn of that name (tests).
    SettingsFile(std::wstring path, std::wstring turn)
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
    const std::wstring& turn() const { return turn_; }

protected:
    // Through the profile functions, which read the first kLongestEntry
    // characters.
    Text readStored(TextView section, TextView key) override;

private:
    std::wstring path_;
    std::wstring turn_;
};

}  // namespace pendlik
