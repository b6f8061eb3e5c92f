// The game in headless Chromium, played as a player would: real keys and
// mouse through the DevTools protocol, the strip read back from the canvas's
// pixels, the stores read back from IndexedDB.
'use strict';
const {test} = require('node:test');
const assert = require('node:assert/strict');
const {start, browserForTests, readStore, refuseStoreWrites, cellReader, shown, openDialogs,
       waitDialog, pressWhenRunnerOn, WAIT} = require('./browser');
const {gameBox, cells, clickButton, scoreOne, menuCommand, noDialog, TABLE} = require('./play');

const browser = browserForTests();

// A page with the game, its localStorage holding `storage` and nothing else
// (carried over into the game's store at its first start). Each game has a
// browser context (and so stores) of its own.
// refuseWrites: every write to the store throws (or, 'at commit', is refused as it commits);
// refuseKey: only the write of that key throws.
async function openGame({storage = {}, refuseWrites = false, refuseKey = null, pixelRatio = 1} = {}) {
    const context = await browser.chromium.browser.createBrowserContext();
    browser.contexts.push(context);
    const page = await context.newPage();
    await page.setViewport({width: 1024, height: 768, deviceScaleFactor: pixelRatio});
    await page.evaluateOnNewDocument(cellReader);
    await page.goto(browser.chromium.url + 'nothing-here');  // the same origin, to set the storage
    await page.evaluate((entries) => {
        localStorage.clear();
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
    }, storage);
    if (refuseWrites || refuseKey) {
        await page.evaluateOnNewDocument(refuseStoreWrites, {all: refuseWrites === true,
                                                             atCommit: refuseWrites === 'at commit',
                                                             key: refuseKey});
    }
    await page.goto(browser.chromium.url);
    await page.bringToFront();
    await shown(page);
    return page;
}

const storage = readStore;

// One hit and a miss; the end-of-game box closed, the name typed and confirmed.
async function scoreOneAndName(page, name) {
    await scoreOne(page);
    await page.keyboard.type(name);
    await page.keyboard.press('Enter');
}

