// A small initialisation file: named sections in square brackets and
// key=value lines, read and written one entry at a time the way the Windows
// profile functions do it, in UTF-8.
#pragma once

#include <QString>

namespace pendlik {

class KeyFile {
public:
    explicit KeyFile(QString path) : path_(std::move(path)) {}
    const QString& path() const { return path_; }

    // The entry's text, or the empty text when the file, the section or the
    // key is missing or the file cannot be read. Section and key names match
    // whatever their case; only the first section of a name is looked in, and
    // the first key of a name in it counts. Blanks round the key and the value
    // are dropped, and so are quotes round the whole value.
    QString read(const QString& section, const QString& key) const;

    // Puts the entry in the file, adding the folder, the file, the section or
    // the key as needed and keeping every other line as it was. The file is
    // replaced whole, never left half-written. False when the entry could not
    // be written (also for a value holding a line break).
    bool write(const QString& section, const QString& key, const QString& value) const;

private:
    QString path_;
};

}  // namespace pendlik
