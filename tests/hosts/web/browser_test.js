// The game's web page in Chromium (the system's, driven by playwright-core), typed at as a
// person would: its canvas is compared pixel for pixel with the headless program's
// snapshots of the same seed and keys, a shot at speed 9 is timed against its headless
// duration, the waiting page's CPU is measured, bad addresses are refused, and the replay
// the page offers at the end is checked and dropped back onto the page. Against the
// computer, its turn is paced and ends with its shot, as the headless program's does. A
// scripted gamepad plays a whole game, with the pause menu held open in a flight, and the
// menu's choice of opponent is kept by the page.
//   node browser_test.js PAGE_FOLDER MOONBARR KEY_WAIT_CLOCK RELAY
// Exit status 0 when every check passes, 1 when one fails (each says why), 77 when the page,
// the browser or its driver is missing.
'use strict';

const { execFileSync, spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const [pageFolder, moonbarr, keyWaitClock, relay] = process.argv.slice(2);
const chromiumPath = process.env.MOONBARR_CHROMIUM || '/usr/lib/chromium/chromium';

const SEED = '7';
const CLOCK = '1994-03-01T09:05:00';
// A speed, arrows, a shot, the end of the series, the farewell key. The key waits: 1 the
// speed question, 2 the battlefield, 3..6 aiming, 7 after the shot, 8 the final rating.
const KEYS = ['9', 'ArrowRight', 'ArrowRight', 'ArrowUp', 'ArrowLeft', 'Enter', 'Escape', ' '];
const SCRIPT = '9 right right up left enter esc space';
const FIRE = 6;  // the key wait at which Enter fires

// Against the computer: with this seed the right gun, the computer's, moves first and misses.
// The person's waits: 1 the speed question, 2 after the computer's shot, 3 the final rating.
const VERSUS_SEED = '18';
const VERSUS = ['--computer', 'right', '--level', '3'];
const VERSUS_SCRIPT = '9 esc space';
// What the line under the picture says in each turn against the computer on the right gun.
const COMPUTERS_TURN = "the computer's turn - you play the left gun";
const YOUR_TURN = 'your turn - you play the left gun';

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
}

// ---- The headless program's pictures, as RGB ----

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

// The headless game clock in milliseconds at each key wait, the person's and the
// computer's, of a run with these options.
function headlessClock(options) {
  const waits = execFileSync(keyWaitClock, options).toString().trim().split('\n').map((line) => line.split(' '));
  const at = (computer) => waits.filter(([, who]) => !!who === computer).map(([ns]) => Number(ns) / 1e6);
  return { person: at(false), computer: at(true) };
}

// ---- The page ----

// The canvas, brought back to the screen's own pixels: every block of the enlargement
// must be one colour.
async function readCanvas(page) {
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
    return { width: screenWidth, height: screenHeight, rgb: btoa(text), kx, ky };
  });
  // The copies of the canvas go at once, not in the quiet that is measured later.
  await page.evaluate(() => window.gc());
  if (result.error) return result;
  return { ...result, rgb: Buffer.from(result.rgb, 'base64') };
}

async function compareWithSnapshot(page, snapshot, what) {
  const canvas = await readCanvas(page);
  if (canvas.error) return check(false, `${what}: ${canvas.error}`);
  comparePictures(canvas, decodePng(snapshot), `${what}, against ${path.basename(snapshot)}`);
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
  check(differ === 0, `${what}: ${differ} pixels differ, the first at (${first % expected.width}, ${Math.floor(first / expected.width)}): ` +
                      `${hex(canvas.rgb, first)} on the page, ${hex(expected.rgb, first)} expected`);
}

// Drops a file on the page, as a person drops one from a file manager.
async function drop(page, name, text) {
  await page.evaluate(([fileName, fileText]) => {
    const files = new DataTransfer();
    files.items.add(new File([fileText], fileName));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: files, cancelable: true }));
  }, [name, text]);
}

// Waits for a condition in the page; a wait that times out fails, naming what it awaited.
async function awaitPage(page, what, condition, argument, timeout = 20000) {
  try {
    await page.waitForFunction(condition, argument, { timeout });
  } catch {
    throw new Error(`timed out waiting for ${what}`);
  }
}

// Waits until the program has waited for a key (or for the page) this many times.
async function awaitWaits(page, count) {
  await awaitPage(page, `key wait ${count}`, (n) => window.moonbarr.waits >= n, count);
}

