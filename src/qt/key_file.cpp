// Reading and writing entries of an initialisation file.
//
// A file may hold up to 16 MiB of anything, so every read and write is one
// pass over its bytes: lines are found where they are, without copies, and
// only the lines of the section asked for are looked at closely. A line is
// decoded from UTF-8 only where its bytes are not plain ASCII; everywhere
// else the bytes are read as they stand, which gives the same answer.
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

#include "qt/store_lock.h"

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

// A value as written: blanks at either end, or quotes round it, would be lost
// on reading, so such a value is quoted.
QString stored(const QString& value) {
    const bool keep = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    return keep || quoted(value) ? u'"' + value + u'"' : value;
}

// The blanks QString::trimmed takes off that are ASCII.
bool blank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool ascii(const char* begin, const char* end) {
    for (const char* p = begin; p < end; ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80) return false;
    }
    return true;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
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

// A line's text; a byte order mark before the first line is not part of it.
QString decode(const char* begin, const char* end, bool first) {
    QString text = QString::fromUtf8(begin, end - begin);
    if (first && text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

// A name looked for: its text, and its bytes in lower case where it is ASCII.
struct Wanted {
    explicit Wanted(const QString& name) : text(name) {
        for (const QChar c : name) isAscii = isAscii && c.unicode() < 0x80;
        if (isAscii) {
            for (const QChar c : name) lowered += lower(static_cast<char>(c.unicode()));
        }
    }
    QString text;
    bool isAscii = true;
    QByteArray lowered;
};

// The length of the character at p when it is a blank beyond ASCII that
// QString::trimmed takes off (a no-break space, an em space, ...), else 0.
int wideBlank(const char* at, const char* end) {
    const auto* p = reinterpret_cast<const unsigned char*>(at);
    const auto n = end - at;
    if (n >= 2 && p[0] == 0xC2 && (p[1] == 0x85 || p[1] == 0xA0)) return 2;
    if (n < 3) return 0;
    const bool wide = (p[0] == 0xE1 && p[1] == 0x9A && p[2] == 0x80) ||  // U+1680
                      (p[0] == 0xE2 && p[1] == 0x80 &&
                       ((p[2] >= 0x80 && p[2] <= 0x8A) || p[2] == 0xA8 || p[2] == 0xA9 ||
                        p[2] == 0xAF)) ||                                // U+2000 … U+202F
                      (p[0] == 0xE2 && p[1] == 0x81 && p[2] == 0x9F) ||  // U+205F
                      (p[0] == 0xE3 && p[1] == 0x80 && p[2] == 0x80);    // U+3000
    return wide ? 3 : 0;
}

// Whether a name's bytes may be, case aside, an ASCII name: besides ASCII
// they hold only blanks and the two characters whose case folds to ASCII,
// the Kelvin sign and the long s.
bool mayFoldToAscii(const char* begin, const char* end) {
    for (const char* p = begin; p < end;) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            ++p;
        } else if (end - p >= 3 && std::memcmp(p, "\xE2\x84\xAA", 3) == 0) {
            p += 3;
        } else if (end - p >= 2 && std::memcmp(p, "\xC5\xBF", 2) == 0) {
            p += 2;
        } else if (const int n = wideBlank(p, end)) {
            p += n;
        } else {
            return false;
        }
    }
    return true;
}

// A line's name as parse() would give it, found in the bytes where they are
// ASCII where it matters, or decoded, and only when it might match.
class LineName {
public:
    LineName(const char* begin, const char* end, bool first)
        : begin_(begin), end_(end), first_(first) {
        const bool mark = first && end - begin >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0;
        const char* p = begin;
        while (p < end && blank(*p)) ++p;
        // A blank beyond ASCII may stand before a section's '['.
        if (mark || (p < end && wideBlank(p, end) > 0)) {
            decodeWhole();
            return;
        }
        if (p < end && *p == '[') {
            // The last ']' of the line ends a section's name; blanks after it are no ']'.
            const char* close = end;
            while (close > p + 1 && close[-1] != ']') --close;
            if (close > p + 1) {
                section_ = true;
                setName(p + 1, close - 1);
                return;
            }
        }
        const auto* equals = static_cast<const char*>(std::memchr(p, '=', end - p));
        const char* nameEnd = equals ? equals : end;
        while (nameEnd > p && blank(nameEnd[-1])) --nameEnd;
        setName(p, nameEnd);
    }

    bool section() const { return section_; }
    bool matches(const Wanted& wanted) const {
        if (!decoded_ && !wide_ && wanted.isAscii) {
            if (nameEnd_ - name_ != wanted.lowered.size()) return false;
            const char* w = wanted.lowered.constData();
            for (const char* p = name_; p < nameEnd_; ++p, ++w) {
                if (lower(*p) != *w) return false;
            }
            return true;
        }
        if (!decoded_ && wide_ && wanted.isAscii) {
            if (!foldsToAscii_) foldsToAscii_ = mayFoldToAscii(name_, nameEnd_);
            if (!*foldsToAscii_) return false;
        }
        if (wide_) decodeWhole();
        return same(decoded_ ? text_ : QString::fromLatin1(name_, nameEnd_ - name_), wanted.text);
    }
    // The whole line as parse() reads it.
    Line parsed() const { return parse(decode(begin_, end_, first_)); }

private:
    void setName(const char* begin, const char* end) {
        wide_ = !ascii(begin, end);
        name_ = begin;
        nameEnd_ = end;
    }
    void decodeWhole() const {
        if (decoded_) return;
        const Line line = parsed();
        decoded_ = true;
        section_ = line.section;
        text_ = line.name;
    }

