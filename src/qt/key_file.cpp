// Reading and writing entries of an initialisation file: its bytes, in
// UTF-8, by the profile files' grammar (core/profile.h).
#include "qt/key_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "core/profile.h"
#include "qt/store_lock.h"

namespace pendlik {

namespace {

// Names and values as QString reads them: its blanks (QString::trimmed's)
// round them, its case folding.
bool blank(char16_t unit) {
    return QChar::isSpace(unit);
}
char32_t fold(char32_t c) {
    return QChar::toCaseFolded(c);
}
constexpr profile::Syntax kSyntax{blank, fold};

std::u16string_view view(const QString& s) {
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())};
}

// Whether quotes round the value would be taken off on reading.
bool quoted(const QString& value) {
    return value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
           value.back() == value.front();
}

// A value as written: blanks at either end, or quotes round it, would be lost
// on reading, so such a value is quoted.
QString stored(const QString& value) {
    const bool keep = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    return keep || quoted(value) ? u'"' + value + u'"' : value;
}

// The file's lines in order, their ends (CR LF, LF or CR) not part of them;
// an empty piece after the last line end is no line.
class Lines {
public:
    explicit Lines(const QByteArray& bytes)
        : begin_(bytes.constData()), end_(bytes.constData() + bytes.size()), at_(begin_) {}

    // The next line's bytes, or false at the end.
    bool next(const char*& begin, const char*& end) {
        if (at_ >= end_) return false;
        begin = at_;
        const auto* feed = static_cast<const char*>(std::memchr(at_, '\n', end_ - at_));
        const char* stop = feed ? feed : end_;
        const auto* cr = static_cast<const char*>(std::memchr(at_, '\r', stop - at_));
        if (cr) {
            end = cr;
            at_ = cr + 1 < end_ && cr[1] == '\n' ? cr + 2 : cr + 1;
        } else {
            end = stop;
            at_ = feed ? feed + 1 : end_;
        }
        ++number_;
        return true;
    }
    // The number of the line next() gave last, from 0.
    qsizetype number() const { return number_ - 1; }

private:
    const char* begin_;
    const char* end_;
    const char* at_;
    qsizetype number_ = 0;
};

// The file's bytes after a byte order mark, which is no part of its first
// line, and as text.
struct Decoded {
    QByteArray mark;
    QByteArray bytes;
    QString text;
};
Decoded decoded(const QByteArray& file) {
    Decoded d;
    const bool mark = file.startsWith("\xEF\xBB\xBF");
    d.mark = mark ? file.left(3) : QByteArray();
    d.bytes = mark ? file.mid(3) : file;
    d.text = QString::fromUtf8(d.bytes);
    return d;
}

// Reads the bytes of an open file, at most kMaxBytes + 1 of them.
std::optional<QByteArray> readAll(int fd, qint64 sizeHint) {
    QByteArray bytes;
    const qint64 limit = KeyFile::kMaxBytes + 1;
    bytes.resize(static_cast<qsizetype>(std::min(std::max<qint64>(sizeHint, 0) + 1, limit)));
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() >= limit) break;
            // The file grew while it was read.
            bytes.resize(static_cast<qsizetype>(std::min<qint64>(qint64{bytes.size()} * 2, limit)));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        filled += got;
    }
    bytes.truncate(filled);
    return bytes;
}

// The start of the names of the temporary copies beside a file named name.
QByteArray temporaryPrefix(const QByteArray& name) {
    return '.' + name + ".pendlik-save-";
}
constexpr int kRandomLetters = 6;

// The folder of a path and the name in it (a path is an absolute one here).
std::pair<QByteArray, QByteArray> split(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return {QByteArray("."), path};
    return {slash == 0 ? QByteArray("/") : path.left(slash), path.mid(slash + 1)};
}

