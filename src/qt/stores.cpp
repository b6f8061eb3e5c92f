// The settings file and the table file.
#include "qt/stores.h"

#include <QDir>
#include <QStandardPaths>

#include "core/error.h"
#include "qt/app.h"

namespace pendlik {

namespace {

QString inFolder(QStandardPaths::StandardLocation location, const QString& name) {
    return QDir::cleanPath(QStandardPaths::writableLocation(location) +
                           QStringLiteral("/pendlik/") + name);
}

}  // namespace

QString settingsPath() {
    return inFolder(QStandardPaths::GenericConfigLocation, qs(kSettingsFile));
}

QString tablePath() {
    return inFolder(QStandardPaths::GenericDataLocation, QStringLiteral("table.ini"));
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

Text TableFile::read(TextView name) {
    return toText(file_.read(qs(kSection), qs(name)));
}

void TableFile::write(TextView name, TextView value) {
    if (!file_.write(qs(kSection), qs(name), qs(value))) {
        throw scoreWriteFailed(name);
    }
}

}  // namespace pendlik
