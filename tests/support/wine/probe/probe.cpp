// probe: a console tool run under Wine by the end-to-end tests. It reports the windows of the
// Wine session and reads or changes the registry, printing one tab-separated line per item.
//
//   probe windows                          window<TAB>hwnd<TAB>pid<TAB>visible<TAB>left<TAB>top
//                                          <TAB>right<TAB>bottom<TAB>client left<TAB>client top
//                                          <TAB>client right<TAB>client bottom<TAB>owner
//                                          <TAB>enabled<TAB>style<TAB>extended style<TAB>class
//                                          <TAB>title (top-level windows, topmost first)
//   probe children HWND                    child<TAB>hwnd<TAB>parent<TAB>id<TAB>visible<TAB>enabled
//                                          <TAB>focused<TAB>left<TAB>top<TAB>right<TAB>bottom
//                                          <TAB>class<TAB>text
//   probe edit HWND                        edit<TAB>vertical scroll bar<TAB>lines<TAB>first shown
//                                          <TAB>line height<TAB>last character's top<TAB>client
//                                          height (a multi-line edit control; tops in its
//                                          client area)
//   probe terminate PID                    ends a Windows process left over by an earlier test
//   probe close HWND                       the system's close command, as the close box gives it
//   probe clipboard TEXT                   puts TEXT on the clipboard, as a copy elsewhere does
//   probe end-session HWND                 the end of the desktop session, as a log-off sends it
//   probe reg-list KEY                     value<TAB>name<TAB>type<TAB>data (one per value)
//   probe reg-get KEY NAME                 value<TAB>name<TAB>type<TAB>data, or "missing"
//   probe reg-set KEY NAME TYPE DATA       TYPE: sz, expand_sz, dword (decimal), binary (hex)
//   probe reg-set-repeat KEY NAME TEXT N   a string value of TEXT repeated N times, for values
//                                          longer than a command line may be
//   probe reg-delete-value KEY NAME
//   probe reg-delete-key KEY               the key with all its subkeys; missing is fine
//   probe hold-turn NAME MS                takes the game's turn of that name (the named mutex
//                                          every copy takes to save), prints "held", keeps it MS
//                                          milliseconds, as a copy stopped inside its save would
//   probe hold-settings-turn PATH MS       the same for the turn of the settings file at PATH
//
// KEY is HKLM\path or HKCU\path. Several commands may be joined by a ";" argument. Texts come
// out as UTF-8 with backslash escapes (\\, \t, \r, \n, \xNN) so that one item stays one line.
// Every run starts with the line "probe", flushed before any command runs, and ends with the line
// "ok", or "error<TAB>message" and exit code 1.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <vector>

#include "win32/file_place.h"

namespace {

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

std::string escaped(const std::wstring& text) {
    std::string out;
    for (unsigned char c : utf8(text)) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

void emit(const std::string& line) {
    std::string withEnd = line + "\n";
    std::fwrite(withEnd.data(), 1, withEnd.size(), stdout);
}

std::string hwndText(HWND hwnd) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hwnd)));
    return buf;
}

HWND parseHwnd(const std::wstring& text) {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::wcstoull(text.c_str(), nullptr, 0)));
}

std::wstring className(HWND hwnd) {
    wchar_t buf[256] = {};
    GetClassNameW(hwnd, buf, 256);
    return buf;
}

// The window's text, asked of its owner thread so that it works across processes.
std::wstring windowText(HWND hwnd) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) {
        return L"";
    }
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 2000, &copied);
    text.resize(copied);
    return text;
}

std::string rectText(HWND hwnd) {
    RECT r = {};
    GetWindowRect(hwnd, &r);
    return std::to_string(r.left) + "\t" + std::to_string(r.top) + "\t" + std::to_string(r.right) +
           "\t" + std::to_string(r.bottom);
}

// The client area in screen coordinates.
std::string clientRectText(HWND hwnd) {
    RECT r = {};
    GetClientRect(hwnd, &r);
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return std::to_string(r.left) + "\t" + std::to_string(r.top) + "\t" + std::to_string(r.right) +
           "\t" + std::to_string(r.bottom);
}

std::string hexText(LONG_PTR value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(value));
    return buf;
}

