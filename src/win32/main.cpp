// The program's entry: the five windows, made once, then the message loop.
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <memory>

#include "win32/app.h"
#include "win32/help_window.h"
#include "win32/name_dialog.h"
#include "win32/program.h"
#include "win32/registry_store.h"
#include "win32/settings_dialog.h"
#include "win32/settings_file.h"
#include "win32/table_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    using namespace pendlik;
    ui::App::init(instance);
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    int code = 0;
    try {
        // The game window first: the program opens both stores and makes it the main window.
        // It is shown and painted before the other four windows are made, which takes a good
        // part of the start-up; they are there long before the first countdown tick.
        Program program(std::make_unique<SettingsFile>(SettingsFile::besideExecutable()),
                        std::make_unique<RegistryStore>());
        program.session().start();
        const HWND game = program.gameWindow().hwnd();
        // The help window beside the game window, not above it: both belong
        // to the application window, so either can come in front.
        HelpWindow help(ui::App::window());
        SettingsDialog settings(game, program.session());
        TableWindow table(game, program.session().table());
        NameDialog name(game);
        program.setOtherWindows({&help, &settings, &table, &name});
        code = ui::App::run();
    } catch (...) {
        // A window that could not be made: nothing to play on.
        ui::App::reportCurrentException();
        code = 1;
    }
    ui::App::shutdown();
    return code;
}
