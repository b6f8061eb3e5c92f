// What the random player does as a player: keys, clicks, drags, menu lines, typing and pasting,
// waits, and games played through to a name in the table.
'use strict';
const {Broken, sleep, until} = require('./common');

class Moves {
    async pointAnywhere() {
        const targets = await this.page.evaluate(() => window.__chaos.targets());
        const look = await this.look();
        const r = this.roll;
        if (targets.length && r.chance(0.5)) {
            const t = r.pick(targets);
            return {x: t.left + r.next() * t.width, y: t.top + r.next() * t.height};
        }
        if (look.game && r.chance(0.6)) {
            const b = look.game.box;
            return {x: b.left + r.next() * b.width, y: b.top + r.next() * b.height};
        }
        return {x: r.below(1024), y: r.below(768)};
    }

    async key() {
        const r = this.roll;
        const keys = [
            'Enter', 'Enter', 'Escape', 'Tab', 'p', ' ', 'ContextMenu', 'ArrowDown', 'ArrowUp',
            'F10', r.pick('abcdefghijklmnopqrstuvwxyz0123456789'.split(''))
        ];
        const key = r.pick(keys);
        const mods = r.chance(0.3) ? [r.pick(['Shift', 'Control', 'Alt', 'Meta'])] : [];
        const repeat = r.chance(0.1) ? 2 + r.below(8) : 1;
        this.note(`key ${mods.concat(key).join('+')}${repeat > 1 ? ' ×' + repeat : ''}`);
        for (const m of mods) await this.page.keyboard.down(m);
        for (let i = 0; i < repeat; ++i) await this.page.keyboard.press(key);
        for (const m of mods.reverse()) await this.page.keyboard.up(m);
    }

    async click() {
        const at = await this.pointAnywhere();
        const button =
            this.roll
                .weighted(
                    [{weight: 6, b: 'left'}, {weight: 3, b: 'right'}, {weight: 1, b: 'middle'}])
                .b;
        const count = this.roll.chance(0.1) ? 2 : 1;
        this.note(`click ${button}${count > 1 ? ' double' : ''} at ${at.x | 0},${at.y | 0}`);
        await this.page.mouse.click(at.x, at.y, {button, count});
    }

    async drag() {
        const from = await this.pointAnywhere();
        const to = {x: this.roll.below(1024), y: this.roll.below(768)};
        const button = this.roll.pick(['left', 'left', 'right', 'middle']);
        this.note(`drag ${button} ${from.x | 0},${from.y | 0} → ${to.x},${to.y}`);
        await this.page.mouse.move(from.x, from.y);
        await this.page.mouse.down({button});
        await this.page.mouse.move(to.x, to.y, {steps: 1 + this.roll.below(8)});
        await this.page.mouse.up({button});
    }

    async menuLine() {
        const look = await this.look();
        if (!look.menu && look.game) {
            const b = look.game.box;
            await this.page.mouse.click(
                b.left + b.width * (0.2 + 0.7 * this.roll.next()), b.top + 4, {button: 'right'});
        }
        const count = await this.page.evaluate(
            () => document.querySelectorAll('#menu:not([hidden]) .item').length);
        if (!count) return;
        const k = this.roll.below(count);
        this.note(`menu line ${k + 1}`);
        await this.clickLine(this.page, k);
    }

    // Clicks the middle of a line of the open menu with the mouse. (Puppeteer's own click on an
    // element waits for the page to draw a frame first, which a tab in the background never
    // does: it would wait for ever.)
    async clickLine(page, k) {
        const r = await page.evaluate((at) => {
            const item = document.querySelectorAll('#menu:not([hidden]) .item')[at];
            if (!item) return null;
            const b = item.getBoundingClientRect();
            return {x: b.left + b.width / 2, y: b.top + b.height / 2};
        }, k);
        if (!r) return false;
        await page.mouse.click(r.x, r.y);
        return true;
    }

    async type() {
        const r = this.roll;
        const letters = 'abcdefghijklmnopqrstuvwxyzáčďéěíňóřšťúůýž ŽĚŠ0123456789-+.,';
        let text = '';
        for (let n = 1 + r.below(16); n > 0; --n) text += r.pick(letters.split(''));
        // The ended game's page has nothing to type into, and a space there presses "Hrát
        // znovu": the browser never answers the text sent on to the page it is leaving, and
        // every input after it waits for that answer. Keys are pressed there one at a time.
        if ((await this.look()).ended) return;
        if (r.chance(0.5)) {
            this.note(`type "${text}"`);
            await this.page.keyboard.type(text);
        } else {
            if (r.chance(0.2)) text += '\u0000' + text;
            this.note(`paste "${text.replace('\u0000', '\\0')}"`);
            await this.cdp.send('Input.insertText', {text});
        }
    }