BOOL CALLBACK listTopLevel(HWND hwnd, LPARAM) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    emit("window\t" + hwndText(hwnd) + "\t" + std::to_string(pid) + "\t" +
         (IsWindowVisible(hwnd) ? "1" : "0") + "\t" + rectText(hwnd) + "\t" + clientRectText(hwnd) +
         "\t" + hwndText(GetWindow(hwnd, GW_OWNER)) + "\t" + (IsWindowEnabled(hwnd) ? "1" : "0") +
         "\t" + hexText(GetWindowLongPtrW(hwnd, GWL_STYLE)) + "\t" +
         hexText(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)) + "\t" + escaped(className(hwnd)) + "\t" +
         escaped(windowText(hwnd)));
    return TRUE;
}

// A multi-line edit control's view of its text; its messages carry no pointers, so they work
// across processes.
void editView(HWND edit) {
    if (!IsWindow(edit)) throw std::runtime_error("no such window");
    auto ask = [&](UINT msg, WPARAM wp) {
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(edit, msg, wp, 0, SMTO_ABORTIFHUNG, 2000, &result)) {
            throw std::runtime_error("the edit control does not answer");
        }
        return result;
    };
    auto top = [&](WPARAM character) {
        return static_cast<short>(HIWORD(ask(EM_POSFROMCHAR, character)));
    };
    const DWORD_PTR length = ask(WM_GETTEXTLENGTH, 0);
    const DWORD_PTR lines = ask(EM_GETLINECOUNT, 0);
    const int lineHeight = lines > 1 ? top(ask(EM_LINEINDEX, 1)) - top(ask(EM_LINEINDEX, 0)) : 0;
    RECT client = {};
    GetClientRect(edit, &client);
    emit("edit\t" + std::string(GetWindowLongPtrW(edit, GWL_STYLE) & WS_VSCROLL ? "1" : "0") +
         "\t" + std::to_string(lines) + "\t" + std::to_string(ask(EM_GETFIRSTVISIBLELINE, 0)) +
         "\t" + std::to_string(lineHeight) + "\t" + std::to_string(length ? top(length - 1) : 0) +
         "\t" + std::to_string(client.bottom));
}

struct ChildScan {
    HWND focus;
};

BOOL CALLBACK listChild(HWND hwnd, LPARAM param) {
    const auto* scan = reinterpret_cast<const ChildScan*>(param);
    emit("child\t" + hwndText(hwnd) + "\t" + hwndText(GetParent(hwnd)) + "\t" +
         std::to_string(GetDlgCtrlID(hwnd)) + "\t" + (IsWindowVisible(hwnd) ? "1" : "0") + "\t" +
         (IsWindowEnabled(hwnd) ? "1" : "0") + "\t" + (hwnd == scan->focus ? "1" : "0") + "\t" +
         rectText(hwnd) + "\t" + escaped(className(hwnd)) + "\t" + escaped(windowText(hwnd)));
    return TRUE;
}

void listChildren(HWND parent) {
    if (!IsWindow(parent)) throw std::runtime_error("no such window");
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    ChildScan scan = {nullptr};
    if (GetGUIThreadInfo(GetWindowThreadProcessId(parent, nullptr), &info)) {
        scan.focus = info.hwndFocus;
    }
    EnumChildWindows(parent, listChild, reinterpret_cast<LPARAM>(&scan));
}

void terminate(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (!process) return;  // already gone
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
}

void closeWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) throw std::runtime_error("no such window");
    PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// A character posted straight into a window's queue, past whatever window
// the system would let the keyboard reach.
void postChar(HWND hwnd, const std::wstring& code) {
    if (!IsWindow(hwnd)) throw std::runtime_error("no such window");
    PostMessageW(hwnd, WM_CHAR, std::wcstoul(code.c_str(), nullptr, 0), 1);
}

// The end of the desktop session as a log-off brings it to a window: asked
// whether it may end, then told that it does.
void endSession(HWND hwnd) {
    if (!IsWindow(hwnd)) throw std::runtime_error("no such window");
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000,
                        &answer);
    SendMessageTimeoutW(hwnd, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000,
                        &answer);
}

// Puts text on the clipboard, as copying it in another program does.
void setClipboard(const std::wstring& text) {
    if (!OpenClipboard(nullptr)) throw std::runtime_error("OpenClipboard failed");
    EmptyClipboard();
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory) {
        std::memcpy(GlobalLock(memory), text.c_str(), bytes);
        GlobalUnlock(memory);
    }
    const bool set = memory && SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
    if (!set) throw std::runtime_error("SetClipboardData failed");
}

