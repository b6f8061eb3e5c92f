// The program's entry: the stores where a Linux desktop keeps them, the
// windows and the session, then the event loop.
#include <QApplication>
#include <QIcon>
#include <memory>

#include "qt/program.h"
#include "qt/stores.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(
        QIcon(QStringLiteral(":/pendlik/icons/hicolor/64x64/apps/pendlik.png")));
    pendlik::Program program(std::make_unique<pendlik::SettingsFile>(pendlik::settingsPath()),
                             std::make_unique<pendlik::TableFile>(pendlik::tablePath()));
    program.start();
    return program.ended() ? 0 : QApplication::exec();
}
