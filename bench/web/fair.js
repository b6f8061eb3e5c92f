// Fair verdicts in the browser: series 1 played in headless Chromium, quiet
// and beside one CPU hog per core, with the page handing each key's timeStamp
// to the game (the rule now) and with the stamp hidden from it (the rule
// before: every press judged as its key is handled). Enter is a real key
// (the DevTools protocol's Input.dispatchKeyEvent, which the browser stamps as
// it takes it), pressed on the runner's first visit of cell 10 each round. In
// the page the robot notes what the canvas holds after every task of the
// page's timers, so it knows which cell the strip showed at the key's stamp;
// a listener before the page's own takes the stamp and the time the key was
// handled, and one after it the game's answer. Writes the section "web-fair"
// of BENCHMARKS.md.
//
//   node bench/web/fair.js SITE [--runs N] [--write BENCHMARKS.md]
'use strict';
const fs = require('fs');
const os = require('os');
const {spawn} = require('child_process');
const {start} = require('../../tools/web/chromium');
const {commandLine} = require('./options');

const {site, option} = commandLine();
const runs = Number(option('--runs', 2));
const output = option('--write', null);

// In the page from its first line.
function probe(hideStamps) {
    const realStamp = Object.getOwnPropertyDescriptor(Event.prototype, 'timeStamp').get;
    if (hideStamps) {
        Object.defineProperty(KeyboardEvent.prototype, 'timeStamp', {get: () => -1});
    }
    const fair = {timeline: [], presses: [], waiting: null};
    window.__fair = fair;
    const cell = () => {
        const canvas = document.getElementById('strip');
        if (!canvas || canvas.width < 2) return -1;
        const width = parseFloat(canvas.style.width);
        const ratio = canvas.width / width;
        const scale = (width - 2) / 21;
        const y = Math.floor((16 + scale / 2) * ratio);
        const row = canvas.getContext('2d').getImageData(0, y, canvas.width, 1).data;
        for (let k = 0; k < 21; ++k) {
            const i = Math.floor((1 + k * scale + scale / 2) * ratio) * 4;
            if (row[i] === 0 && (row[i + 2] === 255 || row[i + 1] === 255)) return k;
        }
        return -1;
    };
    // What the canvas holds from the end of each task of the page's timers on.
    const note = () => {
        const c = cell();
        const last = fair.timeline[fair.timeline.length - 1];
        if (!last || last.cell !== c) fair.timeline.push({t: performance.now(), cell: c});
        if (fair.timeline.length > 400) fair.timeline.splice(0, 200);
        if (fair.waiting && c === 10) {
            const resolve = fair.waiting;
            fair.waiting = null;
            resolve();
        }
    };
    const setIntervalOfPage = window.setInterval;
    window.setInterval = (callback, ms, ...rest) =>
        setIntervalOfPage(() => { callback(...rest); note(); }, ms);
    const shownAt = (t) => {
        let shown = -1;
        for (const entry of fair.timeline) if (entry.t <= t) shown = entry.cell;
        return shown;
    };
    window.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter') return;
        const stamp = realStamp.call(e);
        fair.current = {stamp, handled: performance.now(), shown: shownAt(stamp)};
    }, true);
    window.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter' || !fair.current) return;
        const press = fair.current;
        fair.current = null;
        // A miss in a normal round opens the end-of-game box; anything else puts the
        // runner back on cell 0 for the next countdown.
        press.dark = !!document.querySelector('dialog[open]');
        press.zero = cell() === 0;
        fair.presses.push(press);
    });
}

// Series 1 on a fresh page; its presses, with their round's interval.
async function series(chromium, hideStamps) {
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    await page.evaluateOnNewDocument(probe, hideStamps);
    await page.goto(chromium.url);
    await page.waitForFunction(() => document.getElementById('strip').width > 1, {timeout: 30000});
    await page.focus('#strip');
    const presses = [];
    let cleared = true;
    for (let nominal = 200; nominal >= 10; nominal -= 10) {
        // The runner's next step onto cell 10 (never during the countdown: it waits on cell 0).
        await page.evaluate(() => new Promise((resolve) => { window.__fair.waiting = resolve; }));
        const before = await page.evaluate(() => window.__fair.presses.length);
        await page.keyboard.press('Enter');
        await page.waitForFunction((n) => window.__fair.presses.length > n,
                                   {polling: 5, timeout: 30000}, before);
        const press = await page.evaluate((n) => window.__fair.presses[n], before);
        press.nominal = nominal;
        press.bonus = nominal < 50;
        press.verdict = press.dark ? 0 : press.bonus ? -1 : press.zero ? 1 : -1;
        presses.push(press);
        if (press.dark) {
            cleared = false;
            break;
        }
    }
    await context.close();
    return {presses, cleared};
}

function hogs(count) {
    return [...Array(count)].map(() => spawn('sh', ['-c', 'while :; do :; done'], {stdio: 'ignore'}));
}

const quantile = (values, q) => {
    const s = [...values].sort((a, b) => a - b);
    if (!s.length) return NaN;
    return s[Math.min(s.length, Math.max(1, Math.ceil(q * s.length))) - 1];
};
const f0 = (x) => (Number.isFinite(x) ? x.toFixed(0) : '-');
const f1 = (x) => (Number.isFinite(x) ? x.toFixed(1) : '-');

