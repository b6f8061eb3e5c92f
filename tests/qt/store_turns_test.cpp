// The turns copies of the program take at the stores, and the stores' size
// limit: what is at a lock path, a copy stopped in its turn, a close from
// outside meanwhile, files near and at the limit.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTest>
#include <chrono>
#include <functional>

#include "core/error.h"
#include "qt/settings_dialog.h"
#include "support.h"
#include "test_classes.h"

namespace pendlik::test {

namespace {

using namespace std::chrono_literals;

// Well short of the time a copy waits for a turn another copy keeps.
constexpr auto kAtOnce = 2s;

QString refusal(const std::function<void()>& write) {
    try {
        write();
    } catch (const Error& e) {
        return qs(e.text());
    }
    return QStringLiteral("(not refused)");
}

// Runs body in a child process, which SIGALRM ends after a while; body's
// answer is the child's failure, the empty text for none.
QString inChild(const std::function<QString()>& body) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return QStringLiteral("no pipe");
    const pid_t pid = fork();
    if (pid < 0) return QStringLiteral("no fork");
    if (pid == 0) {
        ::close(pipeFds[0]);
        alarm(30);
        const QByteArray failure = body().toUtf8();
        (void)!::write(pipeFds[1], failure.constData(), failure.size());
        _exit(0);
    }
    ::close(pipeFds[1]);
    QByteArray failure;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) failure.append(buffer, got);
    ::close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        return QStringLiteral("the copy hung or died (signal %1)").arg(WTERMSIG(status));
    return QString::fromUtf8(failure);
}

// Another copy of the program, in its turn at a store: it does before, stops
// itself (as a copy stopped by SIGSTOP, or held by a slow disk, would), and
// once let go does after and ends its turn.
class StoppedCopy {
public:
    using Turn = std::function<void(const std::function<void()>&)>;
    StoppedCopy(const Turn& turn, const std::function<void()>& before,
                const std::function<void()>& after) {
        pid_ = fork();
        if (pid_ == 0) {
            alarm(60);
            turn([&] {
                before();
                raise(SIGSTOP);
                after();
            });
            _exit(0);
        }
        int status = 0;
        stopped_ = pid_ > 0 && waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
    }
    ~StoppedCopy() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    StoppedCopy(const StoppedCopy&) = delete;
    StoppedCopy& operator=(const StoppedCopy&) = delete;

    bool stopped() const { return stopped_; }
    // Lets it go on; true once it ended well.
    bool goOn() {
        kill(pid_, SIGCONT);
        int status = 0;
        const bool ended = waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid_ = -1;
    bool stopped_ = false;
};

// The table's rows as "name score" lines.
QString rowsOf(const QString& path) {
    TableFile store(path);
    Table t;
    loadTable(t, store);
    QString out;
    for (int k = 1; k <= kRows; ++k) out += qs(t.row(k).name) + u' ' + qs(t.row(k).score) + u'\n';
    return out;
}

void saveRow(const QString& path, const char16_t* name, int score) {
    TableFile store(path);
    store.exclusive([&] {
        Table t;
        loadTable(t, store);
        t.insert(name, score);
        saveTable(t, store);
    });
}

// The stores' writes as the program makes them, with their exact errors.
struct Store {
    QString relative;  // under the home
    std::function<void()> write;
    QString error;
};

QList<Store> stores() {
    return {
        {QStringLiteral("config/pendlik/Pendlik.dat"),
         [] {
             SettingsFile(settingsPath()).writeInts(u"anastav", {{u"left", 5}, {u"top", 6}});
         },
         "Unable to write to " + settingsPath()},
        {QStringLiteral("data/pendlik/table.ini"), [] { saveRow(tablePath(), u"Eva", 15); },
         QStringLiteral("Failed to set data for 'n1'")},
    };
}

}  // namespace