// Splits "HKLM\path" into its root and path.
HKEY rootOf(const std::wstring& key, std::wstring& path) {
    size_t cut = key.find(L'\\');
    std::wstring root = key.substr(0, cut);
    path = cut == std::wstring::npos ? L"" : key.substr(cut + 1);
    if (root == L"HKLM" || root == L"HKEY_LOCAL_MACHINE") return HKEY_LOCAL_MACHINE;
    if (root == L"HKCU" || root == L"HKEY_CURRENT_USER") return HKEY_CURRENT_USER;
    throw std::runtime_error("unknown registry root");
}

void check(LSTATUS status, const char* what) {
    if (status != ERROR_SUCCESS) {
        throw std::runtime_error(std::string(what) + " failed with code " + std::to_string(status));
    }
}

class Key {
public:
    Key(const std::wstring& name, bool create) {
        std::wstring path;
        HKEY root = rootOf(name, path);
        if (create) {
            check(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                                  nullptr),
                  "RegCreateKeyEx");
        } else {
            status_ = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key_);
        }
    }
    ~Key() {
        if (key_) RegCloseKey(key_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    bool open() const { return key_ != nullptr; }
    LSTATUS status() const { return status_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
    LSTATUS status_ = ERROR_SUCCESS;
};

std::string valueLine(const std::wstring& name, DWORD type, const std::vector<BYTE>& data) {
    std::string line = "value\t" + escaped(name) + "\t";
    switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ: {
            std::wstring text(reinterpret_cast<const wchar_t*>(data.data()),
                              data.size() / sizeof(wchar_t));
            while (!text.empty() && text.back() == L'\0') text.pop_back();
            line += std::string(type == REG_SZ ? "sz" : "expand_sz") + "\t" + escaped(text);
            break;
        }
        case REG_DWORD: {
            DWORD value = 0;
            std::memcpy(&value, data.data(), data.size() < 4 ? data.size() : 4);
            line += "dword\t" + std::to_string(value);
            break;
        }
        default: {
            line += (type == REG_BINARY ? "binary\t" : "type" + std::to_string(type) + "\t");
            for (BYTE b : data) {
                char buf[4];
                std::snprintf(buf, sizeof buf, "%02x", b);
                line += buf;
            }
        }
    }
    return line;
}

void regList(const std::wstring& keyName) {
    Key key(keyName, false);
    if (!key.open()) {
        emit("missing");
        return;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t name[16384];
        DWORD nameLength = 16384;
        DWORD type = 0;
        DWORD size = 0;
        LSTATUS status =
            RegEnumValueW(key.get(), index, name, &nameLength, nullptr, &type, nullptr, &size);
        if (status == ERROR_NO_MORE_ITEMS) break;
        check(status, "RegEnumValue");
        std::vector<BYTE> data(size);
        nameLength = 16384;
        check(
            RegEnumValueW(key.get(), index, name, &nameLength, nullptr, &type, data.data(), &size),
            "RegEnumValue");
        data.resize(size);
        emit(valueLine(name, type, data));
    }
}

void regGet(const std::wstring& keyName, const std::wstring& name) {
    Key key(keyName, false);
    DWORD type = 0;
    DWORD size = 0;
    if (!key.open() || RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size) !=
                           ERROR_SUCCESS) {
        emit("missing");
        return;
    }
    std::vector<BYTE> data(size);
    check(RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, data.data(), &size),
          "RegQueryValueEx");
    data.resize(size);
    emit(valueLine(name, type, data));
}

void regSet(const std::wstring& keyName, const std::wstring& name, const std::wstring& type,
            const std::wstring& data) {
    Key key(keyName, true);
    if (type == L"sz" || type == L"expand_sz") {
        check(RegSetValueExW(key.get(), name.c_str(), 0, type == L"sz" ? REG_SZ : REG_EXPAND_SZ,
                             reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
              "RegSetValueEx");
    } else if (type == L"dword") {
        DWORD value = static_cast<DWORD>(std::wcstoul(data.c_str(), nullptr, 0));
        check(RegSetValueExW(key.get(), name.c_str(), 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&value), sizeof value),
              "RegSetValueEx");
    } else if (type == L"binary") {
        if (data.size() % 2) throw std::runtime_error("odd number of hex digits");
        std::vector<BYTE> bytes;
        for (size_t i = 0; i < data.size(); i += 2) {
            bytes.push_back(
                static_cast<BYTE>(std::wcstoul(data.substr(i, 2).c_str(), nullptr, 16)));
        }
        check(RegSetValueExW(key.get(), name.c_str(), 0, REG_BINARY, bytes.data(),
                             static_cast<DWORD>(bytes.size())),
              "RegSetValueEx");
    } else {
        throw std::runtime_error("unknown value type");
    }
}