test('the strip: its size, colours and crisp cells at any pixel ratio', async (t) => {
    // The window in the display's pixels at each ratio, as on a desktop at that scale
    // (317 x 40 at 150 %), and its frame.
    const sizes = {1: [212, 27, 1], 1.25: [275, 34, 1], 1.5: [317, 40, 1], 1.75: [380, 46, 1],
                   2: [424, 54, 2], 3: [636, 81, 3]};
    for (const [ratio, [width, height, frame]] of Object.entries(sizes).map(([r, s]) => [+r, s])) {
        await t.test(`device pixel ratio ${ratio}`, async () => {
            const page = await openGame({pixelRatio: ratio});
            // The game's window, made up to the grid of whole CSS pixels.
            const [canvasWidth, canvasHeight] = await page.$eval('#strip', (c) => [c.width, c.height]);
            const step = {1: 1, 1.25: 5, 1.5: 3, 1.75: 7, 2: 2, 3: 3}[ratio];
            assert.deepEqual([canvasWidth, canvasHeight],
                             [width, height].map((n) => Math.ceil(n / step) * step));
            // Centred in the page, on whole display pixels; the canvas made up to a whole
            // number of CSS pixels (the page's colour beyond the window).
            const box = await gameBox(page);
            const centred = [Math.floor((Math.floor(1024 * ratio) - width) / 2),
                             Math.floor((Math.floor(768 * ratio) - height) / 2)];
            const [left, top] = [Math.round(box.left * ratio), Math.round(box.top * ratio)];
            for (const [css, pixels, at] of [[box.left, left, centred[0]], [box.top, top, centred[1]]]) {
                assert.ok(Number.isInteger(css) && Math.abs(css * ratio - pixels) < 1e-9, `${css}`);
                assert.ok(Math.abs(pixels - at) < 4 * ratio, `${pixels} near ${at}`);
            }
            assert.equal(box.width * ratio, canvasWidth);
            // The frame as wide on every side of the window's own part of the canvas.
            const frames = await page.evaluate((w, h) => {
                const c = document.getElementById('strip');
                const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
                const black = (x, y) => d[(y * c.width + x) * 4 + 0] === 0 &&
                    d[(y * c.width + x) * 4 + 1] === 0 && d[(y * c.width + x) * 4 + 2] === 0;
                const run = (point) => {
                    let n = 0;
                    while (n < 9 && black(...point(n))) ++n;
                    return n;
                };
                const midX = Math.floor(w * 3 / 4), midY = Math.floor(h / 2);
                return [run((k) => [k, midY]), run((k) => [w - 1 - k, midY]),
                        run((k) => [midX, k]), run((k) => [midX, h - 1 - k])];
            }, width, height);
            assert.deepEqual(frames, [frame, frame, frame, frame]);
            assert.equal((width - 2 * frame) % 21, 0, 'cells of one width fill the strip');
            // The red squares of the countdown either side of the target.
            const strip = await cells(page);
            assert.match(strip, /^[WB]W*RW*R?W*$/);
            assert.equal(strip.indexOf('R') + strip.lastIndexOf('R'), 20);
            // What the screen shows: the strip's right half (clear of the "?" button's
            // lettering) in pure colours, no edge blended.
            const shot = await page.screenshot({encoding: 'base64', captureBeyondViewport: false});
            // Decoded in a blank page of its own (the game's policy allows no such image),
            // last: the game's strip turns black behind it.
            const blank = await page.browserContext().newPage();
            const blended = await blank.evaluate(async (png, x, y, w, h) => {
                const image = await createImageBitmap(await (await fetch(png)).blob());
                const c = new OffscreenCanvas(image.width, image.height);
                const ctx = c.getContext('2d');
                ctx.drawImage(image, 0, 0);
                const d = ctx.getImageData(x, y, w, h).data;
                const pure = ['0,0,0', '255,255,255', '255,0,0', '0,0,255'];
                let n = 0;
                for (let i = 0; i < d.length; i += 4) {
                    if (!pure.includes([d[i], d[i + 1], d[i + 2]].join())) ++n;
                }
                return [n, w * h];
            }, 'data:image/png;base64,' + shot, left + (width >> 1), top, width - (width >> 1),
                                                height);
            await blank.close();
            assert.equal(blended[0], 0, `${blended[0]} of ${blended[1]} pixels blended on the screen`);
        });
    }
    await t.test('a zoom from 100 % to 150 % lays the game out anew', async () => {
        const page = await openGame();
        await page.setViewport({width: 1024, height: 768, deviceScaleFactor: 1.5});
        // A browser's zoom resizes the page too; the emulated ratio does not.
        await page.evaluate(() => window.dispatchEvent(new Event('resize')));
        await page.waitForFunction(() => document.getElementById('strip').width === 318,
                                   {timeout: WAIT});
        const strip = await cells(page);
        assert.match(strip, /^[WB]W*RW*R?W*$/);
    });
});

test('the countdown closes in on the target, then the runner runs', async () => {
    const page = await openGame();
    const seen = [];
    for (const expected of ['WWWWWWWRWWWWWRWWWWWWW', 'WWWWWWWWRWWWRWWWWWWWW',
                            'WWWWWWWWWRWRWWWWWWWWW']) {
        await page.waitForFunction((e) => window.__cells().replace(/^B/, 'W') === e,
                                   {timeout: WAIT, polling: 5}, expected);
        seen.push(expected);
    }
    // Merged on the target, and the runner leaves cell 0.
    await page.waitForFunction(() => /^W+B?W*RW+$/.test(window.__cells()) &&
                                     window.__cells()[10] === 'R' &&
                                     /B/.test(window.__cells().slice(1)), {timeout: WAIT});
    assert.equal(seen.length, 3);
});

