// Reading and writing entries of an initialisation file.
#include "qt/key_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <cerrno>
#include <optional>

namespace pendlik {

namespace {

// A line of the file as the profile functions see it.
struct Line {
    bool section = false;
    QString name;   // the section's or the key's name
    QString value;  // a key's value, blanks at its start dropped
};

Line parse(const QString& text) {
    const QString line = text.trimmed();
    Line out;
    if (line.startsWith(u'[')) {
        const qsizetype end = line.lastIndexOf(u']');
        if (end > 0) {
            out.section = true;
            out.name = line.mid(1, end - 1);
            return out;
        }
    }
    const qsizetype equals = line.indexOf(u'=');
    out.name = line.left(equals).trimmed();
    if (equals >= 0) {
        QString value = line.mid(equals + 1);
        qsizetype blanks = 0;
        while (blanks < value.size() && value.at(blanks).isSpace()) ++blanks;
        out.value = value.mid(blanks);
    }
    return out;
}

bool same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Whether quotes round the value would be taken off on reading.
bool quoted(const QString& value) {
    return value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
           value.back() == value.front();
}

// Line i's text; a byte order mark before the first line is not part of it.
QString decode(const QByteArrayList& lines, qsizetype i) {
    QString text = QString::fromUtf8(lines[i]);
    if (i == 0 && text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

// Where an entry is: the first section of the name (its header's line, or -1)
// and the key's line in it (or -1), and the section's last entry line.
struct Place {
    qsizetype section = -1;
    qsizetype key = -1;
    qsizetype last = -1;
};

Place find(const QByteArrayList& lines, const QString& section, const QString& key) {
    Place place;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line line = parse(decode(lines, i));
        if (line.section) {
            if (place.section >= 0) break;  // only the first section of the name
            if (same(line.name, section)) place.section = place.last = i;
            continue;
        }
        if (place.section < 0) continue;
        if (!lines[i].trimmed().isEmpty()) place.last = i;
        if (place.key < 0 && same(line.name, key)) place.key = i;
    }
    return place;
}

// A value as written: blanks at either end, or quotes round it, would be lost
// on reading, so such a value is quoted.
QString stored(const QString& value) {
    const bool keep = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    return keep || quoted(value) ? u'"' + value + u'"' : value;
}

// The file's bytes as lines, their ends (CR LF, LF or CR) taken off.
QByteArrayList split(QByteArray bytes) {
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    QByteArrayList lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

}  // namespace

std::optional<KeyFile::Content> KeyFile::content() const {
    if (cache_) return *cache_;
    // Opened without waiting, so that a pipe or a device at the path cannot
    // hold the program; only a regular file is read.
    const QByteArray name = QFile::encodeName(path_);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return Content{};
        return std::nullopt;
    }
    QFile file;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    const QByteArray bytes = file.read(kMaxBytes + 1);
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    Content out;
    out.whole = bytes.size() <= kMaxBytes;
    out.lines = split(out.whole ? bytes : bytes.left(kMaxBytes));
    return out;
}

QString KeyFile::read(const QString& section, const QString& key) const {
    const auto file = content();
    if (!file) return QString();
    const Place place = find(file->lines, section, key);
    if (place.key < 0) return QString();
    QString value = parse(decode(file->lines, place.key)).value;
    if (quoted(value)) value = value.mid(1, value.size() - 2);
    return value;
}

bool KeyFile::write(const QString& section, const QList<std::pair<QString, QString>>& entries) {
    for (const auto& [key, value] : entries) {
        if (value.contains(u'\n') || value.contains(u'\r')) return false;
    }
    if (!QDir().mkpath(QFileInfo(path_).absolutePath())) return false;
    bool written = false;
    exclusive([&] {
        // A file that cannot be read whole is not replaced: its other entries would be lost.
        auto file = content();
        if (!file || !file->whole) return;
        QByteArrayList& lines = file->lines;
        for (const auto& [key, value] : entries) {
            const QByteArray text = stored(value).toUtf8();
            const Place place = find(lines, section, key);
            if (place.key >= 0) {
                lines[place.key] = parse(decode(lines, place.key)).name.toUtf8() + '=' + text;
            } else if (place.section >= 0) {
                lines.insert(place.last + 1, key.toUtf8() + '=' + text);
            } else {
                lines.append('[' + section.toUtf8() + ']');
                lines.append(key.toUtf8() + '=' + text);
            }
        }
        removeStrayCopies();
        QSaveFile save(path_);
        if (!save.open(QIODevice::WriteOnly)) return;
        const QByteArray bytes = lines.join('\n') + '\n';
        // Every write and the flush are checked: a full disk must not leave a
        // short file to be renamed over the whole one.
        if (save.write(bytes) != bytes.size() || !save.flush()) {
            save.cancelWriting();
            return;
        }
        written = save.commit();
        if (written && cache_) cache_ = file;
    });
    return written;
}

void KeyFile::exclusive(const std::function<void()>& work) {
    if (held_ > 0) {
        work();
        return;
    }
    QLockFile lock(path_ + QStringLiteral(".lock"));
    // Another copy holds it only for a read and a write: a long wait means it
    // hangs, and then this copy goes on rather than hang with it.
    if (QFileInfo(path_).absoluteDir().exists()) lock.tryLock(10000);
    struct Held {
        KeyFile& file;
        explicit Held(KeyFile& f) : file(f) { ++file.held_; }
        ~Held() {
            if (--file.held_ == 0) file.cache_.reset();
        }
    } held(*this);
    cache_ = content();
    work();
}

void KeyFile::removeStrayCopies() const {
    // What a copy of the program killed while saving left: "<name>.XXXXXX".
    const QFileInfo info(path_);
    QDir folder = info.absoluteDir();
    const QRegularExpression stray(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(info.fileName()) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (stray.match(name).hasMatch()) folder.remove(name);
    }
}

}  // namespace pendlik