void regSetRepeat(const std::wstring& keyName, const std::wstring& name, const std::wstring& text,
                  const std::wstring& count) {
    std::wstring data;
    for (unsigned long n = std::wcstoul(count.c_str(), nullptr, 10); n > 0; --n) data += text;
    regSet(keyName, name, L"sz", data);
}

void regDeleteValue(const std::wstring& keyName, const std::wstring& name) {
    std::wstring path;
    HKEY root = rootOf(keyName, path);
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    LSTATUS status = RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
    if (status != ERROR_FILE_NOT_FOUND) check(status, "RegDeleteValue");
}

void regDeleteKey(const std::wstring& keyName) {
    std::wstring path;
    HKEY root = rootOf(keyName, path);
    if (path.empty()) throw std::runtime_error("refusing to delete a root key");
    LSTATUS status = RegDeleteTreeW(root, path.c_str());
    if (status == ERROR_FILE_NOT_FOUND) return;
    check(status, "RegDeleteTree");
}

void holdTurn(const std::wstring& name, DWORD ms) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, (L"Global\\" + name).c_str());
    if (!mutex) mutex = CreateMutexW(nullptr, FALSE, (L"Local\\" + name).c_str());
    if (!mutex) throw std::runtime_error("CreateMutex failed");
    const DWORD got = WaitForSingleObject(mutex, 30000);
    if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED) throw std::runtime_error("turn not taken");
    emit("held");
    std::fflush(stdout);
    Sleep(ms);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

void run(const std::vector<std::wstring>& args) {
    auto need = [&](size_t count) {
        if (args.size() != count) throw std::runtime_error("wrong number of arguments");
    };
    if (args.empty()) throw std::runtime_error("no command");
    const std::wstring& command = args[0];
    if (command == L"windows") {
        need(1);
        EnumWindows(listTopLevel, 0);
    } else if (command == L"children") {
        need(2);
        listChildren(parseHwnd(args[1]));
    } else if (command == L"edit") {
        need(2);
        editView(parseHwnd(args[1]));
    } else if (command == L"terminate") {
        need(2);
        terminate(static_cast<DWORD>(std::wcstoul(args[1].c_str(), nullptr, 0)));
    } else if (command == L"close") {
        need(2);
        closeWindow(parseHwnd(args[1]));
    } else if (command == L"post-char") {
        need(3);
        postChar(parseHwnd(args[1]), args[2]);
    } else if (command == L"end-session") {
        need(2);
        endSession(parseHwnd(args[1]));
    } else if (command == L"clipboard") {
        need(2);
        setClipboard(args[1]);
    } else if (command == L"reg-list") {
        need(2);
        regList(args[1]);
    } else if (command == L"reg-get") {
        need(3);
        regGet(args[1], args[2]);
    } else if (command == L"reg-set") {
        need(5);
        regSet(args[1], args[2], args[3], args[4]);
    } else if (command == L"reg-set-repeat") {
        need(5);
        regSetRepeat(args[1], args[2], args[3], args[4]);
    } else if (command == L"reg-delete-value") {
        need(3);
        regDeleteValue(args[1], args[2]);
    } else if (command == L"reg-delete-key") {
        need(2);
        regDeleteKey(args[1]);
    } else if (command == L"hold-turn") {
        need(3);
        holdTurn(args[1], static_cast<DWORD>(std::wcstoul(args[2].c_str(), nullptr, 10)));
    } else if (command == L"hold-settings-turn") {
        need(3);
        holdTurn(pendlik::fileTurnName(pendlik::kSettingsTurnPrefix, args[1]),
                 static_cast<DWORD>(std::wcstoul(args[2].c_str(), nullptr, 10)));
    } else {
        throw std::runtime_error("unknown command");
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    // Tells the caller that the process started and nothing has been done yet.
    emit("probe");
    std::fflush(stdout);
    std::vector<std::wstring> command;
    try {
        for (int i = 1; i <= argc; ++i) {
            if (i == argc || std::wcscmp(argv[i], L";") == 0) {
                run(command);
                command.clear();
            } else {
                command.push_back(argv[i]);
            }
        }
    } catch (const std::exception& error) {
        emit(std::string("error\t") + error.what());
        std::fflush(stdout);
        return 1;
    }
    emit("ok");
    std::fflush(stdout);
    return 0;
}
