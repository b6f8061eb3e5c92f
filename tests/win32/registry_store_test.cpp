// The high-score store on the real registry, on a key of the tests' own
// under HKEY_CURRENT_USER.
#include "win32/registry_store.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"
#include "win32/app.h"
#include "win32/named_lock.h"

namespace pendlik {
namespace {

class RegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = L"Software\\PendlikTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount());
        // The turn of this test's own: other tests running at once do not hold it.
        turn_ = L"pendlik-table-test-" + std::to_wstring(GetCurrentProcessId());
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key_, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        if (key_) RegCloseKey(key_);
        RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    }

    void setRaw(const wchar_t* name, DWORD type, const void* data, DWORD size) {
        ASSERT_EQ(RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
    }
    void setText(const wchar_t* name, DWORD type, const std::wstring& text) {
        setRaw(name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    // A value as the registry holds it: its type and its text.
    std::pair<DWORD, std::wstring> raw(const std::wstring& name) {
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExW(key_, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
            return {REG_NONE, L"<absent>"};
        }
        std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
        RegQueryValueExW(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                         &size);
        text.resize(wcslen(text.c_str()));
        return {type, text};
    }
    std::u16string readError(RegistryStore& store, TextView name) {
        try {
            store.read(name);
        } catch (const Error& e) {
            return e.text();
        }
        return u"<no error>";
    }

    std::wstring path_;
    std::wstring turn_;
    HKEY key_ = nullptr;
};

TEST_F(RegistryStoreTest, OpensTheKeyItIsGiven) {
    RegistryStore store(HKEY_CURRENT_USER, path_);
    EXPECT_TRUE(store.open());
    EXPECT_EQ(store.root(), HKEY_CURRENT_USER);
}

TEST_F(RegistryStoreTest, CreatesAMissingKey) {
    const std::wstring sub = path_ + L"\\inner";
    RegistryStore store(HKEY_CURRENT_USER, sub);
    ASSERT_TRUE(store.open());
    store.write({{u"n1", u"xA"}});
    HKEY inner = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, KEY_READ, &inner), ERROR_SUCCESS);
    RegCloseKey(inner);
}

TEST_F(RegistryStoreTest, AnAbsentValueReadsAsEmptyText) {
    RegistryStore store(HKEY_CURRENT_USER, path_);
    EXPECT_EQ(store.read(u"n1"), u"");
}

TEST_F(RegistryStoreTest, TextValuesReadUpToTheirFirstZero) {
    setText(L"n1", REG_SZ, L"xExva");
    setText(L"n2", REG_EXPAND_SZ, L"%PATH%;%SystemRoot%");
    const wchar_t twoParts[] = L"ab\0cd";
    setRaw(L"n3", REG_SZ, twoParts, sizeof twoParts);
    // A text stored without its closing zero.
    setRaw(L"n4", REG_SZ, L"488", 3 * sizeof(wchar_t));
    RegistryStore store(HKEY_CURRENT_USER, path_);
    EXPECT_EQ(store.read(u"n1"), u"xExva");
    EXPECT_EQ(store.read(u"n2"), u"%PATH%;%SystemRoot%");  // not expanded
    EXPECT_EQ(store.read(u"n3"), u"ab");
    EXPECT_EQ(store.read(u"n4"), u"488");
}

TEST_F(RegistryStoreTest, AValueOfAnotherTypeWithDataFailsWithItsName) {
    const DWORD number = 488;
    const BYTE bytes[] = {1, 2, 3};
    setRaw(L"n1", REG_DWORD, &number, sizeof number);
    setRaw(L"b3", REG_BINARY, bytes, sizeof bytes);
    setText(L"n0", REG_MULTI_SZ, L"abc");
    RegistryStore store(HKEY_CURRENT_USER, path_);
    EXPECT_EQ(readError(store, u"n1"), u"Invalid data type for 'n1'");
    EXPECT_EQ(readError(store, u"b3"), u"Invalid data type for 'b3'");
    EXPECT_EQ(readError(store, u"n0"), u"Invalid data type for 'n0'");
}

TEST_F(RegistryStoreTest, AValueOfAnyTypeWithoutDataReadsAsEmptyText) {
    for (DWORD type : {REG_SZ, REG_EXPAND_SZ, REG_DWORD, REG_BINARY, REG_NONE}) {
        SCOPED_TRACE(type);
        setRaw(L"b5", type, nullptr, 0);
        RegistryStore store(HKEY_CURRENT_USER, path_);
        EXPECT_EQ(store.read(u"b5"), u"");
    }
}

TEST_F(RegistryStoreTest, ANameWrittenAsEightBitTextReadsBack) {
    // What an older copy of the game wrote: the system's 8-bit code page.
    const char stored[] = "xJxixx\xe9";
    ASSERT_EQ(
        RegSetValueExA(key_, "n7", 0, REG_SZ, reinterpret_cast<const BYTE*>(stored), sizeof stored),
        ERROR_SUCCESS);
    wchar_t expected[16] = {};
    ASSERT_GT(MultiByteToWideChar(CP_ACP, 0, stored, -1, expected, 16), 0);
    RegistryStore store(HKEY_CURRENT_USER, path_);
    EXPECT_EQ(ui::wide(store.read(u"n7")), expected);
}

TEST_F(RegistryStoreTest, WritesAStringValue) {
    RegistryStore store(HKEY_CURRENT_USER, path_);
    store.write({{u"b1", u"488"}});
    store.write({{u"n1", u"x"}});
    store.write({{u"n2", u""}});
    EXPECT_EQ(raw(L"b1"), std::make_pair(DWORD{REG_SZ}, std::wstring(L"488")));
    EXPECT_EQ(raw(L"n1"), std::make_pair(DWORD{REG_SZ}, std::wstring(L"x")));
    EXPECT_EQ(raw(L"n2"), std::make_pair(DWORD{REG_SZ}, std::wstring(L"")));
    // Writing again replaces the value.
    store.write({{u"b1", u"473"}});
    EXPECT_EQ(raw(L"b1").second, L"473");
}

TEST_F(RegistryStoreTest, TextOfOtherScriptsRoundTrips) {
    RegistryStore store(HKEY_CURRENT_USER, path_);
    for (const char* utf8 : {"xŽxlxuxťxoxuxčxkxý", "Ελληνικά", "漢字かな", "😀 emoji 🎲"}) {
        SCOPED_TRACE(utf8);
        const Text text = fromUtf8(utf8);
        store.write({{u"n5", text}});
        EXPECT_EQ(store.read(u"n5"), text);
        EXPECT_EQ(raw(L"n5").second, ui::wide(text));
    }
}

TEST_F(RegistryStoreTest, AMegabyteValueReadsWhole) {
    std::wstring big(1 << 20, L'\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<wchar_t>(L'a' + i % 26);
    setText(L"n9", REG_SZ, big);
    RegistryStore store(HKEY_CURRENT_USER, path_);
    const Text got = store.read(u"n9");
    ASSERT_EQ(got.size(), big.size());
    EXPECT_TRUE(ui::wide(got) == big);
}

TEST_F(RegistryStoreTest, ReadsAndWritesFailWithoutAKey) {
    // A path the registry cannot create: the store stays closed.
    RegistryStore store(reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x12345678)), L"nowhere");
    EXPECT_FALSE(store.open());
    EXPECT_EQ(store.read(u"n1"), u"");
    try {
        store.write({{u"n1", u"xA"}});
        FAIL() << "the write was not refused";
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), u"Failed to set data for 'n1'");
    }
}

