// The page's life around the game: its start, which of its windows is
// active, the game's end, the page going away and coming back, and a game
// that could not start.
'use strict';

Pendlik.life = (() => {
    const L = {};
    const {canvas, dialogs, menu, timers} = Pendlik;

    // The game window is active while the focus is on it (or nowhere in
    // particular); a dialog of the game while the focus is in it. The page
    // as a whole is active while it has the focus and is shown, reported
    // after the window of the same switch.
    let activeWindow = null;
    let pageActive = null;
    function reportWindow() {
        if (!canvas.shown()) return;
        const dialog = dialogs.windowOf(document.activeElement);
        const window = dialog === undefined ? Pendlik.numbers.gameWindow : dialog;
        if (window === activeWindow) return;
        activeWindow = window;
        Pendlik.game('window_activated', window);
    }
    function reportPage() {
        const active = document.hasFocus() && document.visibilityState === 'visible';
        if (active === pageActive || !canvas.shown()) return;
        pageActive = active;
        Pendlik.game('page_active', active ? 1 : 0);
    }
    document.addEventListener('focusin', () => {
        reportWindow();
        setTimeout(reportPage);
    });
    // The focus leaving a dialog for nothing (it closed) goes back to the game.
    document.addEventListener('focusout', () => {
        setTimeout(() => {
            if (document.activeElement === document.body && canvas.shown()) canvas.focus();
            reportWindow();
        });
    });
    window.addEventListener('blur', () => setTimeout(reportPage));
    window.addEventListener('focus', () => setTimeout(reportPage));
    document.addEventListener('visibilitychange', () => setTimeout(reportPage));

    // Once the program has started: the game learns which window is active.
    function started() {
        Pendlik.running();
        reportWindow();
        reportPage();
    }

    // Called by the program once, as the game ends (not as the page goes
    // away): the window and its dialogs go, and the page says `text` and
    // offers a button, `again`, to start anew.
    L.ended = (text, again) => {
        dialogs.closeAll();
        menu.close(false);
        canvas.hide();
        const ended = document.getElementById('ended');
        ended.querySelector('p').textContent = text;
        const button = document.getElementById('again');
        button.textContent = again;
        ended.hidden = false;
        button.focus();
    };
    document.getElementById('again').addEventListener('click', () => location.reload());

    // The page goes away, or into the browser's back/forward cache, which
    // may drop it later without a word: the game closes as any close does,
    // its place written. A page brought back from that cache starts afresh,
    // as the game started again.
    window.addEventListener('pagehide', () => {
        menu.close(false);
        if (!canvas.shown()) return;
        Pendlik.game('page_closing');
        Pendlik.leave();
        canvas.hide();  // a page brought back shows no frozen strip meanwhile
    });
    window.addEventListener('pageshow', (e) => {
        if (e.persisted && Pendlik.hasLeft()) location.reload();
    });

    // The module could not load or start (or stopped): the page says so
    // (Pendlik.fail), the game's timers, dialogs and menu gone.
    Pendlik.onFail(() => {
        timers.stopAll();
        dialogs.closeAll();
        menu.close(false);
        canvas.hide();
    });

    // Installed as an app and played offline; not from disk, where a browser
    // keeps no service worker.
    if ('serviceWorker' in navigator && location.protocol !== 'file:') {
        window.addEventListener('load', () => {
            navigator.serviceWorker.register('sw.js').catch(() => {});
        });
    }

    L.module = {
        postRun: [started],
        onAbort: Pendlik.fail,
    };
    return L;
})();

// The program's module (pendlik.js) starts from this.
var Module = Pendlik.life.module;
