// The key files under a temporary XDG home: what an entry reads as, what a
// write keeps, where the files go and how a refused write is reported.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLockFile>
#include <QTest>
#include <functional>

#include "core/error.h"
#include "support.h"
#include "test_classes.h"

namespace pendlik::test {

// Writes chosen bytes under a temporary home, runs the settings and table stores on them, and
// compares either the values read or the exact bytes left on disk. The first class covers what an
// entry reads as, where the files go and what a plain write changes; the second covers writes that
// fail, meet odd files or run at the same time. Its tests loop over storeWrites, which pairs one
// write of each store with its expected error, while refusal turns a thrown Error into text to
// compare. The store paths follow the environment, so a test sets up its TempHome before it asks
// for a path.
class StoresTest : public QObject {
    Q_OBJECT

private slots:
    void entriesReadAsTheProfileFunctionsGiveThem_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("scale");  // nastav/lupa through readInt, default 10
        QTest::newRow("plain") << QByteArray("[nastav]\nlupa=12\n") << "12" << 12;
        // The blanks before the value are dropped from the text as well as from the number; 0x10
        // is 16.
        QTest::newRow("hex after blanks") << QByteArray("[nastav]\nlupa=   0x10\n") << "0x10" << 16;
        QTest::newRow("dollar hex") << QByteArray("[nastav]\nlupa=$FF\n") << "$FF" << 255;
        QTest::newRow("garbage") << QByteArray("[nastav]\nlupa=abc\n") << "abc" << 10;
        // A number followed by other text is not read up to the text: the result is the default
        // 10, not 12.
        QTest::newRow("digits then text") << QByteArray("[nastav]\nlupa=12a\n") << "12a" << 10;
        QTest::newRow("names in any case") << QByteArray("[NASTAV]\n  Lupa =  7  \n") << "7" << 7;
        QTest::newRow("quotes round the value") << QByteArray("[nastav]\nlupa=\"9\"\n") << "9" << 9;
        // The carriage return is not part of the value: the text is "20" without it.
        QTest::newRow("CR LF and a byte order mark")
            << QByteArray("\xEF\xBB\xBF[anastav]\r\nleft=1\r\n[nastav]\r\nlupa=20\r\n") << "20"
            << 20;
        // The search ends with the first [nastav], so the lupa=30 in the second one is not found
        // and the default is returned.
        QTest::newRow("only the first section of the name")
            << QByteArray("[nastav]\nx=1\n[nastav]\nlupa=30\n") << "" << 10;
        QTest::newRow("first key of the name")
            << QByteArray("[nastav]\nlupa=5\nlupa=6\n") << "5" << 5;
        QTest::newRow("key in another section") << QByteArray("[anastav]\nlupa=5\n") << "" << 10;
        QTest::newRow("no equals sign") << QByteArray("[nastav]\nlupa\n") << "" << 10;
        // Names with other characters than ASCII round them or before them.
        QTest::newRow("no-break spaces round the name and the value")
            << QByteArray(
                   "[nastav]\n\xC2\xA0lupa\xC2\xA0=\xC2\xA0"
                   "8\n")
            << "8" << 8;
        QTest::newRow("a no-break space before the section")
            << QByteArray("\xC2\xA0[nastav]\nlupa=9\n") << "9" << 9;
        // Empty although LUPA=11 follows and names match in any case: the bare lupa line comes
        // first, and as in the row without an equals sign it reads as empty text.
        QTest::newRow("Czech names before the key")
            << QByteArray("[nastav]\nčíslo=1\nlupa\n=x\nLUPA=11\n") << "" << 10;
        QTest::newRow("a Czech section before")
            << QByteArray("[náš]\nlupa=1\n[nastav]\nšířka=2\nlupa=13\n") << "13" << 13;
        QTest::newRow("binary junk") << QByteArray("\x00\xff\x13[\x01lupa=3", 14) << "" << 10;
        QTest::newRow("empty file") << QByteArray() << "" << 10;
    }
    // Text and number are both checked because the default hides the cause: "abc", "12a" and an
    // absent key all give 10, and only the text tells them apart.
    void entriesReadAsTheProfileFunctionsGiveThem() {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        QFETCH(int, scale);
        TempHome home;
        home.put(QStringLiteral("config/pendlik/Pendlik.dat"), file);
        SettingsFile settings(settingsPath());
        QCOMPARE(qs(settings.readText(u"nastav", u"lupa")), expected);
        QCOMPARE(settings.readInt(u"nastav", u"lupa", 10), scale);
    }

