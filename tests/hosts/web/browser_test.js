// The game's web page in Chromium (the system's, driven by playwright-core), played as
// people play it: by keyboard, by taps on a phone and a tablet, by gamepad, and with the
// keyboard alone through the page's own controls. Every picture is compared pixel for pixel
// with the headless program's snapshots of the same seed and keys, and every replay the page
// records with --record's. Also: the pause menu by keys, by pad and by taps (the game's clock
// stands still under it), the computer opponent's turn, the screen reader's words, the page
// offline and updated by its service worker, a series shared as a link, refused addresses,
// files and links, and a layout that stays still while the page loads.
// Every wait is a ceiling on a condition; nothing here measures speed (bench/page_measure.js
// does).
//   node browser_test.js PAGE_FOLDER MOONBARR RELAY [relay]
// With "relay", only the parts played through the relay the page came from: a page joins a
// headless host and a window's, a page watches, a headless guest and a window join a page's
// game, and what goes wrong says so; without it, the others.
// Exit status 0 when every check passes, 1 when one fails (each says why), 77 when the page,
// the browser or its driver is missing.
'use strict';

const { execFileSync, spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const [pageFolder, moonbarr, relay, only] = process.argv.slice(2);
const chromiumPath = process.env.MOONBARR_CHROMIUM || '/usr/lib/chromium/chromium';
const finishPage = path.join(__dirname, '../../../src/hosts/web/finish_page.js');
const pageSources = path.join(__dirname, '../../../src/hosts/web/page');

// A generous ceiling on every wait: the machine may be busy.
const CEILING_MS = 60000;

const SEED = '7';
const CLOCK = '1994-03-01T09:05:00';
// A speed, arrows, a shot, the end of the series, the farewell key. The key waits: 1 the
// speed question, 2 the battlefield, 3..6 aiming, 7 after the shot, 8 the final rating.
const KEYS = ['9', 'ArrowRight', 'ArrowRight', 'ArrowUp', 'ArrowLeft', 'Enter', 'Escape', ' '];
const SCRIPT = '9 right right up left enter esc space';
// The same series by touch: the buttons that type those keys, but Continue types Enter.
const TAPS = ['Speed 9', 'Raise', 'Raise', 'Switch angle and speed', 'Lower', 'Fire', 'End the series', 'Continue'];
const TAPPED = '9 right right up left enter esc enter';
const FIRE = 6;  // the key wait at which Enter fires

// Against the computer: with this seed the right gun, the computer's, moves first and misses.
// The person's waits: 1 the speed question, 2 after the computer's shot, 3 the final rating.
const VERSUS_SEED = '18';
const VERSUS = ['--computer', 'right', '--level', '3'];
const VERSUS_SCRIPT = '9 esc space';
// What the line under the picture says in each turn against the computer on the right gun.
const COMPUTERS_TURN = "the computer's turn - you play the left gun";
const YOUR_TURN = 'your turn - you play the left gun';

// The touch screens the series is played on by taps alone.
const TOUCH_SCREENS = [
  { name: 'a phone upright', viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 },
  { name: 'a phone on its side', viewport: { width: 844, height: 390 }, deviceScaleFactor: 3 },
  { name: 'a tablet', viewport: { width: 820, height: 1180 }, deviceScaleFactor: 2 },
];
const THUMB_PX = 44;

function skip(why) {
  console.log(`skipped: ${why}`);
  process.exit(77);
}

let failures = 0;
function check(ok, what) {
  if (!ok) {
    failures++;
    console.error(`FAILED: ${what}`);
  }
  return ok;
}

// ---- The page's server ----

// The page's folder served by the relay on the loopback address; port 0 takes a free one.
// Resolves, once it listens, to its address and a stop that resolves once it has ended.
function startServer(folder, port = 0, options = []) {
  const server = spawn(relay, ['--listen', `127.0.0.1:${port}`, '--page', folder, ...options],
                       { stdio: ['ignore', 'pipe', 'inherit'] });
  const ended = new Promise((resolve) => server.on('exit', resolve));
  return new Promise((resolve, reject) => {
    let said = '';
    server.stdout.on('data', (data) => {
      said += data;
      const listening = /listening on 127\.0\.0\.1:(\d+)/.exec(said);
      if (listening) {
        resolve({
          address: `http://127.0.0.1:${listening[1]}/`,
          stop: () => {
            server.kill();
            return ended;
          },
        });
      }
    });
    ended.then((status) => reject(new Error(`the relay ended with status ${status}`)));
  });
}

// ---- The headless program's pictures and replays ----

function decodePng(file) {
  const data = fs.readFileSync(file);
  let width = 0;
  let height = 0;
  let palette = null;
  const compressed = [];
  for (let at = 8; at < data.length;) {
    const length = data.readUInt32BE(at);
    const type = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 3 || body[12] !== 0) throw new Error(`${file}: not 8-bit indexed`);
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      compressed.push(body);
    }
    at += 12 + length;
  }
  const rows = zlib.inflateSync(Buffer.concat(compressed));
  const indices = Buffer.alloc(width * height);
  for (let y = 0; y < height; y++) {
    const filter = rows[y * (width + 1)];
    for (let x = 0; x < width; x++) {
      const raw = rows[y * (width + 1) + 1 + x];
      const left = x > 0 ? indices[y * width + x - 1] : 0;
      const up = y > 0 ? indices[(y - 1) * width + x] : 0;
      const corner = x > 0 && y > 0 ? indices[(y - 1) * width + x - 1] : 0;
      const paeth = () => {
        const p = left + up - corner;
        const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - corner)];
        return a <= b && a <= c ? left : b <= c ? up : corner;
      };
      const predicted = [0, left, up, (left + up) >> 1, 0][filter] + (filter === 4 ? paeth() : 0);
      indices[y * width + x] = (raw + predicted) & 0xff;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  indices.forEach((index, i) => palette.copy(rgb, i * 3, index * 3, index * 3 + 3));
  return { width, height, rgb };
}

// A headless run of these options and keys: its snapshot at each key wait (numbered from 1)
// and the replay it records.
function headless(work, name, options, script) {
  const shots = path.join(work, name);
  const recorded = path.join(work, `${name}.replay`);
  execFileSync(moonbarr, ['--headless', ...options, '--keys', script, '--snapshots', shots, '--record', recorded]);
  return {
    shot: (n) => path.join(shots, `${String(n).padStart(4, '0')}.png`),
    count: fs.readdirSync(shots).length,
    replay: fs.readFileSync(recorded, 'utf8'),
  };
}

// ---- The page ----

// expected: the browser's own console errors a part brings about on purpose.
async function openPage(browser, options = {}, expected = null) {
  const context = await browser.newContext({ viewport: { width: 900, height: 760 }, ...options });
  const page = await context.newPage();
  page.on('pageerror', (error) => check(false, `page error: ${error.message}`));
  page.on('console', (message) => check(message.type() !== 'error' || expected?.test(message.text()),
                                        `console: ${message.text()}`));
  return { context, page };
}

