// Measures the web page in Chromium (the system's, driven by playwright-core) as its figures
// in docs/performance.md are taken; a measurement, never a test: it prints what it finds.
//   node bench/page_measure.js PAGE_FOLDER MOONBARR KEY_WAIT_CLOCK RELAY
// - The first canvas frame, against a minimal canvas page from the same server in the same
//   run: the medians of alternating cold loads (a fresh browser context each).
// - The bytes a first visit transfers, the service worker's copies included, file by file.
// - Lighthouse 12 (from npm, on the same Chromium), mobile and desktop: the median of a few
//   runs of each.
// - What the game's pace looks like on the page: a shot at speed 9, the computer's turn and a
//   flight held by the pause menu, each against the headless program's clock; and what the
//   renderer costs while the game waits for a key.
// The page is served by the relay, RELAY (it sends the compressed copies the build writes
// where the browser takes them). MOONBARR_MEASURE_ROUNDS sets the rounds of the first frame (9), MOONBARR_LIGHTHOUSE_RUNS
// the runs of Lighthouse (3); MOONBARR_MEASURE=frame,bytes,lighthouse,pace picks the parts.
'use strict';

const { execFileSync, spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [pageFolder, moonbarr, keyWaitClock, relay] = process.argv.slice(2);
const chromiumPath = process.env.MOONBARR_CHROMIUM || '/usr/lib/chromium/chromium';
const root = path.join(__dirname, '..');
const rounds = Number(process.env.MOONBARR_MEASURE_ROUNDS || 9);
const lighthouseRuns = Number(process.env.MOONBARR_LIGHTHOUSE_RUNS || 3);
const parts = new Set((process.env.MOONBARR_MEASURE || 'frame,bytes,lighthouse,pace').split(','));
const CEILING_MS = 120000;

const SEED = '7';
const CLOCK = '1994-03-01T09:05:00';
const KEYS = ['9', 'ArrowRight', 'ArrowRight', 'ArrowUp', 'ArrowLeft', 'Enter', 'Escape', ' '];
const SCRIPT = '9 right right up left enter esc space';
const FIRE = 6;
const VERSUS_SEED = '18';
const COMPUTERS_TURN = "the computer's turn - you play the left gun";

// The smallest page that puts a picture on a canvas, as the game's page does.
const MINIMAL = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>A canvas</title></head><body style="margin:0;background:#000">
<canvas id="c" width="640" height="480" style="width:100vw;height:75vw"></canvas>
<script>
const context = document.getElementById('c').getContext('2d');
context.fillStyle = '#0000aa';
context.fillRect(0, 0, 640, 480);
window.firstFrameAt = performance.now();
</script></body></html>
`;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const ms = (value) => `${value.toFixed(0)} ms`;

// The page's folder, with the minimal page beside it, served by the relay on a free port of
// the loopback address.
function startServer(folder) {
  const server = spawn(relay, ['--listen', '127.0.0.1:0', '--page', folder], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let said = '';
    server.stdout.on('data', (data) => {
      said += data;
      const port = /listening on 127\.0\.0\.1:(\d+)/.exec(said);
      if (port) resolve({ address: `http://127.0.0.1:${port[1]}/`, stop: () => server.kill() });
    });
    server.on('exit', (status) => reject(new Error(`the relay ended with status ${status}`)));
  });
}

async function awaitPage(page, what, condition, argument) {
  try {
    await page.waitForFunction(condition, argument, { timeout: CEILING_MS });
  } catch {
    throw new Error(`no ${what} within ${CEILING_MS / 1000} s`);
  }
}
const awaitWaits = (page, count) => awaitPage(page, `key wait ${count}`, (n) => window.moonbarr.keyWaits >= n, count);

// ---- The first frame ----

