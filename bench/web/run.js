// The browser's figures: a robot in the page plays series 1 in headless Chromium
// and times every step of the runner as the canvas shows it, Enter to the
// runner painted back on cell 0, the time to the first painted strip, and the
// download. Prints the figures and writes its section of BENCHMARKS.md.
//
//   node bench/web/run.js SITE [--runs N] [--loads N] [--write BENCHMARKS.md]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {start} = require('../../tools/web/chromium');
const {commandLine} = require('./options');

const {site, option} = commandLine();
const runs = Number(option('--runs', 1));
const loads = Number(option('--loads', 5));
const output = option('--write', null);

// In the page from its first line: the first animation frame with the strip
// painted, and the runner timer's interval as the page is asked to arm it.
function probe() {
    window.__bench = {firstStrip: null, interval: 0};
    let hooked = false;
    const frame = (t) => {
        if (!hooked && typeof Pendlik !== 'undefined' && Pendlik.timers) {
            hooked = true;
            const start = Pendlik.timers.start;
            Pendlik.timers.start = (id, ms) => {
                if (id === 1) window.__bench.interval = ms;
                start(id, ms);
            };
        }
        const canvas = document.getElementById('strip');
        if (canvas && canvas.width > 1 && typeof Pendlik !== 'undefined') {
            const d = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
            for (let i = 0; i < d.length; i += 4) {
                if (d[i] === 255 && d[i + 1] === 0 && d[i + 2] === 0) {
                    window.__bench.firstStrip = t;
                    return;  // the page is there, and so was Pendlik
                }
            }
        }
        requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
}

// The robot, in the page: reads the squares' row as often as the page lets it,
// records every step of the runner, and presses Enter on the first visit of cell
// 10 after at least max(10, 1 s / interval) steps. Resolves after the round at
// the last interval of series 1 was hit, or at a miss.
function robot(lastInterval) {
    return new Promise((resolve) => {
        const canvas = document.getElementById('strip');
        const context = canvas.getContext('2d');
        const width = parseFloat(canvas.style.width);
        const ratio = canvas.width / width;
        const scale = (width - 2) / 21;
        const y = Math.floor((16 + scale / 2) * ratio);
        const xs = [...Array(21).keys()].map((k) => Math.floor((1 + k * scale + scale / 2) * ratio));
        const runnerCell = () => {
            const row = context.getImageData(0, y, canvas.width, 1).data;
            for (let k = 0; k < 21; ++k) {
                const i = xs[k] * 4;
                if (row[i] === 0 && (row[i + 2] === 255 || row[i + 1] === 255)) return k;
            }
            return -1;
        };
        const steps = [];     // {t, cell, interval}
        const presses = [];   // {interval, toCanvas, toFrame}
        let last = -1, stepsInRound = 0, pressedAt = null;
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
            const now = performance.now();
            const cell = runnerCell();
            const interval = window.__bench.interval;
            if (document.querySelector('dialog[open]')) {
                resolve({steps, presses, missed: true});
                return;
            }
            if (pressedAt !== null && cell === 0) {
                const at = pressedAt;
                pressedAt = null;
                // The frame that shows it: the next animation frame's callback, timed
                // when it runs (its own time stamp is the frame's start).
                requestAnimationFrame(() => {
                    presses.push({interval: at.interval, toCanvas: now - at.t,
                                  toFrame: performance.now() - at.t});
                });
                if (at.interval === lastInterval) {
                    setTimeout(() => resolve({steps, presses, missed: false}), 100);
                    return;
                }
            }
            if (cell !== last) {
                if (cell >= 0 && last >= 0 && pressedAt === null) {
                    steps.push({t: now, cell, interval});
                    ++stepsInRound;
                }
                last = cell;
                if (cell === 10 && pressedAt === null &&
                    stepsInRound >= Math.max(10, 1000 / interval)) {
                    pressedAt = {t: performance.now(), interval};
                    stepsInRound = 0;
                    document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter'}));
                }
            }
            channel.port2.postMessage(0);
        };
        channel.port2.postMessage(0);
    });
}