test('only the keys the game uses are taken from the browser; chords stay the browser\'s',
     async () => {
    const page = await openGame();
    await page.waitForFunction(() => /B/.test(window.__cells().slice(1)), {timeout: WAIT});
    // Whether each key reached the browser untaken: a listener after the page's own.
    await page.evaluate(() => {
        window.__taken = [];
        document.addEventListener('keydown', (e) => window.__taken.push(e.defaultPrevented));
    });
    const press = async (mods, key) => {
        for (const m of mods) await page.keyboard.down(m);
        await page.keyboard.press(key);
        for (const m of [...mods].reverse()) await page.keyboard.up(m);
        return page.evaluate(() => window.__taken.pop());
    };
    const moving = async () => {
        const first = await cells(page);
        return page.waitForFunction((f) => window.__cells() !== f, {timeout: 3000}, first)
            .then(() => true, () => false);
    };
    for (const [mods, key] of [[['Control'], 'f'], [['Control'], 's'], [['Control'], 'd'],
                               [['Control'], 'l'], [['Control'], 'r'], [['Control'], 'p'],
                               [['Control'], '='], [['Control'], '-'], [['Control'], '0'],
                               [['Alt'], 'p'], [['Meta'], 'p'], [['Control'], 'Enter'],
                               [['Control'], 'Escape'], [[], 'F5'], [[], 'q']]) {
        assert.equal(await press(mods, key), false, `${mods.join('+')}+${key} was taken`);
    }
    assert.equal(await moving(), true, 'a chord paused or ended the round');
    // P pauses and resumes, and is the game's.
    assert.equal(await press([], 'p'), true);
    assert.equal(await moving(), false, 'P did not pause');
    assert.equal(await press([], ' '), true);
    assert.equal(await moving(), true, 'space did not resume');
});

test('a robot scores hits; a miss ends the game with its box; the name goes to the table and the store',
     async () => {
    const page = await openGame();
    const hits = 3;
    for (let i = 0; i < hits; ++i) {
        await pressWhenRunnerOn(page, 10);
        // A hit starts a new round: the runner goes back to cell 0.
        await page.waitForFunction(() => window.__cells()[0] === 'B', {timeout: WAIT});
    }
    await pressWhenRunnerOn(page, 4);
    const box = await waitDialog(page, 'Pendlik');
    const m = box.text.match(/^Konec\.\nTvůj dosažený interval: (\d+) ms\nBody: 3\nTo znamená, že dokážeš zareagovat na (\d+) ms přesně\.$/);
    assert.ok(m, box.text);
    assert.equal(m[1], m[2]);
    // The strip is black while the box is open.
    assert.match(await cells(page), /^[KBR]+$/);
    await page.keyboard.press('Enter');

    await waitDialog(page, 'Zadejte jméno');
    await page.keyboard.type('Žofie Nováková-Dlouhá');  // cut at 13 characters
    await page.keyboard.press('Enter');
    const table = await waitDialog(page, 'Tabulka  nejlepších hráčů');
    assert.match(table.text, /1\.Žofie Novákov3/);
    const stored = await storage(page);
    assert.ok(stored['pendlik.table.n1'] && stored['pendlik.table.b1']);
    assert.notEqual(stored['pendlik.table.n1'], 'Žofie Novákov');  // coded
    await page.keyboard.press('Enter');
    await noDialog(page);

    // Read back from the store after a reload.
    await page.reload();
    await shown(page);
    await menuCommand(page, 'Tabulka...');
    const again = await waitDialog(page, 'Tabulka  nejlepších hráčů');
    assert.match(again.text, /1\.Žofie Novákov3/);
    assert.match(again.text, /2\.Někdo0/);
});

test('the timers reach the game while a modal dialog is open', async () => {
    const page = await openGame();
    await page.waitForFunction(() => /B/.test(window.__cells().slice(1)), {timeout: WAIT});
    await menuCommand(page, 'Tabulka...');
    await waitDialog(page, 'Tabulka  nejlepších hráčů');
    const first = (await cells(page)).indexOf('B');
    await page.waitForFunction((f) => window.__cells().indexOf('B') !== f, {timeout: WAIT}, first);
    assert.match(await cells(page), /^[KBR]+$/);  // darkened meanwhile
});

test('the settings dialog, a drag and a reload: the scale, the place and the table kept', async () => {
    const page = await openGame();
    await menuCommand(page, 'Nastavení...');
    await waitDialog(page, 'Nastavení');
    assert.equal(await page.$eval('dialog[open] .field', (f) => f.value), '10');
    await page.keyboard.type('2x0');  // the x is refused
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('strip').style.width === '422px',
                               {timeout: WAIT});
    let box = await gameBox(page);
    assert.equal(box.width, 422);
    assert.equal(box.height, 37);
    assert.equal((await storage(page))['pendlik.nastav.lupa'], '20');

    // Dragged with the middle button on the strip.
    const from = {x: box.left + 200, y: box.top + 4};
    await page.mouse.move(from.x, from.y);
    await page.mouse.down({button: 'middle'});
    await page.mouse.move(from.x - 150, from.y - 100, {steps: 5});
    await page.mouse.up({button: 'middle'});
    const moved = await gameBox(page);
    assert.deepEqual([moved.left, moved.top], [box.left - 150, box.top - 100]);

    await page.reload();
    await shown(page);
    box = await gameBox(page);
    assert.deepEqual(box, moved);
    const stored = await storage(page);
    assert.equal(stored['pendlik.anastav.left'], String(moved.left));
    assert.equal(stored['pendlik.anastav.top'], String(moved.top));
});

