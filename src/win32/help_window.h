// The help window: the rules in Czech, a picture, the credit and two links.
#pragma once

#include <memory>
#include <string>

#include "win32/form.h"
#include "win32/gdi.h"
#include "win32/link_label.h"

namespace pendlik {

class HelpWindow : public ui::Form {
public:
    explicit HelpWindow(HWND owner);
    // The text field. It is made again when it gains or loses its scroll
    // bar, so its handle is good only until the text next changes.
    HWND memo() const { return memo_; }
    // The text's font; the field fits itself to it.
    void setTextFont(HFONT font);
    // Gives the field a vertical scroll bar when, and only when, its text
    // wrapped at the field's whole width has more lines than the field shows.
    void fitText();
    LinkLabel& mailLink() { return *mail_; }
    LinkLabel& webLink() { return *web_; }

private:
    LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void onCommand(int id, int code) override;
    void onRelayout() override;
    HWND makeMemo(const std::wstring& text, bool scrollBar);

    HWND memo_ = nullptr;
    HWND measure_ = nullptr;  // hidden: the text at the field's whole width
    HFONT font_ = nullptr;
    bool fitPending_ = false;
    ui::Bitmap picture_;
    std::unique_ptr<LinkLabel> mail_;
    std::unique_ptr<LinkLabel> web_;
};

}  // namespace pendlik