QByteArray inFolder(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// Makes a folder and the folders it is in, as needed; true when it is there.
bool makeFolders(const QByteArray& folder) {
    struct stat info {};
    if (::stat(folder.constData(), &info) == 0) return S_ISDIR(info.st_mode);
    const auto [parent, name] = split(folder);
    if (parent == folder || !makeFolders(parent)) return false;
    return ::mkdir(folder.constData(), 0777) == 0 || errno == EEXIST;
}

// The file a path names once links are followed (a link's own folder is
// where a relative target starts), or the path itself past 40 links.
QByteArray followLinks(QByteArray path) {
    for (int depth = 0; depth < 40; ++depth) {
        char target[4096];
        const ssize_t size = ::readlink(path.constData(), target, sizeof target);
        if (size < 0 || size == static_cast<ssize_t>(sizeof target)) return path;
        QByteArray next(target, size);
        if (!next.startsWith('/')) next = inFolder(split(path).first, next);
        path = next;
    }
    return path;
}

}  // namespace

bool KeyFile::isTemporaryCopy(const QByteArray& fileName, const QByteArray& name) {
    const QByteArray prefix = temporaryPrefix(name);
    if (fileName.size() != prefix.size() + kRandomLetters || !fileName.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < fileName.size(); ++i) {
        const char c = fileName[i];
        if (!(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

std::optional<KeyFile::Content> KeyFile::content() const {
    if (cache_) return *cache_;
    // Opened without waiting, so that a pipe or a device at the path cannot
    // hold the program; only a regular file is read.
    readRefused_ = false;
    const int fd = ::open(native_.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return Content{};
        // The file is there, and the system says no (other failures read as a damaged file).
        readRefused_ = errno == EACCES || errno == EPERM || errno == EIO;
        return std::nullopt;
    }
    struct stat info {};
    std::optional<QByteArray> bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        bytes = readAll(fd, info.st_size);
        readRefused_ = !bytes;
    }
    ::close(fd);
    if (!bytes) return std::nullopt;
    Content out;
    out.whole = bytes->size() <= kMaxBytes;
    if (!out.whole) bytes->truncate(kMaxBytes);
    out.bytes = std::move(*bytes);
    return out;
}

QString KeyFile::read(const QString& section, const QString& key) const {
    return read(section, QStringList{key}).front();
}

QStringList KeyFile::read(const QString& section, const QStringList& keys) const {
    QStringList values;
    for (qsizetype k = 0; k < keys.size(); ++k) values.append(QString());
    const auto file = content();
    if (!file) return values;
    const Decoded d = decoded(file->bytes);
    const std::u16string_view text = view(d.text);
    std::vector<std::u16string_view> wanted;
    for (const QString& key : keys) wanted.push_back(view(key));
    const profile::Place place = profile::find(text, kSyntax, view(section), wanted);
    for (qsizetype k = 0; k < keys.size(); ++k) {
        if (place.keys[k] < 0) continue;
        const Text value = profile::valueOf(place.keyLines[k].in(text), kSyntax);
        values[k] = QString::fromUtf16(value.data(), static_cast<qsizetype>(value.size()));
    }
    return values;
}

bool KeyFile::write(const QString& section, const QList<std::pair<QString, QString>>& entries) {
    for (const auto& [key, value] : entries) {
        if (value.contains(u'\n') || value.contains(u'\r')) return false;
    }
    bool written = false;
    exclusive([&] { written = writeInTurn(section, entries); });
    return written;
}

bool KeyFile::writeInTurn(const QString& section,
                          const QList<std::pair<QString, QString>>& entries) {
    if (!turn_) return false;
    // A file that cannot be read whole is not replaced: its other entries would be lost.
    const auto file = content();
    if (!file || !file->whole) return false;

    std::vector<QString> values;
    for (const auto& entry : entries) values.push_back(stored(entry.second));
    profile::Entries wanted;
    for (qsizetype k = 0; k < entries.size(); ++k)
        wanted.emplace_back(view(entries[k].first), view(values[std::size_t(k)]));
    const Decoded d = decoded(file->bytes);
    const profile::Put put = profile::put(view(d.text), kSyntax, view(section), wanted);
    auto utf8 = [](const Text& t) {
        return QString::fromUtf16(t.data(), static_cast<qsizetype>(t.size())).toUtf8();
    };
    QByteArray added;
    for (const Text& line : put.added) added += utf8(line) + '\n';

    // Every line gets a line feed for its end; the others keep their bytes.
    QByteArray out = d.mark;
    out.reserve(file->bytes.size() + added.size() + 64);
    auto replaced = put.replaced.begin();
    Lines lines(d.bytes);
    const char* begin = nullptr;
    const char* end = nullptr;
    while (lines.next(begin, end)) {
        const qsizetype n = lines.number();
        if (replaced != put.replaced.end() && qsizetype(replaced->first) == n) {
            out += utf8(replaced->second);
            ++replaced;
        } else {
            out.append(begin, end - begin);
        }
        out += '\n';
        if (n == put.after) out += added;
    }
    if (put.after < 0) out += added;
    // The file must stay one that is read whole.
    if (out.size() > kMaxBytes) return false;
    if (!replaceWith(out)) return false;
    cache_ = Content{out, true};
    return true;
}

bool KeyFile::replaceWith(const QByteArray& bytes) const {
    // A link at the path is written through: the file it leads to is replaced, beside itself.
    const QByteArray destination = followLinks(native_);
    const auto [folder, name] = split(destination);
    // A file the player made read-only stays as it is, as the Windows profile
    // functions leave one. The replace itself would only need the folder's
    // rights, and root's access() answers yes whatever the bits, so the bits
    // are looked at too: with no write permission for anyone it is protected.
    struct stat old {};
    const bool exists = ::stat(destination.constData(), &old) == 0 && S_ISREG(old.st_mode);
    if (exists && ((old.st_mode & 0222) == 0 || ::access(destination.constData(), W_OK) != 0))
        return false;

    // Copies left by a copy of the program killed while it wrote: ours by
    // their name, and no other copy writes now, as this one has the turn.
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (isTemporaryCopy(QByteArray(entry->d_name), name))
                ::unlink(inFolder(folder, entry->d_name).constData());
        }
        ::closedir(dir);
    }

    // The new bytes go into a copy of our own beside the file, which then
    // takes its place in one rename: the file is old or new, never half.
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        QByteArray letters;
        static const char kLetters[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        for (int i = 0; i < kRandomLetters; ++i)
            letters += kLetters[QRandomGenerator::global()->bounded(62)];
        temporary = inFolder(folder, temporaryPrefix(name) + letters);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = true;
    // The file keeps its permissions.
    if (exists) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    // Every write and the flush are checked: a full disk or a file-size limit
    // must not leave a short file to be renamed over the whole one.
    qsizetype done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.constData() + done,
                                    std::min<qsizetype>(bytes.size() - done, qsizetype{1} << 20));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) ok = false;
        done += put > 0 ? put : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.constData(), destination.constData()) == 0;
    if (!ok) ::unlink(temporary.constData());
    return ok;
}

void KeyFile::exclusive(const std::function<void()>& work) {
    if (entered_ > 0) {
        // Inside this copy's turn; or inside its wait for it, where the turn is not
        // had yet and a write is refused.
        work();
        return;
    }
    struct Entered {
        KeyFile& file;
        explicit Entered(KeyFile& f) : file(f) { ++file.entered_; }
        ~Entered() {
            if (--file.entered_ > 0) return;
            file.turn_ = false;
            file.cache_.reset();
        }
    } entered(*this);
    // The folder is made for the lock file; where it cannot be, no turn. The
    // lock sits beside the file a write replaces, where links lead: copies
    // that reach one file through different links take the same turn.
    std::optional<StoreLock> lock;
    if (makeFolders(split(native_).first)) {
        lock.emplace(followLinks(native_) + ".lock");
        turn_ = lock->take(kPatience) == StoreLock::Outcome::Held;
    }
    cache_ = content();
    work();
}

}  // namespace pendlik