    // A tab that a help link opened (a click on its web address) is closed, as a player would,
    // and the game's tab is in front again: a tab in the background is not what the player sees.
    async closeLinkTabs() {
        const opened = (await this.context.pages()).filter((p) => p !== this.page);
        if (!opened.length) return;
        this.note(`the tab a link opened closed (${opened.map((p) => p.url()).join(', ')})`);
        this.counts.linkTabs += opened.length;
        for (const p of opened) await p.close().catch(() => {});
        await this.page.bringToFront();
    }

    // A line of the context menu opened near the strip's right end (0 pause, 1 new game,
    // 2 settings, 3 table, 4 help, 5 quit); whether it was there to click.
    async menuItem(page, box, line) {
        const at = await this.stripFree(page, box);
        if (!at) return false;
        await page.mouse.click(at.x, at.y, {button: 'right'});
        const shown =
            await until(
                page, (k) => document.querySelectorAll('#menu:not([hidden]) .item').length > k,
                {timeout: 2000}, line)
                .catch(() => null);
        if (!shown) return false;
        return this.clickLine(page, line);
    }

    // A point of the strip's top edge that no window of the page covers (the help window may
    // lie over the strip), or null.
    async stripFree(page, box = null) {
        if (!box) {
            const look = await this.look(page);
            if (!look.game) return null;
            box = look.game.box;
        }
        return page.evaluate((b) => {
            const game = document.getElementById('game');
            for (let i = 0; i <= 20; ++i) {
                const x = b.left + b.width - 3 - i * (b.width - 6) / 20, y = b.top + 4;
                if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) continue;
                const hit = document.elementFromPoint(x, y);
                if (hit && game.contains(hit) && hit.id === 'strip') return {x, y};
            }
            return null;
        }, box);
    }

    // A cell size typed into the settings dialog, opened from the menu.
    async cellSize(page) {
        const look = await this.look(page);
        if (!look.game || look.modals.length) return;
        const size = this.roll.pick([1, 2, 3, 5, 7, 10, 10, 16, 24, 32, 48]);
        this.note(`cell size ${size} from the settings dialog`);
        const b = look.game.box;
        if (!await this.menuItem(page, b, 2)) return;
        const open =
            await until(
                page, () => window.__chaos.modals().some((m) => /^Nastavení/.test(m.caption)),
                {timeout: 3000})
                .catch(() => null);
        if (!open) return;
        await page.keyboard.down('Control');
        await page.keyboard.press('a');
        await page.keyboard.up('Control');
        await page.keyboard.type(String(size));
        await page.keyboard.press('Enter');
        await until(page, () => !window.__chaos.modals().length, {timeout: 3000}).catch(() => {});
    }

    // Plays a game to a score of one or more and names it, when the page lets it: no window
    // open, the game shown and running. A game that cannot be brought there is left alone.
    // The named row has to be in the table shown and in the store with the game's score.
    // `beside`: the rows saved before another tab began to play beside this one, else null for
    // the only tab, which may set a cell size, open the help and lower the table.
    async playAndName(page = this.page, beside = null) {
        const alone = !beside;
        let look = await this.look(page);
        if (look.ended) {
            const again = await page
                              .evaluate(() => {
                                  const b =
                                      document.getElementById('again').getBoundingClientRect();
                                  return {x: b.left + b.width / 2, y: b.top + b.height / 2};
                              })
                              .catch(() => null);
            if (again) await page.mouse.click(again.x, again.y);
            await this.settle(page);
        }
        for (let i = 0; i < 5; ++i) {
            const now = await this.look(page);
            if (!now.modals.length && !now.menu) break;
            await page.keyboard.press(now.menu ? 'Escape' : 'Enter');
            await sleep(100);
        }
        const hits =
            1 + this.roll.weighted([{weight: 6, n: 0}, {weight: 3, n: 1}, {weight: 1, n: 2}]).n;
        if (alone) {
            await this.makeRoom(hits);
            if (this.roll.chance(0.2)) await this.cellSize(page);
            look = await this.look(page);
            if (this.roll.chance(0.15) && !look.open.some((c) => /^Nápověda/.test(c)) &&
                look.game && !look.modals.length) {
                this.note('help opened to play beside it');
                await this.menuItem(page, look.game.box, 4);
            }
        }
        if (alone && !await this.stripFree(page)) {
            // The help window over the strip: dragged by its caption above or below the strip,
            // or closed with its close button where it can go neither way.
            const help = await page.evaluate(() => {
                const d = [...document.querySelectorAll('dialog[open]')].find(
                    (e) =>
                        /^Nápověda/.test((e.querySelector('.caption span') || {}).textContent));
                if (!d) return null;
                const rect = (e) => {
                    const b = e.getBoundingClientRect();
                    return {left: b.left, top: b.top, width: b.width, height: b.height};
                };
                const close = d.querySelector('[aria-label="Zavřít"]');
                return {
                    box: rect(d),
                    caption: rect(d.querySelector('.caption')),
                    close: close && rect(close),
                    strip: rect(document.getElementById('game')),
                    height: innerHeight
                };
            });
            if (help) {
                const {box, caption, strip} = help;
                const above = strip.top - 4 - box.height, below = strip.top + strip.height + 4;
                // Below the strip it may reach past the page's bottom, its caption in view.
                const top = above >= 0                    ? above :
                    below + caption.height <= help.height ? below :
                                                            null;
                if (top !== null) {
                    this.note('the help window dragged off the strip');
                    const x = caption.left + 40, y = caption.top + caption.height / 2;
                    await page.mouse.move(x, y);
                    await page.mouse.down();
                    await page.mouse.move(x, y + (top - box.top), {steps: 5});
                    await page.mouse.up();
                } else if (help.close) {
                    this.note('the help window over the strip closed');
                    await page.mouse.click(
                        help.close.left + help.close.width / 2,
                        help.close.top + help.close.height / 2);
                }
            }
        }
        const ready = await this.look(page);
        if (ready.modals.length || ready.ended || !ready.game || !ready.game.cells) return;
        this.note(
            `play ${hits} hits, then a miss, at ${ready.game.cells.length ? '' : 'no '}` +
            `cells of ${((ready.game.box.width - 2) / 21) | 0} px`);
        // "Nová hra" from the menu: a game from 0 points, whatever went on before.
        const b = ready.game.box;
        if (!await this.menuItem(page, b, 1)) return;
        await page.evaluate(() => document.getElementById('strip').focus());
        const on = (k) => until(page, (at) => {
            const g = window.__chaos.game();
            return g && g.cells[at] === 'B' && !window.__chaos.modals().length;
        }, {timeout: 20000, polling: 1}, k);
        let made = 0;
        try {
            for (let i = 0; i < hits; ++i) {
                await on(10);
                await page.keyboard.press('Enter');  // a hit, most of the time
                await until(page, () => {
                    const g = window.__chaos.game();
                    return !g || g.cells[10] !== 'B' || window.__chaos.modals().length;
                }, {timeout: 5000, polling: 1});
                if ((await this.look(page)).modals.length) break;
                ++made;
            }
            if (made === hits) {
                await on(3);
                await page.keyboard.press('Enter');  // a miss
            }
            await until(page, () => window.__chaos.modals().some((m) => m.box), {timeout: 10000});
            await page.keyboard.press('Enter');  // the end box
            if (!made) return;
            await until(
                page, () => window.__chaos.open().includes('Zadejte jméno'), {timeout: 5000});
        } catch (e) {
            if (e instanceof Broken) throw e;
            // The page went elsewhere meanwhile (a paused round, a miss): no game.
            // What the page showed then, and who held or waited for the table's lock.
            const state =
                await page
                    .evaluate(async () => ({
                                  open: window.__chaos.open(),
                                  ended: window.__chaos.ended(),
                                  locks: navigator.locks ? await navigator.locks.query() : null,
                              }))
                    .catch(() => null);
            this.note(
                `no game to name after ${made} hits: ${String(e.message).split('\n')[0]}` +
                ` ${JSON.stringify(state)}`);
            return;
        }
        const name = `H${++this.named}`;
        const scoreText = await page.evaluate(
            () => [...document.querySelectorAll('dialog[open]')]
                      .map((d) => d.textContent)
                      .join(' '));
        await page.keyboard.press('Control+A').catch(() => {});
        await page.keyboard.type(name);
        await page.keyboard.press('Enter');
        await until(page, () => window.__chaos.table(), {timeout: 10000});
        const rows = await page.evaluate(() => window.__chaos.table());
        const mine = rows.find((r) => r.name === name);
        if (!mine)
            this.fail(`the table after ${name} lacks it: ${JSON.stringify(rows)} ${scoreText}`);
        if (mine.score !== made) {
            this.fail(`${name} made ${made} points, but the table shows ${mine.score}`);
        }
        const stored = await page.evaluate(() => window.__chaos.stored());
        const kept = stored.rows.find((r) => r.name === name);
        // Only a row another tab saved at the same time may have pushed it out since.
        const pushedOut = !kept && stored.rows[9].score >= made;
        if ((!kept && !pushedOut) || (kept && kept.score !== made)) {
            this.fail(
                `the store after ${name} (${made} points) holds ` +
                `${JSON.stringify(stored.rows)}`);
        }
        // A tab saving beside another shows the table as its own save left it: the other's row
        // may come later, so it is held only to the rows saved before both began.
        this.checkTable(rows, beside || this.saved);
        this.saved.push(mine);
        ++this.counts.saves;
        this.note(`saved ${name} ${mine.score}`);
        await page.keyboard.press('Enter');
    }

    async wait() {
        const ms = this.roll.below(600);
        this.note(`wait ${ms} ms`);
        await sleep(ms);
    }
}

module.exports = {Moves};