// The canvas, brought back to the screen's own pixels: every block of the enlargement
// must be one colour.
async function readCanvas(page) {
  await awaitPage(page, 'the frame drawn', () => !window.moonbarr.drawing);
  const result = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const { width: screenWidth, height: screenHeight } = window.moonbarr.screen;
    const kx = canvas.width / screenWidth;
    const ky = canvas.height / screenHeight;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const rgb = new Uint8Array(screenWidth * screenHeight * 3);
    for (let y = 0; y < canvas.height; y++) {
      for (let x = 0; x < canvas.width; x++) {
        const from = (y * canvas.width + x) * 4;
        const to = (Math.floor(y / ky) * screenWidth + Math.floor(x / kx)) * 3;
        for (let c = 0; c < 3; c++) {
          if (x % kx === 0 && y % ky === 0) {
            rgb[to + c] = data[from + c];
          } else if (rgb[to + c] !== data[from + c]) {
            return { error: `the enlarged pixel at canvas (${x}, ${y}) is not one colour` };
          }
        }
      }
    }
    let text = '';
    for (let i = 0; i < rgb.length; i += 0x8000) text += String.fromCharCode(...rgb.subarray(i, i + 0x8000));
    return { width: screenWidth, height: screenHeight, rgb: btoa(text) };
  });
  if (result.error) return result;
  return { ...result, rgb: Buffer.from(result.rgb, 'base64') };
}

async function compareWithSnapshot(page, snapshot, what) {
  const canvas = await readCanvas(page);
  if (canvas.error) return check(false, `${what}: ${canvas.error}`);
  return comparePictures(canvas, decodePng(snapshot), `${what}, against ${path.basename(snapshot)}`);
}

function comparePictures(canvas, expected, what) {
  if (canvas.width !== expected.width || canvas.height !== expected.height) {
    return check(false, `${what}: the screen is ${canvas.width}x${canvas.height}, ` +
                        `the snapshot ${expected.width}x${expected.height}`);
  }
  let differ = 0;
  let first = null;
  for (let i = 0; i < expected.rgb.length; i += 3) {
    if (expected.rgb.compare(canvas.rgb, i, i + 3, i, i + 3) !== 0) {
      if (differ++ === 0) first = i / 3;
    }
  }
  const hex = (buffer, at) => buffer.subarray(at * 3, at * 3 + 3).toString('hex');
  return check(differ === 0, `${what}: ${differ} pixels differ, the first at (${first % expected.width}, ` +
                             `${Math.floor(first / expected.width)}): ${hex(canvas.rgb, first)} on the page, ` +
                             `${hex(expected.rgb, first)} expected`);
}

// Drops a file on the page, as a person drops one from a file manager.
async function drop(page, name, text) {
  await page.evaluate(([fileName, fileText]) => {
    const files = new DataTransfer();
    files.items.add(new File([fileText], fileName));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: files, cancelable: true }));
  }, [name, text]);
}

// Waits for a condition in the page; a wait that reaches the ceiling fails, naming what it
// awaited.
async function awaitPage(page, what, condition, argument) {
  try {
    await page.waitForFunction(condition, argument, { timeout: CEILING_MS });
  } catch {
    throw new Error(`no ${what} within ${CEILING_MS / 1000} s`);
  }
}

// Waits until the program has waited for a key (or for the page) this many times.
async function awaitWaits(page, count) {
  await awaitPage(page, `key wait ${count}`, (n) => window.moonbarr.keyWaits >= n, count);
}

const ended = () => document.body.dataset.state === 'ended';
const waits = (page) => page.evaluate(() => window.moonbarr.keyWaits);
const text = (page, id) => page.evaluate((which) => document.getElementById(which).textContent, id);

// The replay the page offers at the end.
async function offeredReplay(page) {
  return page.evaluate(async () => (await fetch(document.getElementById('replay').href)).text());
}

// ---- By keyboard ----

// A series as a person types it: each picture is the headless program's, the screen reader
// hears what changed, the screenshot is the program's picture, Alt+Enter is the page's, and
// at the end the last picture stays, the replay is --record's and plays again when dropped.
// Returns the page at the series' end.
async function byKeyboard(browser, address, series) {
  const { context, page } = await openPage(browser);
  await page.goto(`${address}?seed=${SEED}&clock=${CLOCK}`);
  await awaitWaits(page, 1);
  await compareWithSnapshot(page, series.shot(1), 'the speed question');
  check(await page.evaluate(() => document.activeElement.id) === 'screen', 'the picture has no focus at load');
  for (let n = 1; n < KEYS.length; n++) {
    await page.keyboard.press(KEYS[n - 1]);
    await awaitWaits(page, n + 1);
    await compareWithSnapshot(page, series.shot(n + 1), `key wait ${n + 1}`);
    if (n === 1) {
      // The screenshot button saves the screen as the program's own snapshot has it.
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#screenshot')]);
      comparePictures(decodePng(await download.path()), decodePng(series.shot(2)), 'the screenshot');
      // Alt+Enter is the page's: fullscreen, and back, with nothing typed into the game.
      for (const inFullscreen of [true, false]) {
        await page.keyboard.press('Alt+Enter');
        await awaitPage(page, `fullscreen ${inFullscreen ? 'on' : 'off'}`,
                        (on) => !!document.fullscreenElement === on, inFullscreen);
      }
      check(await waits(page) === 2, 'Alt+Enter reached the game');
    }
  }
  // The screen reader heard the battlefield, the turns, the shot and the final rating; the
  // picture's name says what it shows.
  const said = (await page.evaluate(() => window.moonbarr.said)).join('\n');
  for (const words of ['How fast do you want your game action?', 'Game 1. The wind blows ',
                       "gun's turn: angle 75, speed 300, 100 men.", "gun's shell ", 'Final rating. The left gun: ']) {
    check(said.includes(words), `the screen reader did not hear "${words}":\n${said}`);
  }
  check(await page.evaluate(() => document.getElementById('screen').getAttribute('aria-label')) === 'The final rating',
        'the picture is not named the final rating');

  await page.keyboard.press(KEYS[KEYS.length - 1]);
  await awaitPage(page, 'end of the series', ended);
  check(await page.evaluate(() => document.body.dataset.status) === '0', 'the series did not end with status 0');
  check(await text(page, 'status') === 'The series is over.', `the line under the picture: ${await text(page, 'status')}`);
  await compareWithSnapshot(page, series.shot(series.count), 'the last picture after the end');
  const replay = await offeredReplay(page);
  check(replay === series.replay, `the page's replay differs from --record's:\n${replay}`);

  // Dropped back onto the page, the replay plays the series again to the same end, naming
  // each key before it types it.
  await drop(page, 'series.replay', replay);
  await awaitPage(page, 'the replay to start', () => document.body.dataset.state === 'playing');
  check(await text(page, 'status') !== 'The series is over.', 'the last series\' end is still said');
  await awaitPage(page, 'the replay to reach the farewell key',
                  () => document.getElementById('status').textContent === 'key: space');
  await compareWithSnapshot(page, series.shot(series.count), 'the final rating of the replay');
  await awaitPage(page, 'end of the replay', ended);

  // A file that is no replay is refused by its name, as the program refuses it.
  await drop(page, 'notes.txt', 'seed 7\n');
  await awaitPage(page, 'the file to be refused', () => document.body.dataset.state === 'refused');
  check(await text(page, 'notice') === "'notes.txt': not a moonbarr replay file (the first line must be 'moonbarr-replay 1')",
        `a dropped file that is no replay: the page says "${await text(page, 'notice')}"`);
  return { context, page, replay };
}

