// The program's window class names and control ids, in one place for the
// windows and their tests.
#pragma once

#include <windows.h>

namespace pendlik::ids {

// Window classes.
inline constexpr wchar_t kGameClass[] = L"TForm1";
inline constexpr wchar_t kHelpClass[] = L"TForm2";
inline constexpr wchar_t kSettingsClass[] = L"TForm3";
inline constexpr wchar_t kTableClass[] = L"TForm4";
inline constexpr wchar_t kNameClass[] = L"TForm5";
inline constexpr wchar_t kLinkLabelClass[] = L"TLinkLabel";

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
