// The page's server: malformed requests get 400 and it goes on serving; only
// GET and HEAD; nothing outside its folder; its security headers.
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const {execFileSync} = require('child_process');
const {serve} = require('../../tools/web/serve');

let dir, server;
before(async () => {
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pendlik-serve-'));
    fs.mkdirSync(path.join(dir, 'site', 'icons'), {recursive: true});
    fs.writeFileSync(path.join(dir, 'site', 'index.html'), '<!doctype html><title>x</title>');
    fs.writeFileSync(path.join(dir, 'site', 'icons', 'a.png'), 'png');
    fs.writeFileSync(path.join(dir, 'secret.txt'), 'secret');
    fs.symlinkSync(path.join(dir, 'secret.txt'), path.join(dir, 'site', 'out.txt'));
    fs.symlinkSync(dir, path.join(dir, 'site', 'up'));
    fs.symlinkSync('index.html', path.join(dir, 'site', 'inside.html'));
    execFileSync('mkfifo', [path.join(dir, 'site', 'pipe.js')]);
    server = await serve(path.join(dir, 'site'));
});
after(async () => {
    // A reader stuck on the FIFO (a server that opened it) is let go, so that the server can close.
    try {
        fs.closeSync(fs.openSync(path.join(dir, 'site', 'pipe.js'),
                                 fs.constants.O_WRONLY | fs.constants.O_NONBLOCK));
    } catch (e) {
        // no reader: nothing waits on it
    }
    await new Promise((resolve) => server.close(resolve));
    fs.rmSync(dir, {recursive: true, force: true});
});

// One request with its path sent as written: the status, headers and body.
function request(method, rawPath) {
    return new Promise((resolve, reject) => {
        const r = http.request({host: '127.0.0.1', port: server.address().port, method,
                                path: rawPath, timeout: 10000}, (response) => {
            let body = '';
            response.on('data', (chunk) => { body += chunk; });
            response.on('end', () => resolve({status: response.statusCode,
                                              headers: response.headers, body}));
        });
        r.on('error', reject);
        r.on('timeout', () => r.destroy(new Error(`no answer to ${method} ${rawPath}`)));
        r.end();
    });
}

test('malformed paths get 400 and the server goes on serving', async () => {
    for (const raw of ['/%', '/%zz', '/%00', '/index.html%00.png', '/a%ff%fe', '/%5c..%5csecret.txt']) {
        const answer = await request('GET', raw);
        assert.equal(answer.status, 400, raw);
        assert.equal(answer.headers['x-content-type-options'], 'nosniff');
        const page = await request('GET', '/');
        assert.equal(page.status, 200, `after ${raw}`);
    }
});

test('only GET and HEAD are served', async () => {
    for (const method of ['POST', 'PUT', 'DELETE', 'OPTIONS', 'PATCH']) {
        const answer = await request(method, '/index.html');
        assert.equal(answer.status, 405, method);
        assert.equal(answer.headers.allow, 'GET, HEAD');
        assert.doesNotMatch(answer.body, /doctype/);
    }
    const head = await request('HEAD', '/index.html');
    assert.equal(head.status, 200);
    assert.equal(head.body, '');
    assert.equal(head.headers['content-length'], '31');
});

test('nothing outside the folder: no "..", no link out of it', async () => {
    const cases = [
        // (The URL's dot segments are resolved first: these name files inside.)
        ['/../secret.txt', 404], ['/icons/../../secret.txt', 404], ['/%2e%2e/secret.txt', 404],
        ['/out.txt', 404], ['/up/secret.txt', 404], ['/icons', 404], ['/missing', 404],
        ['/inside.html', 200], ['/icons/a.png', 200], ['/?utm=1', 200],
    ];
    for (const [raw, status] of cases) {
        const answer = await request('GET', raw);
        assert.equal(answer.status, status, raw);
        assert.doesNotMatch(answer.body, /secret/, raw);
    }
});

test('every answer says nosniff and carries the page\'s policy', async () => {
    const page = await request('GET', '/');
    assert.equal(page.headers['content-type'], 'text/html; charset=utf-8');
    assert.equal(page.headers['x-content-type-options'], 'nosniff');
    const csp = page.headers['content-security-policy'];
    assert.match(csp, /default-src 'none'/);
    assert.match(csp, /script-src 'self' 'wasm-unsafe-eval'/);
    assert.doesNotMatch(csp, /'unsafe-inline'|'unsafe-eval'|\*/);
    assert.equal((await request('GET', '/icons/a.png')).headers['content-type'], 'image/png');
});

test('a FIFO in the folder is not found, however many ask for it, and the files stay served',
     async () => {
    const answers = await Promise.all(Array.from({length: 8}, () => request('GET', '/pipe.js')));
    assert.deepEqual(answers.map((a) => a.status), Array(8).fill(404));
    assert.equal((await request('GET', '/index.html')).status, 200);
    assert.equal((await request('HEAD', '/pipe.js')).status, 404);
});
