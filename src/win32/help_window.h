// The help window: the rules in Czech, a picture, the credit and two links.
#pragma once

#include <memory>

#include "win32/form.h"
#include "win32/link_label.h"

namespace pendlik {

class HelpWindow : public ui::Form {
public:
    explicit HelpWindow(HWND owner);
    ~HelpWindow() override;
    HWND memo() const { return memo_; }
    LinkLabel& mailLink() { return *mail_; }
    LinkLabel& webLink() { return *web_; }

private:
    LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void onCommand(int id, int code) override;

    HWND memo_;
    HBITMAP picture_;
    std::unique_ptr<LinkLabel> mail_;
    std::unique_ptr<LinkLabel> web_;
};

}  // namespace pendlik
