// The X display: pixels, focus, XTest input and the strip.
#include "screen.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace e2e {

std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
    return out << "rgb(" << colour.r << "," << colour.g << "," << colour.b << ")";
}

std::ostream& operator<<(std::ostream& out, const Rect& rect) {
    return out << "(" << rect.left << "," << rect.top << ")-(" << rect.right << "," << rect.bottom
               << ")";
}

// The condition is tested before any waiting, so it runs at least once even with a zero timeout,
// and an already true condition returns without sleeping.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
               std::chrono::milliseconds poll) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (done()) return true;
        // One last test after the deadline counts a state that came true while the last sleep ran
        // past it.
        if (Clock::now() >= deadline) return done();
        std::this_thread::sleep_for(poll);
    }
}

// ---------------------------------------------------------------------------------------------
// Screen

namespace {

// Windows come and go while the tests look at them; a request on a window that has just gone
// must not end the test program, as Xlib's default handler would.
int ignoreXError(Display*, XErrorEvent*) {
    // Xlib ignores the value; returning at all is what lets the program go on. The failed call
    // then shows itself only through its own result, so callers check the status or read the state
    // back.
    return 0;
}

}  // namespace

Screen::Screen() {
    // The handler belongs to the whole process, not to one display, and set here it covers the
    // connection from its first request. Losing the connection itself goes to Xlib's separate I/O
    // error handler.
    XSetErrorHandler(ignoreXError);
    display_ = XOpenDisplay(nullptr);
    if (!display_) throw std::runtime_error("cannot open the X display");
}

Screen::~Screen() {
    if (display_) XCloseDisplay(display_);
}

namespace {

// One 8-bit colour channel of a TrueColor pixel.
int channel(unsigned long pixel, unsigned long mask) {
    // __builtin_ctzl is undefined for zero, so an empty mask has to be answered first.
    if (mask == 0) return 0;
    // The mask's trailing zero bits give the shift. With mask 0x00ff00 and pixel 0x123456, the
    // masked value 0x3400 moves down 8 bits to 0x34, which is 52.
    return static_cast<int>((pixel & mask) >> __builtin_ctzl(mask)) & 0xff;
}

}  // namespace

int Screen::width() const {
    return DisplayWidth(display_, DefaultScreen(display_));
}
int Screen::height() const {
    return DisplayHeight(display_, DefaultScreen(display_));
}

std::vector<Rgb> Screen::row(int x, int y, int width) {
    // Parts off the screen read as black: XGetImage refuses them.
    std::vector<Rgb> out(static_cast<size_t>(std::max(width, 0)), kBlack);
    // Clips the request to the screen while out keeps its full width. With x = -3 and width = 10
    // on a wide screen, from is 0 and to is 7, so out[3] to out[9] are filled and the first three
    // entries stay black.
    const int from = std::max(x, 0), to = std::min(x + width, this->width());
    if (y < 0 || y >= height() || from >= to) return out;
    // The root window's image includes the windows lying over it, so this reads what the screen
    // shows rather than one window's own content.
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), from, y,
                              static_cast<unsigned>(to - from), 1, AllPlanes, ZPixmap);
    if (!image) throw std::runtime_error("XGetImage failed");
    for (int i = from; i < to; ++i) {
        // The image starts at from and the result at x, hence the two different offsets for the
        // same screen column.
        unsigned long value = XGetPixel(image, i - from, 0);
        out[static_cast<size_t>(i - x)] = {channel(value, image->red_mask),
                                           channel(value, image->green_mask),
                                           channel(value, image->blue_mask)};
    }
    XDestroyImage(image);
    return out;
}

Rgb Screen::pixel(int x, int y) {
    // A width of 1 gives exactly one entry even for a point off the screen, so front() has
    // something to return; such a point reads as kBlack.
    return row(x, y, 1).front();
}

