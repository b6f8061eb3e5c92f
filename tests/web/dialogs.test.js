// The game's dialogs in a page as a player meets them: a click on their text
// changes nothing, their text is not selected, a link opens once, the help
// window's Tab order, the error box's icon, and a dialog always in reach.
'use strict';
const {test} = require('node:test');
const assert = require('node:assert/strict');
const {browserForTests, refuseStoreWrites} = require('./browser');
const play = require('./play');

const {WAIT, TABLE} = play;
const browser = browserForTests();
const HELP = 'Nápověda Pendlik 1.0';

// A page with the game in a browser context of its own, nothing stored.
async function openGame({refuseWrites = false} = {}) {
    const context = await browser.chromium.browser.createBrowserContext();
    browser.contexts.push(context);
    const page = await context.newPage();
    await page.evaluateOnNewDocument(play.cellReader);
    if (refuseWrites) await page.evaluateOnNewDocument(refuseStoreWrites, {all: true});
    await page.goto(browser.chromium.url);
    await page.bringToFront();
    await play.shown(page);
    return page;
}

// The middle of the open dialog's element that reads `text`, in page pixels.
async function centreOf(page, selector, text) {
    return page.evaluate((s, t) => {
        const el = [...document.querySelectorAll(`dialog[open] ${s}`)]
            .find((e) => e.textContent === t);
        const r = el.getBoundingClientRect();
        return {x: r.left + r.width / 2, y: r.top + r.height / 2};
    }, selector, text);
}

const focused = (page) => page.evaluate(() => {
    const el = document.activeElement;
    return el.tagName === 'TEXTAREA' ? 'text' : el.textContent;
});

// The open dialog's box as the page shows it.
const dialogBox = (page, caption) => page.evaluate((c) => {
    const d = [...document.querySelectorAll('dialog[open]')]
        .find((e) => e.querySelector('.caption span').textContent === c);
    const r = d.getBoundingClientRect();
    return {left: r.left, top: r.top, right: r.right, bottom: r.bottom};
}, caption);

test('a click on a dialog\'s text leaves Enter to its default button', async (t) => {
    for (const c of [
        {dialog: 'Nastavení', command: 'Nastavení...', text: 'Měřítko:'},
        {dialog: TABLE, command: 'Tabulka...', text: 'Jméno'},
        {dialog: HELP, command: 'Nápověda...', text: 'Pendlik 1.0, autoři: tým Pendlik',
         modeless: true},
    ]) {
        await t.test(c.dialog, async () => {
            const page = await openGame();
            await play.menuCommand(page, c.command);
            await play.waitDialog(page, c.dialog);
            const before = await focused(page);
            const at = await centreOf(page, '.label', c.text);
            await page.mouse.click(at.x, at.y);
            // The focus stays on the control that had it, as in a desktop dialog.
            assert.equal(await focused(page), before);
            if (c.modeless) return;  // the help window has no default button
            await page.keyboard.press('Enter');
            await play.noDialog(page);
        });
    }
});

test('a dialog\'s labels are not selected by a double click or a drag', async () => {
    const page = await openGame();
    await play.menuCommand(page, 'Tabulka...');
    await play.waitDialog(page, TABLE);
    const heading = await centreOf(page, '.label', 'Jméno');
    await page.mouse.click(heading.x, heading.y, {count: 2});
    assert.equal(await page.evaluate(() => String(window.getSelection())), '');
    const first = await centreOf(page, '.label', 'Pozice');
    const last = await centreOf(page, '.label', '10.');
    await page.mouse.move(first.x, first.y);
    await page.mouse.down();
    await page.mouse.move(last.x + 100, last.y, {steps: 5});
    await page.mouse.up();
    assert.equal(await page.evaluate(() => String(window.getSelection())), '');
});

test('a double click on a help link opens it once', async (t) => {
    for (const link of ['hra@example.org', 'http://pendlik.example.org']) {
        // The middle button's clicks come as auxclick, which the browser follows as well.
        for (const [button, event] of [['left', 'click'], ['middle', 'auxclick']]) {
            await t.test(`${link}, ${button} button`, async () => {
                const page = await openGame();
                await play.menuCommand(page, 'Nápověda...');
                await play.waitDialog(page, HELP);
                // Counts the clicks the browser follows (after the page's own handlers).
                await page.evaluate((type) => {
                    window.__followed = 0;
                    window.__clicks = 0;
                    for (const a of document.querySelectorAll('dialog[open] a')) {
                        a.addEventListener(type, (e) => {
                            ++window.__clicks;
                            if (!e.defaultPrevented) ++window.__followed;
                            e.preventDefault();  // the test goes nowhere
                        });
                    }
                }, event);
                const at = await centreOf(page, 'a', link);
                await page.mouse.click(at.x, at.y, {count: 2, button});
                await page.waitForFunction(() => window.__clicks === 2, {timeout: WAIT});
                assert.equal(await page.evaluate(() => window.__followed), 1);
            });
        }
    }
});

