// A static server for the page's folder on 127.0.0.1, for the tests, the
// benchmark and ./play --web. Run alone: node serve.js FOLDER [PORT] prints
// the address; required: serve(folder, port) resolves to the server.
//
// It serves the folder's regular files and nothing outside it (no "..", no
// link out of it), answers only GET and HEAD, and answers a request it cannot
// read with 400 and goes on serving; anything else in the folder (a FIFO, a
// device, a socket) is not found.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.png': 'image/png',
    '.bmp': 'image/bmp',
    '.webmanifest': 'application/manifest+json',
};

// What the page may load: its own files, the module compiled from its own
// WebAssembly, and nothing else. The page says the same in its meta tag.
const policy = "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; " +
               "img-src 'self'; connect-src 'self'; manifest-src 'self'; worker-src 'self'; " +
               "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// The file a request's path names inside root, or null when it names none there.
function fileFor(root, pathname) {
    let name;
    try {
        name = decodeURIComponent(pathname);
    } catch (e) {
        return null;
    }
    if (name.includes('\0') || name.includes('\\') || !name.startsWith('/')) return null;
    if (name.split('/').includes('..')) return null;
    if (name.endsWith('/')) name += 'index.html';
    return path.join(root, name);
}

function serve(folder, port = 0) {
    const root = fs.realpathSync(path.resolve(folder));
    const server = http.createServer((request, response) => {
        const headers = {
            'X-Content-Type-Options': 'nosniff',
            'Content-Security-Policy': policy,
            'Cache-Control': 'no-cache',
        };
        const answer = (status, text, more = {}) => {
            response.writeHead(status, {...headers, ...more,
                                        'Content-Type': 'text/plain; charset=utf-8'});
            response.end(request.method === 'HEAD' ? undefined : text + '\n');
        };
        if (request.method !== 'GET' && request.method !== 'HEAD') {
            answer(405, 'Method not allowed', {'Allow': 'GET, HEAD'});
            return;
        }
        let pathname;
        try {
            pathname = new URL(request.url, 'http://127.0.0.1').pathname;
        } catch (e) {
            pathname = null;
        }
        const file = pathname && fileFor(root, pathname);
        if (!file) {
            answer(400, 'Bad request');
            return;
        }
        // A link is followed only as far as the folder goes.
        fs.realpath(file, (error, real) => {
            if (error || !real.startsWith(root + path.sep)) {
                answer(404, 'Not found');
                return;
            }
            // Only a regular file is read: a FIFO or a device would hold one of
            // the few threads that read files for good. Opened without waiting
            // (a FIFO's open waits for a writer), then looked at.
            fs.open(real, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK, (error, fd) => {
                if (error) {  // gone meanwhile, or not to be opened
                    answer(404, 'Not found');
                    return;
                }
                const done = (status, data) => {
                    fs.close(fd, () => {});
                    if (status !== 200) {
                        answer(404, 'Not found');
                        return;
                    }
                    response.writeHead(200, {
                        ...headers,
                        'Content-Type': types[path.extname(real)] || 'application/octet-stream',
                        'Content-Length': data.length,
                    });
                    response.end(request.method === 'HEAD' ? undefined : data);
                };
                fs.fstat(fd, (error, stats) => {
                    if (error || !stats.isFile()) {  // a folder, a FIFO, a device
                        done(404);
                        return;
                    }
                    fs.readFile(fd, (error, data) => done(error ? 404 : 200, data));
                });
            });
        });
    });
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => resolve(server));
    });
}

module.exports = {serve, policy};

if (require.main === module) {
    const [folder, port] = process.argv.slice(2);
    if (!folder) {
        console.error('usage: node serve.js FOLDER [PORT]');
        process.exit(2);
    }
    serve(folder, Number(port || 0)).then((server) => {
        console.log(`Pendlik is served at http://127.0.0.1:${server.address().port}/`);
    }, (error) => {
        console.error(`Cannot serve ${folder}: ${error.message}`);
        process.exit(1);
    });
}