const median = (v) => {
    const s = [...v].sort((a, b) => a - b);
    return s.length ? (s.length % 2 ? s[s.length >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2) : NaN;
};
const percentile = (v, p) => {
    const s = [...v].sort((a, b) => a - b);
    return s.length ? s[Math.min(s.length - 1, Math.max(0, Math.round(p / 100 * (s.length - 1))))] : NaN;
};
const f2 = (x) => (Number.isFinite(x) ? x.toFixed(2) : '-');

// The page in a fresh browser context (nothing cached), once its strip is painted.
async function loadGame(chromium) {
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    await page.evaluateOnNewDocument(probe);
    await page.goto(chromium.url);
    await page.waitForFunction(() => window.__bench.firstStrip !== null, {timeout: 30000});
    return {context, page};
}

// The time to the first painted strip, each load in a fresh context (nothing cached).
async function firstStrips(chromium) {
    const firsts = [];
    for (let i = 0; i < loads; ++i) {
        const {context, page} = await loadGame(chromium);
        firsts.push(await page.evaluate(() => window.__bench.firstStrip));
        await context.close();
    }
    return firsts;
}

// Series 1, played by the robot: the periods between steps and the presses, by interval.
async function series(chromium) {
    const periods = new Map();  // interval → periods
    const presses = new Map();  // interval → {toCanvas, toFrame}[]
    let missed = 0;
    for (let run = 0; run < runs; ++run) {
        const {context, page} = await loadGame(chromium);
        const result = await page.evaluate(robot, 10);
        if (result.missed) ++missed;
        for (let i = 1; i < result.steps.length; ++i) {
            const a = result.steps[i - 1], b = result.steps[i];
            if (a.interval !== b.interval) continue;
            // A period is a step to the neighbouring cell; more than one step
            // between readings would show as a doubled period.
            if (Math.abs(b.cell - a.cell) !== 1) continue;
            if (!periods.has(b.interval)) periods.set(b.interval, []);
            periods.get(b.interval).push(b.t - a.t);
        }
        for (const p of result.presses) {
            if (!presses.has(p.interval)) presses.set(p.interval, []);
            presses.get(p.interval).push(p);
        }
        await context.close();
    }
    return {periods, presses, missed};
}

// The page's own scripts (all but the program's and the service worker's), as
// index.html loads them.
function pageScripts(sizes) {
    const html = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
    const scripts = [...html.matchAll(/<script src="([^"]+)"/g)].map((m) => m[1]);
    return scripts.filter((s) => s !== 'pendlik.js').reduce((sum, s) => sum + sizes[s], 0);
}

// The download: every file of the folder, as it is and gzipped.
function download() {
    let bytes = 0, gzipped = 0;
    const sizes = {};
    const walk = (dir) => {
        for (const entry of fs.readdirSync(dir, {withFileTypes: true})) {
            const file = path.join(dir, entry.name);
            if (entry.isDirectory()) { walk(file); continue; }
            const data = fs.readFileSync(file);
            bytes += data.length;
            gzipped += zlib.gzipSync(data, {level: 9}).length;
            sizes[path.relative(site, file)] = data.length;
        }
    };
    walk(site);
    return {bytes, gzipped, sizes};
}

// The table's rows, one per interval, the slowest first.
function intervalRows({periods, presses}) {
    const rows = [];
    for (const interval of [...periods.keys()].sort((a, b) => b - a)) {
        const v = periods.get(interval);
        const p = presses.get(interval) || [];
        const m = median(v);
        rows.push(`| ${interval} ms | ${v.length} | ${f2(m)} | ${f2((m / interval - 1) * 100)} % | ` +
                  `${f2(percentile(v, 1))} | ${f2(percentile(v, 99))} | ` +
                  `${f2(median(p.map((x) => x.toCanvas)))} | ${f2(median(p.map((x) => x.toFrame)))} |`);
    }
    return rows;
}

function section(version, played, firsts, {bytes, gzipped, sizes}) {
    const when = new Date().toISOString().slice(0, 16).replace('T', ' ');
    const cpus = os.cpus();
    return [
        '<!-- web:begin -->',
        '## The game in a browser (`bench/web/run`)',
        '',
        `Run ${when} UTC in headless ${version} (software rendering, \`--disable-gpu\`), ` +
        `${cpus.length} cores (${cpus[0] ? cpus[0].model.trim() : '?'}, load average ` +
        `${os.loadavg()[0].toFixed(1)} at the end: a shared machine), the page served from 127.0.0.1. ` +
        `A robot in the page reads the squares' row of the canvas (\`getImageData\`, one row) in a ` +
        `\`MessageChannel\` loop, times every step of the runner with \`performance.now()\` and ` +
        `sends Enter (a \`keydown\` on the document) on the first visit of cell 10 after at least ` +
        `max(10, 1 s / interval) steps. ${runs} run(s) of series 1` +
        (played.missed ? `, ${played.missed} ended early by a miss` : '') + '. ' +
        'Enter -> canvas: until the canvas holds the runner on cell 0 (the press is judged and ' +
        'painted at once); -> frame: until the animation frame that shows it.',
        '',
        '| Interval | Periods | Median | Off nominal | p1 | p99 | Enter -> canvas, median | Enter -> frame, median |',
        '|---:|---:|---:|---:|---:|---:|---:|---:|',
        ...intervalRows(played),
        '',
        `First painted strip (navigation start to the first animation frame with the strip on ` +
        `the canvas, nothing cached, ${loads} loads): median ${f2(median(firsts))} ms, ` +
        `max ${f2(Math.max(...firsts))} ms.`,
        '',
        `Download: ${(bytes / 1024).toFixed(1)} KiB in ${Object.keys(sizes).length} files ` +
        `(${(gzipped / 1024).toFixed(1)} KiB gzipped); pendlik.wasm ${(sizes['pendlik.wasm'] / 1024).toFixed(1)} KiB, ` +
        `pendlik.js ${(sizes['pendlik.js'] / 1024).toFixed(1)} KiB, the page's scripts ` +
        `${(pageScripts(sizes) / 1024).toFixed(1)} KiB.`,
        '<!-- web:end -->',
    ].join('\n');
}

// Puts the section in place of the one the file has, or at its end.
function write(file, text) {
    let all = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '# Benchmarks\n';
    const re = /<!-- web:begin -->[\s\S]*<!-- web:end -->/;
    all = re.test(all) ? all.replace(re, text) : `${all.trimEnd()}\n\n${text}\n`;
    fs.writeFileSync(file, all);
}

async function main() {
    if (!site) throw new Error('usage: node bench/web/run.js SITE [--runs N] [--loads N] [--write FILE]');
    const chromium = await start(site);
    const version = await chromium.browser.version();
    try {
        const firsts = await firstStrips(chromium);
        const played = await series(chromium);
        const text = section(version, played, firsts, download());
        console.log(text);
        if (output) write(output, text);
    } finally {
        await chromium.close();
    }
}

main().catch((error) => {
    console.error(error.message);
    process.exit(1);
});
