// The settings file and the table file.
#include "qt/stores.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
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
// HOME is not set (a service, env -i), never the root folder by default.
QString homeFolder() {
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty()) return QFile::decodeName(home);
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir && *user->pw_dir)
        return QFile::decodeName(user->pw_dir);
    return QDir::homePath();
}

QString inFolder(const char* variable, const QString& fallback, const QString& name) {
    QString base = QFile::decodeName(qgetenv(variable));
    if (base.isEmpty() || QDir::isRelativePath(base)) base = homeFolder() + fallback;
    return QDir::cleanPath(base + QStringLiteral("/pendlik/") + name);
}

}  // namespace

QString settingsPath() {
    return inFolder("XDG_CONFIG_HOME", QStringLiteral("/.config"), qs(kSettingsFile));
}

QString tablePath() {
    return inFolder("XDG_DATA_HOME", QStringLiteral("/.local/share"), QStringLiteral("table.ini"));
}

Text SettingsFile::readText(TextView section, TextView key) {
    // At most 2047 characters of an entry are read, as on Windows.
    return toText(file_.read(qs(section), qs(key)).left(2047));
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
    if (!inside_ || k < 0) return toText(file_.read(qs(kSection), wanted));
    if (!values_) values_ = file_.read(qs(kSection), tableNames());
    return toText(values_->at(k));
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
