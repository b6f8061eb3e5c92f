// Where a Linux user expects the game's files: the settings in the user's
// configuration folder, the table in the user's data folder, both key files.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/settings.h"
#include "core/table.h"
#include "qt/key_file.h"

namespace pendlik {

// Where a store is: its path as the system names it, whatever its bytes, and
// as text for the player.
struct StorePath {
    QByteArray native;
    QString text;
    // No place at all: the XDG variable is not set and the user has no home
    // folder (neither HOME nor an entry in the password database).
    bool none() const { return native.isEmpty(); }
};

// $XDG_CONFIG_HOME/pendlik/Pendlik.dat (~/.config/pendlik/Pendlik.dat).
StorePath settingsLocation();
QString settingsPath();
// $XDG_DATA_HOME/pendlik/table.ini (~/.local/share/pendlik/table.ini).
StorePath tableLocation();
QString tablePath();

// The settings file: sections "nastav" and "anastav" as on Windows.
class SettingsFile : public SettingsStore {
public:
    explicit SettingsFile(const StorePath& at) : file_(at.native, at.text) {}
    explicit SettingsFile(const QString& path) : file_(path) {}
    // Throws "Unable to write to <full path>".
    void writeText(TextView section, TextView key, TextView value) override;
    // All the entries in one replace of the file, or none of them.
    void writeTexts(TextView section, const std::vector<Entry>& entries) override;

protected:
    Text readStored(TextView section, TextView key) override;

private:
    KeyFile file_;
};

// The table's twenty coded values, n1 … n0 and b1 … b0, in one section.
class TableFile : public ScoreStore {
public:
    static constexpr char16_t kSection[] = u"pendlik";
    explicit TableFile(const StorePath& at) : file_(at.native, at.text) {}
    explicit TableFile(const QString& path) : file_(path) {}
    // Throws "Failed to get data for '<name>'" when the file is there but
    // cannot be read.
    Text read(TextView name) override;
    // All the values in one replace of the file; throws "Failed to set data
    // for '<name>'" with the first value's name, the file left as it was.
    void write(const std::vector<StoredValue>& values) override;
    // In this copy's turn at the file, which every copy's writes take too;
    // the twenty values are read in one pass, at the first read inside.
    void exclusive(const std::function<void()>& work) override;

private:
    KeyFile file_;
    bool inside_ = false;
    std::optional<QStringList> values_;  // inside exclusive: every value, in tableNames() order
};

}  // namespace pendlik
