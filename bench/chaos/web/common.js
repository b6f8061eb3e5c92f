// What every part of the random player in the browser uses: its dice, the error of a broken
// promise, and waiting.
'use strict';

// mulberry32: small, fast and the same on every machine for a seed.
function dice(seed) {
    let a = seed >>> 0;
    const next = () => {
        a = (a + 0x6d2b79f5) >>> 0;
        let t = a;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
    return {
        next,
        below: (n) => Math.floor(next() * n),
        pick: (list) => list[Math.floor(next() * list.length)],
        chance: (p) => next() < p,
        weighted(table) {
            let r = next() * table.reduce((sum, row) => sum + row.weight, 0);
            for (const row of table)
                if ((r -= row.weight) < 0) return row;
            return table[table.length - 1];
        },
    };
}

class Broken extends Error {}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// Waits until `fn` holds in the page, asking every 50 ms (unless told otherwise) rather than at
// each of its frames, which a tab in the background never draws.
const until = (page, fn, options = {}, ...args) =>
    page.waitForFunction(fn, {polling: 50, ...options}, ...args);

module.exports = {
    dice,
    Broken,
    sleep,
    until
};
