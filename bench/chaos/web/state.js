// What the random player's parts share: the browser, the dice, the game's tab, the log of
// actions, the rows saved and the counts; and how it opens the page and looks at it.
'use strict';
const {Broken, until} = require('./common');
const {probe} = require('./probe');

class State {
    constructor(chromium, roll, trace) {
        this.chromium = chromium;
        this.roll = roll;
        this.log = [];
        this.saved = [];  // {name, score} shown in the table after their name
        this.named = 0;
        this.faults = [];
        this.counts = {
            actions: 0,
            saves: 0,
            reloads: 0,
            backForward: 0,
            secondTabs: 0,
            modalInputs: 0,
            lowered: 0,
            linkTabs: 0
        };
        this.memory = [];
        this.born = Date.now();
        this.trace = trace;
    }

    note(text) {
        this.log.push(`${new Date().toISOString()} ${text}`);
        if (this.log.length > 200) this.log.shift();
        if (this.trace) console.log(`${((Date.now() - this.born) / 1000).toFixed(3)} s  ${text}`);
    }

    async open(page) {
        page.on('pageerror', (e) => this.faults.push(`uncaught error: ${e.message}`));
        page.on('console', (m) => {
            if (m.type() === 'error') this.faults.push(`console error: ${m.text()}`);
        });
        await page.setViewport({width: 1024, height: 768});
        await page.evaluateOnNewDocument(probe);
        await page.goto(this.chromium.url);
        await this.settle(page);
    }

    async start() {
        this.context = await this.chromium.browser.createBrowserContext();
        this.page = await this.context.newPage();
        await this.open(this.page);
        this.cdp = await this.page.createCDPSession();
    }

    // Waits until the page shows the game or its end.
    async settle(page) {
        await until(
            page, () => window.__chaos && (window.__chaos.game() || window.__chaos.ended()),
            {timeout: 30000});
    }

    // What the page shows; a page that does not answer in 30 s has hung.
    look(page = this.page) {
        let timer;
        const hung = new Promise((_, reject) => {
            timer = setTimeout(
                () => reject(new Broken('hang: the page did not answer in 30 s')), 30000);
        });
        const seen = page.evaluate(() => ({
                                       game: window.__chaos.game(),
                                       modals: window.__chaos.modals(),
                                       open: window.__chaos.open(),
                                       menu: window.__chaos.menuOpen(),
                                       ended: window.__chaos.ended(),
                                       table: window.__chaos.table()
                                   }));
        return Promise.race([seen, hung]).finally(() => clearTimeout(timer));
    }

    fail(text) { throw new Broken(text); }
}

// A class of the player made of the state and the parts' methods, each part a class of methods
// over that state.
function withParts(base, ...parts) {
    const made = class extends base {};
    for (const part of parts) {
        for (const name of Object.getOwnPropertyNames(part.prototype)) {
            if (name !== 'constructor') {
                Object.defineProperty(
                    made.prototype, name, Object.getOwnPropertyDescriptor(part.prototype, name));
            }
        }
    }
    return made;
}

module.exports = {
    State,
    withParts
};
