// A small initialisation file: named sections in square brackets and
// key=value lines, read the way the Windows profile functions read theirs,
// in UTF-8, and replaced whole on every write.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace pendlik {

class KeyFile {
public:
    // A file larger than this is read by its first bytes and never rewritten,
    // and no write makes a file larger than this.
    static constexpr qint64 kMaxBytes = qint64{16} << 20;
    // How long a copy waits for another copy's turn at the file. A turn lasts
    // one read and one write of at most kMaxBytes: a copy that keeps it this
    // long has stalled, and the write that waited for it is refused.
    static constexpr std::chrono::milliseconds kPatience{5000};

    // The file at path, named as the system names it (native) and as text.
    KeyFile(QByteArray native, QString path) : native_(std::move(native)), path_(std::move(path)) {}
    explicit KeyFile(const QString& path) : KeyFile(QFile::encodeName(path), path) {}
    const QString& path() const { return path_; }

    // The entry's text, or the empty text when the file, the section or the
    // key is missing or the file cannot be read. Section and key names match
    // whatever their case; only the first section of a name is looked in, and
    // the first key of a name in it counts. Blanks round the key and the value
    // are dropped, and so are quotes round the whole value. Only a regular
    // file is read: anything else reads as an empty, damaged file.
    QString read(const QString& section, const QString& key) const;
    // The texts of several keys of one section, in the order asked, from one
    // pass over the file.
    QStringList read(const QString& section, const QStringList& keys) const;
    // Whether the last read found the file there but was refused its bytes (no
    // right to read it, a failing disk): its entries read as empty texts then,
    // though the file may hold others.
    bool readRefused() const { return readRefused_; }

    // Puts the entries of one section in the file, adding the folder, the file,
    // the section or the keys as needed and keeping every other line's bytes
    // as they were. The file is replaced whole in one step: on any failure the
    // old file stays as it was. A file the player protected (no right to write
    // it, or no write permission for anyone) is never replaced, whoever runs
    // the program. False when the entries could not be written:
    // also for a value holding a line break, a file that cannot be read whole
    // (its other lines would be lost), a file that would grow past kMaxBytes,
    // and when this copy cannot have its turn at the file.
    bool write(const QString& section, const QList<std::pair<QString, QString>>& entries);
    bool write(const QString& section, const QString& key, const QString& value) {
        return write(section, {{key, value}});
    }

    // Runs work in this copy's turn at the file, which every running copy of
    // the program takes to write it (the lock file "<name>.lock" beside the
    // file, beside the file a link leads to for a link);
    // inside, the file is read once. When the turn cannot be had within
    // kPatience, or not at all, work runs all the same and reads the file, but
    // every write inside is refused.
    void exclusive(const std::function<void()>& work);

    // Whether a file name is one of the temporary copies a write makes beside
    // the file called name: the only files, other than itself and its lock,
    // that a write ever removes.
    static bool isTemporaryCopy(const QByteArray& fileName, const QByteArray& name);

private:
    struct Content {
        QByteArray bytes;   // at most kMaxBytes
        bool whole = true;  // false when the file is larger than kMaxBytes
    };
    // The file's bytes; nullopt when it exists but cannot be read.
    std::optional<Content> content() const;
    bool writeInTurn(const QString& section, const QList<std::pair<QString, QString>>& entries);
    // Replaces the file (or the file a link at its path leads to) with bytes.
    bool replaceWith(const QByteArray& bytes) const;

    QByteArray native_;
    QString path_;
    int entered_ = 0;    // exclusive's depth, counted from before the wait
    bool turn_ = false;  // inside exclusive: whether this copy has the turn
    mutable std::optional<std::optional<Content>> cache_;  // inside exclusive
    mutable bool readRefused_ = false;
};

}  // namespace pendlik
