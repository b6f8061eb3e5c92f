// The X clipboard, owned by the random player.
#pragma once

#include "common.h"

namespace chaos {

// ---------------------------------------------------------------------------------------------
// The X clipboard, owned by the player so that a paste has something to take

class Clipboard {
public:
    // The window is never mapped: it exists to own the selections and to receive requests for
    // them. The thread starts last because serve() uses the connection, the window and the atoms
    // at once.
    Clipboard() {
        display_ = XOpenDisplay(nullptr);
        if (!display_) throw std::runtime_error("cannot open the X display for the clipboard");
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
        utf8_ = XInternAtom(display_, "UTF8_STRING", False);
        targets_ = XInternAtom(display_, "TARGETS", False);
        wake_ = XInternAtom(display_, "CHAOS_WAKE", False);
        thread_ = std::thread([this] { serve(); });
    }
    // The thread has to end before the window and the connection it uses are destroyed.
    ~Clipboard() {
        stop_ = true;
        thread_.join();
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    // Only leaves the text and a flag; serve() claims the selections on its next turn, after a
    // sleep of about 2 ms. A caller has to wait a little before it pastes, as Player::paste() does
    // with 20 ms.
    void set(const std::string& utf8) {
        std::lock_guard<std::mutex> lock(mutex_);
        text_ = utf8;
        wanted_ = true;
    }

private:
    void serve() {
        while (!stop_) {
            {
                // Released before the events are handled: answer() locks the same mutex, which is
                // not recursive, so holding it there would deadlock.
                std::lock_guard<std::mutex> lock(mutex_);
                if (wanted_) {
                    XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
                    XSetSelectionOwner(display_, XA_PRIMARY, window_, CurrentTime);
                    XFlush(display_);
                    wanted_ = false;
                }
            }
            // XNextEvent blocks on an empty queue, which would keep the loop from seeing stop_ or
            // a new text.
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == SelectionRequest) answer(event.xselectionrequest);
            }
            std::this_thread::sleep_for(2ms);
        }
    }
    void answer(const XSelectionRequestEvent& request) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        // Older clients may name no property; by convention the target atom then serves as its
        // name.
        reply.property = request.property ? request.property : request.target;
        if (request.target == targets_) {
            Atom offered[] = {targets_, utf8_, XA_STRING};
            // Xlib reads format 32 data as an array of longs, which is what Atom is, also where a
            // long has 64 bits.
            XChangeProperty(display_, request.requestor, reply.property, XA_ATOM, 32,
                            PropModeReplace, reinterpret_cast<unsigned char*>(offered), 3);
        } else if (request.target == utf8_ || request.target == XA_STRING) {
            std::lock_guard<std::mutex> lock(mutex_);
            XChangeProperty(display_, request.requestor, reply.property, request.target, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(text_.data()),
                            static_cast<int>(text_.size()));
        } else {
            // A refusal is still sent, so that the requestor does not wait for an answer.
            reply.property = None;
        }
        XSendEvent(display_, request.requestor, False, NoEventMask,
                   reinterpret_cast<XEvent*>(&reply));
        XFlush(display_);
    }

    Display* display_ = nullptr;
    Window window_ = 0;
    Atom clipboard_ = 0, utf8_ = 0, targets_ = 0, wake_ = 0;
    std::mutex mutex_;
    std::string text_;
    // Guarded by mutex_, like text_.
    bool wanted_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace chaos