test('the strip stays in reach: a drag keeps a part to grab, a smaller page brings it back',
     async () => {
    const page = await openGame();  // 1024 x 768; the window 212 x 27, its strip from 1 to 211
    const box = await gameBox(page);
    const drag = async (from, to) => {
        await page.mouse.move(from.x, from.y);
        await page.mouse.down();
        await page.mouse.move(to.x, to.y, {steps: 4});
        await page.mouse.up();
        return gameBox(page);
    };
    let at = await drag({x: box.left + 200, y: box.top + 10}, {x: -3000, y: -3000});
    assert.deepEqual([at.left, at.top], [-(210 - 48) - 1, -1], 'the last 48 pixels of the strip');
    at = await drag({x: at.left + 200, y: at.top + 10}, {x: 5000, y: 5000});
    assert.deepEqual([at.left, at.top], [1024 - 48 - 1, 768 - 26]);

    await page.setViewport({width: 600, height: 400});
    await page.waitForFunction(() => {
        const r = document.getElementById('game').getBoundingClientRect();
        return r.left === 600 - 49 && r.top === 400 - 26;
    }, {timeout: WAIT});
    await page.keyboard.press('Escape');
    await page.waitForSelector('#ended:not([hidden])', {timeout: WAIT});
    const stored = await storage(page);
    assert.deepEqual([stored['pendlik.anastav.left'], stored['pendlik.anastav.top']],
                     [String(600 - 49), String(400 - 26)], 'the stored place follows');
});

test('damaged or out-of-view stored values give the defaults', async (t) => {
    const cases = [
        {name: 'a cell size that is not a number', storage: {'pendlik.nastav.lupa': 'deset'}},
        {name: 'a place off the page', storage: {'pendlik.anastav.left': '5000',
                                                 'pendlik.anastav.top': '-900'}},
        {name: 'a damaged table value', storage: {'pendlik.table.b1': '%%%'}},
    ];
    for (const c of cases) {
        await t.test(c.name, async () => {
            const page = await openGame({storage: c.storage});
            assert.deepEqual(await gameBox(page),
                             {left: (1024 - 212) >> 1, top: (768 - 27) >> 1, width: 212, height: 27});
            await menuCommand(page, 'Tabulka...');
            const table = await waitDialog(page, 'Tabulka  nejlepších hráčů');
            assert.match(table.text, /1\.Někdo0/);
            await page.close();
        });
    }
});

test('a refused storage write gives its error box and loses nothing else', async () => {
    for (const refused of [true, 'at commit']) {
        const page = await openGame({refuseWrites: refused});
        await menuCommand(page, 'Nastavení...');
        await waitDialog(page, 'Nastavení');
        await page.keyboard.type('20');
        await clickButton(page, 'Nastavení', 'OK');
        const error = await waitDialog(page, 'Pendlik');
        assert.equal(error.text, 'Unable to write to IndexedDB.', `refused ${refused}`);
        await page.keyboard.press('Enter');
        // The dialog stays open with its value, and the game keeps its cell size.
        await page.waitForFunction(() => document.querySelectorAll('dialog[open]').length === 1,
                                   {timeout: WAIT});
        assert.equal((await openDialogs(page))[0].caption, 'Nastavení');
        assert.equal(await page.$eval('dialog[open] .field', (f) => f.value), '20');
        assert.equal((await gameBox(page)).width, 212);
        assert.equal((await storage(page))['pendlik.nastav.lupa'], undefined);
    }
});

