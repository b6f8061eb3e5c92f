// stores: times the Windows program's two stores when they are large, run under Wine by
// bench/stores. For Pendlik.dat and for the table's registry values of 1, 4 and 16 MiB it times
// what the game does with them: the reads at start-up, a save, the table read again; and the
// whole program's start-up to its shown window and its close (the place written) with both
// stores that large. Prints one Markdown table.
//   stores PENDLIK_EXE [RUNS]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/table.h"
#include "win32/app.h"
#include "win32/ids.h"
#include "win32/registry_store.h"
#include "win32/settings_file.h"

namespace {

using namespace pendlik;

double now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The median of `runs` timings of `work`, in milliseconds; `prepare` runs untimed before each.
double medianMs(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (prepare) prepare();
        const double start = now();
        work();
        times.push_back((now() - start) * 1000.0);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A settings file of about `bytes` bytes: comment lines a player might have left, then the
// game's own sections, so that every read passes over all of them.
std::string bigSettings(std::size_t bytes) {
    std::string text;
    const std::string line = "; a line of notes kept in the settings file, 64 bytes long...\r\n";
    while (text.size() + line.size() < bytes) text += line;
    return text + "[nastav]\r\nlupa=12\r\n[anastav]\r\nleft=20\r\ntop=20\r\n";
}

void writeFile(const std::wstring& path, const std::string& bytes) {
    std::ofstream(path.c_str(), std::ios::binary) << bytes;
}

// A table whose twenty values hold about `bytes` bytes together (UTF-16), in long names.
Table bigTable(std::size_t bytes) {
    Table t;
    const std::size_t perName = bytes / 2 / 10 / 2;  // characters of a name, coded twice as long
    for (int k = 1; k <= kRows; ++k) {
        t.row(k) = {Text(perName, static_cast<char16_t>(u'a' + k)), formatInt(100 - k)};
    }
    return t;
}

HWND gameWindowOf(DWORD pid) {
    struct Find {
        DWORD pid;
        HWND found = nullptr;
    } find{pid};
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            auto& f = *reinterpret_cast<Find*>(p);
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            wchar_t cls[32] = {};
            GetClassNameW(h, cls, 32);
            if (owner == f.pid && IsWindowVisible(h) && std::wstring(cls) == ids::kGameClass) {
                f.found = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.found;
}

struct ProgramTimes {
    double startMs = 0;  // from CreateProcess to the game window shown
    double closeMs = 0;  // from the close command to the process's end
};

// Starts the program from `folder`, waits for its window, closes it as Esc does.
ProgramTimes runProgram(const std::wstring& exe) {
    ProgramTimes t;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring command = L"\"" + exe + L"\"";
    const double start = now();
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi)) {
        return t;
    }
    HWND window = nullptr;
    while (!(window = gameWindowOf(pi.dwProcessId))) {
        if (WaitForSingleObject(pi.hProcess, 5) == WAIT_OBJECT_0) break;
        if (now() - start > 120) break;
    }
    t.startMs = (now() - start) * 1000.0;
    const double closing = now();
    if (window) PostMessageW(window, WM_CLOSE, 0, 0);
    WaitForSingleObject(pi.hProcess, 120000);
    t.closeMs = (now() - closing) * 1000.0;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return t;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: stores PENDLIK_EXE [RUNS]\n");
        return 2;
    }
    const std::wstring exe = argv[1];
    const int runs = argc > 2 ? std::max(1, _wtoi(argv[2])) : 5;
    const std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/") + 1);
    const std::wstring dat = folder + L"Pendlik.dat";
    const std::wstring key = L"software\\pendlik";

    std::printf(
        "| Store size | Pendlik.dat: start-up reads | Pendlik.dat: cell size saved | "
        "Pendlik.dat: place saved | table: start-up load | table: save | "
        "table: read again | program: start to window | program: close |\n");
    std::printf("| ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |\n");
    for (const std::size_t mib :
         {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{16}}) {
        // Just under the size: a store of 16 MiB is one the game must still read and write.
        const std::size_t bytes = mib ? (mib << 20) - 4096 : 0;
        const std::string settings = bigSettings(bytes);
        const Table table = bigTable(bytes);

        writeFile(dat, settings);
        SettingsFile file(dat);
        const double reads = medianMs(runs, nullptr, [&] {
            file.readInt(kScaleSection, kScaleKey, kDefaultScale);
            file.readInt(kPlaceSection, kLeftKey, 0);
            file.readInt(kPlaceSection, kTopKey, 0);
        });
        const double scaleSaved =
            medianMs(runs, nullptr, [&] { file.writeInt(kScaleSection, kScaleKey, 14); });
        const double placeSaved = medianMs(runs, nullptr, [&] {
            file.writeInts(kPlaceSection, {{kLeftKey, 30}, {kTopKey, 40}});
        });

        RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
        RegistryStore store(HKEY_LOCAL_MACHINE, key);
        saveTable(table, store);
        const double load = medianMs(runs, nullptr, [&] {
            Table t;
            store.exclusive([&] { loadTable(t, store); });
        });
        int score = 1000;
        const double save = medianMs(runs, nullptr, [&] {
            store.exclusive([&] {
                Table t;
                loadTable(t, store);
                t.insert(u"Bench", ++score);
                saveTable(t, store);
            });
        });
        const double again = medianMs(runs, nullptr, [&] {
            Table t;
            store.exclusive([&] { loadTable(t, store); });
        });
        saveTable(table, store);

        runProgram(exe);  // once untimed: the first start of a size reads the files cold
        std::vector<ProgramTimes> program;
        for (int i = 0; i < runs; ++i) {
            writeFile(dat, settings);
            program.push_back(runProgram(exe));
        }
        auto median = [&](double ProgramTimes::*field) {
            std::vector<double> v;
            for (const auto& p : program) v.push_back(p.*field);
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        std::printf(
            "| %s | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.0f ms | "
            "%.0f ms |\n",
            mib ? (std::to_string(mib) + " MiB").c_str() : "empty", reads, scaleSaved, placeSaved,
            load, save, again, median(&ProgramTimes::startMs), median(&ProgramTimes::closeMs));
        std::fflush(stdout);
    }
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
    DeleteFileW(dat.c_str());
    return 0;
}
