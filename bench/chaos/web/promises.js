// The promises the random player holds the page to, checked after every action: no error,
// nothing passes an open modal window, the strip dark behind one, no row lost, the game answers
// after Back; and the page's memory sampled.
'use strict';
const {sleep, until} = require('./common');

class Promises {
    async check(before, after) {
        if (this.faults.length) this.fail(this.faults[0]);
        const {modals} = after;
        const stacked = modals.length > 1 &&
            !(modals.length === 2 && modals.filter((m) => m.box && m.error).length === 1 &&
              modals.some((m) => /^Nastavení/.test(m.caption)));
        if (stacked) this.fail(`modal windows stacked: ${JSON.stringify(modals)}`);
        if (modals.length && after.game && after.game.background !== 'K') {
            // A repaint may be on its way: look once more.
            await sleep(300);
            const again = await this.look();
            if (again.modals.length && again.game && again.game.background === 'W') {
                this.fail(`the strip is white behind ${again.modals[0].caption}`);
            }
        }
        if (before && before.modals.length) {
            const closed = after.modals.length < before.modals.length ||
                before.modals[0].caption !== (after.modals[0] || {}).caption;
            const reached = (after.ended && !before.ended) || (after.menu && !before.menu) ||
                after.open.filter((c) => /^Nápověda/.test(c)).length >
                    before.open.filter((c) => /^Nápověda/.test(c)).length;
            if (reached && !closed) {
                this.fail(`input passed ${before.modals[0].caption}: ${JSON.stringify(after)}`);
            }
        }
        if (after.table) this.checkTable(after.table);
    }

    // Every row in `saved` is in the table's `rows`, or pushed out by higher scores.
    checkTable(rows, saved = this.saved) {
        for (const row of saved) {
            if (rows.some((r) => r.name === row.name && r.score === row.score)) continue;
            // A new row takes the last row's place and rises past lower scores only: a row may
            // go once the last row holds as many points as it, an older equal score staying.
            const pushedOut = rows.length === 10 && rows[9].score >= row.score &&
                !rows.some((r) => r.name === row.name);
            if (!pushedOut) {
                this.fail(`the row ${row.name} ${row.score} is gone: ${JSON.stringify(rows)}`);
            }
        }
    }

    // Whether the runner or the countdown moves: cells sampled for a while, longer than the
    // countdown's one-second step.
    async moving() {
        const seen = new Set();
        for (let i = 0; i < 14; ++i) {
            const game = await this.page.evaluate(() => window.__chaos.game());
            if (!game || !game.cells) return null;
            seen.add(game.cells.replace(/K/g, 'W'));
            await sleep(100);
        }
        return seen.size > 1;
    }

    // The game that came back answers: its menu opens on the strip, unless a window of the
    // game is open or the game has ended.
    async answers() {
        const look = await this.look();
        if (!look.game || look.ended || look.modals.length || look.menu) return;
        // Near the strip's top right corner, on the part of it inside the page.
        const b = look.game.box;
        const view = await this.page.evaluate(() => [innerWidth, innerHeight]);
        const within = (v, low, high) => Math.max(low, Math.min(v, high));
        const x = within(
            b.left + b.width - 6, Math.max(b.left, 0) + 1, Math.min(b.left + b.width, view[0]) - 2);
        const y =
            within(b.top + 4, Math.max(b.top, 0) + 1, Math.min(b.top + b.height, view[1]) - 2);
        await this.page.mouse.click(x, y, {button: 'right'});
        const opened =
            await until(
                this.page, () => window.__chaos.menuOpen() || window.__chaos.modals().length,
                {timeout: 3000})
                .catch(() => null);
        if (!opened) this.fail('the game does not answer after Back: no menu on the strip');
        await this.page.keyboard.press('Escape');
    }

    async sampleMemory() {
        await this.cdp.send('HeapProfiler.collectGarbage').catch(() => {});
        const heap = await this.cdp.send('Runtime.getHeapUsage');
        const wasm = await this.page.evaluate(
            () => (window.Module && Module.HEAPU8 ? Module.HEAPU8.length : 0));
        this.memory.push({at: Date.now(), js: heap.usedSize, wasm});
    }
}

module.exports = {Promises};
