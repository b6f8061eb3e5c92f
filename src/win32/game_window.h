// The game window: the borderless strip, its painting, dragging, darkening,
// context menu and keys, wired to the game's rules.
#pragma once

#include <windows.h>

#include <memory>

#include "core/game.h"
#include "core/table.h"
#include "core/settings.h"
#include "win32/app.h"
#include "win32/form.h"

namespace pendlik {

class HelpWindow;
class SettingsDialog;
class TableWindow;
class NameDialog;

// The other four windows, made after the game window.
struct OtherWindows {
    HelpWindow* help = nullptr;
    SettingsDialog* settings = nullptr;
    TableWindow* table = nullptr;
    NameDialog* name = nullptr;
};

// The context menu's commands.
enum MenuId : UINT {
    IDM_PAUSE = 101,
    IDM_NOVHRA,
    IDM_NASTAVENI,
    IDM_TABULKA,
    IDM_NAPOVEDA,
    IDM_KONEC,
};

class GameWindow : public ui::Form, private GameHost, private ui::ActivationListener {
public:
    // FormCreate: opens both stores.
    GameWindow(std::unique_ptr<SettingsStore> settings, std::unique_ptr<ScoreStore> scores);
    ~GameWindow() override;

    void setOtherWindows(const OtherWindows& windows) { others_ = windows; }
    // FormShow: the stored scale and place, the table, the first countdown.
    void firstShow();

    Game& game() { return game_; }
    SettingsStore& settings() { return *settings_; }
    ScoreStore* scores() { return scores_.get(); }

private:
    LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void onClose() override;  // FormClose
    void onCommand(int id, int code) override;

    // GameHost
    void showMessage(TextView text) override;
    void offerScore(std::int32_t score) override;
    void close() override;
    void repaint() override;
    void relayout() override;

    // ActivationListener
    void mainFormActivated() override { game_.FormActivate(); }
    void mainFormDeactivated() override { game_.FormDeactivate(); }
    void applicationActivated() override { game_.act(); }
    void applicationDeactivated() override { game_.deact(); }

    void paint(HDC dc);
    void onMouseDown(int x, int y);
    void onMouseUp();
    void Timer1Timer();
    void showContextMenu(int x, int y);
    void Panel4Click();
    void Nastaven1Click();
    void Tabulka1Click();
    void Npovda1Click();
    // What a point of the client area is.
    enum class Spot { Frame, Strip, Square, HelpButton };
    Spot spotAt(int x, int y) const;
    // The client rectangle of a square whose left edge is at left in the strip.
    RECT squareAt(std::int64_t left) const;

    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<ScoreStore> scores_;
    ui::WinTimer timer1_;  // drag
    ui::WinTimer timer2_;  // runner
    ui::WinTimer timer3_;  // countdown
    Game game_;
    OtherWindows others_;
    HMENU menu_ = nullptr;
    int dragx_ = 0;
    int dragy_ = 0;
    bool helpPressed_ = false;
    // The back buffer and the brushes, made once.
    HDC backDc_ = nullptr;
    HBITMAP backBitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    SIZE backSize_{0, 0};
    HBRUSH white_, black_, red_, blue_, green_;
    bool closing_ = false;
};

}  // namespace pendlik
