// The page's clocks in headless Chromium: how finely performance.now() and a
// key event's timeStamp are told (browsers coarsen both), and how a real key
// (the DevTools protocol's Input.dispatchKeyEvent) is stamped against
// performance.now() read just before it was sent and when the page handled it.
// Prints the figures as markdown, quiet and beside one CPU hog per core.
//
//   node bench/web/clocks.js SITE [--keys N] [--load quiet|busy]
'use strict';
const os = require('os');
const {spawn} = require('child_process');
const {start} = require('../../tools/web/chromium');
const {commandLine} = require('./options');

const {site, option} = commandLine();
const keys = Number(option('--keys', 200));
const loads = option('--load', null) ? [option('--load')] : ['quiet', 'busy'];

function quantile(values, q) {
    const s = [...values].sort((a, b) => a - b);
    return s[Math.min(s.length - 1, Math.floor(q * s.length))];
}

function row(what, values, digits = 2) {
    const f = (x) => x.toFixed(digits);
    const s = [...values].sort((a, b) => a - b);
    return `| ${what} | ${values.length} | ${f(s[0])} | ${f(quantile(values, 0.5))} | ` +
        `${f(quantile(values, 0.99))} | ${f(s[s.length - 1])} |`;
}

// In the page: the smallest step of performance.now() over a tight loop, and
// the finest unit every value it gave is a whole multiple of (in µs).
function clockSteps() {
    let smallest = Infinity, last = performance.now();
    const values = [];
    for (let i = 0; i < 200000; ++i) {
        const now = performance.now();
        if (now > last) {
            smallest = Math.min(smallest, now - last);
            if (values.length < 2000) values.push(now);
        }
        last = now;
    }
    return {smallest, values};
}

// The coarsest unit of a set of times, in µs: 1000, 100, 5, 1 or finer.
function unitOf(values) {
    for (const us of [1000, 100, 5, 1]) {
        if (values.every((v) => Math.abs(v * 1000 / us - Math.round(v * 1000 / us)) < 1e-3)) {
            return `${us} µs`;
        }
    }
    return 'finer than 1 µs';
}

async function measure(chromium, load) {
    const page = await chromium.browser.newPage();
    await page.goto(chromium.url);
    await page.waitForFunction(() => document.getElementById('strip').width > 1, {timeout: 30000});
    // A listener of the robot's own: the game is not started by these keys' handling order
    // (Enter starts or pauses it, which changes nothing measured here).
    await page.evaluate(() => {
        window.__keys = [];
        window.addEventListener('keydown', (e) => {
            window.__keys.push({stamp: e.timeStamp, handled: performance.now()});
        }, true);
    });
    const steps = await page.evaluate(clockSteps);
    const befores = [];
    for (let i = 0; i < keys; ++i) {
        befores.push(await page.evaluate(() => performance.now()));
        await page.keyboard.press('Shift');
        await new Promise((resolve) => setTimeout(resolve, 20 + Math.floor(Math.random() * 130)));
    }
    const seen = await page.evaluate(() => window.__keys);
    await page.close();
    const stamps = seen.map((k) => k.stamp);
    return [
        `### The page in headless ${await chromium.browser.version()}, ${load} ` +
            `(load average ${os.loadavg().map((x) => x.toFixed(2)).join(' ')})`,
        '',
        `performance.now(): smallest step ${(steps.smallest * 1000).toFixed(0)} µs over ` +
            `200 000 reads, every value a whole multiple of ${unitOf(steps.values)}; ` +
            `keys' timeStamp values a whole multiple of ${unitOf(stamps)}.`,
        '',
        '| difference, ms | keys | least | median | p99 | most |',
        '| --- | --- | --- | --- | --- | --- |',
        row('the key\'s timeStamp less performance.now() before it was sent',
            seen.map((k, i) => k.stamp - befores[i])),
        row('performance.now() as the page handled it, less its timeStamp',
            seen.map((k) => k.handled - k.stamp)),
        '',
    ].join('\n');
}

async function main() {
    if (!site)
        throw new Error('usage: node bench/web/clocks.js SITE [--keys N] [--load quiet|busy]');
    const chromium = await start(site);
    try {
        for (const load of loads) {
            const hogs = load === 'busy' ?
                [...Array(os.cpus().length || 1)].map(
                    () => spawn('sh', ['-c', 'while :; do :; done'], {stdio: 'ignore'})) :
                [];
            try {
                console.log(await measure(chromium, load));
            } finally {
                for (const hog of hogs) hog.kill('SIGKILL');
            }
        }
    } finally {
        await chromium.close();
    }
}

main().catch((error) => {
    console.error(error.stack || error.message);
    process.exit(1);
});