// Looks only at direct children of the root window and skips those that are not viewable. Returns
// 0 when nothing matches or the tree cannot be read.
Window Screen::topmost(const std::function<bool(Window, const XWindowAttributes&)>& matches) {
    Window root = DefaultRootWindow(display_);
    Window rootReturn = 0, parent = 0;
    Window* kids = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, root, &rootReturn, &parent, &kids, &count)) return 0;
    Window found = 0;
    // Topmost first: the list is in stacking order, bottom to top.
    for (unsigned i = count; i-- > 0 && !found;) {
        XWindowAttributes attributes;
        // The window may have gone since XQueryTree listed it; the error handler swallows the X
        // error and the zero status skips it here.
        if (!XGetWindowAttributes(display_, kids[i], &attributes)) continue;
        if (attributes.map_state == IsViewable && matches(kids[i], attributes)) found = kids[i];
    }
    if (kids) XFree(kids);
    return found;
}

Window Screen::windowAt(const Rect& rect) {
    return topmost([&](Window window, const XWindowAttributes& attributes) {
        int x = 0, y = 0;
        Window child = 0;
        // The attributes give a position relative to the parent and outside the border.
        // Translating the window's own origin gives the inner corner in root coordinates, which
        // fits width and height, as these leave the border out too.
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        return x == rect.left && y == rect.top && attributes.width == rect.width() &&
               attributes.height == rect.height();
    });
}

namespace {

// A window's title: _NET_WM_NAME in UTF-8, or else WM_NAME.
std::string titleOf(Display* display, Window window) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length of 1024 counts 32-bit units, so at most 4096 bytes of the title are read. A
    // window without the property leaves data null and falls through to WM_NAME.
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

}  // namespace

std::string Screen::title(Window window) {
    return titleOf(display_, window);
}

// Collects the viewable children of the root whose _NET_WM_PID equals pid, in stacking order from
// bottom to top, the reverse of the search in topmost. A window that does not carry the property
// is left out.
std::vector<Window> Screen::windowsOf(pid_t pid) {
    std::vector<Window> out;
    const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
    Window root = DefaultRootWindow(display_), rootReturn = 0, parent = 0;
    Window* kids = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, root, &rootReturn, &parent, &kids, &count)) return out;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, kids[i], &attributes) ||
            attributes.map_state != IsViewable) {
            continue;
        }
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, kids[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &items, &after, &data) == Success &&
            data) {
            // Xlib hands out format 32 items as C longs, even where a long has 64 bits, so the
            // value must be read as an unsigned long and not as a 32-bit integer.
            if (format == 32 && items == 1 &&
                static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
                out.push_back(kids[i]);
            }
            XFree(data);
        }
    }
    if (kids) XFree(kids);
    return out;
}

