// The key files under a temporary XDG home: what an entry reads as, what a
// write keeps, where the files go and how a refused write is reported.
#include <QTest>

#include "core/error.h"
#include "registry.h"
#include "support.h"

namespace pendlik::test {

class StoresTest : public QObject {
    Q_OBJECT

private slots:
    void entriesReadAsTheProfileFunctionsGiveThem_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("scale");  // nastav/lupa through readInt, default 10
        QTest::newRow("plain") << QByteArray("[nastav]\nlupa=12\n") << "12" << 12;
        QTest::newRow("hex after blanks") << QByteArray("[nastav]\nlupa=   0x10\n") << "0x10" << 16;
        QTest::newRow("dollar hex") << QByteArray("[nastav]\nlupa=$FF\n") << "$FF" << 255;
        QTest::newRow("garbage") << QByteArray("[nastav]\nlupa=abc\n") << "abc" << 10;
        QTest::newRow("digits then text") << QByteArray("[nastav]\nlupa=12a\n") << "12a" << 10;
        QTest::newRow("names in any case") << QByteArray("[NASTAV]\n  Lupa =  7  \n") << "7" << 7;
        QTest::newRow("quotes round the value") << QByteArray("[nastav]\nlupa=\"9\"\n") << "9" << 9;
        QTest::newRow("CR LF and a byte order mark")
            << QByteArray("\xEF\xBB\xBF[anastav]\r\nleft=1\r\n[nastav]\r\nlupa=20\r\n") << "20"
            << 20;
        QTest::newRow("only the first section of the name")
            << QByteArray("[nastav]\nx=1\n[nastav]\nlupa=30\n") << "" << 10;
        QTest::newRow("first key of the name")
            << QByteArray("[nastav]\nlupa=5\nlupa=6\n") << "5" << 5;
        QTest::newRow("key in another section") << QByteArray("[anastav]\nlupa=5\n") << "" << 10;
        QTest::newRow("no equals sign") << QByteArray("[nastav]\nlupa\n") << "" << 10;
        QTest::newRow("binary junk") << QByteArray("\x00\xff\x13[\x01lupa=3", 14) << "" << 10;
        QTest::newRow("empty file") << QByteArray() << "" << 10;
    }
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
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(settingsPath(), QDir::homePath() + "/.config/pendlik/Pendlik.dat");
        QCOMPARE(tablePath(), QDir::homePath() + "/.local/share/pendlik/table.ini");
    }

    void writesMakeFoldersAndKeepEveryOtherLine() {
        TempHome home;
        SettingsFile settings(settingsPath());
        settings.writeInt(u"nastav", u"lupa", 12);
        QCOMPARE(TempHome::read(settingsPath()), QByteArray("[nastav]\nlupa=12\n"));

        home.put(QStringLiteral("config/pendlik/Pendlik.dat"),
                 "; mine\n[anastav]\nLEFT=1\n\n[other]\nk=v\n[nastav]\nlupa=3\n");
        settings.writeInt(u"anastav", u"left", -40);  // replaced, the key as it was spelled
        settings.writeInt(u"anastav", u"top", 5);     // added after the section's last entry
        settings.writeInt(u"nastav", u"lupa", 48);
        settings.writeInt(u"new", u"x", 1);  // a new section at the end
        QCOMPARE(TempHome::read(settingsPath()),
                 QByteArray("; mine\n[anastav]\nLEFT=-40\ntop=5\n\n[other]\nk=v\n[nastav]\n"
                            "lupa=48\n[new]\nx=1\n"));
    }

    void tableValuesComeBackExactly_data() {
        QTest::addColumn<QString>("value");
        for (const char* v : {"xExvxa", "xBxoxbx ", " x", "\"q\"", "'a'", "'", "", "xĚxšxč", "a=b",
                              "[x]", "x\xF0\x9F\x98\x80"}) {
            QTest::newRow(v) << QString::fromUtf8(v);
        }
    }
    void tableValuesComeBackExactly() {
        QFETCH(QString, value);
        TempHome home;
        TableFile table(tablePath());
        table.write(u"n1", toText(value));
        table.write(u"b1", u"488");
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
        QVERIFY(file.startsWith("[pendlik]\nn1=xExvxa\nb1=488\nn2=xNxěxkxdxo\nb2=473\n"));
        QCOMPARE(file.count('\n'), 21);
        Table loaded;
        QVERIFY(!loadTable(loaded, store));
        QCOMPARE(qs(loaded.row(1).name), QStringLiteral("Eva"));
        QCOMPARE(qs(loaded.row(1).score), QStringLiteral("15"));
        QCOMPARE(qs(loaded.row(10).name), QStringLiteral("Někdo"));
    }

    void aDamagedTableFileGivesTheDefaultRows() {
        TempHome home;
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
            TableFile(tablePath()).write(u"n1", u"x");
            QFAIL("the table write was not refused");
        } catch (const Error& e) {
            QCOMPARE(qs(e.text()), QStringLiteral("Failed to set data for 'n1'"));
        }

        // A file where the folder should be.
        TempHome other;
        other.put(QStringLiteral("config/pendlik"), "not a folder");
        QVERIFY_THROWS_EXCEPTION(Error, SettingsFile(settingsPath()).writeInt(u"a", u"b", 1));
        QCOMPARE(TempHome::read(other.path(QStringLiteral("config/pendlik"))),
                 QByteArray("not a folder"));
    }
};

static Register<StoresTest> registered("stores");

}  // namespace pendlik::test

#include "stores_test.moc"
