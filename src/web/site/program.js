// The page's way into the game, shared by the page's scripts: the namespace
// Pendlik that each of them fills (timers.js, canvas.js, menu.js, dialogs.js,
// input.js, life.js), the one gate every call into the game passes, and the
// numbers the program names for the page. The game itself is the core,
// compiled to WebAssembly (pendlik.js and pendlik.wasm); its calls into the
// page arrive in these scripts through the program's page library.
'use strict';

const Pendlik = {};

(() => {
    const P = Pendlik;

    // The numbers the program and the page pass each other (the keys' names,
    // the pointer's buttons and shapes, the game window's id), by the
    // program's names for them: {enterKey: …, rightButton: …, …}.
    P.numbers = null;

    // Called by the program once, before the game starts: `numbers` is the
    // object P.numbers holds from then on. Returns nothing.
    P.setNumbers = (numbers) => {
        P.numbers = Object.freeze(numbers);
    };

    // Every call of the page into the game passes here: P.game('key', …)
    // calls the program's pendlik_key(…) and gives what it returns. While a
    // modal window of the game is open, or its modal call still waits to go
    // on (the module is suspended until the dialog closes), only the timers'
    // ticks, the activation reports, the page going away and the open
    // dialog's own calls enter it; the rest changes nothing and gives
    // undefined. After the page went away (P.leave()) nothing enters.
    let left = false;
    const duringModal = new Set(['timer', 'window_activated', 'page_active', 'after_events',
                                 'page_closing',
                                 'repaint_all', 'settings_ok', 'scale_accepts', 'scale_step',
                                 'name_edited', 'settings_refused', 'view_resized',
                                 'dpi_changed', 'window_key']);
    P.game = (name, ...args) => {
        if (left || (P.dialogs.modalOpen() && !duringModal.has(name))) return undefined;
        return Module['_pendlik_' + name](...args);
    };
    P.leave = () => {
        left = true;
    };
    P.hasLeft = () => left;

    // The game could not load or start, or stopped: the page says so in words
    // of its own, as the game's may never have arrived, with the advice for a
    // page opened from disk where that differs. What runs is stopped by the
    // parts of the page that started it (each gives onFail() how); a stop
    // that needs a part which never arrived fails alone.
    const stops = [];
    P.onFail = (stop) => stops.push(stop);
    P.fail = () => {
        if (left) return;
        left = true;
        for (const stop of stops) {
            try {
                stop();
            } catch (e) {
                // that part is missing: nothing of it runs
            }
        }
        document.getElementById('game').hidden = true;
        document.getElementById('ended').hidden = true;
        const failed = document.getElementById('failed');
        const advice = failed.querySelector('p');
        if (location.protocol === 'file:') advice.textContent = advice.dataset.fromDisk;
        failed.hidden = false;
    };
    // Until the game runs, a script of the page that did not arrive or threw,
    // or a load that broke off (its WebAssembly not fetched) means it cannot.
    // Later only a script that did not arrive does: the game's own failures
    // show in its error box.
    let running = false;
    P.running = () => {
        running = true;
    };
    window.addEventListener('error', (e) => {
        if (e.target instanceof HTMLScriptElement || (e instanceof ErrorEvent && !running)) {
            P.fail();
        }
    }, true);
    window.addEventListener('unhandledrejection', () => {
        if (!running) P.fail();
    });
})();