// Only asks: the client that owns the window decides what to do with the message. On return the
// server has processed the request, but the window may still be there, so callers have to wait for
// it to go.
void Screen::requestClose(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

// Tests whether the window's client still handles its events: it has to send the message back to
// the root window with the same stamp and window. Returns false when no such answer comes within
// the timeout.
bool Screen::ping(Window window, std::chrono::milliseconds timeout) {
    const Window root = DefaultRootWindow(display_);
    const Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
    const Atom pingAtom = XInternAtom(display_, "_NET_WM_PING", False);
    // The answer comes back to the root window, sent to whoever selects its structure (Qt) or
    // its substructure (Wine).
    XSelectInput(display_, root, StructureNotifyMask | SubstructureNotifyMask);
    // Each ping gets its own stamp, so a late answer to an earlier ping that timed out is not
    // taken for the answer to this one.
    static long serial = 0;
    const long stamp = ++serial;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(pingAtom);
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
    bool answered = false;
    waitUntil(
        [&] {
            // XNextEvent blocks on an empty queue, which would defeat the timeout, so XPending is
            // asked first. Events that do not match are dropped.
            while (!answered && XPending(display_) > 0) {
                XEvent got;
                XNextEvent(display_, &got);
                answered = got.type == ClientMessage && got.xclient.message_type == protocols &&
                           static_cast<Atom>(got.xclient.data.l[0]) == pingAtom &&
                           got.xclient.data.l[1] == stamp &&
                           static_cast<Window>(got.xclient.data.l[2]) == window;
            }
            return answered;
        },
        timeout, 1ms);
    // Deselecting comes before the discarding sync, so that no further root events are queued
    // after it. The sync empties the whole queue of this connection, not just the root's events.
    XSelectInput(display_, root, NoEventMask);
    XSync(display_, True);  // what else the root's substructure reported is of no interest
    return answered;
}

// Adds up the X server resources of all types held by the clients of one process; a process with
// several connections gets their sum. Returns -1 when the extension is absent, the query fails or
// no client of that process could be read, which keeps "unknown" apart from a count of zero.
long long Screen::resourcesOf(pid_t pid) {
    int eventBase = 0, errorBase = 0;
    if (!XResQueryExtension(display_, &eventBase, &errorBase)) return -1;
    // None as the client asks about all clients; the loop below picks out those of the wanted
    // process.
    XResClientIdSpec wanted{None, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* ids = nullptr;
    if (XResQueryClientIds(display_, 1, &wanted, &count, &ids) != Success) return -1;
    long long total = 0;
    bool found = false;
    for (long i = 0; i < count; ++i) {
        if (XResGetClientPid(&ids[i]) != pid) continue;
        const auto& [owner, length, value] = ids[i];  // the client the answer is about
        int types = 0;
        XResType* perType = nullptr;
        // A true Status, unlike XResQueryClientIds' Success.
        if (!XResQueryClientResources(display_, owner.client, &types, &perType)) continue;
        found = true;
        for (int t = 0; t < types; ++t) total += perType[t].count;
        XFree(perType);
    }
    XResClientIdsDestroy(count, ids);
    return found ? total : -1;
}

// The parameter except leaves out a window the caller already knows, so that another one with the
// same title can be found; 0 leaves out none. As topmost does the search, hidden windows do not
// count.
Window Screen::windowTitled(const std::string& title, Window except) {
    return topmost([&](Window window, const XWindowAttributes&) {
        return window != except && titleOf(display_, window) == title;
    });
}

Rect Screen::rectOf(Window window) {
    XWindowAttributes attributes;
    // Window 0, which the searches return for "not found", and a window that has gone both give a
    // default Rect instead of an error.
    if (!window || !XGetWindowAttributes(display_, window, &attributes)) return {};
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    // Right and bottom are exclusive: a window at x = 100 with width 50 gives left 100 and right
    // 150.
    return {x, y, x + attributes.width, y + attributes.height};
}

bool Screen::focus(Window window) {
    if (!window) return false;
    return waitUntil(
        [&] {
            // Setting the focus fails with an X error while the window is not viewable, and that
            // error is swallowed. So the request is repeated every 20 ms and XGetInputFocus
            // decides whether it took effect, for up to 5 seconds.
            XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
            XSync(display_, False);
            Window focused = 0;
            int revert = 0;
            XGetInputFocus(display_, &focused, &revert);
            return focused == window;
        },
        5s, 20ms);
}

// Gives the key that carries the keysym, not the modifiers it may need: on a usual layout "A" and
// "a" name the same key. Throws for an unknown name or a keysym that no key has.
KeyCode Screen::keyCode(const char* keysymName) {
    KeySym keysym = XStringToKeysym(keysymName);
    KeyCode code = XKeysymToKeycode(display_, keysym);
    if (keysym == NoSymbol || code == 0) {
        throw std::runtime_error(std::string("no key for ") + keysymName);
    }
    return code;
}

// Sends one half of a keystroke. A press stays in force on the display until the caller sends the
// matching release.
void Screen::keyEvent(const char* keysymName, bool down) {
    XTestFakeKeyEvent(display_, keyCode(keysymName), down ? True : False, CurrentTime);
    XSync(display_, False);
}

void Screen::key(const char* keysymName) {
    // Looked up before anything is sent, so an unknown name throws without leaving a key pressed.
    const KeyCode code = keyCode(keysymName);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
}

void Screen::keyWith(const char* heldKeysymName, const char* keysymName) {
    const KeyCode held = XKeysymToKeycode(display_, XStringToKeysym(heldKeysymName));
    if (held == 0) throw std::runtime_error(std::string("no key for ") + heldKeysymName);
    XTestFakeKeyEvent(display_, held, True, CurrentTime);
    try {
        key(keysymName);
    } catch (...) {
        // key() throws for an unknown name while the other key is already down; without this
        // release it would stay held for all later input.
        XTestFakeKeyEvent(display_, held, False, CurrentTime);
        XSync(display_, False);
        throw;
    }
    XTestFakeKeyEvent(display_, held, False, CurrentTime);
    XSync(display_, False);
}

void Screen::type(const std::string& text) {
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    for (char c : text) {
        // Printable ASCII characters are their own keysyms.
        const auto keysym = static_cast<KeySym>(static_cast<unsigned char>(c));
        const KeyCode code = XKeysymToKeycode(display_, keysym);
        // Where char is signed, bytes above 0x7f are negative and fail the first test. Characters
        // before the bad one have already been issued as key events when this throws.
        if (c < 0x20 || c > 0x7e || code == 0) {
            throw std::runtime_error(std::string("no key for the character ") + c);
        }
        // Compares with what the key gives unshifted. On a US layout the key for "A" gives "a" by
        // itself, so Shift is needed, while for "a" the two agree and no Shift is sent.
        const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != keysym;
        if (shifted) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (shifted) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    }
    XSync(display_, False);
}

void Screen::moveMouse(int x, int y) {
    // The coordinates are absolute positions on the default screen, not relative to a window.
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XSync(display_, False);
}

void Screen::button(int number, bool down) {
    XTestFakeButtonEvent(display_, static_cast<unsigned>(number), down ? True : False, CurrentTime);
    XSync(display_, False);
}

void Screen::click(int x, int y, int number) {
    // A faked button event carries no position and acts where the pointer is, so the move has to
    // come first.
    moveMouse(x, y);
    button(number, true);
    button(number, false);
}

Rgb Strip::cell(int cell) {
    return screen_.pixel(cellX(cell), squaresY());
}

std::vector<Rgb> Strip::cells() {
    const int left = cellX(0);
    // Fetches all 21 squares with one image request, so their colours belong to the same moment.
    // The + 1 includes the last column: if cell 20 lies 400 pixels right of cell 0, the row has
    // 401 entries and index 400 is the last.
    auto row = screen_.row(left, squaresY(), cellX(20) - left + 1);
    std::vector<Rgb> out;
    for (int c = 0; c < 21; ++c) out.push_back(row[static_cast<size_t>(cellX(c) - left)]);
    return out;
}

Rgb Strip::background() {
    // Right of the "?" button, above the squares.
    const pendlik::Rect help = layout_.helpButton();
    // The layout's rectangle is relative to the window, so the window's screen position is added.
    // Halving top plus bottom gives the button's middle height: 4 and 20 give 12.
    return screen_.pixel(window_.left + static_cast<int>(help.right) + 10,
                         window_.top + static_cast<int>(help.top + help.bottom) / 2);
}

// Gives the zero-based indexes of the cells with exactly this colour, in ascending order, or an
// empty list when there are none.
std::vector<int> cellsOf(const std::vector<Rgb>& cells, const Rgb& colour) {
    std::vector<int> out;
    for (size_t c = 0; c < cells.size(); ++c) {
        if (cells[c] == colour) out.push_back(static_cast<int>(c));
    }
    return out;
}

}  // namespace e2e
