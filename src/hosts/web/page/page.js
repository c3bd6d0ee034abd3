// The page around the game. The game is the C++ program in moonbarr.js and moonbarr.wasm;
// this script hands it the page's address, keyboard, gamepads and dropped replay files,
// shows its screen on the canvas and its pause menu over it, plays its speaker through an
// audio worklet, and offers the choice of opponent, the menu, fullscreen, a screenshot, a
// sound switch and, at the end, the replay. The program calls the functions of `page` below
// (page_bridge.cpp); the page calls the program's moonbarr_key, moonbarr_request,
// moonbarr_screenshot, moonbarr_settings, moonbarr_pad and moonbarr_page (web_main.cpp).
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const layer = $('menu-layer');
  const stage = $('stage');

  // What moonbarr_key returns (KeyAction::Kind) and what moonbarr_request asks for.
  const KEY_NONE = 0;
  const KEY_FULLSCREEN = 3;
  const KEY_SCREENSHOT = 4;
  const FROM_ADDRESS = 0;
  const FROM_REPLAY = 1;
  // What moonbarr_page hears of.
  const PAGE_MENU = 0;
  const PAGE_SOUND = 1;
  const PAGE_FULLSCREEN = 2;
  const PAGE_MENU_RESIZED = 3;
  // Where the page keeps the menu's choices: the text of a settings file.
  const KEPT = 'moonbarr-settings';
  // How long a line about a gamepad stays under the screen.
  const NOTE_MS = 3000;
  // How often the page looks at the gamepads while one is connected.
  const PAD_LOOK_MS = 10;

  // How the page is doing, for the curious and for the browser test: the screen's size,
  // the frames shown, how often and since when the program waits for a key (or for the
  // next run), the sound's state, whether the menu is shown, and how long it held the game's
  // clock in all.
  const shown = {
    screen: { width: 0, height: 0 },
    frames: 0,
    firstFrameAt: 0,
    lastFrameAt: 0,
    waits: 0,
    waitingSince: 0,
    sound: 'off',
    menu: false,
    heldMs: 0,
  };
  window.moonbarr = shown;

  // ---- The screen ----

  // The screen as the program last showed it, at its own size: at first the text screen
  // the program starts on, so that the canvas is ready before the program's first frame.
  const source = document.createElement('canvas');
  source.width = 720;
  source.height = 400;

  // The menu's choice: the picture only at whole multiples of 640 x 480.
  let wholeNumber = false;

  // Fits the screen into the stage at 4:3. When a whole-number enlargement fills it
  // exactly, the canvas holds the screen at its own size and the browser enlarges it pixel
  // by pixel; otherwise the canvas holds the next whole-number enlargement, which the
  // browser smooths down to the size (sharp-bilinear). The menu's layer lies over the
  // picture at the screen's own pixels.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const box = stage.getBoundingClientRect();
    let width = Math.floor(box.width * ratio);
    let height = Math.floor(box.height * ratio);
    if (width * 3 > height * 4) {
      width = Math.floor((height * 4) / 3);
    } else {
      height = Math.floor((width * 3) / 4);
    }
    if (wholeNumber) {
      const times = Math.max(1, Math.floor(width / 640));
      width = 640 * times;
      height = 480 * times;
    }
    if (width < 1 || height < 1) return;
    const exact = width % source.width === 0 && height % source.height === 0;
    const times = (size, own) => (exact ? 1 : Math.min(8, Math.ceil(size / own)));
    canvas.classList.toggle('smooth', !exact);
    canvas.style.width = `${width / ratio}px`;
    canvas.style.height = `${height / ratio}px`;
    canvas.width = source.width * times(width, source.width);
    canvas.height = source.height * times(height, source.height);
    draw();
    layer.style.width = canvas.style.width;
    layer.style.height = canvas.style.height;
    if (layer.width !== width || layer.height !== height) {
      layer.width = width;
      layer.height = height;
      if (shown.menu) Module._moonbarr_page(PAGE_MENU_RESIZED, 0);
    }
  }

  function showLayer(pixels, width, height) {
    shown.menu = !!pixels;
    layer.hidden = !pixels;
    if (!pixels) return;
    const rgba = new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, pixels.length);
    layer.getContext('2d').putImageData(new ImageData(rgba, width, height), 0, 0);
  }

  function draw() {
    const context = canvas.getContext('2d');
    context.imageSmoothingEnabled = false;
    context.drawImage(source, 0, 0, canvas.width, canvas.height);
  }

  function show(pixels, width, height) {
    const resized = source.width !== width || source.height !== height;
    if (resized) {
      source.width = width;
      source.height = height;
    }
    shown.screen = { width, height };
    const rgba = new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, pixels.length);
    source.getContext('2d').putImageData(new ImageData(rgba, width, height), 0, 0);
    if (resized) {
      layout();
    } else {
      draw();
    }
    shown.lastFrameAt = performance.now();
    if (shown.frames++ === 0) shown.firstFrameAt = shown.lastFrameAt;
  }

  // The stage changes its size with the window, in fullscreen, and when a line comes or goes
  // under the screen.
  new ResizeObserver(layout).observe(stage);
  layout();

  // The menu's fullscreen is the page's; the program hears of every change.
  document.addEventListener('fullscreenchange', () => {
    if (ready) Module._moonbarr_page(PAGE_FULLSCREEN, document.fullscreenElement ? 1 : 0);
  });

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      // A gamepad's press gives a page no leave to go fullscreen: the menu hears it did not.
      stage.requestFullscreen().catch(() => {
        if (ready) Module._moonbarr_page(PAGE_FULLSCREEN, 0);
      });
    }
  }

  // ---- The speaker ----

  // The game's tones go to an audio worklet that runs the speaker (speaker.wasm). Browsers
  // let a page make sound only once it is used: the first key press starts it. After a
  // second of silence the worklet says so and the audio device is suspended, so that a
  // waiting game costs nothing; the next tone resumes it. While the menu holds the game's
  // clock, the device holds too.
  // How far behind the game the speaker plays: time enough for a tone to reach the audio
  // thread before it is due, on top of the device's own delay.
  const LATENCY_MS = 20;
  const sound = {
    on: true,
    volume: 100,
    gain: null,
    wasm: fetch('speaker.wasm').then((response) => {
      if (!response.ok) throw new Error(`speaker.wasm: ${response.status} ${response.statusText}`);
      return response.arrayBuffer();
    }),
    context: null,
    node: null,
    waiting: [],  // messages sent before the worklet was ready
    origin: 0,  // the page's clock when the run's clock was 0
    suspended: false,
    lastSync: -Infinity,
    tones: 0,  // sent to the worklet
    held: false,  // by the menu

    async start() {
      if (this.context || !this.on) return;
      const context = new AudioContext({ latencyHint: 'interactive' });
      this.context = context;
      context.onstatechange = () => {
        shown.sound = context.state;
      };
      try {
        const [wasm] = await Promise.all([this.wasm, context.audioWorklet.addModule('speaker-worklet.js')]);
        this.node = new AudioWorkletNode(context, 'moonbarr-speaker', {
          numberOfInputs: 0,
          outputChannelCount: [1],
          processorOptions: { wasm, latency: LATENCY_MS },
        });
      } catch (error) {
        this.fail(error.message);
        return;
      }
      this.node.onprocessorerror = () => this.fail('the speaker stopped');
      // The worklet says it has been quiet since the last tone it had; a tone on its way
      // to it keeps the device running.
      this.node.port.onmessage = ({ data }) => {
        if (data.quiet && data.tones === this.tones) this.suspend();
      };
      this.gain = new GainNode(context, { gain: this.volume / 100 });
      this.node.connect(this.gain).connect(context.destination);
      this.sync();
      const waiting = this.waiting;
      this.waiting = [];
      for (const message of waiting) this.send(message);
    },

    send(message) {
      if (!this.on || !this.context) return;
      if (!this.node) {
        this.waiting.push(message);
        return;
      }
      this.node.port.postMessage(message);
      if (message.type !== 'tone') return;
      this.tones++;
      if (this.suspended && !this.held) {
        this.suspended = false;
        this.context.resume().then(() => this.sync());
      } else if (performance.now() - this.lastSync > 1000) {
        this.sync();
      }
    },

    // Tells the worklet where the game's clock stands against the audio clock: the game's
    // time at which a block is rendered, which is some milliseconds before it is heard.
    sync() {
      const context = this.context;
      if (!this.node) return;  // it starts, and says where the clocks stand when it has
      const stamp = context.getOutputTimestamp();
      let heard = stamp.contextTime;
      let at = stamp.performanceTime;
      if (!(at > 0)) {
        heard = context.currentTime;
        at = performance.now();
      }
      const ahead = Math.max(0, context.currentTime - heard);
      const offset = (at - this.origin) * 1e6 - (heard + ahead) * 1e9;
      this.node.port.postMessage({ type: 'sync', offset });
      this.lastSync = performance.now();
    },

    // Without sound the game plays on; the switch shows it off, and turning it on tries again.
    fail(why) {
      setStatus(`No sound: ${why}`);
      if (this.context) this.context.close();
      this.context = null;
      this.node = null;
      this.waiting = [];
      this.on = false;
      showSound();
    },

    // The menu holds the game's clock, and the device with it: the two stand still together
    // and run on together, the game's clock from a later origin.
    hold(held, origin) {
      this.held = held;
      this.origin = origin;
      if (!this.context || this.suspended) return;
      if (held) {
        this.context.suspend();
      } else {
        this.context.resume().then(() => this.sync());
      }
    },

    suspend() {
      if (this.suspended || !this.context) return;
      this.suspended = true;
      this.context.suspend();
    },

    runStarts(origin) {
      this.origin = origin;
      this.send({ type: 'reset' });
      if (this.node) this.sync();
    },

    set(on, volume) {
      this.volume = volume;
      if (this.gain) this.gain.gain.value = volume / 100;
      if (on === this.on) return;
      this.on = on;
      if (this.on) {
        this.start();
      } else {
        // What was to sound is forgotten, not played late when the sound comes back.
        this.waiting = [];
        if (this.node) this.node.port.postMessage({ type: 'reset' });
        this.suspend();
      }
      showSound();
    },
  };

  // A speaker that did not load is said when the sound starts, not at once.
  sound.wasm.catch(() => {});

  function showSound() {
    const button = $('sound');
    button.setAttribute('aria-pressed', String(sound.on));
    button.textContent = sound.on ? 'Sound on' : 'Sound off';
  }
  showSound();

  // ---- What the page says ----

  function setStatus(text) {
    $('status').textContent = text;
  }

  function setState(state, status) {
    document.body.dataset.state = state;
    if (status === undefined) {
      delete document.body.dataset.status;
    } else {
      document.body.dataset.status = String(status);
    }
  }

  let noteTimer = 0;
  function note(text) {
    $('note').textContent = text;
    clearTimeout(noteTimer);
    noteTimer = setTimeout(() => {
      $('note').textContent = '';
    }, NOTE_MS);
  }

  function notice(text) {
    const box = $('notice');
    box.textContent = text;
    box.hidden = !text;
  }

  function timestamp() {
    const now = new Date();
    const two = (n) => String(n).padStart(2, '0');
    return `moonbarr-${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}-` +
           `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}`;
  }

  function save(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // ---- What the program calls ----

  let wakeUp = null;
  let heldSince = 0;

  const page = {
    show,

    // ms below 0: until woken; -1 is a wait for a key (or for the next run), -2 the menu's.
    wait(ms) {
      if (ms === -1) {
        shown.waits++;
        shown.waitingSince = performance.now();
      }
      return new Promise((resolve) => {
        const done = () => {
          clearTimeout(timer);
          wakeUp = null;
          resolve();
        };
        const timer = ms >= 0 ? setTimeout(done, ms) : 0;
        wakeUp = done;
      });
    },

    wake() {
      if (wakeUp) wakeUp();
    },

    status: setStatus,

    runStarts(origin) {
      sound.runStarts(origin);
      setState('playing');
      notice('');
      $('end').hidden = true;
    },

    tone(start, end, frequency, divisor) {
      sound.send({ type: 'tone', start, end, frequency, divisor });
    },

    cut(at) {
      sound.send({ type: 'cut', at });
    },

    ended(status, message, replay) {
      setState('ended', status);
      const how = message || (status === 0 ? 'The series is over.' : 'The game ended.');
      setStatus(status === 0 ? how : `${how} (exit status ${status})`);
      const link = $('replay');
      URL.revokeObjectURL(link.href);
      link.href = URL.createObjectURL(new Blob([replay], { type: 'text/plain' }));
      link.download = `${timestamp()}.replay`;
      $('end').hidden = false;
    },

    // A run the page asked for cannot start; a game under way goes on.
    refused(status, message) {
      notice(message);
      if (document.body.dataset.state !== 'playing') setState('refused', status);
    },

    savePicture(bytes) {
      save(new Blob([bytes], { type: 'image/png' }), `${timestamp()}.png`);
    },

    overlaySize: () => [layer.width, layer.height],
    overlay: showLayer,

    hold(held, origin) {
      sound.hold(held, origin);
      if (held) {
        heldSince = performance.now();
      } else {
        shown.heldMs += performance.now() - heldSince;
      }
    },

    sound(on, volume) {
      sound.set(on, volume);
    },

    fullscreen(on) {
      if (on !== !!document.fullscreenElement) toggleFullscreen();
    },

    wholeNumberScale(on) {
      wholeNumber = on;
      layout();
    },

    opponent(computer, level) {
      showOpponent(computer, level);
    },

    remember(text) {
      localStorage.setItem(KEPT, text);
    },

    rumble(ms, strong, weak) {
      for (const pad of navigator.getGamepads()) {
        const effect = { duration: ms, strongMagnitude: strong, weakMagnitude: weak };
        pad?.vibrationActuator?.playEffect?.('dual-rumble', effect)?.catch(() => {});
      }
    },

    note,
  };

  // ---- What the page asks of the program ----

  let ready = false;

  // Calls one of the program's functions with texts, and numbers after them. The program's
  // own functions are called directly: emscripten's ccall would wait for the game's
  // pending wait to end first.
  function call(name, texts, ...numbers) {
    const pointers = texts.map((text) => {
      const size = Module.lengthBytesUTF8(text) + 1;
      const pointer = Module._malloc(size);
      Module.stringToUTF8(text, pointer, size);
      return pointer;
    });
    try {
      return Module[`_${name}`](...pointers, ...numbers);
    } finally {
      pointers.forEach((pointer) => Module._free(pointer));
    }
  }

  function request(kind, text, name = '') {
    call('moonbarr_request', [text, name], kind);
  }

  function screenshot() {
    if (ready) Module._moonbarr_screenshot();
  }

  window.addEventListener('keydown', (event) => {
    // A select box that has the keyboard keeps its keys.
    if (!ready || event.isComposing || event.target instanceof HTMLSelectElement) return;
    sound.start();
    if (document.body.dataset.state === 'playing') notice('');
    const flags = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
                  (event.getModifierState('AltGraph') ? 8 : 0) |
                  (event.getModifierState('NumLock') ? 16 : 0) | (event.repeat ? 32 : 0);
    const kind = call('moonbarr_key', [event.code, event.key], flags);
    // F11 is the browser's: it gives a page no leave to go fullscreen, but fills the screen
    // with the whole page, whose bars then hide (page.css).
    if (event.code === 'F11') return;
    if (kind === KEY_FULLSCREEN) toggleFullscreen();
    if (kind === KEY_SCREENSHOT) screenshot();
    // The browser's own shortcuts (with Ctrl or the command key) still work.
    if (kind !== KEY_NONE && !event.ctrlKey && !event.metaKey) event.preventDefault();
  });

  // A button gives the keyboard back at once, so that Enter and Space reach the game.
  const button = (id, action) => $(id).addEventListener('click', (event) => {
    event.currentTarget.blur();
    action();
  });
  button('fullscreen', toggleFullscreen);
  button('screenshot', screenshot);
  button('sound', () => ready && Module._moonbarr_page(PAGE_SOUND, 0));
  button('menu', () => ready && Module._moonbarr_page(PAGE_MENU, 0));
  button('again', () => ready && request(FROM_ADDRESS, location.search));

  // The select boxes stand for the address's settings of the same name and show its values
  // (or the opponent the page keeps, which the address's win over). A change goes into the
  // address, so that the game can be shared, and starts a new series with it. The level
  // counts only against the computer.
  const settings = [$('computer'), $('level')];
  const showLevel = () => {
    $('level').disabled = $('computer').value === 'none';
  };
  // The address names the opponent when a select box or the menu chose one; "none" only to
  // win over an opponent the page keeps.
  function writeAddress(named) {
    const changed = new URLSearchParams(location.search);
    for (const { name, value, disabled } of settings) {
      if (!disabled && (named || changed.has('computer'))) {
        changed.set(name, value);
      } else {
        changed.delete(name);
      }
    }
    history.replaceState(null, '', `${location.pathname}?${changed}`);
  }
  // The program's opponent, chosen by the address, kept by the page, or chosen in the menu.
  function showOpponent(computer, level) {
    $('computer').value = computer;
    $('level').value = String(level);
    showLevel();
    writeAddress(computer !== 'none');
  }
  for (const select of settings) {
    select.addEventListener('change', () => {
      select.blur();
      showLevel();
      writeAddress(true);
      if (ready) request(FROM_ADDRESS, location.search);
    });
  }
  showLevel();

  // ---- The gamepads ----

  // The page looks at the pads only while one is connected, so that a waiting page stays
  // idle, and hands the program each pad's buttons and left stick; a pad gone is said once.
  const pads = { timer: 0, known: new Set() };

  function lookAtPads() {
    const seen = new Set();
    for (const pad of navigator.getGamepads()) {
      if (!pad || !pad.connected) continue;
      seen.add(pad.index);
      let buttons = 0;
      pad.buttons.slice(0, 31).forEach((button, bit) => {
        if (button.pressed) buttons |= 1 << bit;
      });
      const axis = (n) => Math.round(Math.max(-1, Math.min(1, pad.axes[n] || 0)) * 32767);
      if (ready) call('moonbarr_pad', [pad.id], pad.index, buttons, axis(0), axis(1));
    }
    for (const index of pads.known) {
      if (!seen.has(index) && ready) call('moonbarr_pad', [''], index, -1, 0, 0);
    }
    pads.known = seen;
    if (seen.size === 0) {
      clearInterval(pads.timer);
      pads.timer = 0;
    }
  }

  function watchPads() {
    if (!pads.timer) pads.timer = setInterval(lookAtPads, PAD_LOOK_MS);
    lookAtPads();
  }
  window.addEventListener('gamepadconnected', watchPads);
  window.addEventListener('gamepaddisconnected', lookAtPads);

  // A replay file dropped anywhere on the page plays at once, ending the run under way.
  const dragging = (on) => document.body.classList.toggle('dragging', on);
  window.addEventListener('dragover', (event) => {
    event.preventDefault();
    dragging(true);
  });
  window.addEventListener('dragleave', () => dragging(false));
  window.addEventListener('drop', async (event) => {
    event.preventDefault();
    dragging(false);
    const file = event.dataTransfer.files[0];
    if (!file || !ready) return;
    // The program refuses a replay file beyond its bounds; the page need not read all of a
    // file far larger than that to say so.
    request(FROM_REPLAY, await file.slice(0, 64 << 20).text(), file.name);
  });

  // The program's settings (emscripten reads them from the global Module).
  window.Module = {
    page,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onRuntimeInitialized() {
      ready = true;
      setStatus('');
      call('moonbarr_settings', [localStorage.getItem(KEPT) || '']);
      request(FROM_ADDRESS, location.search);
      // Pads the browser already shows (pressed before the page was ready).
      if ([...navigator.getGamepads()].some((pad) => pad && pad.connected)) watchPads();
    },
    onAbort(what) {
      page.refused(1, `moonbarr: ${what}`);
    },
  };
})();
