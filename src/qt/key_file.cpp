// Reading and writing entries of an initialisation file.
#include "qt/key_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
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

// The file's lines; nullopt when it exists but cannot be read.
std::optional<QStringList> readLines(const QString& path) {
    QFile file(path);
    if (!file.exists()) return QStringList();
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

// Where an entry is: the first section of the name (its header's line, or -1)
// and the key's line in it (or -1), and the section's last entry line.
struct Place {
    qsizetype section = -1;
    qsizetype key = -1;
    qsizetype last = -1;
};

Place find(const QStringList& lines, const QString& section, const QString& key) {
    Place place;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line line = parse(lines[i]);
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

}  // namespace

QString KeyFile::read(const QString& section, const QString& key) const {
    const auto lines = readLines(path_);
    if (!lines) return QString();
    const Place place = find(*lines, section, key);
    if (place.key < 0) return QString();
    QString value = parse((*lines)[place.key]).value;
    if (quoted(value)) value = value.mid(1, value.size() - 2);
    return value;
}

bool KeyFile::write(const QString& section, const QString& key, const QString& value) const {
    if (value.contains(u'\n') || value.contains(u'\r')) return false;
    // A file that exists but cannot be read is not replaced: its other entries would be lost.
    auto lines = readLines(path_);
    if (!lines) return false;
    // Blanks at either end, or quotes round it, would be lost on reading: quote such a value.
    const bool keep = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    const QString text = keep || quoted(value) ? u'"' + value + u'"' : value;

    const Place place = find(*lines, section, key);
    if (place.key >= 0) {
        (*lines)[place.key] = parse((*lines)[place.key]).name + u'=' + text;
    } else if (place.section >= 0) {
        lines->insert(place.last + 1, key + u'=' + text);
    } else {
        lines->append(u'[' + section + u']');
        lines->append(key + u'=' + text);
    }

    if (!QDir().mkpath(QFileInfo(path_).absolutePath())) return false;
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write((lines->join(u'\n') + u'\n').toUtf8());
    return file.commit();
}

}  // namespace pendlik
