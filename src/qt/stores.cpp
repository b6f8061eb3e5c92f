// The settings file and the table file.
#include "qt/stores.h"

#include <pwd.h>
#include <unistd.h>

#include <QFile>

#include "core/error.h"
#include "qt/app.h"

namespace pendlik {

namespace {

// The folder an XDG variable names; a relative one is ignored, as the XDG
// rules say, for the default under the home folder.
// n1 … n0 and b1 … b0.
const QStringList& tableNames() {
    static const QStringList names = [] {
        QStringList out;
        for (int k = 1; k <= kRows; ++k) out << qs(nameValue(k)) << qs(scoreValue(k));
        return out;
    }();
    return names;
}

// The user's home folder: $HOME, or where the password database puts it when
// HOME is not set (a service, env -i); empty when neither says, never the
// root folder by default.
QByteArray homeFolder() {
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty()) return home;
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir && *user->pw_dir)
        return user->pw_dir;
    return {};
}

// An absolute path without empty, "." and ".." parts, its bytes kept as they
// are: a folder's name need not be UTF-8.
QByteArray cleanPath(const QByteArray& path) {
    QByteArrayList parts;
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty() || part == ".") continue;
        if (part == "..") {
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return '/' + parts.join('/');
}

StorePath inFolder(const char* variable, const QByteArray& fallback, const QByteArray& name) {
    QByteArray base = qgetenv(variable);
    // A relative folder would depend on where the program was started: ignored, as the XDG
    // rules say.
    if (!base.startsWith('/')) {
        const QByteArray home = homeFolder();
        if (home.isEmpty()) return {};
        base = home + fallback;
    }
    const QByteArray native = cleanPath(base + "/pendlik/" + name);
    return {native, QFile::decodeName(native)};
}

}  // namespace

StorePath settingsLocation() {
    return inFolder("XDG_CONFIG_HOME", "/.config", qs(kSettingsFile).toUtf8());
}

StorePath tableLocation() {
    return inFolder("XDG_DATA_HOME", "/.local/share", "table.ini");
}

QString settingsPath() {
    return settingsLocation().text;
}

QString tablePath() {
    return tableLocation().text;
}

Text SettingsFile::readStored(TextView section, TextView key) {
    return toText(file_.read(qs(section), qs(key)));
}

void SettingsFile::writeText(TextView section, TextView key, TextView value) {
    if (!file_.write(qs(section), qs(key), qs(value))) {
        throw settingsWriteFailed(toText(file_.path()));
    }
}

void SettingsFile::writeTexts(TextView section, const std::vector<Entry>& entries) {
    if (entries.empty()) return;
    QList<std::pair<QString, QString>> list;
    for (const Entry& entry : entries) list.append({qs(entry.key), qs(entry.value)});
    if (!file_.write(qs(section), list)) throw settingsWriteFailed(toText(file_.path()));
}

Text TableFile::read(TextView name) {
    const QString wanted = qs(name);
    const qsizetype k = tableNames().indexOf(wanted);
    QString value;
    if (!inside_ || k < 0) {
        value = file_.read(qs(kSection), wanted);
    } else {
        if (!values_) values_ = file_.read(qs(kSection), tableNames());
        value = values_->at(k);
    }
    // A table the system would not let us read is said so, not shown as ten default rows.
    if (file_.readRefused()) throw scoreReadFailed(name);
    return toText(value);
}

void TableFile::write(const std::vector<StoredValue>& values) {
    if (values.empty()) return;
    QList<std::pair<QString, QString>> entries;
    for (const StoredValue& v : values) {
        // A line break cannot be kept in the file: that value is the one refused.
        if (v.value.find_first_of(u"\r\n") != Text::npos) throw scoreWriteFailed(v.name);
        entries.append({qs(v.name), qs(v.value)});
    }
    // One replace of the whole file: it fails, if at all, before the first value.
    values_.reset();
    if (!file_.write(qs(kSection), entries)) throw scoreWriteFailed(values.front().name);
}

void TableFile::exclusive(const std::function<void()>& work) {
    if (inside_) {
        file_.exclusive(work);
        return;
    }
    struct Inside {
        TableFile& store;
        explicit Inside(TableFile& s) : store(s) { store.inside_ = true; }
        ~Inside() {
            store.inside_ = false;
            store.values_.reset();
        }
    } inside(*this);
    file_.exclusive([&] {
        // Values read meanwhile, while the turn was waited for, may be old now.
        values_.reset();
        work();
    });
}

}  // namespace pendlik
