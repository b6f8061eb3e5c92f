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
    const duringModal = new Set(['timer', 'window_activated', 'page_active', 'page_closing',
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
})();