test('a table save refused part-way puts back what it wrote: the store keeps its old table',
     async () => {
    // Two rows stored before, as the game codes them; the fifth row's score is refused.
    const before = await openGame();
    await scoreOneAndName(before, 'První');
    await waitDialog(before, 'Tabulka  nejlepších hráčů');
    const stored = Object.fromEntries(Object.entries(await storage(before))
                                          .filter(([key]) => key.startsWith('pendlik.table.')));
    assert.equal(Object.keys(stored).length, 20);

    const page = await openGame({storage: stored, refuseKey: 'pendlik.table.b5'});
    await scoreOneAndName(page, 'Druhý');
    const error = await waitDialog(page, 'Pendlik');
    assert.equal(error.text, "Failed to set data for 'b5'");
    const after = Object.fromEntries(Object.entries(await storage(page))
                                         .filter(([key]) => key.startsWith('pendlik.table.')));
    assert.deepEqual(after, stored);
});

test('Esc ends the game as a close does: the place written, then the page offers a new start',
     async () => {
    const page = await openGame();
    const box = await gameBox(page);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#ended:not([hidden])', {timeout: WAIT});
    assert.equal(await page.$eval('#game', (g) => g.hidden), true);
    const stored = await storage(page);
    assert.equal(stored['pendlik.anastav.left'], String(box.left));
    assert.equal(stored['pendlik.anastav.top'], String(box.top));
    await page.click('#again');
    await shown(page);
});

test('the words round the game are the game\'s own: the buttons, the close buttons, the end',
     async () => {
    const page = await openGame();
    // Each open dialog's close button's name and its buttons' captions.
    const words = () => page.$$eval('dialog[open]', (all) => all.map((d) => [
        d.querySelector('.caption span').textContent, d.querySelector('.close').ariaLabel,
        ...[...d.querySelectorAll('.client .button')].map((b) => b.textContent)]));
    await pressWhenRunnerOn(page, 10);
    await page.waitForFunction(() => window.__cells()[0] === 'B', {timeout: WAIT});
    await pressWhenRunnerOn(page, 4);
    await waitDialog(page, 'Pendlik');
    assert.deepEqual(await words(), [['Pendlik', 'Zavřít', 'OK']]);
    await page.keyboard.press('Enter');
    await waitDialog(page, 'Zadejte jméno');
    assert.deepEqual(await words(), [['Zadejte jméno', 'Zavřít', 'OK']]);
    await page.keyboard.type('Ema');
    await page.keyboard.press('Enter');
    await waitDialog(page, TABLE);
    assert.deepEqual(await words(), [[TABLE, 'Zavřít', 'Zavřít']]);
    await page.keyboard.press('Enter');
    await noDialog(page);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#ended:not([hidden])', {timeout: WAIT});
    assert.deepEqual(await page.$eval('#ended', (e) => [e.querySelector('p').textContent,
                                                         e.querySelector('#again').textContent]),
                     ['Hra skončila.', 'Hrát znovu']);
});

test('the context menu: seven lines from the right button or the menu key, no browser menu',
     async () => {
    const page = await openGame();
    const box = await gameBox(page);
    await page.evaluate(() => {
        window.__browserMenu = new Promise((resolve) => {
            document.addEventListener('contextmenu', (e) => resolve(e.defaultPrevented),
                                      {once: true});
        });
    });
    await page.mouse.click(box.left + 100, box.top + 5, {button: 'right'});
    assert.equal(await page.evaluate(() => window.__browserMenu), true);
    const lines = () => page.$$eval('#menu:not([hidden]) > *', (all) =>
        all.map((e) => (e.tagName === 'HR' ? '-' : e.textContent)));
    assert.deepEqual(await lines(), ['Pause', 'Nová hra', 'Nastavení...', 'Tabulka...',
                                     'Nápověda...', '-', 'Konec']);
    await page.keyboard.press('Escape');
    assert.equal(await page.$eval('#menu', (m) => m.hidden), true);
    assert.equal(await page.$eval('#ended', (e) => e.hidden), true);  // Esc left the game alone

    // The menu key opens it at the window's bottom left; its keys choose, here a pause
    // of the running round.
    await page.waitForFunction(() => /B/.test(window.__cells().slice(1)), {timeout: WAIT});
    await page.keyboard.press('ContextMenu');
    const at = await page.$eval('#menu', (m) => [m.offsetLeft, m.offsetTop]);
    assert.deepEqual(at, [box.left + 1, box.top + box.height - 1]);  // the strip's
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');  // "Pause"
    await page.keyboard.press('ContextMenu');
    assert.equal((await lines())[0], 'Pokračovat');
});

