// The program's window class names and control ids, in one place for the
// windows and their tests.
#pragma once

#include <windows.h>

#include "win32/window_classes.h"

namespace pendlik::ids {

// Window classes: the names of win32/window_classes.h, in the wide characters they are registered
// in.
namespace wide_class {
inline constexpr auto kGame = window_class::wide(window_class::kGame);
inline constexpr auto kHelp = window_class::wide(window_class::kHelp);
inline constexpr auto kSettings = window_class::wide(window_class::kSettings);
inline constexpr auto kTable = window_class::wide(window_class::kTable);
inline constexpr auto kName = window_class::wide(window_class::kName);
inline constexpr auto kLinkLabel = window_class::wide(window_class::kLinkLabel);
}  // namespace wide_class
inline constexpr const wchar_t* kGameClass = wide_class::kGame.data();
inline constexpr const wchar_t* kHelpClass = wide_class::kHelp.data();
inline constexpr const wchar_t* kSettingsClass = wide_class::kSettings.data();
inline constexpr const wchar_t* kTableClass = wide_class::kTable.data();
inline constexpr const wchar_t* kNameClass = wide_class::kName.data();
inline constexpr const wchar_t* kLinkLabelClass = wide_class::kLinkLabel.data();

// The game window's timers.
inline constexpr UINT_PTR kRunnerTimer = 2;
inline constexpr UINT_PTR kCountdownTimer = 3;

// The context menu's commands.
enum MenuId : UINT {
    kMenuPause = 101,
    kMenuNewGame,
    kMenuSettings,
    kMenuTable,
    kMenuHelp,
    kMenuQuit,
};

// Buttons of the dialogs.
inline constexpr int kOkButton = 100;     // the settings and name dialogs' OK
inline constexpr int kCloseButton = 100;  // the help and table windows' "Zavřít"

}  // namespace pendlik::ids
