// The program's windows: a base that ties a window to its object, and the
// top-level form shown normally or modally with the few controls it uses.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pendlik::ui {

constexpr int kModalOk = 1;
constexpr int kModalCancel = 2;

struct FormOptions {
    const wchar_t* className;
    std::wstring caption;
    int clientWidth;
    int clientHeight;
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;  // a dialog border
    DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    HWND owner = nullptr;
    bool dialogKeys = true;  // Tab moves the focus, Enter presses the focused button
    HBRUSH background = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    HCURSOR cursor = nullptr;  // the arrow when null
};

// A window with a dialog border, owned by owner.
inline FormOptions dialogOptions(const wchar_t* className, std::wstring caption, int clientWidth,
                                 int clientHeight, HWND owner) {
    FormOptions o{className, std::move(caption), clientWidth, clientHeight};
    o.owner = owner;
    return o;
}

// A window of a class of the program's own, tied to its object from
// WM_NCCREATE until it is destroyed. Every message reaches onMessage through
// one window procedure that shows any failure in the error box.
class Window {
public:
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    HWND hwnd() const { return hwnd_; }

protected:
    Window() = default;
    // Registers the class the first time (its procedure is this base's) and
    // makes the window; a failure of either raises the program's error.
    void create(WNDCLASSEXW cls, DWORD exStyle, const std::wstring& caption, DWORD style, int x,
                int y, int w, int h, HWND parent);
    virtual LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp);
    static bool isOwnWindow(HWND hwnd);
    static Window* of(HWND hwnd);

    HWND hwnd_ = nullptr;

private:
    static LRESULT CALLBACK wndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
};

class Form : public Window {
public:
    explicit Form(const FormOptions& options);

    bool visible() const { return hwnd_ && IsWindowVisible(hwnd_); }

    // Shows without waiting; a visible window is only brought forward.
    void show();
    // Shows and waits until a modal result is set; the other windows of the
    // program are disabled meanwhile. Timer messages go on being dispatched.
    int showModal();
    void setModalResult(int result) { modalResult_ = result; }
    bool modal() const { return modal_; }
    void hide();

    // The program's form that handles dialog keys for a window, if any.
    static Form* dialogFor(HWND hwnd);
    // A window's text.
    static std::wstring textOf(HWND hwnd);

protected:
    // Window messages; the default handles activation, close and colours.
    LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    virtual void onShow() {}
    // A command from a control. Enter arrives as the command of the focused
    // button, or else of the form's Enter button, if it has one.
    virtual void onCommand(int /*id*/, int /*code*/) {}
    // A notification from a control; what it returns goes back to it.
    virtual LRESULT onNotify(const NMHDR& /*header*/) { return 0; }
    // The close box: cancels a modal window, hides any other.
    virtual void onClose();

    // Which of the program's fonts a control shows its text in.
    enum class FontRole { Normal, Bold, Own };

    // Child controls, in the program's dialog font. Places and sizes are the
    // design's, at 96 dots per inch; the form draws them at its display's.
    HWND addControl(const wchar_t* cls, const std::wstring& text, DWORD style, int x, int y, int w,
                    int h, int id = 0, DWORD exStyle = 0, FontRole font = FontRole::Normal);
    HWND addLabel(const std::wstring& text, int x, int y, FontRole font = FontRole::Normal);
    // A child made elsewhere, placed and scaled with the others.
    void adopt(HWND child, int x, int y, int w, int h);
    // The form's dots per inch, and a design size at them.
    int dpi() const { return dpi_; }
    // Takes the display's dots per inch without laying anything out, for a
    // window that lays itself out.
    void setDpi(int dpi) { dpi_ = dpi; }
    int px(int designSize) const { return MulDiv(designSize, dpi_, 96); }
    // After the controls took their places for new dots per inch.
    virtual void onRelayout() {}
    HWND addButton(const std::wstring& text, int x, int y, int w, int h, int id);
    // A label's new text; the label sizes itself to it.
    void setLabel(HWND label, const std::wstring& text);
    // The control that gets the focus the first time the form is shown.
    void setFirstFocus(HWND control) { firstFocus_ = control; }
    // The button that Enter presses when the focus is on no button.
    void setEnterButton(int id) { enterButton_ = id; }

private:
    // A control as designed, to be placed again at other dots per inch.
    struct Placed {
        HWND hwnd;
        int x, y, w, h;
        FontRole font;
        bool label;  // sized to its text
    };
    void placeFirstTime();
    void restoreFocus();
    SIZE measure(const std::wstring& text, HFONT font) const;
    HFONT fontFor(FontRole role) const;
    void relayout(int dpi, const RECT* suggested);

    bool dialogKeys_;
    int dpi_ = 96;
    int clientWidth_, clientHeight_;
    DWORD style_, exStyle_;
    std::vector<Placed> placed_;
    bool shownBefore_ = false;
    bool modal_ = false;
    int modalResult_ = 0;
    HWND firstFocus_ = nullptr;
    HWND lastFocus_ = nullptr;
    int enterButton_ = 0;
};

}  // namespace pendlik::ui
