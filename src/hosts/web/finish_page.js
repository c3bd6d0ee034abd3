// Finishes the built page's folder: the page's own files beside the program, its scripts
// minified, its service worker, which keeps every file under a version named by their
// contents, and beside each file that compresses the copies a server sends where the
// browser takes them (FILE.gz and FILE.br, at their strongest settings).
//   node finish_page.js PAGE_SOURCES PROGRAM_FOLDER PAGE_FOLDER STAMP
// PAGE_SOURCES holds the page's own files (sw.js the service worker's template),
// PROGRAM_FOLDER emscripten's moonbarr.js and moonbarr.wasm; PAGE_FOLDER may hold other
// files already (the speaker, the icons), which are kept and compressed too.
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { minify } = require('terser');

const [sources, program, folder, stamp] = process.argv.slice(2);
const WORKER = 'sw.js';
const COPIED = ['index.html', 'page.css', 'manifest.webmanifest', 'moonbarr.wasm'];
const MINIFIED = ['page.js', 'speaker-worklet.js', 'moonbarr.js'];
// Pictures are compressed already.
const compressible = (name) => !name.endsWith('.png');

async function minified(code) {
  const result = await minify(code, { ecma: 2020, compress: true, mangle: true });
  return result.code;
}

async function main() {
  const from = (name) => path.join(name.startsWith('moonbarr.') ? program : sources, name);
  for (const name of COPIED) fs.copyFileSync(from(name), path.join(folder, name));
  for (const name of MINIFIED) {
    fs.writeFileSync(path.join(folder, name), await minified(fs.readFileSync(from(name), 'utf8')));
  }

  const files = fs.readdirSync(folder)
    .filter((name) => name !== WORKER && !/\.(gz|br)$/.test(name))
    .filter((name) => fs.statSync(path.join(folder, name)).isFile())
    .sort();
  const hash = crypto.createHash('sha256');
  for (const name of files) hash.update(name).update('\0').update(fs.readFileSync(path.join(folder, name)));
  const version = hash.digest('hex').slice(0, 16);
  // The page's folder itself stands for index.html, which every address of the page shows.
  const kept = ['./', ...files.filter((name) => name !== 'index.html')];
  const worker = fs.readFileSync(path.join(sources, WORKER), 'utf8')
    .replace('@VERSION@', version).replace('@FILES@', JSON.stringify(kept));
  fs.writeFileSync(path.join(folder, WORKER), await minified(worker));

  for (const name of [...files, WORKER]) {
    const file = path.join(folder, name);
    for (const suffix of ['.gz', '.br']) fs.rmSync(file + suffix, { force: true });
    if (!compressible(name)) continue;
    const data = fs.readFileSync(file);
    const copies = {
      '.gz': zlib.gzipSync(data, { level: 9 }),
      '.br': zlib.brotliCompressSync(data, {
        params: {
          [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
          [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length,
        },
      }),
    };
    for (const [suffix, copy] of Object.entries(copies)) {
      if (copy.length < data.length) fs.writeFileSync(file + suffix, copy);
    }
  }
  fs.writeFileSync(stamp, `${version}\n`);
}

main().catch((error) => {
  console.error(`finish_page: ${error.message}`);
  process.exit(1);
});