function row(c) {
    let seen = 0, onTarget = 0, late = 0, unfairMiss = 0, unfairHit = 0, bonus = 0, bonusOn = 0;
    const delays = c.presses.map((p) => p.handled - p.stamp);
    for (const p of c.presses) {
        if (p.verdict < 0) {
            ++bonus;
            if (p.shown === 10) ++bonusOn;
            continue;
        }
        ++seen;
        if (p.shown === 10) ++onTarget; else ++late;
        if (p.shown === 10 && p.verdict === 0) ++unfairMiss;
        if (p.shown !== 10 && p.verdict === 1) ++unfairHit;
    }
    return `| ${c.busy ? 'busy' : 'quiet'} | ${c.byPressTime ? "by the press's time" : 'on arrival'} | ` +
        `${c.loadBefore} → ${c.loadAfter} | ${c.cleared} of ${c.series} | ${seen} | ${onTarget} | ` +
        `${late} | ${unfairMiss} | ${unfairHit} | ${bonusOn} / ${bonus} | ` +
        `${f1(quantile(delays, 0.5))} | ${f1(quantile(delays, 0.9))} | ${f1(quantile(delays, 0.99))} | ` +
        `${f1(Math.max(...delays))} |`;
}

function section(version, started, conditions, hogCount) {
    const cpus = os.cpus();
    return [
        '<!-- web-fair:begin -->',
        '## Fair verdicts in a browser (`bench/web/fair`)',
        '',
        `Run ${started} UTC in headless ${version}, ${cpus.length} cores ` +
        `(${cpus[0] ? cpus[0].model.trim() : '?'}), a machine shared with other builds (the load ` +
        `averages are given). Series 1 played ${runs} times under each condition: quiet (without ` +
        `hogs), and busy (${hogCount} CPU hogs, one busy loop per core); with the page hiding the ` +
        "key's `timeStamp` from the game (the rule before: each press judged as its key is " +
        'handled) and handing it over (the rule now: by the screen where the stamp\'s error ' +
        'cannot change the verdict, else as the key arrives). Enter is a real key sent through ' +
        "the DevTools protocol on the runner's first visit of cell 10 each round. The cell shown at " +
        "the key's stamp is what the canvas held then, from the robot's reading after every task " +
        "of the page's timers. A press whose runner had already left (the robot's own lateness) " +
        'is expected to miss; an **unfair verdict** differs from the cell shown at the stamp. ' +
        'In a bonus round (40 ms and faster) a hit and a miss look alike, so those presses count ' +
        "only as shown. *Key's delay* is the key's `timeStamp` to its handling in the page, ms.",
        '',
        "| load | judged | load average | series cleared | presses seen judged | on target at the stamp | robot late | unfair misses | unfair hits | bonus presses on target / all | key's delay p50 | p90 | p99 | max |",
        '| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |',
        ...conditions.map(row),
        '<!-- web-fair:end -->',
    ].join('\n');
}

function write(file, text) {
    let all = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '# Benchmarks\n';
    const re = /<!-- web-fair:begin -->[\s\S]*<!-- web-fair:end -->/;
    all = re.test(all) ? all.replace(re, text) : `${all.trimEnd()}\n\n${text}\n`;
    fs.writeFileSync(file, all);
}

async function main() {
    if (!site) throw new Error('usage: node bench/web/fair.js SITE [--runs N] [--write FILE]');
    const started = new Date().toISOString().slice(0, 16).replace('T', ' ');
    const hogCount = os.cpus().length || 1;
    const chromium = await start(site);
    const version = await chromium.browser.version();
    const conditions = [];
    try {
        for (const busy of [false, true]) {
            const running = busy ? hogs(hogCount) : [];
            try {
                for (const byPressTime of [false, true]) {
                    const c = {busy, byPressTime, series: 0, cleared: 0, presses: [],
                               loadBefore: os.loadavg()[0].toFixed(2)};
                    for (let run = 0; run < runs; ++run) {
                        const played = await series(chromium, !byPressTime);
                        ++c.series;
                        if (played.cleared) ++c.cleared;
                        c.presses.push(...played.presses);
                        const unfair = played.presses.filter(
                            (p) => p.verdict >= 0 && p.verdict !== (p.shown === 10 ? 1 : 0)).length;
                        console.error(`${busy ? 'busy' : 'quiet'}, ${byPressTime ? 'by time' : 'on arrival'}, ` +
                                      `run ${run + 1}: ${played.presses.length} presses, ` +
                                      `${played.cleared ? 'cleared' : 'ended by a miss'}, ${unfair} unfair`);
                    }
                    c.loadAfter = os.loadavg()[0].toFixed(2);
                    conditions.push(c);
                }
            } finally {
                for (const hog of running) hog.kill('SIGKILL');
            }
        }
        const text = section(version, started, conditions, hogCount);
        console.log(text);
        if (output) write(output, text);
    } finally {
        await chromium.close();
    }
}

main().catch((error) => {
    console.error(error.stack || error.message);
    process.exit(1);
});
