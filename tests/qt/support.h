// Shared by the widget tests: a temporary home for the program's files, the
// program started on it, and a way to act on a modal window from inside its
// event loop.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "qt/app.h"
#include "qt/game_window.h"
#include "qt/program.h"
#include "qt/stores.h"

namespace pendlik::test {

// XDG_CONFIG_HOME and XDG_DATA_HOME in a fresh folder, for as long as it lives.
class TempHome {
public:
    TempHome() {
        qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toUtf8());
    }
    QString path(const QString& relative) const { return dir_.filePath(relative); }
    // Writes a file under the home, making its folders.
    void put(const QString& relative, const QByteArray& content) const {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile file(path(relative));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    static QByteArray read(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir dir_;
};

inline std::unique_ptr<Program> makeProgram() {
    return std::make_unique<Program>(std::make_unique<SettingsFile>(settingsPath()),
                                     std::make_unique<TableFile>(tablePath()));
}

// The program started on a fresh home, with this settings file if any.
struct Started {
    explicit Started(const QByteArray& settings = {}) {
        if (!settings.isEmpty()) home.put(QStringLiteral("config/pendlik/Pendlik.dat"), settings);
        program = makeProgram();
        program->start();
    }
    TempHome home;
    std::unique_ptr<Program> program;
};

// Runs act on the next modal window of type T once it is shown and active,
// from inside the loop that shows it; act must close it. A window that act
// left open (a failed check returns early) is closed, so the test goes on.
// The watch ends with its owner, for a window that must not show at all.
template <class T>
void onNextModal(std::function<void(T*)> act, QObject* owner = qApp) {
    auto* poll = new QTimer(owner);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        auto* window = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible() || QApplication::activeWindow() != window) return;
        poll->stop();
        poll->deleteLater();
        act(window);
        if (window->isVisible()) window->reject();
    });
    poll->start(5);
}

// What a message or error box showed.
struct Box {
    QString title, text;
    int icon = -1;
};

// Records the next message box and closes it with Enter.
inline void recordNextBox(Box& box) {
    onNextModal<QMessageBox>([&box](QMessageBox* b) {
        box = {b->windowTitle(), b->text(), static_cast<int>(b->icon())};
        QTest::keyClick(b, Qt::Key_Return);
    });
}

// Plays the countdown to its end: the runner starts on cell 0.
inline void countDown(Session& session) {
    for (int i = 0; i < 4; ++i) session.countdownTick();
}

// Moves the runner to the middle cell and presses Enter there: a hit.
inline void hit(Session& session) {
    countDown(session);
    for (int i = 0; i < kTargetCell; ++i) session.runnerTick();
    session.keyPress(kEnter);
}

}  // namespace pendlik::test