    void filesGoWhereXdgSays() {
        TempHome home;
        QCOMPARE(settingsPath(), home.path(QStringLiteral("config/pendlik/Pendlik.dat")));
        QCOMPARE(tablePath(), home.path(QStringLiteral("data/pendlik/table.ini")));
        // With both variables gone the paths fall back to the usual folders under HOME.
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(settingsPath(), QDir::homePath() + "/.config/pendlik/Pendlik.dat");
        QCOMPARE(tablePath(), QDir::homePath() + "/.local/share/pendlik/table.ini");
        // A relative folder would depend on where the program was started: ignored.
        qputenv("XDG_CONFIG_HOME", "rel/config");
        qputenv("XDG_DATA_HOME", "rel/data");
        QCOMPARE(settingsPath(), QDir::homePath() + "/.config/pendlik/Pendlik.dat");
        QCOMPARE(tablePath(), QDir::homePath() + "/.local/share/pendlik/table.ini");
        // With no HOME either (a service, env -i): the user's home from the password database.
        const QByteArray homeVariable = qgetenv("HOME");
        qunsetenv("HOME");
        qunsetenv("XDG_CONFIG_HOME");
        const QString user = QFile::decodeName(getpwuid(getuid())->pw_dir);
        const QString settings = settingsPath();
        // HOME is put back before the comparison, since a failed QCOMPARE leaves the function and
        // the tests that follow would run without it.
        qputenv("HOME", homeVariable);
        // cleanPath evens out a home folder that is "/" or ends in a slash, which would otherwise
        // give a doubled slash here.
        QCOMPARE(settings, QDir::cleanPath(user + "/.config/pendlik/Pendlik.dat"));
    }

    // A folder named in bytes that are not UTF-8 is the folder used, read and written as it is.
    void aFolderNameThatIsNotUtf8IsUsedAsItIs() {
        TempHome home;
        // The byte E9 on its own is not valid UTF-8, so the folder name is put together as bytes;
        // passed through a QString it would come back as another name.
        const QByteArray config = QFile::encodeName(home.path(QStringLiteral("x"))) + "/caf\xe9";
        qputenv("XDG_CONFIG_HOME", config);
        SettingsFile(settingsLocation()).writeInts(u"anastav", {{u"left", 70}, {u"top", 50}});
        // A new object reads the value back, so it has to come from the file and not from the
        // object that wrote it.
        QCOMPARE(SettingsFile(settingsLocation()).readInt(u"anastav", u"top", 0), 50);
        struct stat info {};
        // Asks the system with the raw bytes, so that no decoding of the name can hide a folder
        // made under a different one.
        QCOMPARE(::stat(config + "/pendlik/Pendlik.dat", &info), 0);
        // Not a folder named with the replacement character instead.
        QVERIFY(!QFileInfo::exists(home.path(QStringLiteral("x/caf\uFFFD"))));
    }

