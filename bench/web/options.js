// The benchmarks' command line: the built page folder first, then `--name value` options.
'use strict';

function commandLine(argv = process.argv.slice(2)) {
    return {
        site: argv[0],
        option(name, fallback) {
            const i = argv.indexOf(name);
            return i >= 0 ? argv[i + 1] : fallback;
        },
    };
}

module.exports = {commandLine};