class StoreTurnsTest : public QObject {
    Q_OBJECT

private slots:
    // A pipe, a folder, a link to a device, a link to nowhere at a lock path: the store is
    // read, and a write is refused at once with its error, the store as it was.
    void aLockPathThatIsNoLockFileRefusesWritesAtOnce_data() {
        QTest::addColumn<int>("store");
        QTest::addColumn<QString>("kind");
        for (int store = 0; store < 2; ++store) {
            for (const char* kind : {"pipe", "folder", "device", "dangling link"}) {
                QTest::addRow("%s %s", store == 0 ? "settings" : "table", kind)
                    << store << QString::fromLatin1(kind);
            }
        }
    }
    void aLockPathThatIsNoLockFileRefusesWritesAtOnce() {
        QFETCH(int, store);
        QFETCH(QString, kind);
        TempHome home;
        home.put(QStringLiteral("config/pendlik/Pendlik.dat"), "[nastav]\nlupa=12\n");
        saveRow(tablePath(), u"Ada", 40);
        const Store s = stores().at(store);
        const QString file = home.path(s.relative);
        const QByteArray before = TempHome::read(file);
        const QString lock = file + QStringLiteral(".lock");
        const QByteArray lockName = QFile::encodeName(lock);
        QFile::remove(lock);
        if (kind == QStringLiteral("pipe")) {
            QCOMPARE(mkfifo(lockName.constData(), 0600), 0);
        } else if (kind == QStringLiteral("folder")) {
            QVERIFY(QDir().mkpath(lock));
        } else if (kind == QStringLiteral("device")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), lock));
        } else {
            QVERIFY(QFile::link(home.path(QStringLiteral("nowhere/x")), lock));
        }
        const QString failure = inChild([&]() -> QString {
            if (SettingsFile(settingsPath()).readInt(u"nastav", u"lupa", 10) != 12)
                return QStringLiteral("the settings were not read");
            if (!rowsOf(tablePath()).startsWith(QStringLiteral("Ada 40\n")))
                return QStringLiteral("the table was not read");
            QElapsedTimer clock;
            clock.start();
            const QString error = refusal(s.write);
            if (error != s.error) return "refused with " + error;
            if (clock.elapsed() >= std::chrono::milliseconds(kAtOnce).count())
                return QStringLiteral("refused after %1 ms").arg(clock.elapsed());
            return QString();
        });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(TempHome::read(file), before);
        QVERIFY(!QFileInfo::exists(home.path(QStringLiteral("nowhere/x"))));
    }

    // Another copy stopped in its turn: a write waits for it with the program's events going
    // on, then is refused, the store as it was; once that copy goes on, both saves are kept.
    void aTurnKeptByAStoppedCopyRefusesTheWriteAndLosesNothing() {
        Started started;  // the program waits as it does when it runs
        const QString table = tablePath();
        saveRow(table, u"Ada", 40);
        started.home.put(QStringLiteral("config/pendlik/Pendlik.dat"), "[nastav]\nlupa=12\n");
        // What a copy writing when it was stopped left: a copy of ours, not to be removed.
        const QString writing = QFileInfo(table).absolutePath() + "/.table.ini.pendlik-save-Zz9Zz9";
        for (const Store& s : stores()) {
            const QString file = started.home.path(s.relative);
            const QByteArray before = TempHome::read(file);
            const bool isTable = file == table;
            KeyFile settingsFile(file);
            TableFile tableFile(file);
            StoppedCopy copy(
                [&](const std::function<void()>& work) {
                    if (isTable) {
                        tableFile.exclusive(work);
                    } else {
                        settingsFile.exclusive(work);
                    }
                },
                [&] {
                    if (isTable)
                        started.home.put(
                            QStringLiteral("data/pendlik/") + QFileInfo(writing).fileName(),
                            "[pendlik]\n");
                },
                [&] {
                    if (!isTable) return;
                    Table t;
                    loadTable(t, tableFile);
                    t.insert(u"Bob", 30);
                    saveTable(t, tableFile);
                });
            QVERIFY(copy.stopped());
            int ticks = 0;
            QTimer tick;
            connect(&tick, &QTimer::timeout, [&] { ++ticks; });
            tick.start(50);
            QCOMPARE(refusal(s.write), s.error);
            tick.stop();
            QVERIFY2(ticks > 5, "the program's events waited with the write");
            QCOMPARE(TempHome::read(file), before);
            if (isTable) QVERIFY(QFileInfo::exists(writing));
            QVERIFY(copy.goOn());
            // The turn is free again: the player may try again, and nothing is lost.
            QCOMPARE(refusal(s.write), QStringLiteral("(not refused)"));
        }
        QVERIFY(rowsOf(table).startsWith(QStringLiteral("Ada 40\nBob 30\nEva 15\n")));
        const QByteArray settings = TempHome::read(settingsPath());
        QVERIFY2(settings.contains("lupa=12\n") && settings.contains("left=5\ntop=6\n"), settings);
    }

    // A close from outside while a write waits for a stopped copy's turn: the wait ends, the
    // write is refused, and the program ends without a box waiting for an answer.
    void aSignalEndsTheWaitAndTheProgram() {
        Started started;
        KeyFile settings(settingsPath());
        StoppedCopy copy([&](const std::function<void()>& work) { settings.exclusive(work); },
                         [] {}, [] {});
        QVERIFY(copy.stopped());
        bool boxShown = false;
        QObject watch;
        onNextModal<QMessageBox>([&](QMessageBox*) { boxShown = true; }, &watch);
        QElapsedTimer clock;
        // The settings dialog's OK with a new cell size, whose write waits for the stopped
        // copy's turn; the signal comes meanwhile.
        onNextModal<SettingsDialog>(
            [&](SettingsDialog* dialog) {
                dialog->field()->setValue(20);
                QTimer::singleShot(200, started.program.get(),
                                   [&] { started.program->closeOnSignal(); });
                clock.start();
                QTest::keyClick(dialog->field(), Qt::Key_Return);
            },
            &watch);
        started.program->session().command(Command::Settings);
        QVERIFY2(clock.isValid() &&
                     clock.elapsed() < std::chrono::milliseconds(KeyFile::kPatience).count(),
                 "the wait went on after the signal");
        QVERIFY(QTest::qWaitFor([&] { return started.program->ended(); }, 30000));
        QVERIFY(!boxShown);
        QVERIFY(!TempHome::read(settingsPath()).contains("lupa=20"));
    }

    // A save that would take a store past the size the program reads whole is refused, and
    // the store keeps every byte: a table with no room for its section, and a settings file
    // where the new place would not fit (neither of its two entries is written).
    void aWriteThatWouldPassTheSizeLimitIsRefused() {
        TempHome home;
        QByteArray table = "; " + QByteArray(KeyFile::kMaxBytes - 64 - 3, 'x') + '\n';
        QCOMPARE(table.size(), KeyFile::kMaxBytes - 64);
        home.put(QStringLiteral("data/pendlik/table.ini"), table);
        QCOMPARE(refusal([] { saveRow(tablePath(), u"Eva", 15); }),
                 QStringLiteral("Failed to set data for 'n1'"));
        QCOMPARE(TempHome::read(tablePath()), table);

        const QByteArray head = "[anastav]\nleft=1\ntop=2\n";
        QByteArray settings = head + "; " + QByteArray(KeyFile::kMaxBytes - head.size() - 6, 'x');
        settings += '\n';
        QCOMPARE(settings.size(), KeyFile::kMaxBytes - 3);
        home.put(QStringLiteral("config/pendlik/Pendlik.dat"), settings);
        SettingsFile store(settingsPath());
        QCOMPARE(refusal([&] {
                     store.writeInts(u"anastav", {{u"left", 12345}, {u"top", 67890}});
                 }),
                 "Unable to write to " + settingsPath());
        QCOMPARE(TempHome::read(settingsPath()), settings);
        QCOMPARE(store.readInt(u"anastav", u"left", 0), 1);
        QCOMPARE(store.readInt(u"anastav", u"top", 0), 2);
    }

    // Stores of 16 MiB, their entries after all the rest: read, saved, read back, every other
    // byte kept.
    void storesOfTheLargestSizeAreReadAndSavedWhole() {
        TempHome home;
        QByteArray junk;
        for (int i = 0; junk.size() < KeyFile::kMaxBytes - 4096; ++i)
            junk += "; line " + QByteArray::number(i) + " of Někdo's notes\n";
        home.put(QStringLiteral("data/pendlik/table.ini"), junk);
        saveRow(tablePath(), u"Ada", 40);
        QVERIFY(TempHome::read(tablePath()).startsWith(junk));
        saveRow(tablePath(), u"Bob", 30);
        saveRow(tablePath(), u"Cyril", 50);
        QVERIFY(rowsOf(tablePath()).startsWith(QStringLiteral("Cyril 50\nAda 40\nBob 30\nNěkdo")));
        const QByteArray saved = TempHome::read(tablePath());
        QVERIFY(saved.startsWith(junk));
        QVERIFY(saved.size() <= KeyFile::kMaxBytes);

        home.put(QStringLiteral("config/pendlik/Pendlik.dat"), junk + "[nastav]\nlupa=17\n");
        SettingsFile settings(settingsPath());
        QCOMPARE(settings.readInt(u"nastav", u"lupa", 10), 17);
        settings.writeInts(u"anastav", {{u"left", 300}, {u"top", 200}});
        QCOMPARE(TempHome::read(settingsPath()),
                 junk + "[nastav]\nlupa=17\n[anastav]\nleft=300\ntop=200\n");
    }
};

static Listed<StoreTurnsTest> listed("store-turns");

}  // namespace pendlik::test

#include "store_turns_test.moc"