    void writesMakeFoldersAndKeepEveryOtherLine() {
        TempHome home;
        SettingsFile settings(settingsPath());
        settings.writeInt(u"nastav", u"lupa", 12);
        // The first write starts with neither folder nor file, and has to make both as well as the
        // section.
        QCOMPARE(TempHome::read(settingsPath()), QByteArray("[nastav]\nlupa=12\n"));

        home.put(QStringLiteral("config/pendlik/Pendlik.dat"),
                 "; mine\n[anastav]\nLEFT=1\n\n[other]\nk=v\n[nastav]\nlupa=3\n");
        settings.writeInt(u"anastav", u"left", -40);  // replaced, the key as it was spelled
        settings.writeInt(u"anastav", u"top", 5);     // added after the section's last entry
        settings.writeInt(u"nastav", u"lupa", 48);
        settings.writeInt(u"new", u"x", 1);  // a new section at the end
        // The new top stands right after LEFT, before the blank line, so the gap between the
        // sections stays where it was. The comment line and [other] come through unchanged.
        QCOMPARE(TempHome::read(settingsPath()),
                 QByteArray("; mine\n[anastav]\nLEFT=-40\ntop=5\n\n[other]\nk=v\n[nastav]\n"
                            "lupa=48\n[new]\nx=1\n"));
    }

    void tableValuesComeBackExactly_data() {
        QTest::addColumn<QString>("value");
        // Values that a plain profile entry could lose or change: blanks at the ends, quotes that
        // reading would strip, an equals sign, brackets like a section's, the empty text, and a
        // character that takes two UTF-16 units.
        for (const char* v : {"xExvxa", "xBxoxbx ", " x", "\"q\"", "'a'", "'", "", "xĚxšxč", "a=b",
                              "[x]", "x\xF0\x9F\x98\x80"}) {
            QTest::newRow(v) << QString::fromUtf8(v);
        }
    }
    void tableValuesComeBackExactly() {
        QFETCH(QString, value);
        TempHome home;
        TableFile table(tablePath());
        table.write({{u"n1", toText(value)}, {u"b1", u"488"}});
        QCOMPARE(qs(table.read(u"n1")), value);
        QCOMPARE(qs(table.read(u"b1")), QStringLiteral("488"));
        QCOMPARE(qs(table.read(u"n2")), QString());  // absent: the empty text
    }

    void theTableIsStoredCodedAsOnWindows() {
        TempHome home;
        TableFile store(tablePath());
        Table table;
        table.insert(u"Eva", 15);
        saveTable(table, store);
        const QByteArray file = TempHome::read(tablePath());
        // In the file an x stands before each character of a name, so Eva becomes xExvxa. The b
        // entry is the score plus 473: 15 gives 488, and the 0 of an unused row gives 473.
        QVERIFY(file.startsWith("[pendlik]\nn1=xExvxa\nb1=488\nn2=xNxěxkxdxo\nb2=473\n"));
        // One section line and two entries for each of the ten rows: 1 + 10 * 2 = 21.
        QCOMPARE(file.count('\n'), 21);
        Table loaded;
        QVERIFY(!loadTable(loaded, store));
        QCOMPARE(qs(loaded.row(1).name), QStringLiteral("Eva"));
        QCOMPARE(qs(loaded.row(1).score), QStringLiteral("15"));
        QCOMPARE(qs(loaded.row(10).name), QStringLiteral("Někdo"));
    }

    void aDamagedTableFileGivesTheDefaultRows() {
        TempHome home;
        // The length is given because the second byte is zero, where a constructor without a
        // length would stop. The 15 bytes include the literal's own ending zero.
        home.put(QStringLiteral("data/pendlik/table.ini"),
                 QByteArray("\xff\x00n1=\x01[pendlik", 15));
        TableFile store(tablePath());
        Table table;
        QVERIFY(!loadTable(table, store));
        for (int k = 1; k <= kRows; ++k) {
            QCOMPARE(qs(table.row(k).name), QStringLiteral("Někdo"));
            QCOMPARE(qs(table.row(k).score), QStringLiteral("0"));
        }
    }