// ---- Shared as a link ----

// The Share button at the end of a series gives a link that plays the series in another
// browser, to the same last picture; a damaged link, or one of another behaviour, is
// refused with one line and plays nothing.
async function sharedAsALink(browser, address, series) {
  const { context, page } = await openPage(browser);
  await page.goto(`${address}?seed=${SEED}&clock=${CLOCK}`);
  await awaitWaits(page, 1);
  for (let n = 1; n <= KEYS.length; n++) {
    await page.keyboard.press(KEYS[n - 1]);
    if (n < KEYS.length) await awaitWaits(page, n + 1);
  }
  await awaitPage(page, 'end of the series to share', ended);
  await page.click('#share');
  await awaitPage(page, 'the link', () => !document.getElementById('share-link').hidden);
  const link = await page.evaluate(() => document.getElementById('share-link').href);
  check(link.startsWith(address) && link.includes('#replay=') && !link.includes('seed='), `the link: ${link}`);
  await context.close();

  const other = await openPage(browser);
  await other.page.goto(link);
  await awaitPage(other.page, 'end of the shared series', ended);
  await compareWithSnapshot(other.page, series.shot(series.count), "the shared series' last picture");
  check(await offeredReplay(other.page) === series.replay, "the shared series' replay differs from --record's");

  const refusals = [
    ['a damaged link', link.slice(0, -12) + 'AAAAAAAAAAAA', 'This link is damaged: the series it carries cannot be read.'],
    ['a link of another behaviour', await other.page.evaluate(async (replay) => {
      const packed = new Blob([replay]).stream().pipeThrough(new CompressionStream('deflate'));
      const bytes = new Uint8Array(await new Response(packed).arrayBuffer());
      return `${location.origin}${location.pathname}#replay=` +
             btoa(String.fromCharCode(...bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
    }, series.replay.replace('behaviour 1', 'behaviour 2')),
     "'the link': line 2: recorded for behaviour 2 of the game; this moonbarr plays behaviour 1 and would not play it the same"],
  ];
  for (const [what, refused, line] of refusals) {
    const { context: fresh, page: opened } = await openPage(browser);
    await opened.goto(refused);
    await awaitPage(opened, `${what} to be refused`, () => document.body.dataset.state === 'refused');
    check(await text(opened, 'notice') === line, `${what}: the page says "${await text(opened, 'notice')}"`);
    check(await waits(opened) === 0, `${what} started a game`);
    await fresh.close();
  }
  await other.context.close();
}

// ---- By touch ----

// The series played by taps alone on a touch screen: thumb-sized buttons, only those the
// key wait takes, the picture as large as the screen allows, and every picture the headless
// program's. The pause menu opens, changes the sound and closes by taps.
async function byTouch(browser, address, series, screen) {
  const { context, page } = await openPage(browser, {
    viewport: screen.viewport, deviceScaleFactor: screen.deviceScaleFactor, hasTouch: true, isMobile: true,
  });
  await page.goto(`${address}?seed=${SEED}&clock=${CLOCK}`);
  await awaitWaits(page, 1);
  const fits = await page.evaluate(() => {
    const picture = document.getElementById('screen').getBoundingClientRect();
    const controls = document.getElementById('controls').getBoundingClientRect();
    const apart = picture.bottom <= controls.top + 0.5 || picture.right <= controls.left + 0.5;
    return { apart, share: Math.max(picture.width / innerWidth, picture.height / innerHeight),
             inside: picture.left >= 0 && picture.top >= 0 && picture.right <= innerWidth + 0.5 && picture.bottom <= innerHeight + 0.5 };
  });
  check(fits.apart && fits.inside && fits.share > 0.75,
        `${screen.name}: the picture does not fill the screen beside its controls: ${JSON.stringify(fits)}`);

  for (let n = 1; n <= TAPS.length; n++) {
    const shown = await page.evaluate(() => [...document.querySelectorAll('#controls button:not([hidden])')].map((b) => {
      const box = b.getBoundingClientRect();
      return { name: b.getAttribute('aria-label') || b.textContent, width: box.width, height: box.height };
    }));
    check(shown.every((b) => b.width >= THUMB_PX && b.height >= THUMB_PX),
          `${screen.name}, key wait ${n}: a control smaller than a thumb: ${JSON.stringify(shown)}`);
    check(shown.some((b) => b.name === TAPS[n - 1]), `${screen.name}, key wait ${n}: no ${TAPS[n - 1]} among ${shown.map((b) => b.name)}`);
    if (n === 2) await menuByTaps(page, screen);
    await page.getByRole('button', { name: TAPS[n - 1], exact: true }).tap();
    if (n < TAPS.length) {
      await awaitWaits(page, n + 1);
      await compareWithSnapshot(page, series.shot(n + 1), `${screen.name}, key wait ${n + 1}`);
    }
  }
  await awaitPage(page, `end of the series by touch on ${screen.name}`, ended);
  check(await offeredReplay(page) === series.replay, `${screen.name}: the replay of the taps differs from --record's`);
  await context.close();
}

// The menu by taps: each item a target for a thumb, its text readable; a tap on Sound turns
// the sound off (the page keeps it and its button shows it), a tap on Resume closes it. The
// game's clock stands still meanwhile, and no key wait passes.
async function menuByTaps(page, screen) {
  const before = await waits(page);
  await page.getByRole('button', { name: 'Menu', exact: true }).tap();
  await awaitPage(page, 'the menu', () => window.moonbarr.menu);
  const items = await page.evaluate(() => [...document.querySelectorAll('#menu-panel button')].map((b) => {
    const box = b.getBoundingClientRect();
    return { name: b.getAttribute('aria-label'), height: box.height, size: parseFloat(getComputedStyle(b).fontSize) };
  }));
  check(items.length === 11 && items.every((item) => item.height >= THUMB_PX && item.size >= 11),
        `${screen.name}: the menu's items: ${JSON.stringify(items)}`);
  check(await page.evaluate(() => [...document.querySelectorAll('#controls button')].every((b) => b.hidden)),
        `${screen.name}: the game's controls show under the menu`);
  const clock = await page.evaluate(() => window.moonbarr.clockMs);
  const sound = page.locator('#menu-panel button', { hasText: /Sound\s+on/ });
  await sound.scrollIntoViewIfNeeded();
  await sound.tap();
  await awaitPage(page, 'the sound to go off', () => document.getElementById('sound').getAttribute('aria-pressed') === 'false');
  check(/^sound = off$/m.test(await page.evaluate(() => localStorage.getItem('moonbarr-settings'))),
        `${screen.name}: the page does not keep the sound off`);
  check(await page.evaluate(() => window.moonbarr.clockMs) === clock, `${screen.name}: the game's clock ran under the menu`);
  const resume = page.locator('#menu-panel button', { hasText: 'Resume' });
  await resume.scrollIntoViewIfNeeded();
  await resume.tap();
  await awaitPage(page, 'the menu to close', () => !window.moonbarr.menu);
  check(await waits(page) === before, `${screen.name}: the menu's taps reached the game`);
}

// ---- The keyboard alone ----

// Tab goes through the page's controls in order, each with its focus seen; Enter, Space and
// the arrows act on them and never reach the game; Esc gives the keys back to the picture.
// A touch control held down repeats its key, as a held key does, until let go.
async function keyboardAlone(browser, address) {
  const { context, page } = await openPage(browser);
  page.on('filechooser', () => {});
  await page.goto(`${address}?seed=${SEED}&clock=${CLOCK}`);
  await awaitWaits(page, 1);
  // Tab from the top of the page.
  await page.mouse.click(2, 2);
  const order = [];
  for (let n = 0; n < 12; n++) {
    await page.keyboard.press('Tab');
    const focused = await page.evaluate(() => {
      const element = document.activeElement;
      const style = getComputedStyle(element);
      return { id: element.id || element.getAttribute('aria-label') || element.textContent, seen: element.matches(':focus-visible') && style.outlineStyle !== 'none' };
    });
    check(focused.seen, `the focus on ${focused.id} is not seen`);
    order.push(focused.id);
    if (focused.id === 'Speed 1') break;
  }
  // The level counts only against the computer: without it, its box is passed over.
  const expected = ['computer', 'menu', 'sound', 'screenshot', 'fullscreen', 'open', 'friend', 'screen', 'Speed 1'];
  check(JSON.stringify(order) === JSON.stringify(expected), `Tab goes through ${order.join(', ')}`);

  // Each of the page's controls takes its keys; the game hears none of them.
  for (const id of ['computer', 'sound', 'screenshot', 'menu']) {
    await page.focus(`#${id}`);
    for (const key of id === 'computer' ? ['ArrowDown', 'ArrowUp', 'Enter'] : ['Enter', ' ', 'ArrowLeft', 'ArrowUp']) {
      await page.keyboard.press(key);
    }
    if (id === 'menu') await awaitPage(page, 'the menu closed again', () => !window.moonbarr.menu);
  }
  check(await waits(page) === 1, 'a key on the page\'s controls reached the game');
  check(await page.evaluate(() => document.getElementById('computer').value) === 'none', 'the arrows changed the opponent');
  await page.keyboard.press('Escape');
  check(await page.evaluate(() => document.activeElement.id) === 'screen', 'Esc does not give the picture the focus');
  await page.keyboard.press('9');
  await awaitWaits(page, 2);

  // Held down, Raise repeats; let go, it stops: each press a key wait, and then the shot
  // the very next.
  const raise = page.getByRole('button', { name: 'Raise', exact: true });
  await raise.hover();
  await page.mouse.down();
  await awaitWaits(page, 6);
  await page.mouse.up();
  const saidBefore = await page.evaluate(() => window.moonbarr.said.length);
  check(await page.evaluate(() => document.activeElement.id) === 'screen', 'a click on Raise took the keys from the picture');
  // The angle is said once it rests, after the last press.
  await awaitPage(page, 'the angle said', (from) => window.moonbarr.said.slice(from).some((line) => line.startsWith('Angle')), saidBefore);
  const angle = Number((await page.evaluate(() => window.moonbarr.said.filter((line) => line.startsWith('Angle')).pop())).split(' ')[1]);
  const raised = angle - 75;
  check(raised >= 4, `Raise held down raised the angle ${raised} times`);
  await awaitWaits(page, 2 + raised);
  await page.keyboard.press('Enter');
  await awaitPage(page, 'the shot said', () => window.moonbarr.said.some((line) => line.includes("gun's shell ")));
  check(await waits(page) === 2 + raised + 1, `Raise went on after it was let go: ${await waits(page)} key waits for ${raised} presses and a shot`);
  await context.close();
}

// ---- Against the computer ----

// A series against the computer, chosen by the address: it aims at a person's pace and
// fires by itself, ignoring the person's keys but Esc and F1, whose buttons alone show in its
// turn; its keys are in the replay. Then the level's select box starts another series, in
// whose computer's turn Esc acts.
async function againstTheComputer(browser, address, work) {
  const versus = headless(work, 'versus', ['--seed', VERSUS_SEED, '--clock', CLOCK, ...VERSUS], VERSUS_SCRIPT);
  const { context, page } = await openPage(browser);
  await page.goto(`${address}?seed=${VERSUS_SEED}&clock=${CLOCK}&computer=right&level=3`);
  await awaitWaits(page, 1);
  await page.keyboard.press('9');
  await awaitPage(page, "the computer's turn", (line) => document.getElementById('status').textContent === line, COMPUTERS_TURN);
  const controls = await page.evaluate(() => window.moonbarr.controls.join(' '));
  check(controls === 'new-battlefield end', `the controls in the computer's turn: ${controls}`);
  for (const key of ['x', 'ArrowUp', 'Enter']) await page.keyboard.press(key);
  await awaitPage(page, "the person's turn", (line) => document.getElementById('status').textContent === line, YOUR_TURN);
  await compareWithSnapshot(page, versus.shot(versus.count - 1), "after the computer's shot");
  await page.keyboard.press('Escape');
  await awaitPage(page, 'the final rating against the computer', () => window.moonbarr.controls.join() === 'continue');
  await page.keyboard.press(' ');
  await awaitPage(page, 'end of the series against the computer', ended);
  check(await offeredReplay(page) === versus.replay, "the page's replay against the computer differs from --record's");

  // The select boxes show the address's choice, and a new one goes into the address and
  // starts a new series.
  const choice = () => ['computer', 'level'].map((id) => document.getElementById(id).value).join(' ');
  check(await page.evaluate(choice) === 'right 3', 'the select boxes do not show the address\'s choice');
  const before = await waits(page);
  await page.selectOption('#level', '1');
  const search = await page.evaluate(() => location.search);
  check(search.includes('computer=right') && search.includes('level=1') && search.includes(`seed=${VERSUS_SEED}`),
        `the address after choosing level 1: ${search}`);
  await awaitWaits(page, before + 1);
  check(await page.evaluate(() => document.activeElement.id) === 'screen', 'a choice with the pointer took the keys from the picture');
  await page.keyboard.press('9');
  await awaitPage(page, "the beginner's turn", (line) => document.getElementById('status').textContent === line, COMPUTERS_TURN);
  await page.getByRole('button', { name: 'End the series', exact: true }).click();
  await awaitPage(page, 'the final rating against the beginner', () => window.moonbarr.controls.join() === 'continue');
  await page.keyboard.press(' ');
  await awaitPage(page, 'end of the series quit in the computer\'s turn', ended);
  const keys = (await offeredReplay(page)).split('\n').filter((line) => line.startsWith('keys'));
  check(keys[0] === 'keys 9' && !keys.includes('keys enter') && keys.slice(-2).join(' ') === 'keys esc keys space',
        `End the series did not end the series in the computer's turn: ${keys.join(' ')}`);
  await context.close();
}

// ---- The gamepads and the menu ----

// The seed and keys of a game the gamepad plays: a speed (the shoulder stepping A's speed
// up to 9), six shots until a gun has no men left, any key, another round (A: y) at the
// same speed, an aim, Back (Esc) and the farewell key. A answers "any key" with Enter.
const PAD_SEED = '3';
const PAD_SCRIPT = '9 enter*6 enter y right esc enter';
const PAD_FIRE = 2;  // the key wait at which the menu holds the flight
// The browser's standard layout.
const BUTTON = { a: 0, b: 1, rightShoulder: 5, back: 8, start: 9, right: 15 };

// The page's gamepads are scripted: navigator.getGamepads gives window.pads.
function scriptedPads() {
  const pad = (index) => ({
    index,
    id: `Moonbarr test pad ${index + 1} (STANDARD GAMEPAD Vendor: 0000 Product: 0000)`,
    connected: true,
    mapping: 'standard',
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
    axes: [0, 0, 0, 0],
    vibrationActuator: {
      type: 'dual-rumble',
      playEffect(type, effect) {
        window.rumbles.push({ pad: index, type, ...effect });
        return Promise.resolve('complete');
      },
    },
  });
  window.makePad = pad;
  window.rumbles = [];
  window.pads = [pad(0)];
  Object.defineProperty(Navigator.prototype, 'getGamepads', { value: () => window.pads, configurable: true });
}

// Holds the buttons of these pads down until the page has looked at them, then lets go
// until it has looked again.
async function padPress(page, button, pads = [0]) {
  const set = (pressed) => page.evaluate(([bit, indices, down]) => {
    for (const index of indices) window.pads.find((pad) => pad.index === index).buttons[bit].pressed = down;
    window.looked = false;
  }, [button, pads, pressed]);
  for (const pressed of [true, false]) {
    await set(pressed);
    await awaitPage(page, 'a look at the pads', () => window.looked);
  }
}

const noteSays = (line) => document.getElementById('note').textContent === line;

// A game played with the scripted gamepad, to the key the headless program types: the
// canvas matches its snapshots, the menu shown over a flight stops the game's clock and the
// sound until it closes, a second pad plugged in owns the other gun, and the replay holds
// the pad's keys.
async function withAGamepad(browser, address, work) {
  const game = headless(work, 'pad', ['--seed', PAD_SEED, '--clock', CLOCK], PAD_SCRIPT);
  const { context, page } = await openPage(browser);
  await context.addInitScript(scriptedPads);
  await page.goto(`${address}?seed=${PAD_SEED}&clock=${CLOCK}`);
  await awaitWaits(page, 1);
  // The page notes each look it takes at the pads, and the test opens the menu as the
  // flight's first tone is queued, as the Menu button does.
  await page.evaluate(() => {
    const look = Module._moonbarr_pad;
    Module._moonbarr_pad = (...args) => {
      window.looked = true;
      return look(...args);
    };
    const tone = Module.page.queueTone;
    Module.page.queueTone = (...args) => {
      if (window.menuInFlight) setTimeout(() => document.getElementById('menu').click());
      window.menuInFlight = false;
      return tone(...args);
    };
  });
  await awaitPage(page, 'the pad to be named', noteSays, 'gamepad 1 plugged in: Moonbarr test pad 1');
  // A click beside the picture starts the sound, as browsers require.
  await page.mouse.click(2, 2);

  // The speed: A starts at 5, the right shoulder steps it up.
  for (let n = 0; n < 4; n++) await padPress(page, BUTTON.rightShoulder);
  await awaitPage(page, 'the speed chosen', noteSays, 'speed 9: A starts');
  await padPress(page, BUTTON.a);
  await awaitWaits(page, 2);
  await compareWithSnapshot(page, game.shot(2), 'the battlefield, by gamepad');

  // A shot, with the menu opened in its flight: the game's clock and the sound stand still
  // until Start closes it, and the flight goes on to the headless picture.
  await page.evaluate(() => {
    window.menuInFlight = true;
  });
  await padPress(page, BUTTON.a);
  await awaitPage(page, 'the menu', () => window.moonbarr.menu);
  await awaitPage(page, 'the sound to hold', () => window.moonbarr.sound === 'suspended');
  const clock = await page.evaluate(() => window.moonbarr.clockMs);
  const frames = await page.evaluate(() => window.moonbarr.frames);
  await awaitPage(page, 'a moment under the menu', (from) => performance.now() > from + 500,
                  await page.evaluate(() => performance.now()));
  check(await page.evaluate(() => window.moonbarr.clockMs) === clock, "the game's clock ran under the menu");
  check(await page.evaluate(() => window.moonbarr.frames) === frames, 'the flight went on under the menu');
  check(await waits(page) === PAD_FIRE, 'the shot ended under the menu');
  await padPress(page, BUTTON.start);
  await awaitPage(page, 'the menu to close', () => !window.moonbarr.menu);
  check(await page.evaluate(() => document.getElementById('menu-panel').hidden), 'the menu stays shown');
  await awaitWaits(page, PAD_FIRE + 1);
  await compareWithSnapshot(page, game.shot(PAD_FIRE + 1), 'after the flight the menu held');

  // Five more shots, any key, another round.
  for (let wait = PAD_FIRE + 1; wait < 10; wait++) {
    await padPress(page, BUTTON.a);
    await awaitWaits(page, wait + 1);
  }
  await compareWithSnapshot(page, game.shot(10), 'the second game, by gamepad');

  // A second pad owns the other gun: of the two pressing right, one counts.
  await page.evaluate(() => {
    window.pads.push(window.makePad(1));
    window.dispatchEvent(new Event('gamepadconnected'));
  });
  await awaitPage(page, 'the second pad to be named', noteSays, 'gamepad 2 plugged in: Moonbarr test pad 2');
  await padPress(page, BUTTON.right, [0, 1]);
  await awaitWaits(page, 11);
  await page.evaluate(() => {
    window.pads.pop();
    window.dispatchEvent(new Event('gamepaddisconnected'));
  });
  await awaitPage(page, 'the second pad to be gone', noteSays, 'gamepad 2 unplugged');
  await padPress(page, BUTTON.back);
  await awaitWaits(page, 12);
  await compareWithSnapshot(page, game.shot(12), 'the final rating, by gamepad');
  await padPress(page, BUTTON.a);
  await awaitPage(page, 'end of the series played by gamepad', ended);
  check(await offeredReplay(page) === game.replay, `the gamepad's replay differs from the headless keys':\n${await offeredReplay(page)}`);
  const rumbles = await page.evaluate(() => window.rumbles);
  check(rumbles.length > 0 && rumbles.every((r) => r.type === 'dual-rumble' && r.pad === 0 && r.duration > 0),
        `the hits did not rumble the pad: ${JSON.stringify(rumbles)}`);
  await context.close();
}

// The menu, by the page's button and the keyboard, chooses the opponent: the select boxes
// and the address show it, and the page keeps it for an address that names none.
async function menuChoosesTheOpponent(browser, address) {
  const { context, page } = await openPage(browser);
  const opponent = () => [document.getElementById('computer').value, new URLSearchParams(location.search).get('computer')];
  await page.goto(`${address}?seed=${SEED}&clock=${CLOCK}`);
  await awaitWaits(page, 1);
  await page.click('#menu');
  await awaitPage(page, 'the menu', () => window.moonbarr.menu);
  check(await page.evaluate(() => document.activeElement.id) === 'screen', 'a click on Menu took the keys from the picture');
  // Resume, then Opponent: the next choice is the computer on the left gun.
  for (const key of ['ArrowDown', 'ArrowRight', 'Escape']) await page.keyboard.press(key);
  await awaitPage(page, 'the menu to close', () => !window.moonbarr.menu);
  check(JSON.stringify(await page.evaluate(opponent)) === '["left","left"]',
        `the menu's opponent: ${JSON.stringify(await page.evaluate(opponent))} (select box, address)`);
  check(/^computer = left$/m.test(await page.evaluate(() => localStorage.getItem('moonbarr-settings'))),
        'the page does not keep the opponent');
  await page.goto(`${address}?seed=${SEED}&clock=${CLOCK}`);
  await awaitWaits(page, 1);
  check(await page.evaluate(() => document.getElementById('computer').value) === 'left',
        'the kept opponent does not play when the address names none');
  await page.goto(`${address}?seed=${SEED}&clock=${CLOCK}&computer=none`);
  await awaitWaits(page, 1);
  check(await page.evaluate(() => document.getElementById('computer').value) === 'none',
        "the kept opponent wins over the address's");
  await context.close();
}

// ---- Offline, and updated ----

// Once visited, the page loads and plays a shot with sound with its server stopped; a new
// version of the page, once served, replaces the old.
async function offline(browser, work, series) {
  const folder = path.join(work, 'page');
  fs.cpSync(pageFolder, folder, { recursive: true });
  let server = await startServer(folder);
  const { address } = server;
  const port = Number(new URL(address).port);
  const { context, page } = await openPage(browser);
  await page.goto(`${address}?seed=${SEED}&clock=${CLOCK}`);
  await awaitWaits(page, 1);
  await awaitPage(page, 'the service worker', () => navigator.serviceWorker.controller !== null);
  await server.stop();

  await page.reload();
  await awaitWaits(page, 1);
  for (let n = 1; n < FIRE; n++) {
    await page.keyboard.press(KEYS[n - 1]);
    await awaitWaits(page, n + 1);
  }
  await page.keyboard.press(KEYS[FIRE - 1]);
  await awaitPage(page, 'the sound of the shot, offline', () => window.moonbarr.sound === 'running');
  await awaitWaits(page, FIRE + 1);
  await compareWithSnapshot(page, series.shot(FIRE + 1), 'after the shot, offline');
  check(!(await text(page, 'status')).startsWith('No sound'), `offline: ${await text(page, 'status')}`);

  // A new version: the page finished again from changed sources, with a service worker of
  // another version.
  const sources = path.join(work, 'sources');
  const program = path.join(work, 'program');
  fs.cpSync(pageSources, sources, { recursive: true });
  fs.mkdirSync(program);
  for (const name of ['moonbarr.js', 'moonbarr.wasm']) fs.copyFileSync(path.join(folder, name), path.join(program, name));
  const index = path.join(sources, 'index.html');
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<title>Moonbarr</title>', '<title>Moonbarr, again</title>'));
  execFileSync(process.execPath, [finishPage, sources, program, folder, path.join(work, 'finished')]);
  server = await startServer(folder, port);
  try {
    for (const started = Date.now(); await page.title() !== 'Moonbarr, again';) {
      if (Date.now() - started > CEILING_MS) throw new Error('the new version never came');
      await page.reload();
      await awaitWaits(page, 1);
    }
    const caches = await page.evaluate(() => caches.keys());
    check(caches.length === 1, `the old version's files are kept: ${caches.join(', ')}`);
  } finally {
    await server.stop();
    await context.close();
  }
}

// ---- Loading ----

// Nothing on the page moves while it loads.
async function stillWhileLoading(browser, address) {
  const { context, page } = await openPage(browser);
  await page.addInitScript(() => {
    window.shifts = [];
    new PerformanceObserver((list) => window.shifts.push(...list.getEntries().map((e) => e.value)))
      .observe({ type: 'layout-shift', buffered: true });
  });
  await page.goto(`${address}?seed=${SEED}&clock=${CLOCK}`);
  await awaitWaits(page, 1);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const shifts = await page.evaluate(() => window.shifts);
  check(shifts.length === 0, `the page moved while loading: ${shifts.join(', ')}`);
  await context.close();
}

// The build leaves beside each file but the pictures its compressed copies, which a server
// sends where the browser takes them: each the file itself.
function compressedCopies() {
  for (const name of fs.readdirSync(pageFolder).filter((file) => !/\.(gz|br|png)$/.test(file))) {
    const file = fs.readFileSync(path.join(pageFolder, name));
    for (const [suffix, unpack] of [['.gz', zlib.gunzipSync], ['.br', zlib.brotliDecompressSync]]) {
      const copy = path.join(pageFolder, name + suffix);
      check(fs.existsSync(copy) && unpack(fs.readFileSync(copy)).equals(file), `${name}${suffix} is not ${name}`);
    }
  }
}

async function refusedAddresses(browser, address) {
  const { context, page } = await openPage(browser);
  const refusals = [
    ['?seed=abc', "seed 'abc': give a whole number from 0 to 4294967295"],
    ['?seed=1&speed=0', "speed '0': give a digit from 1 (slowest) to 9 (fastest)"],
    ['?computer=up', "computer 'up': give none, left, right or both"],
  ];
  for (const [query, message] of refusals) {
    await page.goto(address + query);
    await awaitPage(page, `${query} to be refused`, () => document.body.dataset.state === 'refused');
    check(await text(page, 'notice') === message, `${query}: the page says "${await text(page, 'notice')}"`);
  }
  await context.close();
}

// ---- Through the relay ----

// The network game through the relay the page came from: with seed 1 the left gun, the
// host's, shoots first; the host gives the speed and shoots, the guest shoots, the host ends
// the series with Esc; each program ends on its own player's key.
const NET_SEED = '1';
const HOST_SCRIPT = '5 right enter esc space';
const GUEST_SCRIPT = 'left enter space';

// The relay's address for the page served at the address.
const relayOf = (address) => `${address.replace(/^http/, 'ws')}relay`;

// A headless program of the network game in the background: its snapshots, its record and
// what it says on standard output, and its end.
// With window, the program's window on a virtual display, with settings of its own.
function networkProgram(work, name, options, window = false) {
  const shots = path.join(work, name);
  const recorded = path.join(work, `${name}.replay`);
  const files = ['--snapshots', shots, '--record', recorded];
  let program;
  if (window) {
    const home = path.join(work, `${name}-home`);
    fs.mkdirSync(path.join(home, 'moonbarr'), { recursive: true });
    // The menu has been opened: no note in the corner that F12 opens it.
    fs.writeFileSync(path.join(home, 'moonbarr', 'settings.conf'), 'menu-opened = yes\n');
    program = spawn('xvfb-run', ['-a', '-s', '-screen 0 1280x1024x24', moonbarr, ...options, '--mute', ...files],
                    { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, HOME: home, XDG_CONFIG_HOME: home } });
  } else {
    program = spawn(moonbarr, ['--headless', ...options, ...files], { stdio: ['ignore', 'pipe', 'pipe'] });
  }
  let said = '';
  let errors = '';
  program.stdout.on('data', (data) => {
    said += data;
  });
  program.stderr.on('data', (data) => {
    errors += data;
  });
  const end = new Promise((resolve) => program.on('exit', (status) => resolve(status)));
  return {
    said: () => said,
    errors: () => errors,
    end,
    kill: (signal) => program.kill(signal),
    last: () => path.join(shots, fs.readdirSync(shots).sort().pop()),
    replay: () => fs.readFileSync(recorded, 'utf8'),
  };
}

async function within(what, condition) {
  for (const started = Date.now(); !condition();) {
    if (Date.now() - started > CEILING_MS) throw new Error(`no ${what} within ${CEILING_MS / 1000} s`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

const status = (page) => text(page, 'status');

function hasXvfb() {
  try {
    execFileSync('sh', ['-c', 'command -v xvfb-run'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

// The page's player answers a wait once the line under the picture says it is his turn.
async function awaitTurn(page, words) {
  await awaitPage(page, `"${words}" under the picture`,
                  (said) => document.getElementById('status').textContent.includes(said), words);
}

// The page at the end of a network series: it ended with status 0, on the other program's
// last picture, having taken the same keys.
async function endsAsTheOther(page, other, who) {
  await awaitPage(page, `the end of the ${who}'s series`, ended);
  check(await page.evaluate(() => document.body.dataset.status) === '0',
        `the ${who}'s page ended with ${await page.evaluate(() => document.body.dataset.status)}: ${await status(page)}`);
  await compareWithSnapshot(page, other.last(), `the ${who}'s last picture`);
  const replay = await offeredReplay(page);
  check(replay === other.replay(), `the ${who}'s page took other keys than the other program:\n${replay}`);
}

// A page joins a host, headless or in a window, by the link ?join=CODE and plays the right
// gun with keys; then a page watches the headless host's finished series from the relay's
// log. Each ends on the host's last picture.
async function pageJoinsAHost(browser, address, work, window = false) {
  const host = networkProgram(work, window ? 'window-host' : 'net-host',
                              ['--host', '--relay', relayOf(address), '--seed', NET_SEED, '--clock', CLOCK,
                               '--keys', HOST_SCRIPT], window);
  try {
    await within('code from the host', () => /code [A-Z0-9]{6}/.test(host.said()));
    const code = /code ([A-Z0-9]{6})/.exec(host.said())[1];

    const { context, page } = await openPage(browser);
    await page.goto(`${address}?join=${code.toLowerCase()}`);
    await awaitTurn(page, 'your turn - you play the right gun');
    const said = (await page.evaluate(() => window.moonbarr.said)).join('\n');
    check(said.includes("gun's turn"), `the screen reader did not hear whose turn it is:\n${said}`);
    for (const key of ['ArrowLeft', 'Enter']) {
      const before = await waits(page);
      await page.keyboard.press(key);
      await awaitWaits(page, before + 1);
    }
    // The host ends the series; the guest answers its own farewell.
    await awaitPage(page, 'the final rating',
                    () => document.getElementById('screen').getAttribute('aria-label') === 'The final rating');
    await awaitTurn(page, 'your turn - you play the right gun');
    await page.keyboard.press(' ');
    await endsAsTheOther(page, host, 'guest');
    check(await host.end === 0, `the host ended with a failure: ${host.errors()}`);
    await context.close();
    if (window) return;

    // Late, a spectator's page plays the whole series from the relay's log.
    const watcher = await openPage(browser);
    await watcher.page.goto(`${address}?watch=${code}`);
    await awaitTurn(watcher.page, 'the series is over - you watch');
    await watcher.page.keyboard.press(' ');
    await endsAsTheOther(watcher.page, host, 'spectator');
    await watcher.context.close();
  } finally {
    host.kill();
  }
}

// The page hosts with "Play a friend", shows the code and the link; a guest joins by the
// code, headless or in a window, and both end on the same picture, with the same keys.
async function pageHostsAFriend(browser, address, work, window = false) {
  const { context, page } = await openPage(browser);
  await page.goto(`${address}?seed=${NET_SEED}&clock=${CLOCK}`);
  await awaitWaits(page, 1);
  await page.click('#friend');
  await awaitPage(page, 'the code', () => !document.getElementById('invite').hidden);
  const code = await text(page, 'invite-code');
  check(/^[A-Z2-9]{6}$/.test(code), `the page shows the code "${code}"`);
  const link = await page.evaluate(() => document.getElementById('invite-link').href);
  check(link === `${address}?join=${code}`, `the page's link to its game is ${link}`);
  check(await status(page) === `waiting for a player, code ${code}`, `the line under the picture: ${await status(page)}`);
  const said = (await page.evaluate(() => window.moonbarr.said)).join('\n');
  check(said.includes(link), `the screen reader did not hear the link:\n${said}`);

  // The button hosts the address's series, seed and clock.
  const guest = networkProgram(work, window ? 'window-guest' : 'net-guest',
                               ['--join', code, '--relay', relayOf(address), '--keys', GUEST_SCRIPT], window);
  try {
    // The speed and the host's shot; then the guest's two waits and the host's Esc, which
    // ends the series; then the host's farewell.
    let fired = 0;  // the wait at which Enter fires
    for (const key of ['5', 'ArrowRight', 'Enter']) {
      await awaitTurn(page, 'your turn - you play the left gun');
      fired = await waits(page);
      await page.keyboard.press(key);
      await awaitWaits(page, fired + 1);
    }
    await awaitWaits(page, fired + 3);
    await awaitTurn(page, 'your turn - you play the left gun');
    await page.keyboard.press('Escape');
    await awaitPage(page, 'the final rating',
                    () => document.getElementById('screen').getAttribute('aria-label') === 'The final rating');
    await page.keyboard.press(' ');
    check(await guest.end === 0, `the guest ended with a failure: ${guest.errors()}`);
    await endsAsTheOther(page, guest, 'host');
  } catch (error) {
    throw new Error(`${error.message}; the guest said: ${guest.errors()}`);
  } finally {
    guest.kill();
  }
  await context.close();
}

// What goes wrong says so in one line: an unknown code, a malformed one, a host that drops
// and does not come back (the page shows the panel that waits for him meanwhile), a relay
// that cannot be reached.
async function relayFailures(browser, address, work) {
  // The browser says on its console that a socket to a relay gone could not be opened.
  const { context, page } = await openPage(browser, {}, /^WebSocket connection to '.*' failed/);
  await page.goto(`${address}?join=K7Q2XM`);
  await awaitPage(page, 'the unknown code to be refused', ended);
  check((await status(page)).startsWith('moonbarr: the relay closed the connection: '),
        `an unknown code: the page says "${await status(page)}"`);
  await page.goto(`${address}?join=K7Q2XO`);
  await awaitPage(page, 'the bad code to be refused', () => document.body.dataset.state === 'refused');
  check((await text(page, 'notice')).startsWith("join 'K7Q2XO': 'O' cannot be in a code"),
        `a bad code: the page says "${await text(page, 'notice')}"`);

  // A relay of its own, whose dropped players' seats wait 2 s.
  const own = await startServer(pageFolder, 0, ['--return-limit', '2']);
  const host = networkProgram(work, 'dropping-host', ['--host', '--relay', relayOf(own.address), '--seed', NET_SEED,
                                                      '--clock', CLOCK, '--keys', HOST_SCRIPT]);
  try {
    await within('code from the host', () => /code [A-Z0-9]{6}/.test(host.said()));
    const code = /code ([A-Z0-9]{6})/.exec(host.said())[1];
    await page.goto(`${own.address}?join=${code}`);
    await awaitTurn(page, 'your turn - you play the right gun');
    host.kill('SIGKILL');
    await awaitPage(page, 'the panel that waits for the host',
                    () => document.getElementById('menu-panel').textContent.includes('to come back'));
    await awaitPage(page, 'the end without the host', ended);
    check(await page.evaluate(() => document.body.dataset.status) === '1', 'a host gone for good does not end the page with status 1');
    check(await status(page) === "moonbarr: the relay closed the connection: 'the host did not come back within 2 s' (exit status 1)",
          `a host gone for good: the page says "${await status(page)}"`);
    check(await page.evaluate(() => document.getElementById('menu-panel').hidden), 'the waiting panel stays after the end');
  } finally {
    host.kill();
  }
  // Its relay gone, the page says so when it hosts.
  await own.stop();
  await page.click('#friend');
  await awaitPage(page, 'the relay to be missed',
                  () => document.getElementById('status').textContent.includes('cannot reach'));
  check(await status(page) === `moonbarr: cannot reach the relay at ${relayOf(own.address)} (exit status 1)`,
        `no relay: the page says "${await status(page)}"`);
  await context.close();
}

async function main() {
  if (!pageFolder || !fs.existsSync(path.join(pageFolder, 'moonbarr.wasm'))) {
    skip('the web page is not built (./run.sh test builds it, or ./run.sh web)');
  }
  if (!fs.existsSync(chromiumPath)) skip(`no Chromium at ${chromiumPath}`);
  let chromium;
  try {
    ({ chromium } = require('playwright-core'));
  } catch {
    skip('playwright-core is not installed (scripts/install-deps.sh installs it)');
  }

  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'moonbarr-browser-'));
  const throughTheRelay = only === 'relay';
  const series = throughTheRelay ? null : headless(work, 'series', ['--seed', SEED, '--clock', CLOCK], SCRIPT);
  const tapped = throughTheRelay ? null : headless(work, 'tapped', ['--seed', SEED, '--clock', CLOCK], TAPPED);
  const server = await startServer(pageFolder);
  const { address } = server;
  const browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ['--headless=new', '--no-sandbox', '--disable-features=EnableHangWatcher'],
  });
  const parts = throughTheRelay ? [
    ['a page joins a host, and a page watches', () => pageJoinsAHost(browser, address, work)],
    ['a page hosts a friend', () => pageHostsAFriend(browser, address, work)],
    ['a page joins a window\'s game', () => (hasXvfb() ? pageJoinsAHost(browser, address, work, true)
                                                        : console.log('skipped the window: no xvfb-run'))],
    ['a window joins a page\'s game', () => (hasXvfb() ? pageHostsAFriend(browser, address, work, true)
                                                        : console.log('skipped the window: no xvfb-run'))],
    ['what goes wrong through the relay', () => relayFailures(browser, address, work)],
  ] : [
    ['by keyboard', async () => (await byKeyboard(browser, address, series)).context.close()],
    ['shared as a link', () => sharedAsALink(browser, address, series)],
    ...TOUCH_SCREENS.map((screen) => [`by touch on ${screen.name}`, () => byTouch(browser, address, tapped, screen)]),
    ['the keyboard alone', () => keyboardAlone(browser, address)],
    ['against the computer', () => againstTheComputer(browser, address, work)],
    ['with a gamepad', () => withAGamepad(browser, address, work)],
    ['the menu chooses the opponent', () => menuChoosesTheOpponent(browser, address)],
    ['offline', () => offline(browser, work, series)],
    ['still while loading', () => stillWhileLoading(browser, address)],
    ['refused addresses', () => refusedAddresses(browser, address)],
    ['compressed copies', compressedCopies],
  ];
  try {
    for (const [what, part] of parts) {
      try {
        await part();
      } catch (error) {
        check(false, `${what}: ${error.stack || error}`);
      }
    }
  } finally {
    await browser.close();
    await server.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
  if (failures > 0) process.exit(1);
  console.log(throughTheRelay ? 'the page plays through its relay as the headless programs do'
                              : 'the page plays as the headless program does');
}

main().catch((error) => {
  console.error(`FAILED: ${error.stack || error}`);
  process.exit(1);
});