test('the help window\'s Tab order is its text, then "Zavřít"', async () => {
    const page = await openGame();
    await play.menuCommand(page, 'Nápověda...');
    await play.waitDialog(page, HELP);
    const seen = [await focused(page)];
    for (let i = 0; i < 3; ++i) {
        await page.keyboard.press('Tab');
        seen.push(await focused(page));
    }
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    seen.push(await focused(page));
    assert.deepEqual(seen, ['text', 'Zavřít', 'text', 'Zavřít', 'text']);
});

test('the error box shows its icon, drawn by the page, whatever fonts there are', async () => {
    const page = await openGame({refuseWrites: true});
    await play.menuCommand(page, 'Nastavení...');
    await play.waitDialog(page, 'Nastavení');
    await page.keyboard.type('20');
    await page.keyboard.press('Enter');
    await play.waitDialog(page, 'Pendlik');
    const box = await dialogBox(page, 'Pendlik');
    const shot = await page.screenshot({
        encoding: 'base64',
        clip: {x: box.left, y: box.top, width: box.right - box.left, height: box.bottom - box.top},
    });
    // The icon's red disc, read from the box's pixels (on a blank page: the game's
    // policy loads no picture from data): at least a disc 24 pixels across.
    const blank = await page.browserContext().newPage();
    const red = await blank.evaluate(async (png) => {
        const picture = new Image();
        picture.src = 'data:image/png;base64,' + png;
        await picture.decode();
        const c = new OffscreenCanvas(picture.width, picture.height);
        const ctx = c.getContext('2d');
        ctx.drawImage(picture, 0, 0);
        const d = ctx.getImageData(0, 0, c.width, c.height).data;
        let n = 0;
        for (let i = 0; i < d.length; i += 4) {
            if (d[i] > 150 && d[i + 1] < 80 && d[i + 2] < 80) ++n;
        }
        return n;
    }, shot);
    await blank.close();
    assert.ok(red >= Math.PI * 12 * 12 * 0.6, `${red} red pixels`);
});

test('a dialog cannot be dragged wholly off the page, and comes back by its caption',
     async (t) => {
    for (const [name, dx, dy] of [['up and left', -3000, -3000], ['down and right', 3000, 3000],
                                  ['left', -3000, 0], ['down', 0, 3000]]) {
        await t.test(name, async () => {
            const page = await openGame();
            await play.menuCommand(page, 'Tabulka...');
            await play.waitDialog(page, TABLE);
            const start = await centreOf(page, '.caption span', TABLE);
            await page.mouse.move(start.x, start.y);
            await page.mouse.down();
            await page.mouse.move(start.x + dx, start.y + dy, {steps: 6});
            await page.mouse.up();
            const view = await page.evaluate(() => ({
                width: document.documentElement.clientWidth,
                height: document.documentElement.clientHeight,
            }));
            const box = await dialogBox(page, TABLE);
            // Its caption stays inside the page, enough of it to be taken again.
            const bar = await page.evaluate(() => {
                const r = document.querySelector('dialog[open] .caption').getBoundingClientRect();
                return {left: r.left, top: r.top, right: r.right, bottom: r.bottom};
            });
            assert.ok(bar.top >= 0 && bar.bottom <= view.height, JSON.stringify(bar));
            const inside = Math.min(bar.right, view.width) - Math.max(bar.left, 0);
            assert.ok(inside >= 40, `${inside} pixels of the caption inside`);
            // Taken by what shows of its caption, it is dragged back into the middle.
            const grab = {x: (Math.max(bar.left, 0) + Math.min(bar.right, view.width)) / 2,
                          y: (bar.top + bar.bottom) / 2};
            const grabbed = await page.evaluate((x, y) => {
                const el = document.elementFromPoint(x, y);
                return el && el.closest('.caption') !== null && !el.closest('button');
            }, grab.x, grab.y);
            if (!grabbed) grab.x = Math.max(bar.left, 0) + 10;
            await page.mouse.move(grab.x, grab.y);
            await page.mouse.down();
            await page.mouse.move(view.width / 2, view.height / 2, {steps: 6});
            await page.mouse.up();
            const back = await dialogBox(page, TABLE);
            assert.ok(back.left >= 0 && back.right <= view.width && back.top >= 0 &&
                      back.bottom <= view.height, JSON.stringify({box, back}));
        });
    }
});