async function firstFrame(browser, address) {
  const page = [];
  const minimal = [];
  for (let round = 0; round < rounds; round++) {
    for (const which of round % 2 ? ['page', 'minimal'] : ['minimal', 'page']) {
      const context = await browser.newContext({ viewport: { width: 900, height: 760 } });
      const tab = await context.newPage();
      if (which === 'minimal') {
        await tab.goto(`${address}minimal.html`);
        minimal.push(await tab.evaluate(() => window.firstFrameAt));
      } else {
        await tab.goto(`${address}?seed=${SEED}&clock=${CLOCK}`);
        await awaitPage(tab, 'the first frame', () => window.moonbarr.frames > 0);
        page.push(await tab.evaluate(() => window.moonbarr.firstFrameAt));
      }
      await context.close();
    }
  }
  console.log(`First canvas frame, from the navigation's start, medians of ${rounds} cold loads each:`);
  console.log(`  the game's page ${ms(median(page))} (${page.map((t) => t.toFixed(0)).join(' ')})`);
  console.log(`  a minimal canvas page ${ms(median(minimal))} (${minimal.map((t) => t.toFixed(0)).join(' ')})`);
  console.log(`  ratio ${(median(page) / median(minimal)).toFixed(2)}`);
}

// ---- The bytes of a first visit ----

