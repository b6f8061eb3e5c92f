// The game window's input: the keys pressed on it, the pointer's buttons and
// moves on it, and touches, each handed to the game.
'use strict';

Pendlik.input = (() => {
    const I = {};
    const {window: win, strip} = Pendlik.canvas;
    const game = Pendlik.game;
    // The game takes points in the display's pixels.
    const display = (...css) => css.map(Pendlik.canvas.toDisplay);

    // The game's keys: those pressed with the focus on the strip (or nowhere
    // in particular) and used by nothing else. A key reaches the game as its
    // name, its text's first character and its Ctrl, Alt and Meta.
    document.addEventListener('keydown', (e) => {
        if (e.defaultPrevented || Pendlik.menu.isOpen() || !Pendlik.canvas.shown()) return;
        if (e.target !== strip && e.target !== document.body && e.target !== document) return;
        const N = Pendlik.numbers;
        const name = e.key === 'Enter' ? N.enterKey : e.key === 'Escape' ? N.escapeKey
            : e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey) ? N.menuKey : N.otherKey;
        const text = e.key.length === 1 ? e.key.charCodeAt(0) : 0;
        if (name === N.otherKey && !text) return;
        // Only a key the game uses is taken from the browser; Ctrl, Alt and
        // Meta chords stay its own.
        const chord = [name, text, e.ctrlKey, e.altKey, e.metaKey];
        if (!game('takes_key', ...chord)) return;
        e.preventDefault();
        game('key', ...chord, e.timeStamp, e.repeat ? 1 : 0);
    });
    win.addEventListener('contextmenu', (e) => e.preventDefault());

    // The pointer's events, in CSS pixels of the window and of the page; a
    // press in hand keeps them coming from outside the window. A release
    // counts only for a press made on the strip since the last modal window
    // opened. (The page reports the first button down and the last one up of
    // a chord.) The buttons are the page's own numbers (MouseEvent.button).
    let held = null;  // the pointer of the press in hand
    strip.addEventListener('pointerdown', (e) => {
        if (e.pointerType === 'touch') return;
        e.preventDefault();
        if (Pendlik.dialogs.modalOpen()) return;
        strip.focus();
        held = e.pointerId;
        strip.setPointerCapture(e.pointerId);
        game('pointer_press', e.button, ...display(e.offsetX, e.offsetY));
    });
    strip.addEventListener('pointermove', (e) => {
        if (e.pointerType === 'touch') return;
        const shape = game('pointer_move', ...display(e.offsetX, e.offsetY, e.clientX, e.clientY));
        strip.style.cursor = shape === Pendlik.numbers.moveShape ? 'move' : 'default';
    });
    strip.addEventListener('pointerup', (e) => {
        if (e.pointerType === 'touch' || held !== e.pointerId) return;
        held = null;
        game('pointer_release', e.button, ...display(e.offsetX, e.offsetY, e.clientX, e.clientY));
    });
    strip.addEventListener('pointercancel', () => {
        held = null;
        game('pointer_lost');
    });
    strip.addEventListener('lostpointercapture', (e) => {
        if (e.buttons) {
            held = null;
            game('pointer_lost');
        }
    });

    // A finger on the strip: the game tells a tap (Enter, or the help on
    // "?") from a swipe (a drag from the strip) and a long press (the menu),
    // which it hears of from this timer.
    let touch = null;
    strip.addEventListener('pointerdown', (e) => {
        if (e.pointerType !== 'touch' || touch || Pendlik.dialogs.modalOpen()) return;
        e.preventDefault();
        strip.focus();
        strip.setPointerCapture(e.pointerId);
        touch = {id: e.pointerId,
                 timer: setTimeout(() => game('touch_held'), Pendlik.numbers.longPressMs)};
        game('touch_down', ...display(e.offsetX, e.offsetY, e.clientX, e.clientY));
    });
    strip.addEventListener('pointermove', (e) => {
        if (touch && e.pointerId === touch.id) game('touch_move', ...display(e.clientX, e.clientY));
    });
    strip.addEventListener('pointerup', (e) => {
        if (!touch || e.pointerId !== touch.id) return;
        clearTimeout(touch.timer);
        touch = null;
        game('touch_up', ...display(e.clientX, e.clientY), e.timeStamp);
    });
    strip.addEventListener('pointercancel', (e) => {
        if (!touch || e.pointerId !== touch.id) return;
        clearTimeout(touch.timer);
        touch = null;
        game('pointer_lost');
    });

    // A modal window opens: the press in hand ends without effect.
    I.endPresses = () => {
        if (touch) clearTimeout(touch.timer);
        touch = null;
        if (held !== null && strip.hasPointerCapture(held)) strip.releasePointerCapture(held);
        held = null;
    };
    return I;
})();