const ended = () => document.body.dataset.state === 'ended';

// The replay the page offers at the end.
async function offeredReplay(page) {
  return page.evaluate(async () => (await fetch(document.getElementById('replay').href)).text());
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

// The CPU seconds of each renderer process's threads, by process id.
async function rendererCpu(browser) {
  const session = await browser.newBrowserCDPSession();
  const { processInfo } = await session.send('SystemInfo.getProcessInfo');
  await session.detach();
  const total = (id) => [...threadCpu(id).values()].reduce((sum, seconds) => sum + seconds, 0);
  return new Map(processInfo.filter((p) => p.type === 'renderer').map((p) => [p.id, total(p.id)]));
}

// The renderer process of the page: the one that works while the page is kept busy.
async function pageRenderer(browser, page) {
  const before = await rendererCpu(browser);
  await page.evaluate(() => {
    for (const start = performance.now(); performance.now() - start < 300;);
  });
  const after = await rendererCpu(browser);
  let busiest = null;
  for (const [id, cpu] of after) {
    const used = cpu - (before.get(id) || 0);
    if (!busiest || used > busiest.used) busiest = { id, used };
  }
  return busiest.id;
}

// The share of a core the renderer's threads use over some seconds, and the busiest.
async function idleWindow(renderer, page, seconds) {
  const before = threadCpu(renderer);
  await page.waitForTimeout(seconds * 1000);
  const used = [...threadCpu(renderer)].map(([thread, ran]) => [thread, ran - (before.get(thread) || 0)]);
  const share = used.reduce((sum, [, ran]) => sum + ran, 0) / seconds;
  const threads = used.sort((a, b) => b[1] - a[1]).slice(0, 4)
      .map(([thread, ran]) => `${thread}: ${(ran * 1000).toFixed(1)} ms`);
  return { share, threads };
}

// The relay serving the page on a free port of the loopback address; resolves to it and the
// page's address once it listens.
function startRelay(folder) {
  const server = spawn(relay, ['--listen', '127.0.0.1:0', '--page', folder],
                       { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let said = '';
    server.stdout.on('data', (data) => {
      said += data;
      const port = /listening on 127\.0\.0\.1:(\d+)/.exec(said);
      if (port) resolve({ server, address: `http://127.0.0.1:${port[1]}/` });
    });
    server.on('exit', (status) => reject(new Error(`the relay ended with status ${status}`)));
  });
}

// A series against the computer, chosen by the address: it aims at a person's pace and
// fires by itself, ignoring the person's keys but Esc and F1; its keys are in the replay.
// Then the level's select box starts another series, in whose computer's turn Esc acts.
// Returns how long the computer's turn took.
async function againstTheComputer(page, address, work) {
  const shots = path.join(work, 'versus');
  const recorded = path.join(work, 'versus.replay');
  const seeded = ['--seed', VERSUS_SEED, '--clock', CLOCK, ...VERSUS, '--keys', VERSUS_SCRIPT];
  execFileSync(moonbarr, ['--headless', ...seeded, '--snapshots', shots, '--record', recorded]);
  // The headless wait before its last, the final rating, is the person's after its shot.
  const snapshots = fs.readdirSync(shots).sort();
  const afterItsShot = path.join(shots, snapshots[snapshots.length - 2]);
  // Its turn: from its first key wait to the person's after its shot.
  const clock = headlessClock(seeded);
  const headlessTurnMs = clock.person[1] - clock.computer[0];

  await page.goto(`${address}?seed=${VERSUS_SEED}&clock=${CLOCK}&computer=right&level=3`);
  await awaitWaits(page, 1);
  // The page says when the computer's turn begins.
  await page.evaluate((text) => {
    const status = document.getElementById('status');
    new MutationObserver(() => {
      if (status.textContent === text) window.turnAt ??= performance.now();
    }).observe(status, { childList: true, characterData: true, subtree: true });
  }, COMPUTERS_TURN);
  await page.keyboard.press('9');
  await awaitPage(page, "the computer's turn", () => window.turnAt !== undefined);
  for (const key of ['x', 'ArrowUp', 'Enter']) await page.keyboard.press(key);
  await awaitWaits(page, 2);
  const turnMs = await page.evaluate(() => window.moonbarr.waitingSince - window.turnAt);
  check(Math.abs(turnMs - headlessTurnMs) <= headlessTurnMs * 0.03,
        `the computer's turn took ${turnMs.toFixed(1)} ms on the page, ${headlessTurnMs.toFixed(1)} ms ` +
        'headless at its pace');
  check(await page.evaluate(() => document.getElementById('status').textContent) === YOUR_TURN,
        "the page does not say it is the person's turn after the computer's");
  await compareWithSnapshot(page, afterItsShot, "after the computer's shot");
  await page.keyboard.press('Escape');
  await awaitWaits(page, 3);
  await page.keyboard.press(' ');
  await awaitPage(page, 'the end of the series against the computer', ended);
  check(await offeredReplay(page) === fs.readFileSync(recorded, 'utf8'),
        "the page's replay against the computer differs from --record's");

  // The select boxes show the address's choice, and a new one goes into the address and
  // starts a new series.
  const choice = () => ['computer', 'level'].map((id) => document.getElementById(id).value).join(' ');
  check(await page.evaluate(choice) === 'right 3', 'the select boxes do not show the address\'s choice');
  const waits = await page.evaluate(() => window.moonbarr.waits);
  await page.selectOption('#level', '1');
  const search = await page.evaluate(() => location.search);
  check(search.includes('computer=right') && search.includes('level=1') && search.includes(`seed=${VERSUS_SEED}`),
        `the address after choosing level 1: ${search}`);
  await awaitWaits(page, waits + 1);
  await page.keyboard.press('9');
  await awaitPage(page, "the beginner's turn",
                  (text) => document.getElementById('status').textContent === text, COMPUTERS_TURN);
  await page.keyboard.press('Escape');
  await awaitWaits(page, waits + 2);
  await page.keyboard.press(' ');
  await awaitPage(page, 'the end of the series quit in the computer\'s turn', ended);
  const keys = (await offeredReplay(page)).split('\n').filter((line) => line.startsWith('keys'));
  check(keys[0] === 'keys 9' && !keys.includes('keys enter') &&
        keys.slice(-2).join(' ') === 'keys esc keys space',
        `Esc did not end the series in the computer's turn: ${keys.join(' ')}`);
  return turnMs;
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

// Holds the buttons of these pads down a moment (the page looks every 10 ms), then lets go.
async function padPress(page, button, pads = [0]) {
  const set = (pressed) => page.evaluate(([bit, indices, down]) => {
    for (const index of indices) window.pads.find((pad) => pad.index === index).buttons[bit].pressed = down;
  }, [button, pads, pressed]);
  await set(true);
  await page.waitForTimeout(60);
  await set(false);
  await page.waitForTimeout(40);
}

const noteSays = (text) => document.getElementById('note').textContent === text;

// A game played with the scripted gamepad, to the key the headless program types: the
// canvas matches its snapshots, the menu shown over a flight for a second stops the game's
// clock (the flight lasts as long as headless, less the time the menu was open), a second
// pad plugged in owns the other gun, and the replay holds the pad's keys.
async function withAGamepad(browser, address, work) {
  const shots = path.join(work, 'pad');
  const recorded = path.join(work, 'pad.replay');
  const seeded = ['--seed', PAD_SEED, '--clock', CLOCK, '--keys', PAD_SCRIPT];
  execFileSync(moonbarr, ['--headless', ...seeded, '--snapshots', shots, '--record', recorded]);
  const shot = (n) => path.join(shots, `${String(n).padStart(4, '0')}.png`);
  const clock = headlessClock(seeded).person;
  const headlessFlightMs = clock[PAD_FIRE] - clock[PAD_FIRE - 1] - 1000;

  const context = await browser.newContext({ viewport: { width: 900, height: 760 } });
  await context.addInitScript(scriptedPads);
  const page = await context.newPage();
  page.on('pageerror', (error) => check(false, `page error: ${error.message}`));
  page.on('console', (message) => check(message.type() !== 'error', `console: ${message.text()}`));
  await page.goto(`${address}?seed=${PAD_SEED}&clock=${CLOCK}`);
  await awaitWaits(page, 1);
  await awaitPage(page, 'the pad to be named', noteSays, 'gamepad 1 plugged in: Moonbarr test pad 1');
  // A key that types nothing starts the sound, as browsers require.
  await page.keyboard.press('Shift');

  // The speed: A starts at 5, the right shoulder steps it up.
  for (let n = 0; n < 4; n++) await padPress(page, BUTTON.rightShoulder);
  await awaitPage(page, 'the speed chosen', noteSays, 'speed 9: A starts');
  await padPress(page, BUTTON.a);
  await awaitWaits(page, 2);
  await compareWithSnapshot(page, shot(2), 'the battlefield, by gamepad');

  // A shot, with the menu opened by Start in its flight and closed a second later. The
  // flight begins when the page hands the program the press of A.
  await page.evaluate(() => {
    const look = Module._moonbarr_pad;
    Module._moonbarr_pad = (id, index, buttons, ...axes) => {
      if (buttons & 1) window.firedAt ??= performance.now();
      return look(id, index, buttons, ...axes);
    };
  });
  await padPress(page, BUTTON.a);
  await page.waitForTimeout(200);
  const soundInFlight = await page.evaluate(() => window.moonbarr.sound);
  await padPress(page, BUTTON.start);
  await awaitPage(page, 'the menu', () => window.moonbarr.menu);
  await awaitPage(page, 'the sound to hold', () => window.moonbarr.sound === 'suspended', null, 2000);
  const menu = await page.evaluate(() => {
    const layer = document.getElementById('menu-layer');
    const screen = document.getElementById('screen').getBoundingClientRect();
    const box = layer.getBoundingClientRect();
    const pixels = layer.getContext('2d').getImageData(0, 0, layer.width, layer.height).data;
    let drawn = 0;
    for (let i = 3; i < pixels.length; i += 4) drawn += pixels[i] === 255 ? 1 : 0;
    return {
      visible: !layer.hidden && getComputedStyle(layer).display !== 'none',
      over: Math.abs(box.x - screen.x) < 1 && Math.abs(box.y - screen.y) < 1 &&
            Math.abs(box.width - screen.width) < 1 && Math.abs(box.height - screen.height) < 1,
      share: drawn / (layer.width * layer.height),
      deviceSize: layer.width === Math.round(box.width * devicePixelRatio),
    };
  });
  check(menu.visible && menu.over && menu.deviceSize,
        `the menu is not shown over the picture at its resolution: ${JSON.stringify(menu)}`);
  check(menu.share > 0.1 && menu.share < 0.9, `the menu covers ${(menu.share * 100).toFixed(1)} % of the picture`);
  await page.waitForTimeout(1000);
  await padPress(page, BUTTON.start);
  await awaitPage(page, 'the menu to close', () => !window.moonbarr.menu);
  check(await page.evaluate(() => document.getElementById('menu-layer').hidden), 'the menu stays shown');
  await awaitPage(page, 'the sound to run on', (state) => window.moonbarr.sound === state, soundInFlight, 2000);
  await awaitWaits(page, PAD_FIRE + 1);
  const flight = await page.evaluate(() => ({
    total: window.moonbarr.waitingSince - window.firedAt,
    held: window.moonbarr.heldMs,
  }));
  check(flight.held >= 1000, `the menu held the game's clock for ${flight.held.toFixed(0)} ms`);
  // A clock that ran on under the menu, or that lost its time twice, is a second off; the
  // bound leaves room for a busy machine's delays in a flight that the pad began.
  const flightMs = flight.total - flight.held;
  check(Math.abs(flightMs - headlessFlightMs) <= headlessFlightMs * 0.1,
        `the flight took ${flightMs.toFixed(1)} ms on the page besides the menu's ` +
        `${flight.held.toFixed(0)} ms, ${headlessFlightMs.toFixed(1)} ms headless`);
  await compareWithSnapshot(page, shot(PAD_FIRE + 1), 'after the flight the menu held');

  // Five more shots, any key, another round.
  for (let wait = PAD_FIRE + 1; wait < 10; wait++) {
    await padPress(page, BUTTON.a);
    await awaitWaits(page, wait + 1);
  }
  await compareWithSnapshot(page, shot(10), 'the second game, by gamepad');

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
  await compareWithSnapshot(page, shot(12), 'the final rating, by gamepad');
  await padPress(page, BUTTON.a);
  await awaitPage(page, 'the end of the series played by gamepad', ended);
  check(await offeredReplay(page) === fs.readFileSync(recorded, 'utf8'),
        `the gamepad's replay differs from the headless keys':\n${await offeredReplay(page)}`);
  const rumbles = await page.evaluate(() => window.rumbles);
  check(rumbles.length > 0 && rumbles.every((r) => r.type === 'dual-rumble' && r.pad === 0 && r.duration > 0),
        `the hits did not rumble the pad: ${JSON.stringify(rumbles)}`);
  await context.close();
}

// The menu, by the page's button and the keyboard, chooses the opponent: the select boxes
// and the address show it, and the page keeps it for an address that names none.
async function menuChoosesTheOpponent(browser, address) {
  const context = await browser.newContext({ viewport: { width: 900, height: 760 } });
  const page = await context.newPage();
  page.on('pageerror', (error) => check(false, `page error: ${error.message}`));
  const opponent = () => [document.getElementById('computer').value, new URLSearchParams(location.search).get('computer')];
  await page.goto(`${address}?seed=${SEED}&clock=${CLOCK}`);
  await awaitWaits(page, 1);
  await page.click('#menu');
  await awaitPage(page, 'the menu', () => window.moonbarr.menu);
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

  // What the headless program makes of the same seed and keys.
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'moonbarr-browser-'));
  const shots = path.join(work, 'shots');
  const recorded = path.join(work, 'expected.replay');
  execFileSync(moonbarr, ['--headless', '--seed', SEED, '--clock', CLOCK, '--keys', SCRIPT,
                          '--snapshots', shots, '--record', recorded]);
  const shot = (n) => path.join(shots, `${String(n).padStart(4, '0')}.png`);
  // The clock at each key wait; each key comes a second after its wait began.
  const clock = headlessClock(['--seed', SEED, '--clock', CLOCK, '--keys', SCRIPT]).person;
  const headlessShotMs = clock[FIRE] - clock[FIRE - 1] - 1000;

  const { server, address } = await startRelay(pageFolder);
  const browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ['--headless=new', '--no-sandbox', '--js-flags=--expose-gc', '--disable-features=EnableHangWatcher'],
  });
  try {
    const page = await browser.newPage({ viewport: { width: 900, height: 760 } });
    page.on('pageerror', (error) => check(false, `page error: ${error.message}`));
    page.on('console', (message) => check(message.type() !== 'error', `console: ${message.text()}`));

    // A series as a person plays it.
    await page.goto(`${address}?seed=${SEED}&clock=${CLOCK}`);
    await awaitWaits(page, 1);
    const load = await page.evaluate(() => ({
      firstFrame: window.moonbarr.firstFrameAt - performance.getEntriesByType('navigation')[0].responseEnd,
    }));
    await compareWithSnapshot(page, shot(1), 'the title');
    for (let n = 1; n < FIRE; n++) {
      await page.keyboard.press(KEYS[n - 1]);
      await awaitWaits(page, n + 1);
      if (n === 1) {
        await compareWithSnapshot(page, shot(2), 'the battlefield');
        // The screenshot button saves the screen as the program's own snapshot has it.
        const [download] = await Promise.all([page.waitForEvent('download'), page.click('#screenshot')]);
        comparePictures(decodePng(await download.path()), decodePng(shot(2)), 'the screenshot');
        // Alt+Enter is the page's: fullscreen, and back, with nothing typed into the game.
        for (const inFullscreen of [true, false]) {
          await page.keyboard.press('Alt+Enter');
          await awaitPage(page, `fullscreen ${inFullscreen ? 'on' : 'off'}`,
                          (on) => !!document.fullscreenElement === on, inFullscreen);
        }
      }
    }
    await page.evaluate(() => document.addEventListener('keydown', () => {
      window.firedAt = performance.now();
    }, { once: true, capture: true }));
    await page.keyboard.press(KEYS[FIRE - 1]);
    await awaitWaits(page, FIRE + 1);
    const pageShotMs = await page.evaluate(() => window.moonbarr.waitingSince - window.firedAt);
    // Within 3 %, and a frame: a page's timer waits while the browser renders a frame, and one
    // shot in a few here ends about a frame (15 ms) late. A page that lost the game's pace
    // would be further off (541 ms without the clock's 4 ms lead).
    const FRAME_MS = 1000 / 60;
    check(Math.abs(pageShotMs - headlessShotMs) <= headlessShotMs * 0.03 + FRAME_MS,
          `the shot took ${pageShotMs.toFixed(1)} ms on the page, ${headlessShotMs.toFixed(1)} ms headless`);
    await compareWithSnapshot(page, shot(FIRE + 1), 'after the shot');

    // Waiting for a key costs next to nothing, sound on, once the sound has fallen silent.
    const renderer = await pageRenderer(browser, page);
    await awaitPage(page, 'the sound to fall silent (its device suspended)',
                    () => window.moonbarr.sound === 'suspended', null, 5000);
    // What the page and the browser tidy up after the shot (the collection of garbage comes
    // in rounds some seconds apart) is over by then.
    await page.waitForTimeout(10000);
    // A steady cost shows in every window; a passing one (this machine's other work) in
    // one at most: the quieter of two windows counts.
    const windows = [];
    for (let n = 0; n < 2; n++) windows.push(await idleWindow(renderer, page, 8));
    const { share: idleShare, threads: busyThreads } = windows.reduce((a, b) => (a.share <= b.share ? a : b));
    check(idleShare < 0.005, `the waiting page's renderer took ${(idleShare * 100).toFixed(3)} % of a ` +
                             `core (${busyThreads.join(', ')})`);

    await page.keyboard.press(KEYS[FIRE]);
    await awaitWaits(page, FIRE + 2);
    await compareWithSnapshot(page, shot(FIRE + 2), 'the final rating');
    await page.keyboard.press(KEYS[FIRE + 1]);
    await awaitPage(page, 'the end of the series', ended);
    check(await page.evaluate(() => document.body.dataset.status) === '0', 'the series did not end with status 0');

    // The replay the page offers is the one the program records, and dropped back onto the
    // page it plays the series again to the same end.
    const replay = await offeredReplay(page);
    check(replay === fs.readFileSync(recorded, 'utf8'), `the page's replay differs from --record's:\n${replay}`);
    await drop(page, 'series.replay', replay);
    // It names each key before it types it: the farewell key at the final rating.
    await awaitPage(page, 'the replay to reach the farewell key',
                    () => document.getElementById('status').textContent === 'key: space');
    await compareWithSnapshot(page, shot(FIRE + 2), 'the final rating of the replay');
    await awaitPage(page, 'the end of the replay', ended);
    check(await page.evaluate(() => document.body.dataset.status) === '0', 'the replay did not end with status 0');

    // A file that is no replay is refused by its name, as the program refuses it.
    await drop(page, 'notes.txt', 'seed 7\n');
    await awaitPage(page, 'the file to be refused', () => document.body.dataset.state === 'refused');
    const refusal = await page.evaluate(() => document.getElementById('notice').textContent);
    check(refusal === "'notes.txt': not a moonbarr replay file (the first line must be 'moonbarr-replay 1')",
          `a dropped file that is no replay: the page says "${refusal}"`);

    const computerTurnMs = await againstTheComputer(page, address, work);
    await withAGamepad(browser, address, work);
    await menuChoosesTheOpponent(browser, address);

    // A bad value in the address is refused, by name.
    const refusals = [
      ['?seed=abc', "seed 'abc': give a whole number from 0 to 4294967295"],
      ['?seed=1&speed=0', "speed '0': give a digit from 1 (slowest) to 9 (fastest)"],
      ['?computer=up', "computer 'up': give none, left, right or both"],
    ];
    for (const [query, message] of refusals) {
      await page.goto(address + query);
      await awaitPage(page, `${query} to be refused`, () => document.body.dataset.state === 'refused');
      const shownMessage = await page.evaluate(() => document.getElementById('notice').textContent);
      check(shownMessage === message, `${query}: the page says "${shownMessage}"`);
    }

    console.log(`page: first frame ${load.firstFrame.toFixed(0)} ms after the page arrived; ` +
                `shot ${pageShotMs.toFixed(1)} ms (headless ${headlessShotMs.toFixed(1)} ms); ` +
                `waiting ${(idleShare * 100).toFixed(3)} % of a core; the computer's turn ` +
                `${computerTurnMs.toFixed(0)} ms`);
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(work, { recursive: true, force: true });
  }
  if (failures > 0) process.exit(1);
  console.log('the page matches the headless program');
}

main().catch((error) => {
  console.error(`FAILED: ${error.stack || error}`);
  process.exit(1);
});