    const char* begin_;
    const char* end_;
    bool first_;
    mutable bool section_ = false;
    mutable bool decoded_ = false;
    bool wide_ = false;           // the name's bytes are not all ASCII
    const char* name_ = nullptr;  // the name's bytes, while not decoded
    const char* nameEnd_ = nullptr;
    mutable QString text_;  // the decoded name
    mutable std::optional<bool> foldsToAscii_;
};

// Whether a line may be a section's header, without looking at its name: a
// line whose first byte after blanks is ASCII other than '[' is none.
bool mayBeSection(const char* begin, const char* end, bool first) {
    const char* p = begin;
    while (p < end && blank(*p)) ++p;
    if (p == end) return false;
    return *p == '[' || wideBlank(p, end) > 0 || first;
}

// Where entries are: the first section of the name (its header's line, or
// -1), the line of each key in it (or -1), and the section's last line that
// is not blank. Lines are numbered as Lines numbers them.
struct Place {
    qsizetype section = -1;
    qsizetype last = -1;
    std::vector<qsizetype> keys;
    std::vector<std::pair<const char*, const char*>> keyLines;  // each found key's bytes
};

Place find(const QByteArray& bytes, const QString& section, const QList<Wanted>& keys) {
    Place place;
    place.keys.assign(keys.size(), -1);
    place.keyLines.assign(keys.size(), {nullptr, nullptr});
    const Wanted wantedSection(section);
    qsizetype missing = keys.size();
    Lines lines(bytes);
    const char* begin = nullptr;
    const char* end = nullptr;
    while (lines.next(begin, end)) {
        const qsizetype n = lines.number();
        const bool first = n == 0;
        if (place.section < 0) {
            if (!mayBeSection(begin, end, first)) continue;
            const LineName name(begin, end, first);
            if (name.section() && name.matches(wantedSection)) place.section = place.last = n;
            continue;
        }
        const char* p = begin;
        while (p < end && blank(*p)) ++p;
        if (p == end) continue;  // a blank line: neither a key nor the section's end
        const LineName name(begin, end, first);
        if (name.section()) break;  // only the first section of the name
        place.last = n;
        for (qsizetype k = 0; k < keys.size(); ++k) {
            if (place.keys[k] < 0 && name.matches(keys[k])) {
                place.keys[k] = n;
                place.keyLines[k] = {begin, end};
                --missing;
            }
        }
        // Every key found: the section's last line is not needed, only where new keys go.
        if (missing == 0) break;
    }
    return place;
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
    QList<Wanted> wanted;
    for (const QString& key : keys) wanted.append(Wanted(key));
    const Place place = find(file->bytes, section, wanted);
    for (qsizetype k = 0; k < keys.size(); ++k) {
        if (place.keys[k] < 0) continue;
        const auto [begin, end] = place.keyLines[k];
        QString value = LineName(begin, end, place.keys[k] == 0).parsed().value;
        if (quoted(value)) value = value.mid(1, value.size() - 2);
        values[k] = value;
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

    // Each key once, where it was first named, with the last value given for it.
    QList<Wanted> keys;
    QByteArrayList values;
    for (const auto& [key, value] : entries) {
        qsizetype k = 0;
        while (k < keys.size() && !same(keys[k].text, key)) ++k;
        if (k == keys.size()) {
            keys.append(Wanted(key));
            values.append(QByteArray());
        }
        values[k] = stored(value).toUtf8();
    }
    const Place place = find(file->bytes, section, keys);

    QByteArray out;
    out.reserve(file->bytes.size() + 64 * (keys.size() + 1));
    QByteArray added;  // keys the section does not have yet, after its last line
    for (qsizetype k = 0; k < keys.size(); ++k) {
        if (place.keys[k] < 0) added += keys[k].text.toUtf8() + '=' + values[k] + '\n';
    }
    if (place.section < 0) added.prepend('[' + section.toUtf8() + "]\n");
    Lines lines(file->bytes);
    const char* begin = nullptr;
    const char* end = nullptr;
    while (lines.next(begin, end)) {
        const qsizetype n = lines.number();
        qsizetype k = 0;
        while (k < keys.size() && place.keys[k] != n) ++k;
        if (k < keys.size()) {
            // The key as it was spelled, the new value.
            out += LineName(begin, end, n == 0).parsed().name.toUtf8() + '=' + values[k];
        } else {
            out.append(begin, end - begin);
        }
        out += '\n';
        if (n == place.last) out += added;
    }
    if (place.section < 0) out += added;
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