test('the help window: not modal, its texts and links; the strip black while it is in use',
     async () => {
    const page = await openGame();
    // The strip dragged (left button) up out of the centred help window's way.
    const centred = await gameBox(page);
    await page.mouse.move(centred.left + 100, centred.top + 5);
    await page.mouse.down();
    await page.mouse.move(centred.left + 100, centred.top + 5 - 300, {steps: 4});
    await page.mouse.up();
    const box = await gameBox(page);
    assert.equal(box.top, centred.top - 300);
    await page.mouse.click(box.left + 5, box.top + 8);  // the "?" button
    const help = await waitDialog(page, 'Nápověda Pendlik 1.0');
    assert.match(help.text, /Pendlik 1\.0, autoři: tým Pendlik/);
    // The text has the focus and is read from its start.
    assert.deepEqual(await page.evaluate(() => {
        const text = document.activeElement;
        return [text.tagName, text.selectionStart, text.selectionEnd, text.scrollTop];
    }), ['TEXTAREA', 0, 0, 0]);
    const links = await page.$$eval('dialog[open] a', (all) => all.map((a) =>
        [a.textContent, a.getAttribute('href'), a.target]));
    assert.deepEqual(links, [
        ['hra@example.org', 'mailto:hra@example.org?Subject=Program Pendlik&Body=', ''],
        ['http://pendlik.example.org', 'http://pendlik.example.org', '_blank'],
    ]);
    await page.waitForFunction(() => /^[KBR]+$/.test(window.__cells()), {timeout: WAIT});
    // Not modal: a click on the strip gives the game the focus back, and it turns white.
    await page.mouse.click(box.left + 150, box.top + 5);
    await page.waitForFunction(() => window.__cells().includes('W'), {timeout: WAIT});
    assert.equal(await page.$eval('dialog[open] .caption span', (s) => s.textContent),
                 'Nápověda Pendlik 1.0');
});

test('the strip turns black while another tab is in front', async () => {
    const page = await openGame();
    const other = await page.browserContext().newPage();
    await other.bringToFront();
    await page.waitForFunction(() => !window.__cells().includes('W'), {timeout: WAIT});
    await page.bringToFront();
    await page.waitForFunction(() => window.__cells().includes('W'), {timeout: WAIT});
});

test('the page loads every file it names, and plays offline once loaded', async () => {
    const page = await openGame();
    const failed = [];
    page.on('requestfailed', (r) => failed.push(r.url()));
    page.on('response', (r) => { if (!r.ok()) failed.push(`${r.status()} ${r.url()}`); });
    await page.reload();
    await shown(page);
    await page.evaluate(() => navigator.serviceWorker.ready);
    assert.deepEqual(failed, []);
    const manifest = await page.evaluate(async () =>
        (await fetch(document.querySelector('link[rel=manifest]').href)).json());
    assert.equal(manifest.name, 'Pendlik');

    await page.setOfflineMode(true);
    await page.reload();
    await shown(page);
    assert.equal((await gameBox(page)).width, 212);
});

test('a phone-sized page: the dialogs fit it whole, their close buttons in reach; the middle cell shows',
     async () => {
    const page = await openGame({storage: {'pendlik.nastav.lupa': '30'}});
    await page.setViewport({width: 360, height: 640, deviceScaleFactor: 1});
    // The strip (21 x 30 + 2 wide) wider than the page: placed anew, its middle cell in view.
    await page.reload();
    await shown(page);
    const box = await gameBox(page);
    const middle = box.left + 1 + 10 * 30 + 15;
    assert.ok(middle >= 0 && middle < 360, `the middle cell at ${middle}`);
    const fits = async (caption) => {
        await waitDialog(page, caption);
        return page.evaluate(() => {
            const d = document.querySelector('dialog[open]:last-of-type') ||
                      document.querySelector('dialog[open]');
            const r = d.getBoundingClientRect();
            const close = d.querySelector('.caption .close').getBoundingClientRect();
            const at = document.elementFromPoint(close.left + close.width / 2,
                                                 close.top + close.height / 2);
            return {inside: r.left >= 0 && r.top >= 0 && r.right <= 360 && r.bottom <= 640,
                    closeReached: !!at && !!at.closest('.close')};
        });
    };
    for (const [line, caption] of [['Nápověda...', 'Nápověda Pendlik 1.0'], ['Tabulka...', TABLE],
                                   ['Nastavení...', 'Nastavení']]) {
        await menuCommand(page, line);
        assert.deepEqual(await fits(caption), {inside: true, closeReached: true}, caption);
        await page.click('dialog[open] .caption .close');
        await noDialog(page);
    }
});

