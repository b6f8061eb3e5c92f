// The program's entry: the stores where a Linux desktop keeps them, the
// windows and the session, then the event loop.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>
#include <memory>

#include "qt/program.h"
#include "qt/stores.h"

namespace {

// A termination signal (the end of the desktop session, kill) is written here
// and read in the event loop, where it closes the game as any close does.
int signalPair[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    if (write(signalPair[1], &byte, 1) < 0) return;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(
        QIcon(QStringLiteral(":/pendlik/icons/hicolor/64x64/apps/pendlik.png")));
    pendlik::Program program(std::make_unique<pendlik::SettingsFile>(pendlik::settingsPath()),
                             std::make_unique<pendlik::TableFile>(pendlik::tablePath()));

    std::unique_ptr<QSocketNotifier> notifier;
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, signalPair) == 0) {
        notifier = std::make_unique<QSocketNotifier>(signalPair[0], QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [&] {
            char byte;
            if (read(signalPair[0], &byte, 1) < 0) return;
            program.guarded([&] { program.session().close(); });
        });
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
    }

    program.start();
    return program.ended() ? 0 : QApplication::exec();
}
