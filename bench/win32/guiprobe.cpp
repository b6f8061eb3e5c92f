// guiprobe: a console tool run under Wine by the soak. It reports how many GDI and USER objects
// a process holds, one tab-separated line:
//
//   guiprobe PID    gui<TAB>gdi<TAB>user<TAB>gdi handles in use<TAB>windows
//
// gdi and user are GetGuiResources' answers (GR_GDIOBJECTS, GR_USEROBJECTS), or -1 where the
// system does not implement it (Wine does not). The other two are counted directly: the live,
// non-stock entries of the process's GDI handle table (the table its PEB points to, which Wine
// keeps as Windows once did), and the windows the process owns, children included. Either count
// is -1 when it cannot be read. The line is followed by "ok", or "error<TAB>message" and exit
// code 1.
#include <windows.h>
#include <winternl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// One entry of the GDI handle table, laid out as in a 64-bit process.
struct GdiEntry {
    std::uint64_t object;
    std::uint32_t owner;
    std::uint16_t instance;  // bit 7: a stock object
    std::uint8_t type;       // 0 for a free entry
    std::uint8_t flags;
    std::uint64_t userPointer;
};
static_assert(sizeof(GdiEntry) == 24);

constexpr std::size_t kGdiEntries = 0x10000;
constexpr std::size_t kPebGdiTable = 0xf8;  // PEB.GdiSharedHandleTable in a 64-bit process

long long gdiTableCount(HANDLE process) {
    PROCESS_BASIC_INFORMATION info{};
    ULONG got = 0;
    if (NtQueryInformationProcess(process, ProcessBasicInformation, &info, sizeof info, &got) !=
        0) {
        return -1;
    }
    std::uint64_t table = 0;
    SIZE_T read = 0;
    const auto* peb = reinterpret_cast<const char*>(info.PebBaseAddress);
    if (!ReadProcessMemory(process, peb + kPebGdiTable, &table, sizeof table, &read) ||
        read != sizeof table || table == 0) {
        return -1;
    }
    std::vector<GdiEntry> entries(kGdiEntries);
    if (!ReadProcessMemory(process, reinterpret_cast<const void*>(table), entries.data(),
                           entries.size() * sizeof(GdiEntry), &read) ||
        read != entries.size() * sizeof(GdiEntry)) {
        return -1;
    }
    long long count = 0;
    for (const auto& entry : entries) {
        if (entry.type != 0 && !(entry.instance & 0x80)) ++count;
    }
    return count;
}

struct WindowCount {
    DWORD pid;
    long long count;
};

BOOL CALLBACK countChild(HWND hwnd, LPARAM param) {
    auto* windows = reinterpret_cast<WindowCount*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == windows->pid) ++windows->count;
    return TRUE;
}

BOOL CALLBACK countTop(HWND hwnd, LPARAM param) {
    countChild(hwnd, param);
    EnumChildWindows(hwnd, countChild, param);
    return TRUE;
}

long long resources(HANDLE process, DWORD flags) {
    SetLastError(0);
    const DWORD count = GetGuiResources(process, flags);
    if (count == 0 && GetLastError() != 0) return -1;
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("error\tusage: guiprobe PID\n");
        return 1;
    }
    const DWORD pid = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 0));
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process) {
        std::printf("error\tcannot open process %lu\n", static_cast<unsigned long>(pid));
        return 1;
    }
    WindowCount windows{pid, 0};
    EnumWindows(countTop, reinterpret_cast<LPARAM>(&windows));
    std::printf("gui\t%lld\t%lld\t%lld\t%lld\nok\n", resources(process, GR_GDIOBJECTS),
                resources(process, GR_USEROBJECTS), gdiTableCount(process), windows.count);
    CloseHandle(process);
    return 0;
}