    void refusedWritesThrowTheirTextsAndLoseNothing() {
        TempHome home;
        // A folder where the file should be: the rename over it fails.
        QDir().mkpath(settingsPath());
        QDir().mkpath(tablePath());
        try {
            SettingsFile(settingsPath()).writeInt(u"nastav", u"lupa", 1);
            QFAIL("the settings write was not refused");
        } catch (const Error& e) {
            QCOMPARE(qs(e.text()), "Unable to write to " + settingsPath());
        }
        try {
            TableFile(tablePath()).write({{u"n1", u"x"}, {u"b1", u"473"}});
            QFAIL("the table write was not refused");
        } catch (const Error& e) {
            // The error names n1, the first entry of the batch, though two were to be written.
            QCOMPARE(qs(e.text()), QStringLiteral("Failed to set data for 'n1'"));
        }

        // A file where the folder should be.
        TempHome other;
        // From here on the paths lead into the second home, where a plain file stands in the way
        // of the folder the write needs.
        other.put(QStringLiteral("config/pendlik"), "not a folder");
        QVERIFY_THROWS_EXCEPTION(Error, SettingsFile(settingsPath()).writeInt(u"a", u"b", 1));
        QCOMPARE(TempHome::read(other.path(QStringLiteral("config/pendlik"))),
                 QByteArray("not a folder"));
    }
};

// The two stores' writes, each as the program makes them, with its exact error.
struct StoreWrite {
    QString file;                 // under the home
    std::function<void()> write;  // throws the store's Error
    QString error;
};

// The file paths and the settings error are worked out when the list is built, but the writes ask
// for their paths when they run. The same home must therefore be in force from this call until the
// last write.
QList<StoreWrite> storeWrites(const TempHome& home) {
    return {
        {home.path(QStringLiteral("config/pendlik/Pendlik.dat")),
         [] { SettingsFile(settingsPath()).writeInt(u"anastav", u"left", 123456); },
         "Unable to write to " + settingsPath()},
        {home.path(QStringLiteral("data/pendlik/table.ini")),
         [] {
             TableFile store(tablePath());
             Table t;
             t.insert(u"Eva", 15);
             saveTable(t, store);
         },
         QStringLiteral("Failed to set data for 'n1'")},
    };
}

// A write that succeeds gives a text unlike either store's error, so a comparison with the
// expected error then fails with a readable message. Exceptions of other types pass through.
QString refusal(const std::function<void()>& write) {
    try {
        write();
    } catch (const Error& e) {
        return qs(e.text());
    }
    return QStringLiteral("(not refused)");
}

// Hidden files are listed because the copies a save leaves begin with a dot. The names come
// sorted, so expected lists must be in order too.
QStringList filesIn(const QString& file) {
    return QFileInfo(file).absoluteDir().entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Files written meanwhile end at that many bytes, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // The signal is ignored before the limit is lowered: by default SIGXFSZ ends the process,
        // while ignored it lets the write fail with an error that the store can report.
        handler_ = signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved_;
        // Only the soft limit is lowered. The hard one stays, so the destructor can raise the
        // limit again without special rights.
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        // The reverse of the constructor's order: the limit goes up first, so the small limit is
        // never in force with the old signal action.
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, handler_);
    }
    // A copy would put the old limit back at its own end, while the first object was still meant
    // to hold the small one.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit saved_ {};
    sighandler_t handler_ = SIG_DFL;
};

class StoreSafetyTest : public QObject {
    Q_OBJECT

private slots:
    // A disk that fills up mid-write: the file-size limit cuts the new file's
    // bytes short, as a full disk does.
    void aWriteCutShortKeepsTheOldFileWholeAndSaysSo() {
        TempHome home;
        for (const StoreWrite& w : storeWrites(home)) {
            // The filler makes sure the limit of 100 bytes is passed, since a write keeps the
            // lines it does not touch. Without the 300 semicolons, the 28 bytes left and the 22 of
            // a new [anastav] section would make 50 and fit.
            const QByteArray old = "; kept\n[pendlik]\n" + QByteArray(300, ';') + "\nn1=xOxlxd\n";
            QDir().mkpath(QFileInfo(w.file).absolutePath());
            {
                // The inner block closes the file, so its bytes are on disk before the limit
                // applies.
                QFile file(w.file);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(old);
            }
            const QStringList before = filesIn(w.file);
            QString error;
            {
                // The limit counts for the whole process, the test's own output to a file
                // included, so it is lifted again before anything is compared.
                const FileSizeLimit limit(100);
                error = refusal(w.write);
            }
            QCOMPARE(error, w.error);
            QCOMPARE(TempHome::read(w.file), old);
            // No copy left behind; the lock file stays for the next turn.
            QCOMPARE(filesIn(w.file), QStringList(before)
                                          << QFileInfo(w.file).fileName() + ".lock");
        }
    }