// The key removed while the game runs, as regedit or a cleaner would: the
// next save makes it again and writes the whole table into it.
TEST_F(RegistryStoreTest, AKeyDeletedWhileOpenIsMadeAgainByTheNextWrite) {
    RegistryStore store(HKEY_CURRENT_USER, path_);
    store.write({{u"n1", u"xA"}});
    RegCloseKey(key_);
    key_ = nullptr;
    ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str()), ERROR_SUCCESS);

    Table table;
    table.row(1) = {u"Eva", u"15"};
    saveTable(table, store);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, KEY_READ, &key_), ERROR_SUCCESS);
    EXPECT_EQ(raw(L"n1").second, L"xExvxa");
    EXPECT_EQ(raw(L"b1").second, ui::wide(encodeScore(u"15")));
    EXPECT_EQ(raw(L"n0").second, ui::wide(encodeName(u"Někdo")));
    EXPECT_EQ(store.read(u"n1"), u"xExvxa");
}

// Where the key cannot be made again, the write fails as any refused write
// does. A lasting key cannot be made under a volatile one.
TEST_F(RegistryStoreTest, AKeyDeletedAndNotMadeAgainFailsTheWrite) {
    HKEY parent = nullptr;
    const std::wstring parentPath = path_ + L"\\volatile";
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, parentPath.c_str(), 0, nullptr,
                              REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &parent, nullptr),
              ERROR_SUCCESS);
    HKEY child = nullptr;
    ASSERT_EQ(RegCreateKeyExW(parent, L"scores", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &child, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(child);
    RegistryStore store(HKEY_CURRENT_USER, parentPath + L"\\scores");
    ASSERT_TRUE(store.open());
    ASSERT_EQ(RegDeleteKeyW(parent, L"scores"), ERROR_SUCCESS);
    RegCloseKey(parent);
    for (const char16_t* name : {u"n1", u"b1"}) {
        SCOPED_TRACE(ui::wide(name));
        try {
            store.write({{name, u"xA"}});
            ADD_FAILURE() << "the write was not refused";
        } catch (const Error& e) {
            EXPECT_EQ(e.text(), u"Failed to set data for '" + Text(name) + u"'");
        }
    }
}

TEST_F(RegistryStoreTest, SavedTableIsStoredCodedAndLoadsBack) {
    Table table;
    table.row(1) = {u"Eva", u"15"};
    table.row(2) = {u"", u"12"};
    table.row(3) = {fromUtf8("Jiří"), u"9"};
    table.row(10) = {u"Poslední", u"1"};
    {
        RegistryStore store(HKEY_CURRENT_USER, path_);
        saveTable(table, store);
    }
    for (int k = 1; k <= kRows; ++k) {
        SCOPED_TRACE(k);
        const auto name = raw(ui::wide(nameValue(k)));
        const auto score = raw(ui::wide(scoreValue(k)));
        EXPECT_EQ(name.first, DWORD{REG_SZ});
        EXPECT_EQ(name.second, ui::wide(encodeName(table.row(k).name)));
        EXPECT_EQ(score.first, DWORD{REG_SZ});
        EXPECT_EQ(score.second, ui::wide(encodeScore(table.row(k).score)));
    }
    EXPECT_EQ(raw(L"n1").second, L"xExvxa");
    EXPECT_EQ(raw(L"n0").second, ui::wide(encodeName(u"Poslední")));

    Table loaded;
    loaded.row(4) = {u"stale", u"99"};
    RegistryStore store(HKEY_CURRENT_USER, path_);
    loadTable(loaded, store);
    for (int k = 1; k <= kRows; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(loaded.row(k).name, table.row(k).name);
        EXPECT_EQ(loaded.row(k).score, table.row(k).score);
    }
}

TEST_F(RegistryStoreTest, AValueOfAnotherTypeCostsItsRowAlone) {
    {
        RegistryStore store(HKEY_CURRENT_USER, path_);
        store.write({{u"n1", encodeName(u"Eva")}});
        store.write({{u"b1", encodeScore(u"15")}});
    }
    const DWORD number = 5;
    setRaw(L"n2", REG_DWORD, &number, sizeof number);
    {
        RegistryStore store(HKEY_CURRENT_USER, path_);
        store.write({{u"n3", encodeName(u"Ota")}});
        store.write({{u"b3", encodeScore(u"9")}});
    }
    Table loaded;
    loaded.row(2) = {u"two", u"2"};
    RegistryStore store(HKEY_CURRENT_USER, path_);
    EXPECT_EQ(loadTable(loaded, store), Text(u"Invalid data type for 'n2'"));
    EXPECT_EQ(loaded.row(1).name, u"Eva");
    EXPECT_EQ(loaded.row(1).score, u"15");
    EXPECT_EQ(loaded.row(2).name, u"two");
    EXPECT_EQ(loaded.row(3).name, u"Ota") << "rows after it are read";
    EXPECT_EQ(loaded.row(3).score, u"9");
}

Table ranked(std::initializer_list<std::pair<const char16_t*, int>> rows) {
    Table t;
    for (const auto& [name, score] : rows) t.insert(name, score);
    return t;
}

std::vector<StoredValue> valuesOf(const Table& t) {
    std::vector<StoredValue> out;
    for (int k = 1; k <= kRows; ++k) {
        out.push_back({nameValue(k), encodeName(t.row(k).name)});
        out.push_back({scoreValue(k), encodeScore(t.row(k).score)});
    }
    return out;
}

// A save killed at each of its steps, as the registry holds it afterwards:
// the journal written up to a value (and marked complete or not), and the
// key's values copied from a complete journal up to a value. The next start
// loads either the old table or the new one, every row whole.
TEST_F(RegistryStoreTest, ASaveKilledAtAnyStepLeavesTheOldTableOrTheNewWhole) {
    const Table before = ranked({{u"Eva", 30}, {u"Jan", 20}, {u"Ota", 10}});
    Table after = before;
    after.insert(u"Nový", 25);
    const auto fresh = valuesOf(after);
    struct Cut {
        std::size_t journalled;  // values in the journal
        bool complete;           // the journal's mark
        std::size_t copied;      // values copied into the key
    };
    std::vector<Cut> cuts;
    for (std::size_t i = 0; i <= fresh.size(); ++i) cuts.push_back({i, false, 0});
    for (std::size_t i = 0; i <= fresh.size(); ++i) cuts.push_back({fresh.size(), true, i});
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(std::to_string(cut.journalled) + (cut.complete ? " marked, " : " unmarked, ") +
                     std::to_string(cut.copied) + " copied");
        {
            RegistryStore store(HKEY_CURRENT_USER, path_);
            saveTable(before, store);
        }
        HKEY journal = nullptr;
        ASSERT_EQ(RegCreateKeyExW(key_, RegistryStore::kJournal, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &journal, nullptr),
                  ERROR_SUCCESS);
        for (std::size_t i = 0; i < cut.journalled; ++i) {
            const std::wstring text = ui::wide(fresh[i].value);
            RegSetValueExW(journal, ui::wide(fresh[i].name).c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        }
        if (cut.complete) {
            RegSetValueExW(journal, RegistryStore::kComplete, 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(L"1"), 2 * sizeof(wchar_t));
        }
        RegCloseKey(journal);
        for (std::size_t i = 0; i < cut.copied; ++i) {
            setText(ui::wide(fresh[i].name).c_str(), REG_SZ, ui::wide(fresh[i].value));
        }

        RegistryStore next(HKEY_CURRENT_USER, path_);
        Table loaded;
        next.exclusive([&] { EXPECT_EQ(loadTable(loaded, next), std::nullopt); });
        const Table& want = cut.complete ? after : before;
        for (int k = 1; k <= kRows; ++k) {
            EXPECT_EQ(loaded.row(k).name, want.row(k).name) << "row " << k;
            EXPECT_EQ(loaded.row(k).score, want.row(k).score) << "row " << k;
        }
        HKEY left = nullptr;
        EXPECT_NE(RegOpenKeyExW(key_, RegistryStore::kJournal, 0, KEY_READ, &left), ERROR_SUCCESS)
            << "the journal is gone";
        if (left) RegCloseKey(left);
    }
}

// The name the copies below give a score: "c" and its digits.
Text nameFor(int score) {
    Text name = formatInt(score);
    name.insert(name.begin(), u'c');
    return name;
}

// Copies saving at the same instant, each reading, merging and writing as
// the session does: every score that belongs in the top ten is there.
TEST_F(RegistryStoreTest, CopiesSavingAtOnceLoseNoRow) {
    constexpr int kCopies = 3;
    constexpr int kSaves = 15;
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(go, nullptr);
    struct Copy {
        std::wstring path;
        HANDLE go;
        int index;
        int refused = 0;  // saves that failed
    };
    std::vector<Copy> copies;
    for (int c = 0; c < kCopies; ++c) copies.push_back({path_, go, c});
    std::vector<HANDLE> threads;
    for (Copy& copy : copies) {
        threads.push_back(CreateThread(
            nullptr, 0,
            [](void* arg) -> DWORD {
                Copy& c = *static_cast<Copy*>(arg);
                WaitForSingleObject(c.go, INFINITE);
                RegistryStore store(HKEY_CURRENT_USER, c.path);
                for (int i = 0; i < kSaves; ++i) {
                    const int score = 1 + i * kCopies + c.index;
                    try {
                        store.exclusive([&] {
                            Table t;
                            loadTable(t, store);
                            t.insert(nameFor(score), score);
                            saveTable(t, store);
                        });
                    } catch (const Error&) {
                        ++c.refused;
                    }
                }
                return 0;
            },
            &copy, 0, nullptr));
        ASSERT_NE(threads.back(), nullptr);
    }
    SetEvent(go);
    ASSERT_EQ(WaitForMultipleObjects(kCopies, threads.data(), TRUE, 120000), WAIT_OBJECT_0);
    for (HANDLE t : threads) CloseHandle(t);
    CloseHandle(go);
    for (const Copy& copy : copies) EXPECT_EQ(copy.refused, 0) << "copy " << copy.index;
    RegistryStore store(HKEY_CURRENT_USER, path_);
    Table t;
    ASSERT_EQ(loadTable(t, store), std::nullopt);
    const int best = kCopies * kSaves;
    for (int k = 1; k <= kRows; ++k) {
        EXPECT_EQ(t.row(k).score, formatInt(best + 1 - k)) << "row " << k;
        EXPECT_EQ(t.row(k).name, nameFor(best + 1 - k)) << "row " << k;
    }
}

// Runs on a thread of its own, as another running copy of the program would.
class OtherCopy {
public:
    explicit OtherCopy(std::function<void()> body) : thread_(std::move(body)) {}
    ~OtherCopy() { thread_.join(); }

private:
    std::thread thread_;
};

// A manual event, closed at the end.
struct Event {
    HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~Event() { CloseHandle(h); }
    void set() { SetEvent(h); }
    bool wait(DWORD ms = 60000) { return WaitForSingleObject(h, ms) == WAIT_OBJECT_0; }
};

// The turn's patience for one test, put back afterwards.
struct Patience {
    DWORD before;
    explicit Patience(DWORD ms) : before(NamedLock::setPatience(ms)) {}
    ~Patience() { NamedLock::setPatience(before); }
};

// Reads, inserts and saves as the session does, inside the store's turn;
// the error's text when the save is refused.
std::optional<Text> offer(RegistryStore& store, const char16_t* name, int score) {
    try {
        store.exclusive([&] {
            Table t;
            loadTable(t, store);
            t.insert(name, score);
            saveTable(t, store);
        });
    } catch (const Error& e) {
        return e.text();
    }
    return std::nullopt;
}

Table loaded(const std::wstring& path, const std::wstring& turn) {
    RegistryStore store(HKEY_CURRENT_USER, path, turn);
    Table t;
    store.exclusive([&] { loadTable(t, store); });
    return t;
}

// Copy A is held inside its save at each point where another copy could
// write over it: inside its turn before it wrote anything, and after its
// journal is marked complete, before the copy into the key. Copy B's save
// meanwhile waits, is refused with the text of a refused write and changes
// nothing; once A is done, B saves again and both rows are kept.
TEST_F(RegistryStoreTest, ASaveWhileAnotherCopyHoldsItsTurnIsRefusedAndLosesNothing) {
    const Patience patience(300);
    for (const bool afterMark : {false, true}) {
        SCOPED_TRACE(afterMark ? "held after its journal's mark" : "held before writing");
        RegDeleteTreeW(key_, nullptr);
        Event held;
        Event go;
        std::optional<Text> aFailed;
        {
            OtherCopy a([&] {
                RegistryStore store(HKEY_CURRENT_USER, path_, turn_);
                auto hold = [&] {
                    held.set();
                    go.wait();
                };
                if (afterMark) store.setBeforeCopy(hold);
                try {
                    store.exclusive([&] {
                        Table t;
                        loadTable(t, store);
                        if (!afterMark) hold();
                        t.insert(u"Ada", 30);
                        saveTable(t, store);
                    });
                } catch (const Error& e) {
                    aFailed = e.text();
                }
            });
            ASSERT_TRUE(held.wait());
            RegistryStore b(HKEY_CURRENT_USER, path_, turn_);
            EXPECT_EQ(offer(b, u"Bob", 20), Text(u"Failed to set data for 'n1'"));
            EXPECT_EQ(raw(L"n1").first, DWORD{REG_NONE}) << "B wrote into the key";
            go.set();
        }
        EXPECT_EQ(aFailed, std::nullopt);
        RegistryStore b(HKEY_CURRENT_USER, path_, turn_);
        EXPECT_EQ(offer(b, u"Bob", 20), std::nullopt) << "tried again once A is done";
        const Table t = loaded(path_, turn_);
        EXPECT_EQ(t.row(1).name, u"Ada");
        EXPECT_EQ(t.row(1).score, u"30");
        EXPECT_EQ(t.row(2).name, u"Bob");
        EXPECT_EQ(t.row(2).score, u"20");
        EXPECT_EQ(t.row(3).name, u"Někdo");
    }
}

// A copy killed while it held the turn (its thread ended without giving it
// back) leaves the mutex abandoned: the next copy takes it at once and
// finishes the save the killed copy had marked complete.
TEST_F(RegistryStoreTest, ATurnLeftByAKilledCopyIsTakenAndItsSaveFinished) {
    const Patience patience(60000);
    Table saved;
    saved.insert(u"Ada", 30);
    struct Context {
        std::wstring path;
        std::wstring turn;
        Table table;
    } context{path_, turn_, saved};
    const HANDLE killed = CreateThread(
        nullptr, 0,
        [](void* arg) -> DWORD {
            auto& c = *static_cast<Context*>(arg);
            auto* store = new RegistryStore(HKEY_CURRENT_USER, c.path, c.turn);
            // Ends inside the hook, as a kill there would: the turn stays taken.
            store->setBeforeCopy([] { ExitThread(0); });
            store->exclusive([&] { saveTable(c.table, *store); });
            return 1;
        },
        &context, 0, nullptr);
    ASSERT_NE(killed, nullptr);
    ASSERT_EQ(WaitForSingleObject(killed, 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeThread(killed, &code);
    CloseHandle(killed);
    ASSERT_EQ(code, 0u) << "the copy was not stopped inside its save";
    EXPECT_EQ(raw(L"n1").first, DWORD{REG_NONE}) << "the key was written";
    const DWORD start = GetTickCount();
    const Table t = loaded(path_, turn_);
    EXPECT_LT(GetTickCount() - start, 30000u) << "the abandoned turn was waited for";
    EXPECT_EQ(t.row(1).name, u"Ada");
    EXPECT_EQ(t.row(1).score, u"30");
}

// While it waits for its turn the thread paints its windows and answers
// messages sent to them (a ping, as the system's hang check sends), but takes
// no input: what came before the wait waits in the queue until the store is
// done, what came during it (keys pressed because nothing seemed to happen) is
// dropped.
TEST_F(RegistryStoreTest, AWindowAnswersButTakesNoInputWhileItsSaveWaits) {
    const Patience patience(1500);
    struct Seen {
        int paints = 0;
        int pings = 0;
        int keys = 0;
        int clicks = 0;
    } seen;
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        auto* s = reinterpret_cast<Seen*>(GetWindowLongPtrW(h, GWLP_USERDATA));
        if (s && m == WM_PAINT) ++s->paints;
        // What runs meanwhile can tell that a store waits (a close then comes again later).
        if (s && m == WM_APP && NamedLock::waiting()) ++s->pings;
        if (s && m == WM_CHAR) ++s->keys;
        if (s && m == WM_LBUTTONDOWN) ++s->clicks;
        return DefWindowProcW(h, m, w, l);
    };
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"PendlikTurnTest";
    RegisterClassW(&wc);
    const HWND window = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, 50,
                                        50, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&seen));
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    seen = {};

    Event held;
    Event go;
    Event answered;
    DWORD_PTR result = 0;
    bool pinged = false;
    {
        OtherCopy holder([&] {
            const NamedLock lock(turn_.c_str());
            held.set();
            go.wait();
        });
        ASSERT_TRUE(held.wait());
        OtherCopy pinger([&] {
            Sleep(300);
            PostMessageW(window, WM_KEYDOWN, VK_RETURN, 1);
            PostMessageW(window, WM_CHAR, L'\r', 1);
            PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
            InvalidateRect(window, nullptr, FALSE);
            pinged = SendMessageTimeoutW(window, WM_APP, 0, 0, SMTO_NORMAL, 1000, &result) != 0;
            answered.set();
        });
        PostMessageW(window, WM_CHAR, L'a', 0);
        RegistryStore store(HKEY_CURRENT_USER, path_, turn_);
        EXPECT_EQ(offer(store, u"Bob", 20), Text(u"Failed to set data for 'n1'"));
        EXPECT_TRUE(answered.wait(0)) << "the ping came after the wait";
        go.set();
    }
    EXPECT_TRUE(pinged) << "the ping was not answered while the save waited";
    EXPECT_EQ(seen.pings, 1);
    EXPECT_GE(seen.paints, 1) << "not painted while the save waited";
    EXPECT_EQ(seen.keys, 0) << "input was taken while the save waited";
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(seen.keys, 1) << "not the key from before the wait alone";
    EXPECT_EQ(seen.clicks, 0) << "a click from during the wait was kept";
    DestroyWindow(window);
    UnregisterClassW(wc.lpszClassName, wc.hInstance);
}

