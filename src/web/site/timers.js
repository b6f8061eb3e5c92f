// The game's timers: the page's setInterval, each tick reaching the game as
// pendlik_timer(id).
'use strict';

Pendlik.timers = (() => {
    const T = {};
    const live = new Map();  // the program's timer id → the interval's handle

    // Called by the program at any time: timer `id` ticks every `ms`
    // milliseconds from now on; one already running starts its period anew.
    T.start = (id, ms) => {
        clearInterval(live.get(id));
        live.set(id, setInterval(() => Pendlik.game('timer', id), ms));
    };
    // Called by the program at any time: timer `id` ticks no more (one not
    // running stays so).
    T.stop = (id) => {
        clearInterval(live.get(id));
        live.delete(id);
    };
    // Every timer stops: the game cannot go on.
    T.stopAll = () => {
        for (const id of live.keys()) T.stop(id);
    };
    return T;
})();
