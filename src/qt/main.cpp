// The program's entry: the command line, the stores where a Linux desktop
// keeps them, the windows and the session, then the event loop.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QIcon>
#include <QSocketNotifier>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qt/program.h"
#include "qt/store_lock.h"
#include "qt/stores.h"

namespace {

// A termination signal (the end of the desktop session, kill) is written here
// and read in the event loop, where it closes the game as any close does.
int signalPair[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    if (write(signalPair[1], &byte, 1) < 0) return;
}

constexpr qint64 kLargestStyleSheet = qint64{1} << 20;

// Reads the command line before any window system is touched, so that --help
// and --version work without a display. Returns the exit code when the
// program should end here, or -1 to go on. Qt's own window-system options
// (-platform, -display, ...) are accepted and left for QApplication.
int readCommandLine(int argc, char** argv) {
    // The usage names the program as a player types it, not by the path it was started from.
    std::vector<char*> arguments(argv, argv + argc);
    char name[] = "pendlik";
    if (argc > 0) arguments[0] = name;
    QCoreApplication app(argc, arguments.data());
    QCoreApplication::setApplicationName(QStringLiteral("pendlik"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PENDLIK_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A reaction game: press Enter when the blue runner covers the red square in the "
        "middle of the strip."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Qt's own help option would bring --help-all along, which lists Qt's
    // options and, read by this parser, would start the game.
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
        QStringLiteral("Displays help on commandline options."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    for (const char* qtOption : {"platform", "display", "style", "stylesheet"}) {
        QCommandLineOption option(QString::fromLatin1(qtOption));
        option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    if (!parser.parse(QCoreApplication::arguments()) || !parser.positionalArguments().isEmpty()) {
        const QString error = parser.positionalArguments().isEmpty()
                                  ? parser.errorText()
                                  : QStringLiteral("unexpected argument '%1'")
                                        .arg(parser.positionalArguments().first());
        std::fprintf(stderr, "pendlik: %s\n\n%s", qPrintable(error), qPrintable(parser.helpText()));
        return 2;
    }
    if (parser.isSet(help) || parser.isSet(version)) {
        const QByteArray text = parser.isSet(help) ? parser.helpText().toLocal8Bit()
                                                   : QByteArray("pendlik " PENDLIK_VERSION "\n");
        // An answer that could not be written (a full disk, a closed pipe) is a failure.
        if (std::fwrite(text.constData(), 1, text.size(), stdout) != std::size_t(text.size()) ||
            std::fflush(stdout) != 0) {
            std::fprintf(stderr, "pendlik: cannot write to the standard output: %s\n",
                         std::strerror(errno));
            return 1;
        }
        return 0;
    }
    // Qt reads a style sheet whole, whatever it is: only a regular file of a
    // sensible size is handed to it.
    if (parser.isSet(QStringLiteral("stylesheet"))) {
        const QString sheet = parser.value(QStringLiteral("stylesheet"));
        struct stat info {};
        if (::stat(QFile::encodeName(sheet).constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_size > kLargestStyleSheet) {
            std::fprintf(stderr,
                         "pendlik: -stylesheet %s: not a style sheet file of at most 1 MiB\n",
                         qPrintable(sheet));
            return 2;
        }
    }
    return -1;
}

constexpr char kNoDisplay[] = "pendlik: no display; run it from a desktop session\n";

// The value of Qt's option -name (or --name, -name=value) on the command line, if given.
const char* optionValue(int argc, char** argv, const char* option) {
    const std::string single = std::string("-") + option;
    const std::string twice = "-" + single;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if ((argument == single || argument == twice) && i + 1 < argc) return argv[i + 1];
        for (const std::string& form : {single + "=", twice + "="}) {
            if (argument.rfind(form, 0) == 0) return argv[i] + form.size();
        }
    }
    return nullptr;
}

// On a Wayland desktop that runs XWayland (DISPLAY set) the game uses X unless
// the player chose a platform: there it places its own window, its menu opens
// from the right button and from the menu key, and the first key after a
// dialog reaches it, none of which Qt's Wayland platform gives it. Without
// XWayland it runs on Wayland.
void preferXWayland(int argc, char** argv) {
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    if (optionValue(argc, argv, "platform") || (chosen && *chosen) || !display || !*display) return;
    setenv("QT_QPA_PLATFORM", "xcb", 1);
}

// Whether the X display the program would use answers in a few seconds. Qt
// waits for an X server's first answer for ever, so a server that takes the
// connection and never answers (a stopped Xvfb, a dead forwarded display) is
// asked here first, from a thread the program leaves behind if it must. True
// when the program will not use X or the question cannot be asked.
bool displayAnswers(int argc, char** argv) {
    std::string platforms;
    if (const char* given = optionValue(argc, argv, "platform")) {
        platforms = given;
    } else if (const char* variable = std::getenv("QT_QPA_PLATFORM"); variable && *variable) {
        platforms = variable;
    } else {
        const char* session = std::getenv("XDG_SESSION_TYPE");
        platforms = session && std::string(session) == "wayland" ? "wayland;xcb" : "xcb";
    }
    const std::string first = platforms.substr(0, platforms.find_first_of(";:"));
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool usesX =
        first == "xcb" || (first.rfind("wayland", 0) == 0 && !(wayland && *wayland) &&
                           platforms.find("xcb") != std::string::npos);
    const char* display = optionValue(argc, argv, "display");
    if (!display) display = std::getenv("DISPLAY");
    if (!usesX || !display || !*display) return true;

    void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xcb) return true;
    using Connect = void* (*)(const char*, int*);
    using Disconnect = void (*)(void*);
    const auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    const auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
    int done[2];
    if (!connect || !disconnect || pipe2(done, O_CLOEXEC) != 0) return true;
    const std::string name = display;
    std::thread asking([=] {
        // Whatever the answer (a refusal too), it came: Qt says the rest.
        disconnect(connect(name.c_str(), nullptr));
        const char byte = 1;
        if (write(done[1], &byte, 1) < 0) return;
    });
    pollfd answer{done[0], POLLIN, 0};
    int ready;
    do {
        ready = poll(&answer, 1, 5000);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        asking.detach();  // still waiting: the program ends with it
        return false;
    }
    asking.join();
    close(done[0]);
    close(done[1]);
    return true;
}

// Qt ends a program whose window system cannot be reached with an abort and a
// page of advice about plugins. While the application is made, its messages
// are held back; a fatal one becomes a single line and exit code 1.
struct HeldMessage {
    QtMsgType type;
    const char* category;
    QString text;
};
std::vector<HeldMessage> heldMessages;

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fputs(kNoDisplay, stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    heldMessages.push_back({type, context.category, text});
}

// Qt ends the program with exit(1) when the X server goes away under it; the
// place the strip was dragged to is written on the way out all the same.
pendlik::Program* runningProgram = nullptr;

void onExit() {
    if (!runningProgram) return;
    // The display is gone: a wait for a store's turn only sleeps.
    pendlik::StoreLock::handleEventsWhileWaiting(false);
    try {
        runningProgram->session().displayLost();
    } catch (...) {
        // Nothing can be shown, and the program is ending anyway.
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit fails the write that meets it, which says so; the
    // kernel's signal would end the program instead.
    signal(SIGXFSZ, SIG_IGN);
    if (const int code = readCommandLine(argc, argv); code >= 0) return code;
    const pendlik::StorePath settings = pendlik::settingsLocation();
    const pendlik::StorePath table = pendlik::tableLocation();
    if (settings.none() || table.none()) {
        // Files in the root folder, or wherever the program was started, would be nobody's.
        std::fputs(
            "pendlik: no home folder for the game's files: HOME is not set and the user "
            "has none; set HOME (or XDG_CONFIG_HOME and XDG_DATA_HOME)\n",
            stderr);
        return 1;
    }
    preferXWayland(argc, argv);
    if (!displayAnswers(argc, argv)) {
        std::fputs(kNoDisplay, stderr);
        return 1;
    }
    const QtMessageHandler previousHandler = qInstallMessageHandler(holdMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage& held : heldMessages)
        qt_message_output(held.type, QMessageLogContext(nullptr, 0, nullptr, held.category),
                          held.text);
    heldMessages.clear();
    QApplication::setWindowIcon(
        QIcon(QStringLiteral(":/pendlik/icons/hicolor/64x64/apps/pendlik.png")));
    // Desktops match the window to its desktop entry (and so its icon and name) by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(PENDLIK_APP_ID));
    pendlik::Program program(std::make_unique<pendlik::SettingsFile>(settings),
                             std::make_unique<pendlik::TableFile>(table));

    std::unique_ptr<QSocketNotifier> notifier;
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, signalPair) == 0) {
        notifier = std::make_unique<QSocketNotifier>(signalPair[0], QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [&] {
            char byte;
            if (read(signalPair[0], &byte, 1) < 0) return;
            program.closeOnSignal();
        });
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
    }

    runningProgram = &program;
    std::atexit(onExit);
    program.start();
    const int code = program.ended() ? 0 : QApplication::exec();
    runningProgram = nullptr;
    return code;
}