test('touch: a tap on the strip is Enter, a long press opens the menu', async () => {
    const page = await openGame();
    const box = await gameBox(page);
    await page.waitForFunction(() => /B/.test(window.__cells().slice(1)), {timeout: WAIT});
    // Tapped off the target: the game ends, as with Enter.
    await page.waitForFunction(() => window.__cells().indexOf('B') >= 2 &&
                                     window.__cells().indexOf('B') <= 5, {timeout: WAIT, polling: 1});
    await page.touchscreen.tap(box.left + 100, box.top + 5);
    const end = await waitDialog(page, 'Pendlik');
    assert.match(end.text, /^Konec\./);
    await page.keyboard.press('Enter');
    await noDialog(page);

    await page.touchscreen.touchStart(box.left + 120, box.top + 5);
    await page.waitForSelector('#menu:not([hidden])', {timeout: WAIT});
    await page.touchscreen.touchEnd();
    assert.deepEqual(await page.$eval('#menu', (m) => [m.offsetLeft, m.offsetTop]),
                     [box.left + 120, box.top + 5]);
});

test('touch: a tap on "?" opens the help, a swipe along the strip moves it and is not Enter',
     async () => {
    const page = await openGame();
    const box = await gameBox(page);
    await page.waitForFunction(() => /B/.test(window.__cells().slice(1)), {timeout: WAIT});
    await page.touchscreen.tap(box.left + 5, box.top + 8);
    await waitDialog(page, 'Nápověda Pendlik 1.0');
    assert.equal((await openDialogs(page)).length, 1, 'the help alone: the game did not end');
    await clickButton(page, 'Nápověda Pendlik 1.0', 'Zavřít');
    await noDialog(page);

    // A swipe while the runner runs: the strip follows the finger, the game goes on.
    await page.touchscreen.touchStart(box.left + 150, box.top + 5);
    for (let dx = 10; dx <= 80; dx += 10) {
        await page.touchscreen.touchMove(box.left + 150 + dx, box.top + 5 + dx / 2);
    }
    await page.touchscreen.touchEnd();
    const moved = await gameBox(page);
    assert.deepEqual([moved.left - box.left, moved.top - box.top], [80, 40]);
    await page.waitForFunction(() => /B/.test(window.__cells().slice(1)), {timeout: WAIT});
    assert.deepEqual(await openDialogs(page), [], 'no end box: the swipe was not Enter');
});

test('the place dragged to is kept when the whole browser is closed at once after the drag',
     async () => {
    // A browser of its own, closed and started again on its profile.
    const chromium = await start(browser.site);
    const game = async () => {
        const page = await chromium.browser.newPage();
        await page.evaluateOnNewDocument(cellReader);
        await page.goto(chromium.url);
        await shown(page);
        return page;
    };
    try {
        for (const [dx, dy] of [[-150, -100], [120, 200], [-300, 40]]) {
            const page = await game();
            const box = await gameBox(page);
            const from = {x: box.left + 100, y: box.top + 4};
            await page.mouse.move(from.x, from.y);
            await page.mouse.down();
            await page.mouse.move(from.x + dx, from.y + dy, {steps: 4});
            await page.mouse.up();
            const moved = await gameBox(page);
            assert.deepEqual([moved.left, moved.top], [box.left + dx, box.top + dy]);
            await chromium.restart();
            const again = await game();
            assert.deepEqual(await gameBox(again), moved, `dragged by ${dx}, ${dy}`);
            const stored = await storage(again);
            assert.deepEqual([stored['pendlik.anastav.left'], stored['pendlik.anastav.top']],
                             [String(moved.left), String(moved.top)]);
            await again.close();  // one page of the game at a time: each close writes its place
        }
    } finally {
        await chromium.close();
    }
});
