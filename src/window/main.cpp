// The program's entry: the five windows, made once, then the message loop.
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <memory>

#include "help/help_window.h"
#include "scores/name_dialog.h"
#include "scores/registry_store.h"
#include "scores/table_window.h"
#include "settings/settings_dialog.h"
#include "settings/settings_file.h"
#include "ui/app.h"
#include "window/game_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    using namespace pendlik;
    ui::App::init(instance);
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    int code = 0;
    {
        // The game window first: it opens both stores and is the main window.
        GameWindow game(std::make_unique<SettingsFile>(SettingsFile::besideExecutable()),
                        std::make_unique<RegistryStore>());
        // The help window beside the game window, not above it: both belong
        // to the application window, so either can come in front.
        HelpWindow help(ui::App::window());
        SettingsDialog settings(game.hwnd(), game.game(), game.settings());
        TableWindow table(game.hwnd());
        NameDialog name(game.hwnd());
        game.setOtherWindows({&help, &settings, &table, &name});
        game.firstShow();
        code = ui::App::run();
    }
    ui::App::shutdown();
    return code;
}