    void onlyARegularFileIsReadAndAnythingElseIsNotReplaced() {
        TempHome home;
        for (const StoreWrite& w : storeWrites(home)) {
            QDir().mkpath(QFileInfo(w.file).absolutePath());
            for (const char* kind : {"pipe", "device", "folder"}) {
                // Clears what the previous round left: remove takes the pipe or the link itself,
                // removeRecursively the folder.
                QFile::remove(w.file);
                QDir(w.file).removeRecursively();
                if (kind == QByteArrayView("pipe")) {
                    QCOMPARE(mkfifo(QFile::encodeName(w.file).constData(), 0600), 0);
                } else if (kind == QByteArrayView("device")) {
                    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), w.file));
                } else {
                    QVERIFY(QDir().mkpath(w.file));
                }
                // Reading neither waits for a writer nor eats the device.
                QCOMPARE(SettingsFile(w.file).readInt(u"nastav", u"lupa", 10), 10);
                Table t;
                QVERIFY(!loadTable(t, *std::make_unique<TableFile>(w.file)));
                QCOMPARE(qs(t.row(1).name), QStringLiteral("Někdo"));
                // A rename would succeed over a pipe or a link, so a failing rename alone cannot
                // give this refusal; the kind of file has to be checked before the new one is put
                // in place.
                QCOMPARE(refusal(w.write), w.error);
                QVERIFY2(!QFileInfo(w.file).isFile(), kind);
            }
        }
    }

    void aFileTooLargeIsReadByItsStartAndNeverCut() {
        TempHome home;
        // The heading and entry take 17 bytes, so the file is 17 bytes over the limit, with the
        // entry well inside the part that is read.
        const QByteArray big = "[nastav]\nlupa=12\n" + QByteArray(KeyFile::kMaxBytes, ';');
        home.put(QStringLiteral("config/pendlik/Pendlik.dat"), big);
        SettingsFile settings(settingsPath());
        QCOMPARE(settings.readInt(u"nastav", u"lupa", 10), 12);
        QCOMPARE(refusal([&] { settings.writeInt(u"nastav", u"lupa", 3); }),
                 "Unable to write to " + settingsPath());
        QCOMPARE(QFileInfo(settingsPath()).size(), big.size());
    }

    void linesTheWriteDoesNotTouchKeepTheirBytes() {
        TempHome home;
        // A lone E9, the bytes FF FE and a C3 with nothing after it are not valid UTF-8. Decoding
        // and encoding the whole file would replace them, so untouched lines must be carried over
        // as bytes.
        const QByteArray odd = "; caf\xe9 \xff\xfe\n[nastav]\nlupa=3\nname=\xc3\n";
        home.put(QStringLiteral("config/pendlik/Pendlik.dat"), odd);
        SettingsFile(settingsPath()).writeInt(u"nastav", u"lupa", 7);
        QCOMPARE(TempHome::read(settingsPath()),
                 QByteArray("; caf\xe9 \xff\xfe\n[nastav]\nlupa=7\nname=\xc3\n"));
    }

    // Only the copies a killed save of ours leaves are removed, by their name: a player's
    // own files beside the stores, named like anything, stay.
    void onlyOurOwnLeftCopiesAreCleared() {
        TempHome home;
        // Near misses of the name a left copy has: the six characters without the pendlik-save
        // part, that part with three characters instead of six, and another file's name.
        const QStringList players = {"table.ini.backup",
                                     "table.ini.202612",
                                     "table.ini.Ab3dE9",
                                     "table.ini.000000",
                                     ".table.ini.pendlik-save-Ab3",
                                     "other.ini.Ab3dE9"};
        for (const QString& name : players) home.put("data/pendlik/" + name, "n1=junk\n");
        // The one file here that must go: leading dot, the store's name, the pendlik-save mark and
        // six characters.
        home.put(QStringLiteral("data/pendlik/.table.ini.pendlik-save-Ab3dE9"), "[pendlik]\nn1=x");
        home.put(QStringLiteral("config/pendlik/Pendlik.dat.orig01"), "[nastav]\nlupa=3\n");
        TableFile store(tablePath());
        saveTable(Table(), store);
        SettingsFile(settingsPath()).writeInt(u"nastav", u"lupa", 12);
        QStringList expected = players;
        expected << "table.ini"
                 << "table.ini.lock";
        expected.sort();
        QCOMPARE(filesIn(tablePath()), expected);
        QCOMPARE(filesIn(settingsPath()),
                 (QStringList{"Pendlik.dat", "Pendlik.dat.lock", "Pendlik.dat.orig01"}));
    }

    void theMergeHoldsTheLockEveryCopyTakes() {
        TempHome home;
        TableFile store(tablePath());
        // This save makes the lock file, which the check below opens without creating; were it
        // absent, the check would report a lock that cannot be had.
        saveTable(Table(), store);
        const auto otherCopyCanLock = [] {
            const int fd =
                ::open(QFile::encodeName(tablePath() + ".lock").constData(), O_RDONLY | O_CLOEXEC);
            // An flock belongs to the opened file, not to the process, so a second open in this
            // same process conflicts just as another copy's would. LOCK_NB gives the answer at
            // once instead of waiting for ever on ourselves.
            const bool locked = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
            if (fd >= 0) ::close(fd);
            return locked;
        };
        bool heldInside = true;
        store.exclusive([&] { heldInside = !otherCopyCanLock(); });
        QVERIFY(heldInside);
        QVERIFY(otherCopyCanLock());  // let go at the end
    }

    // Copies of the program saving at the same instant, each reading, merging
    // and writing as the session does: every score that belongs in the top ten
    // is there at the end.
    void copiesSavingAtOnceLoseNoRow() {
        TempHome home;
        saveFromCopiesAtOnce({tablePath(), tablePath(), tablePath()});
        checkBestRowsOf(tablePath(), 3 * kSavesPerCopy);
    }

    // Two players' homes share one table: each home's table.ini is a link to it
    // (one relative, one through a second link). Their copies take one turn,
    // the one at the file the links lead to.
    void copiesSharingATableThroughLinksLoseNoRow() {
        TempHome home;
        const QString shared = home.path(QStringLiteral("shared/table.ini"));
        QVERIFY(QDir().mkpath(QFileInfo(shared).absolutePath()));
        const QString first = home.path(QStringLiteral("first/table.ini"));
        const QString second = home.path(QStringLiteral("second/table.ini"));
        QVERIFY(QDir().mkpath(QFileInfo(first).absolutePath()));
        QVERIFY(QDir().mkpath(QFileInfo(second).absolutePath()));
        QCOMPARE(symlink("../shared/table.ini", QFile::encodeName(first).constData()), 0);
        QVERIFY(QFile::link(first, second));

        TableFile store(second);
        bool heldInside = false;
        store.exclusive([&] {
            const int fd = ::open(QFile::encodeName(shared + ".lock").constData(), O_RDONLY);
            heldInside = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0;
            if (fd >= 0) ::close(fd);
        });
        QVERIFY2(heldInside, "the turn was not taken at the shared file");
        QVERIFY(!QFileInfo::exists(first + ".lock") && !QFileInfo::exists(second + ".lock"));

        saveFromCopiesAtOnce({first, second, first, second});
        checkBestRowsOf(shared, 4 * kSavesPerCopy);
        QVERIFY(QFileInfo(first).isSymLink() && QFileInfo(second).isSymLink());
    }

    // A store file the player made read-only is refused as any refused write
    // is, and stays as it was; so is one in no write permission for anyone,
    // which root could otherwise replace.
    void aReadOnlyStoreFileIsNotRewritten() {
        TempHome home;
        for (const StoreWrite& w : storeWrites(home)) {
            for (const mode_t mode : {0444, 0400, 0000}) {
                const QByteArray old = "; the player's\n[pendlik]\nn1=xOxlxd\n";
                QFile::remove(w.file);
                QDir().mkpath(QFileInfo(w.file).absolutePath());
                {
                    QFile file(w.file);
                    QVERIFY(file.open(QIODevice::WriteOnly));
                    file.write(old);
                }
                QCOMPARE(::chmod(QFile::encodeName(w.file).constData(), mode), 0);
                QCOMPARE(refusal(w.write), w.error);
                QCOMPARE(::chmod(QFile::encodeName(w.file).constData(), 0644), 0);
                QCOMPARE(TempHome::read(w.file), old);
            }
            // Writable for its owner only, or for anyone: written.
            for (const mode_t mode : {0600, 0666}) {
                QCOMPARE(::chmod(QFile::encodeName(w.file).constData(), mode), 0);
                QCOMPARE(refusal(w.write), QStringLiteral("(not refused)"));
                struct stat written {};
                QCOMPARE(::stat(QFile::encodeName(w.file).constData(), &written), 0);
                QCOMPARE(written.st_mode & 07777, mode);
            }
        }
    }

