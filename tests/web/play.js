// Playing the game in a page as a player would: reading the strip from the
// canvas's pixels, the dialogs from the page, and pressing keys and buttons.
'use strict';

const WAIT = 15000;  // generous: other builds may share the machine

// Defines __cells() in the page: the colour of each of the 21 cells on the
// squares' row (K black, W white, R red, B blue, G green, ? anything else),
// read from the canvas's pixels.
function cellReader() {
    window.__cells = () => {
        const canvas = document.getElementById('strip');
        const width = parseFloat(canvas.style.width);
        const ratio = canvas.width / width;
        const scale = (width - 2) / 21;
        const y = Math.floor((16 + scale / 2) * ratio);
        const row = canvas.getContext('2d').getImageData(0, y, canvas.width, 1).data;
        let out = '';
        for (let k = 0; k < 21; ++k) {
            const i = Math.floor((1 + k * scale + scale / 2) * ratio) * 4;
            const rgb = [row[i], row[i + 1], row[i + 2]].join();
            out += {'0,0,0': 'K', '255,255,255': 'W', '255,0,0': 'R', '0,0,255': 'B',
                    '0,255,0': 'G'}[rgb] || '?';
        }
        return out;
    };
}

// Defines __timers() in the page: how many of its interval timers run (the
// game's runner and countdown are such timers).
function timerCounter() {
    const live = new Set();
    const set = window.setInterval, clear = window.clearInterval;
    window.setInterval = (...args) => {
        const id = set(...args);
        live.add(id);
        return id;
    };
    window.clearInterval = (id) => {
        live.delete(id);
        clear(id);
    };
    window.__timers = () => live.size;
}

// The game shown, its countdown on the strip.
async function shown(page) {
    await page.waitForFunction(() => !document.getElementById('game').hidden &&
                                     window.__cells().includes('R'), {timeout: WAIT});
}

const gameBox = (page) => page.$eval('#game', (el) => {
    const r = el.getBoundingClientRect();
    return {left: r.left, top: r.top, width: r.width, height: r.height};
});
const cells = (page) => page.evaluate(() => window.__cells());

// The open dialogs, top last: their captions and texts.
const openDialogs = (page) => page.$$eval('dialog[open]', (all) => all.map((d) => ({
    caption: d.querySelector('.caption span').textContent,
    text: (d.querySelector('.message') || d.querySelector('.client')).textContent,
})));
async function waitDialog(page, caption) {
    await page.waitForFunction((c) => [...document.querySelectorAll('dialog[open] .caption span')]
        .some((s) => s.textContent === c), {timeout: WAIT}, caption);
    return (await openDialogs(page)).find((d) => d.caption === caption);
}
const noDialog = (page) => page.waitForFunction(() => !document.querySelector('dialog[open]'),
                                                {timeout: WAIT});
async function clickButton(page, caption, label) {
    const dialog = await page.evaluateHandle((c) => [...document.querySelectorAll('dialog[open]')]
        .find((d) => d.querySelector('.caption span').textContent === c), caption);
    const button = await page.evaluateHandle((d, l) => [...d.querySelectorAll('.client button')]
        .find((b) => b.textContent === l), dialog, label);
    await button.click();
}

// Waits until the runner (blue) is on cell k, then presses Enter.
async function pressWhenRunnerOn(page, k) {
    await page.waitForFunction((at) => window.__cells()[at] === 'B', {timeout: WAIT, polling: 1}, k);
    await page.keyboard.press('Enter');
}
// Waits until the runner has left cell 0 of a running round.
const running = (page) => page.waitForFunction(() => /B/.test(window.__cells().slice(1)),
                                               {timeout: WAIT});

// One hit and a miss; the end-of-game box closed (with `boxKey`): the name dialog opens.
async function scoreOne(page, boxKey = 'Enter') {
    await pressWhenRunnerOn(page, 10);
    await page.waitForFunction(() => window.__cells()[0] === 'B', {timeout: WAIT});
    await pressWhenRunnerOn(page, 4);
    await waitDialog(page, 'Pendlik');
    await page.keyboard.press(boxKey);
    await waitDialog(page, 'Zadejte jméno');
}

// The context menu, opened with the right button on the strip.
async function openMenu(page) {
    const box = await gameBox(page);
    await page.mouse.click(box.left + box.width / 2, box.top + 5, {button: 'right'});
    await page.waitForSelector('#menu:not([hidden])', {timeout: WAIT});
}
async function menuCommand(page, caption) {
    await openMenu(page);
    const item = await page.waitForSelector(`#menu:not([hidden]) .item ::-p-text(${caption})`,
                                            {timeout: WAIT});
    await item.click();
}

const TABLE = 'Tabulka  nejlepších hráčů';

module.exports = {WAIT, TABLE, cellReader, timerCounter, shown, gameBox, cells, openDialogs, waitDialog,
                  noDialog, clickButton, pressWhenRunnerOn, running, scoreOne, openMenu,
                  menuCommand};