async function firstVisitBytes(browser, address) {
  const context = await browser.newContext({ viewport: { width: 900, height: 760 } });
  const tab = await context.newPage();
  await tab.goto(`${address}?seed=${SEED}&clock=${CLOCK}`);
  await awaitWaits(tab, 1);
  await awaitPage(tab, 'the service worker', () => navigator.serviceWorker.controller !== null);
  const pageBytes = await tab.evaluate(() => [...performance.getEntriesByType('navigation'),
    ...performance.getEntriesByType('resource')].map((entry) => [entry.name, entry.transferSize]));
  const worker = context.serviceWorkers()[0];
  const workerBytes = worker ? await worker.evaluate(() => performance.getEntriesByType('resource')
    .map((entry) => [entry.name, entry.transferSize])) : [];
  await context.close();
  const files = new Map();
  for (const [name, bytes] of [...pageBytes, ...workerBytes]) {
    const file = new URL(name).pathname.replace(/^\//, '') || 'index.html';
    files.set(file, (files.get(file) || 0) + bytes);
  }
  console.log('Bytes transferred on a first visit (headers included), the service worker\'s copies too:');
  for (const [file, bytes] of [...files].sort((a, b) => b[1] - a[1])) console.log(`  ${file}: ${bytes} B`);
  console.log(`  all: ${[...files.values()].reduce((a, b) => a + b, 0)} B`);
}

// ---- Lighthouse ----

function lighthouse(address, desktop) {
  const cli = path.join(root, 'node_modules/lighthouse/cli/index.js');
  const args = [cli, address, '--output=json', '--output-path=stdout', '--quiet',
                '--only-categories=performance,accessibility,best-practices,seo',
                '--chrome-flags=--headless=new --no-sandbox'];
  if (desktop) args.push('--preset=desktop');
  const report = JSON.parse(execFileSync(process.execPath, args, {
    env: { ...process.env, CHROME_PATH: chromiumPath }, maxBuffer: 256 << 20,
  }).toString());
  const score = (id) => Math.round(report.categories[id].score * 100);
  const value = (id) => report.audits[id].numericValue;
  return {
    performance: score('performance'), accessibility: score('accessibility'),
    practices: score('best-practices'), seo: score('seo'),
    fcp: value('first-contentful-paint'), lcp: value('largest-contentful-paint'),
    tbt: value('total-blocking-time'), cls: value('cumulative-layout-shift'), si: value('speed-index'),
    bytes: value('total-byte-weight'),
    failing: Object.values(report.categories).flatMap((category) => category.auditRefs
      .filter((ref) => ref.weight > 0 && report.audits[ref.id].score !== null && report.audits[ref.id].score < 1)
      .map((ref) => ref.id)),
  };
}

function lighthouseRounds(address) {
  for (const desktop of [false, true]) {
    const results = [];
    for (let run = 0; run < lighthouseRuns; run++) results.push(lighthouse(address, desktop));
    const m = (key) => median(results.map((result) => result[key]));
    console.log(`Lighthouse, ${desktop ? 'desktop' : 'mobile'}, medians of ${lighthouseRuns} runs: ` +
                `Performance ${m('performance')} (${results.map((r) => r.performance).join(' ')}), ` +
                `Accessibility ${m('accessibility')}, Best Practices ${m('practices')}, SEO ${m('seo')}; ` +
                `FCP ${ms(m('fcp'))}, LCP ${ms(m('lcp'))}, TBT ${ms(m('tbt'))}, CLS ${m('cls').toFixed(3)}, ` +
                `Speed Index ${ms(m('si'))}, ${m('bytes')} B`);
    const failing = [...new Set(results.flatMap((result) => result.failing))];
    if (failing.length) console.log(`  audits short of full marks in some run: ${failing.join(', ')}`);
  }
}

// ---- The game's pace ----

// The headless game clock in milliseconds at each key wait, the person's and the
// computer's, of a run with these options.
function headlessClock(options) {
  const waits = execFileSync(keyWaitClock, options).toString().trim().split('\n').map((line) => line.split(' '));
  const at = (computer) => waits.filter(([, who]) => !!who === computer).map(([ns]) => Number(ns) / 1e6);
  return { person: at(false), computer: at(true) };
}

// The CPU seconds each thread of a process has run so far, by name and id, to the
// nanosecond (the scheduler's own count: the ticks of user and system time are too coarse
// for a page that hardly runs).
function threadCpu(id) {
  const threads = new Map();
  for (const thread of fs.readdirSync(`/proc/${id}/task`)) {
    try {
      const name = fs.readFileSync(`/proc/${id}/task/${thread}/comm`, 'utf8').trim();
      const ran = Number(fs.readFileSync(`/proc/${id}/task/${thread}/schedstat`, 'utf8').split(' ')[0]);
      threads.set(`${name} ${thread}`, ran / 1e9);
    } catch {
      // the thread has ended
    }
  }
  return threads;
}

// The renderer process of the page: the one that works while the page is kept busy.
async function pageRenderer(browser, page) {
  const rendererCpu = async () => {
    const session = await browser.newBrowserCDPSession();
    const { processInfo } = await session.send('SystemInfo.getProcessInfo');
    await session.detach();
    const total = (id) => [...threadCpu(id).values()].reduce((sum, seconds) => sum + seconds, 0);
    return new Map(processInfo.filter((p) => p.type === 'renderer').map((p) => [p.id, total(p.id)]));
  };
  const before = await rendererCpu();
  await page.evaluate(() => {
    for (const start = performance.now(); performance.now() - start < 300;);
  });
  const after = await rendererCpu();
  let busiest = null;
  for (const [id, cpu] of after) {
    const used = cpu - (before.get(id) || 0);
    if (!busiest || used > busiest.used) busiest = { id, used };
  }
  return busiest.id;
}

// Opens the measured series, types its keys up to the speed-9 shot, and fires it with
// Enter, keeping in window.firedAt when the page heard the key.
async function fireFromTheStart(page, address) {
  await page.goto(`${address}?seed=${SEED}&clock=${CLOCK}`);
  await awaitWaits(page, 1);
  for (let n = 1; n < FIRE; n++) {
    await page.keyboard.press(KEYS[n - 1]);
    await awaitWaits(page, n + 1);
  }
  await page.evaluate(() => document.addEventListener('keydown', () => {
    window.firedAt = performance.now();
  }, { once: true, capture: true }));
  await page.keyboard.press('Enter');
}

async function pace(browser, address) {
  const clock = headlessClock(['--seed', SEED, '--clock', CLOCK, '--keys', SCRIPT]).person;
  const headlessShotMs = clock[FIRE] - clock[FIRE - 1] - 1000;
  const context = await browser.newContext({ viewport: { width: 900, height: 760 } });
  const page = await context.newPage();
  await fireFromTheStart(page, address);
  await awaitWaits(page, FIRE + 1);
  const shotMs = await page.evaluate(() => window.moonbarr.waitingSince - window.firedAt);
  console.log(`A shot at speed 9 (seed 7, key waits 6 to 7): ${shotMs.toFixed(1)} ms on the page, ` +
              `${headlessShotMs.toFixed(1)} ms headless`);

  // Waiting for a key, sound on, once the sound has fallen silent and the page has tidied up
  // after the shot: the quieter of two 8 s windows.
  const renderer = await pageRenderer(browser, page);
  await awaitPage(page, 'the sound to fall silent', () => window.moonbarr.sound !== 'running');
  await page.waitForTimeout(10000);
  const windows = [];
  for (let n = 0; n < 2; n++) {
    const before = threadCpu(renderer);
    await page.waitForTimeout(8000);
    const used = [...threadCpu(renderer)].reduce((sum, [thread, ran]) => sum + ran - (before.get(thread) || 0), 0);
    windows.push(used / 8);
  }
  console.log(`Waiting for a key: the renderer used ${(Math.min(...windows) * 100).toFixed(3)} % of a core ` +
              `(the quieter of two 8 s windows; the other ${(Math.max(...windows) * 100).toFixed(3)} %)`);

  // The next shot, held by the menu for a second in its flight.
  await page.keyboard.press('Escape');
  await awaitWaits(page, FIRE + 2);
  await page.keyboard.press(' ');
  await awaitPage(page, 'the end', () => document.body.dataset.state === 'ended');
  await fireFromTheStart(page, address);
  await page.waitForTimeout(200);
  await page.keyboard.press('F12');
  await page.waitForTimeout(1000);
  await page.keyboard.press('F12');
  await awaitWaits(page, FIRE + 1);
  const flight = await page.evaluate(() => ({ total: window.moonbarr.waitingSince - window.firedAt, held: window.moonbarr.heldMs }));
  console.log(`The same shot with the menu open ${flight.held.toFixed(0)} ms in its flight: ` +
              `${(flight.total - flight.held).toFixed(1)} ms besides the menu's time, ${headlessShotMs.toFixed(1)} ms headless`);

  // The computer's turn, from the line that says it is the computer's to the person's next
  // key wait, against the headless clock of the same waits at the computer's pace.
  const versus = headlessClock(['--seed', VERSUS_SEED, '--clock', CLOCK, '--computer', 'right', '--level', '3',
                                '--keys', '9 esc space']);
  const headlessTurnMs = versus.person[1] - versus.computer[0];
  await page.goto(`${address}?seed=${VERSUS_SEED}&clock=${CLOCK}&computer=right&level=3`);
  await awaitWaits(page, 1);
  await page.evaluate((line) => {
    const status = document.getElementById('status');
    new MutationObserver(() => {
      if (status.textContent === line) window.turnAt ??= performance.now();
    }).observe(status, { childList: true, characterData: true, subtree: true });
  }, COMPUTERS_TURN);
  const before = await page.evaluate(() => window.moonbarr.keyWaits);
  await page.keyboard.press('9');
  await awaitPage(page, "the computer's turn", () => window.turnAt !== undefined);
  await awaitPage(page, "the person's turn", (line) => document.getElementById('status').textContent !== line &&
                  window.moonbarr.controls.includes('fire'), COMPUTERS_TURN);
  const turnMs = await page.evaluate(() => window.moonbarr.waitingSince - window.turnAt);
  console.log(`The computer's turn (seed 18, level 3): ${turnMs.toFixed(0)} ms on the page, ` +
              `${headlessTurnMs.toFixed(0)} ms headless at its pace (${before} waits before)`);
  await context.close();
}

async function main() {
  if (!pageFolder || !moonbarr || !keyWaitClock || !relay) {
    console.error('usage: node bench/page_measure.js PAGE_FOLDER MOONBARR KEY_WAIT_CLOCK RELAY');
    process.exit(2);
  }
  const { chromium } = require('playwright-core');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'moonbarr-measure-'));
  fs.cpSync(pageFolder, folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'minimal.html'), MINIMAL);
  const server = await startServer(folder);
  console.log(`The page served by the relay at ${server.address}; Chromium at ${chromiumPath}; ` +
              `load average ${os.loadavg().map((l) => l.toFixed(1)).join(' ')} on ${os.cpus().length} cores`);
  const browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ['--headless=new', '--no-sandbox', '--disable-features=EnableHangWatcher'],
  });
  try {
    if (parts.has('frame')) await firstFrame(browser, server.address);
    if (parts.has('bytes')) await firstVisitBytes(browser, server.address);
    if (parts.has('lighthouse')) lighthouseRounds(server.address);
    if (parts.has('pace')) await pace(browser, server.address);
  } finally {
    await browser.close();
    server.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(`page_measure: ${error.stack || error}`);
  process.exit(1);
});