// Writes a journal as a save, or something else, would leave it.
void putJournal(HKEY key, const std::vector<StoredValue>& values, const wchar_t* mark) {
    HKEY journal = nullptr;
    ASSERT_EQ(RegCreateKeyExW(key, RegistryStore::kJournal, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &journal, nullptr),
              ERROR_SUCCESS);
    for (const StoredValue& v : values) {
        const std::wstring text = ui::wide(v.value);
        RegSetValueExW(journal, ui::wide(v.name).c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    if (mark) {
        RegSetValueExW(journal, RegistryStore::kComplete, 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(mark),
                       static_cast<DWORD>((wcslen(mark) + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(journal);
}

bool journalThere(HKEY key) {
    HKEY journal = nullptr;
    if (RegOpenKeyExW(key, RegistryStore::kJournal, 0, KEY_READ, &journal) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(journal);
    return true;
}

// Copy A is stopped half-way through copying its journal into the key, its
// turn held: a copy that starts meanwhile is not granted the turn and reads
// the whole new table from the complete journal, never the key's mix of the
// two tables; without a complete journal the key is whole and is read.
TEST_F(RegistryStoreTest, AStartWhileAnotherCopyIsHalfWayThroughItsCopyReadsWholeRows) {
    const Patience patience(300);
    const Table before = ranked({{u"R1", 50}, {u"R2", 40}, {u"R3", 30}, {u"R4", 20}, {u"R5", 10}});
    {
        RegistryStore store(HKEY_CURRENT_USER, path_, turn_);
        store.exclusive([&] { saveTable(before, store); });
    }
    Table after = before;
    after.insert(u"New", 60);  // every row one down
    const auto values = valuesOf(after);
    Event held;
    Event go;
    {
        OtherCopy a([&] {
            RegistryStore store(HKEY_CURRENT_USER, path_, turn_);
            store.setBeforeCopy([&] {
                // The first rows copied, the next name but not its score.
                for (std::size_t i = 0; i < 7; ++i) {
                    ASSERT_EQ(
                        RegSetValueExW(
                            key_, ui::wide(values[i].name).c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(ui::wide(values[i].value).c_str()),
                            static_cast<DWORD>((values[i].value.size() + 1) * sizeof(wchar_t))),
                        ERROR_SUCCESS);
                }
                held.set();
                go.wait();
            });
            store.exclusive([&] { saveTable(after, store); });
        });
        ASSERT_TRUE(held.wait());
        const Table t = loaded(path_, turn_);
        for (int k = 1; k <= kRows; ++k) {
            EXPECT_EQ(t.row(k).name, after.row(k).name) << "row " << k;
            EXPECT_EQ(t.row(k).score, after.row(k).score) << "row " << k;
        }
        go.set();
    }
    const Table t = loaded(path_, turn_);
    EXPECT_EQ(t.row(1).name, u"New");
    EXPECT_EQ(t.row(6).name, u"R5");
    EXPECT_EQ(t.row(6).score, u"10");
}

// A journal that a save could not delete (a subkey was put under it from
// outside) is copied in once and goes; the next save is a journal of its own,
// so a save killed part-way later leaves the last saved table whole, never a
// mix of two saves.
TEST_F(RegistryStoreTest, AJournalWithASubkeyIsCopiedOnceAndGoes) {
    const Table first = ranked({{u"Ada", 30}, {u"Bob", 20}});
    putJournal(key_, valuesOf(first), L"1");
    HKEY sub = nullptr;
    ASSERT_EQ(RegCreateKeyExW(key_, L"journal\\stuck", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(sub);

    EXPECT_EQ(loaded(path_, turn_).row(1).name, u"Ada");
    EXPECT_FALSE(journalThere(key_)) << "the journal stayed after the repair";

    RegistryStore store(HKEY_CURRENT_USER, path_, turn_);
    EXPECT_EQ(offer(store, u"Cyril", 25), std::nullopt);
    EXPECT_FALSE(journalThere(key_)) << "the journal stayed after the save";
    // A later save killed after half its journal: nothing of it counts.
    Table next = loaded(path_, turn_);
    next.insert(u"Dana", 40);
    const auto values = valuesOf(next);
    putJournal(key_, {values.begin(), values.begin() + 7}, nullptr);
    const Table t = loaded(path_, turn_);
    const Table want = ranked({{u"Ada", 30}, {u"Cyril", 25}, {u"Bob", 20}});
    for (int k = 1; k <= kRows; ++k) {
        EXPECT_EQ(t.row(k).name, want.row(k).name) << "row " << k;
        EXPECT_EQ(t.row(k).score, want.row(k).score) << "row " << k;
    }
    EXPECT_FALSE(journalThere(key_));
}

// A journal that cannot be deleted at all (the system refuses it): the repair copies it in
// once and takes away its mark, so that it is never copied again over later changes, and every
// save is refused (it would have to reuse a journal it cannot empty) with the key left as it
// was. Wine deletes a key whatever its security says, so the refusal comes from the store's
// deleter here.
TEST_F(RegistryStoreTest, AJournalThatCannotBeDeletedIsNeverCopiedTwiceAndRefusesSaves) {
    const Table first = ranked({{u"Ada", 30}, {u"Bob", 20}});
    putJournal(key_, valuesOf(first), L"1");
    auto refusing = [&] {
        auto store = std::make_unique<RegistryStore>(HKEY_CURRENT_USER, path_, turn_);
        store->setJournalDeleter([](HKEY) { return LSTATUS{ERROR_ACCESS_DENIED}; });
        return store;
    };
    auto loadedBy = [](RegistryStore& store) {
        Table t;
        store.exclusive([&] { loadTable(t, store); });
        return t;
    };

    EXPECT_EQ(loadedBy(*refusing()).row(1).name, u"Ada");
    ASSERT_TRUE(journalThere(key_));
    // The journal stays, no longer complete: a change made since is not undone by it.
    setText(L"n1", REG_SZ, ui::wide(encodeName(u"Changed")));
    EXPECT_EQ(loadedBy(*refusing()).row(1).name, u"Changed");
    auto store = refusing();
    EXPECT_EQ(offer(*store, u"Cyril", 25), Text(u"Failed to set data for 'n1'"));
    EXPECT_EQ(raw(L"n1").second, ui::wide(encodeName(u"Changed")));
    EXPECT_EQ(raw(L"n2").second, ui::wide(encodeName(u"Bob")));
    EXPECT_EQ(raw(L"n3").second, ui::wide(encodeName(u"Někdo")));
}

// A journal marked complete is copied in only when it holds the whole table,
// every value a text and every score a number; any other is dropped, and the
// table stays as it was.
TEST_F(RegistryStoreTest, AJournalThatIsNotWholeAndWellFormedIsDropped) {
    const Table before = ranked({{u"Ada", 30}, {u"Bob", 20}});
    const auto fresh = valuesOf(ranked({{u"Eve", 50}, {u"Fay", 40}}));
    auto replaced = [&](std::size_t at, StoredValue v) {
        auto out = fresh;
        out[at] = std::move(v);
        return out;
    };
    struct Case {
        const char* what;
        std::vector<StoredValue> values;
        const wchar_t* mark;
        std::function<void(HKEY)> extra;
    };
    const DWORD number = 523;
    const std::vector<Case> cases = {
        {"row 1's name alone", {{u"n1", encodeName(u"Mallory")}}, L"1", nullptr},
        {"a score that is not a number", replaced(1, {u"b1", u"lots"}), L"1", nullptr},
        {"a value too many",
         [&] {
             auto out = fresh;
             out.push_back({u"n11", u"xZ"});
             return out;
         }(),
         L"1", nullptr},
        {"the mark not 1", fresh, L"yes", nullptr},
        {"a score of another type", fresh, L"1",
         [&](HKEY journal) {
             RegSetValueExW(journal, L"b2", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                            sizeof number);
         }},
        {"a name of another type", fresh, L"1",
         [&](HKEY journal) {
             RegSetValueExW(journal, L"n3", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(L"xA"),
                            3 * sizeof(wchar_t));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            RegistryStore store(HKEY_CURRENT_USER, path_, turn_);
            saveTable(before, store);
        }
        putJournal(key_, c.values, c.mark);
        if (c.extra) {
            HKEY journal = nullptr;
            ASSERT_EQ(RegOpenKeyExW(key_, RegistryStore::kJournal, 0, KEY_ALL_ACCESS, &journal),
                      ERROR_SUCCESS);
            c.extra(journal);
            RegCloseKey(journal);
        }
        const Table t = loaded(path_, turn_);
        for (int k = 1; k <= kRows; ++k) {
            EXPECT_EQ(t.row(k).name, before.row(k).name) << "row " << k;
            EXPECT_EQ(t.row(k).score, before.row(k).score) << "row " << k;
        }
        EXPECT_FALSE(journalThere(key_)) << "the journal was kept";
    }
}

// The machine's own key, restored afterwards: left alone when it was there.
TEST(RegistryStoreMachine, OpensTheMachineKeyUnderWine) {
    HKEY existing = nullptr;
    const bool wasThere = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"software\\pendlik", 0, KEY_READ,
                                        &existing) == ERROR_SUCCESS;
    if (existing) RegCloseKey(existing);
    {
        RegistryStore store;
        EXPECT_TRUE(store.open());
        EXPECT_EQ(store.root(), HKEY_LOCAL_MACHINE);
        if (!wasThere) {
            store.write({{u"b1", u"488"}});
            EXPECT_EQ(store.read(u"b1"), u"488");
        }
    }
    if (!wasThere) {
        HKEY check = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"software\\pendlik", 0, KEY_READ, &check),
                  ERROR_SUCCESS);
        if (check) RegCloseKey(check);
        EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"software\\pendlik"), ERROR_SUCCESS);
    }
}

}  // namespace
}  // namespace pendlik
