// The game window: an element of the page holding the canvas the game paints
// on, placed in the page as a window on the screen.
'use strict';

Pendlik.canvas = (() => {
    const C = {};
    const win = document.getElementById('game');
    const strip = document.getElementById('strip');
    const ctx = strip.getContext('2d', {alpha: false});
    let width = 0, height = 0;  // the window's, in the display's pixels
    C.window = win;
    C.strip = strip;

    // The program works in the display's pixels, as on a desktop at the same
    // scale (the zoom times the display's own ratio), so that the window, its
    // frame and every cell fall on whole pixels of the display; the page lays
    // out in CSS pixels, `ratio()` display pixels each. These convert.
    const ratio = () => window.devicePixelRatio || 1;
    C.ratio = ratio;
    C.toDisplay = (css) => Math.round(css * ratio());
    C.toCss = (pixels) => pixels / ratio();
    // The browser draws an element crisp only at a whole number of CSS pixels
    // that is also whole in the display's: a step of `grid()` display pixels
    // (5 at 125 %, 3 at 150 %, 1 at 100 % and 200 %). The window is placed on
    // it, and its canvas made up to it with the page's own colour.
    function grid() {
        const r = ratio();
        for (let q = 1; q <= 16; ++q) {
            if (Math.abs(q * r - Math.round(q * r)) < 1e-6) return Math.round(q * r);
        }
        return 1;  // no such step: as near as the browser draws
    }
    const upToGrid = (pixels) => Math.ceil(pixels / grid()) * grid();

    // The canvas's backing store is the window's size in the display's
    // pixels made up to the grid, its CSS size that much less.
    let laidOutAt = 0;  // the ratio the game last laid itself out at
    function sizeCanvas() {
        laidOutAt = ratio();
        strip.width = Math.max(1, upToGrid(width));
        strip.height = Math.max(1, upToGrid(height));
        for (const el of [win, strip]) {
            el.style.width = C.toCss(strip.width) + 'px';
            el.style.height = C.toCss(strip.height) + 'px';
        }
        ctx.fillStyle = getComputedStyle(document.body).backgroundColor;
        ctx.fillRect(0, 0, strip.width, strip.height);
    }
    // Called by the program: the window is `w` × `h` display pixels. The
    // canvas is made anew, blank; the program paints it all next.
    C.setSize = (w, h) => {
        width = w;
        height = h;
        sizeCanvas();
    };
    // A new zoom or display: the game lays itself out for the new scale
    // (pendlik_dpi_changed), which sizes and paints the canvas anew. A zoom
    // also resizes the page, which is heard of where the ratio's own change
    // is not.
    function rescale() {
        if (width && ratio() !== laidOutAt) Pendlik.game('dpi_changed');
    }
    function watchPixelRatio() {
        const query = matchMedia(`(resolution: ${ratio()}dppx)`);
        query.addEventListener('change', () => {
            rescale();
            watchPixelRatio();
        }, {once: true});
    }
    watchPixelRatio();
    // A smaller page must not leave the game out of reach.
    window.addEventListener('resize', () => {
        rescale();
        if (width) Pendlik.game('view_resized');
    });

    // Called by the program while it paints: the rectangle of the window from
    // (left, top) to (right, bottom), display pixels with right and bottom
    // excluded, filled with `colour` (a CSS colour).
    C.fill = (left, top, right, bottom, colour) => {
        ctx.fillStyle = colour;
        ctx.fillRect(left, top, right - left, bottom - top);
    };
    // Called by the program while it paints: `text` centred in the rectangle
    // (as fill() takes it) in `colour`, cut to the rectangle, in 11 CSS
    // pixels' worth of the display's.
    C.caption = (left, top, right, bottom, text, colour) => {
        ctx.save();
        ctx.beginPath();
        ctx.rect(left, top, right - left, bottom - top);
        ctx.clip();
        ctx.fillStyle = colour;
        ctx.font = `${Math.round(11 * ratio())}px sans-serif`;
        ctx.textAlign = 'center';
        ctx.textBaseline = 'middle';
        ctx.fillText(text, (left + right) / 2, (top + bottom) / 2);
        ctx.restore();
    };
    // Called by the program at any time: the window's top left corner goes to
    // (x, y), display pixels of the page, or the nearest point of the grid.
    C.move = (x, y) => {
        const step = grid();
        win.style.left = C.toCss(Math.round(x / step) * step) + 'px';
        win.style.top = C.toCss(Math.round(y / step) * step) + 'px';
    };
    // Called by the program at any time: where the window's top left corner
    // is in the page (display pixels).
    C.left = () => C.toDisplay(parseFloat(win.style.left) || 0);
    C.top = () => C.toDisplay(parseFloat(win.style.top) || 0);
    // Called by the program once it has placed the window: it shows, with
    // the keyboard's focus; not once the game has failed or the page gone.
    C.show = () => {
        if (Pendlik.hasLeft()) return;
        win.hidden = false;
        strip.focus();
    };
    C.hide = () => {
        win.hidden = true;
    };
    C.shown = () => !win.hidden;
    // Called by the program whenever the game's state in words changes: the
    // canvas's name for a player who hears the page.
    C.describe = (words) => strip.setAttribute('aria-label', words);
    C.focus = () => strip.focus();
    // Called by the program at any time: the widest and tallest canvas the
    // browser can back, in display pixels (a larger one stays blank).
    C.largest = () => {
        const probe = document.createElement('canvas');
        for (const side of [65535, 32767, 16384, 8192, 4096]) {
            probe.width = side;
            probe.height = 1;
            const c = probe.getContext('2d');
            if (!c) continue;
            c.fillStyle = '#fff';
            c.fillRect(side - 1, 0, 1, 1);
            if (c.getImageData(side - 1, 0, 1, 1).data[3] === 255) {
                probe.width = probe.height = 0;
                return side;
            }
        }
        return 4096;
    };
    // The page's size in CSS pixels, the screen the window lives on; and
    // (called by the program at any time) in display pixels.
    C.cssViewWidth = () => document.documentElement.clientWidth;
    C.cssViewHeight = () => document.documentElement.clientHeight;
    C.viewWidth = () => Math.floor(C.cssViewWidth() * ratio());
    C.viewHeight = () => Math.floor(C.cssViewHeight() * ratio());
    return C;
})();
