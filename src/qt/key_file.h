// A small initialisation file: named sections in square brackets and
// key=value lines, read the way the Windows profile functions read theirs,
// in UTF-8, and replaced whole on every write.
#pragma once

#include <QByteArrayList>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace pendlik {

class KeyFile {
public:
    // A file larger than this is read by its first bytes and never rewritten.
    static constexpr qint64 kMaxBytes = qint64{16} << 20;

    explicit KeyFile(QString path) : path_(std::move(path)) {}
    const QString& path() const { return path_; }

    // The entry's text, or the empty text when the file, the section or the
    // key is missing or the file cannot be read. Section and key names match
    // whatever their case; only the first section of a name is looked in, and
    // the first key of a name in it counts. Blanks round the key and the value
    // are dropped, and so are quotes round the whole value. Only a regular
    // file is read: anything else reads as an empty, damaged file.
    QString read(const QString& section, const QString& key) const;

    // Puts the entries of one section in the file, adding the folder, the file,
    // the section or the keys as needed and keeping every other line's bytes
    // as they were. The file is replaced whole in one step: on any failure the
    // old file stays as it was. False when the entries could not be written
    // (also for a value holding a line break, or a file that cannot be read
    // whole, whose other lines would be lost).
    bool write(const QString& section, const QList<std::pair<QString, QString>>& entries);
    bool write(const QString& section, const QString& key, const QString& value) {
        return write(section, {{key, value}});
    }

    // Runs work holding a lock beside the file that every running copy of the
    // program takes to write it; inside, the file is read once. Where no lock
    // can be had (a folder that cannot be written), work runs all the same.
    void exclusive(const std::function<void()>& work);

private:
    struct Content {
        QByteArrayList lines;  // as stored, without their line ends
        bool whole = true;     // false when the file is larger than kMaxBytes
    };
    // The file's lines; nullopt when it exists but cannot be read.
    std::optional<Content> content() const;
    void removeStrayCopies() const;

    QString path_;
    int held_ = 0;
    mutable std::optional<std::optional<Content>> cache_;  // while held
};

}  // namespace pendlik