private:
    static constexpr int kSavesPerCopy = 25;

    // Every copy at once (one for each path), each saving kSavesPerCopy rows
    // through its path in its own turns.
    static void saveFromCopiesAtOnce(const QStringList& paths) {
        const int kCopies = static_cast<int>(paths.size());
        constexpr int kSaves = kSavesPerCopy;
        int go[2];
        QCOMPARE(pipe(go), 0);
        std::vector<pid_t> copies;
        for (int c = 0; c < kCopies; ++c) {
            const pid_t pid = fork();
            QVERIFY(pid >= 0);
            if (pid == 0) {
                ::close(go[1]);
                char byte;
                (void)!::read(go[0], &byte, 1);  // all start together
                TableFile store(paths[c]);
                for (int i = 0; i < kSaves; ++i) {
                    const int score = 1 + i * kCopies + c;
                    store.exclusive([&] {
                        Table t;
                        loadTable(t, store);
                        t.insert(toText(QStringLiteral("c%1").arg(score)), score);
                        saveTable(t, store);
                    });
                }
                _exit(0);
            }
            copies.push_back(pid);
        }
        ::close(go[0]);
        ::close(go[1]);  // the end of the pipe lets every copy go
        for (const pid_t pid : copies) {
            int status = 0;
            QCOMPARE(waitpid(pid, &status, 0), pid);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }

    // The ten best of the scores 1 … best, each saved by its name.
    static void checkBestRowsOf(const QString& path, int best) {
        TableFile store(path);
        Table t;
        QVERIFY(!loadTable(t, store));
        for (int k = 1; k <= kRows; ++k) {
            QCOMPARE(qs(t.row(k).score), QString::number(best + 1 - k));
            QCOMPARE(qs(t.row(k).name), QStringLiteral("c%1").arg(best + 1 - k));
        }
    }
};

// These names are what the program's first argument is compared with to run one class alone.
static Listed<StoreSafetyTest> listedSafety("store-safety");
static Listed<StoresTest> listed("stores");

}  // namespace pendlik::test

#include "stores_test.moc"