// Each line of the open dialog `caption` as shown (its transform counted): its
// text, its box, and the client's right edge.
const lines = (page, caption) => page.evaluate((c) => {
    const d = [...document.querySelectorAll('dialog[open]')]
        .find((e) => e.querySelector('.caption span').textContent === c);
    const client = d.querySelector('.client').getBoundingClientRect();
    return [...d.querySelectorAll('.client .label')].map((l) => {
        const r = l.getBoundingClientRect();
        return {text: l.textContent, left: r.left, right: r.right, top: r.top,
                bottom: r.bottom, clientRight: client.right};
    });
}, caption);

test('text fits without Tahoma: the name dialog\'s lines, and a wide name beside its score',
     async () => {
    const page = await openGame();
    assert.equal(await page.evaluate(() => document.fonts.check('11px Tahoma') &&
                                           [...document.fonts].some((f) => f.family === 'Tahoma')),
                 false);
    await play.scoreOne(page);
    for (const line of await lines(page, 'Zadejte jméno')) {
        assert.ok(line.right <= line.clientRight, `"${line.text}" ends at ${line.right}, ` +
                  `the dialog at ${line.clientRight}`);
    }
    await page.keyboard.type('WWWWWWWWWWWWW');
    await page.keyboard.press('Enter');
    await play.waitDialog(page, TABLE);
    const all = await lines(page, TABLE);
    const name = all.find((l) => l.text === 'WWWWWWWWWWWWW');
    const score = all.find((l) => l.top === name.top && l.left > name.left);
    assert.equal(score.text, '1');
    assert.ok(name.right < score.left, `the name ends at ${name.right}, its score starts at ` +
              `${score.left}`);
    assert.ok(score.right <= score.clientRight);
});

test('Enter while an input method composes the name commits the text and does not confirm it',
     async () => {
    const page = await openGame();
    await play.scoreOne(page);
    await page.keyboard.type('Jana ');
    const cdp = await page.createCDPSession();
    await cdp.send('Input.imeSetComposition', {text: 'さくら', selectionStart: 3, selectionEnd: 3});
    assert.equal(await page.evaluate(() => document.activeElement.value), 'Jana さくら');
    await page.keyboard.press('Enter');
    // The page has handled the key: a round trip through its tasks.
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve)));
    assert.deepEqual((await play.openDialogs(page)).map((d) => d.caption), ['Zadejte jméno']);
    await cdp.send('Input.insertText', {text: '桜'});
    assert.equal(await page.evaluate(() => document.activeElement.value), 'Jana 桜');
    await page.keyboard.press('Enter');
    assert.match((await play.waitDialog(page, TABLE)).text, /1\.Jana 桜1/);
});

// Every tone the page starts: its pitch, when it starts and stops, the loudest
// level set on the way to the speakers, and the sound's state.
function toneRecorder() {
    const tones = [];
    let loudest = 0;
    let context = null;
    const start = AudioScheduledSourceNode.prototype.start;
    AudioScheduledSourceNode.prototype.start = function(when = 0) {
        context = this.context;
        tones.push({frequency: this.frequency ? this.frequency.value : null, from: when, to: null});
        return start.call(this, when);
    };
    const stop = AudioScheduledSourceNode.prototype.stop;
    AudioScheduledSourceNode.prototype.stop = function(when = 0) {
        tones[tones.length - 1].to = when;
        return stop.call(this, when);
    };
    const set = AudioParam.prototype.setValueAtTime;
    AudioParam.prototype.setValueAtTime = function(value, when) {
        loudest = Math.max(loudest, value);
        return set.call(this, value, when);
    };
    window.__tones = () => ({tones, loudest, state: context && context.state});
}

test('a key the cell-size field refuses beeps, a short quiet tone; one it takes does not',
     async () => {
    const page = await openGame();
    await page.evaluate(toneRecorder);
    await play.menuCommand(page, 'Nastavení...');
    await play.waitDialog(page, 'Nastavení');
    await page.keyboard.type('x');
    await page.waitForFunction(() => window.__tones().tones.length === 1, {timeout: WAIT});
    await page.keyboard.type('25');
    await page.keyboard.type('ž');
    await page.waitForFunction(() => window.__tones().tones.length >= 2, {timeout: WAIT});
    assert.equal(await page.$eval('dialog[open] .field', (f) => f.value), '25');
    const {tones, loudest} = await page.evaluate(() => window.__tones());
    assert.equal(tones.length, 2, 'the digits took no tone');
    for (const tone of tones) {
        assert.ok(tone.frequency >= 200 && tone.frequency <= 2000, `pitch ${tone.frequency}`);
        assert.ok(tone.to > tone.from && tone.to - tone.from <= 0.25, JSON.stringify(tone));
    }
    assert.ok(loudest > 0 && loudest <= 0.25, `loudness ${loudest}`);
    // It plays: the page's sound runs after the key press.
    await page.waitForFunction(() => window.__tones().state === 'running', {timeout: WAIT});
});
