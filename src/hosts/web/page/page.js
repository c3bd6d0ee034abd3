// The page around the game. The game is the C++ program in moonbarr.js and moonbarr.wasm;
// this script hands it the page's address, keyboard, touch controls, gamepads and replay
// files, shows its screen on the canvas and its pause menu over it, plays its speaker through
// an audio worklet, tells a screen reader what changed, and offers the choice of opponent,
// the menu, fullscreen, a screenshot, a sound switch, a game with a friend through the relay
// the page came from and, at the end, the replay as a file and as a link. The program calls
// the functions of `page` below (page_bridge.cpp); the page calls the program's
// moonbarr_key, moonbarr_request, moonbarr_screenshot, moonbarr_settings, moonbarr_pad,
// moonbarr_page and moonbarr_touch (web_main.cpp).
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const stage = $('stage');
  const panelBox = $('menu-panel');
  const controlButtons = [...document.querySelectorAll('#controls button')];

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
  const PAGE_MENU_TAP = 3;
  // Where the page keeps the menu's choices: the text of a settings file.
  const KEPT = 'moonbarr-settings';
  // How long a line about a gamepad stays under the screen.
  const NOTE_MS = 3000;
  // How often the page looks at the gamepads while one is connected.
  const PAD_LOOK_MS = 10;
  // An angle or speed being set is said once it has rested this long.
  const SETTING_REST_MS = 700;
  // A series shared as a link: the address's fragment holds its replay, compressed.
  const LINK_PREFIX = '#replay=';
  // The relay the page came from, where it plays a friend: ws:, or wss: for a page served
  // over https.
  const RELAY = `${location.protocol === 'https:' ? 'wss' : 'ws'}://${location.host}/relay`;
  // What the program hears of the relay's socket (page::RelayStatus).
  const RELAY_CONNECTING = 0;
  const RELAY_OPEN = 1;
  const RELAY_CLOSED = 2;
  const RELAY_FAILED = 3;

  // How the page is doing, for the curious and for the browser test: the screen's size,
  // the frames shown, how many key waits the game has come to and since when it waits, the
  // sound's state, whether the menu is shown, how long it held the game's clock in all and
  // the game's clock itself, the touch controls shown, and what the screen reader was told.
  const shown = {
    screen: { width: 0, height: 0 },
    frames: 0,
    firstFrameAt: 0,
    lastFrameAt: 0,
    keyWaits: 0,
    waitingSince: 0,
    sound: 'off',
    menu: false,
    heldMs: 0,
    // A frame shown by the program and not yet drawn on the canvas.
    get drawing() {
      return drawPending;
    },
    get clockMs() {
      return (heldSince ?? performance.now()) - sound.origin;
    },
    controls: [],
    said: [],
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

  // The canvas holds the screen at its own size when the picture on the page is a
  // whole-number enlargement of it, which the browser makes pixel by pixel; otherwise the
  // next whole-number enlargement, which the browser smooths down to the size
  // (sharp-bilinear). The page's style gives the picture its size, but for whole-number
  // scaling.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    if (wholeNumber) {
      const box = stage.getBoundingClientRect();
      const fits = Math.min(box.width * ratio / 640, box.height * ratio / 480);
      const times = Math.max(1, Math.floor(fits));
      canvas.style.width = `${(640 * times) / ratio}px`;
      canvas.style.height = `${(480 * times) / ratio}px`;
    } else {
      canvas.style.width = '';
      canvas.style.height = '';
    }
    const box = canvas.getBoundingClientRect();
    const width = Math.round(box.width * ratio);
    const height = Math.round(box.height * ratio);
    if (width < 1 || height < 1) return;
    const exact = width % source.width === 0 && height % source.height === 0;
    const times = (size, own) => (exact ? 1 : Math.min(8, Math.ceil(size / own)));
    canvas.classList.toggle('smooth', !exact);
    const backingWidth = source.width * times(width, source.width);
    const backingHeight = source.height * times(height, source.height);
    if (canvas.width !== backingWidth || canvas.height !== backingHeight) {
      canvas.width = backingWidth;
      canvas.height = backingHeight;
      if (shown.frames) draw();
    }
    if (shown.menu) fitPanel();
  }

  function draw() {
    const context = canvas.getContext('2d');
    context.imageSmoothingEnabled = false;
    context.drawImage(source, 0, 0, canvas.width, canvas.height);
  }

  // The program's picture is kept at once, and drawn on the canvas at the browser's next
  // frame, once however many came since: the game's own work and the drawing are tasks of
  // their own.
  let drawPending = false;
  function show(pixels, width, height) {
    const resized = source.width !== width || source.height !== height;
    if (resized) {
      source.width = width;
      source.height = height;
    }
    shown.screen = { width, height };
    const rgba = new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, pixels.length);
    source.getContext('2d').putImageData(new ImageData(rgba, width, height), 0, 0);
    if (resized) layout();
    if (drawPending) return;
    drawPending = true;
    requestAnimationFrame(() => {
      drawPending = false;
      draw();
      shown.lastFrameAt = performance.now();
      if (shown.frames++ === 0) shown.firstFrameAt = shown.lastFrameAt;
    });
  }

  // The picture changes its size with the window, in fullscreen, and on a phone turned.
  new ResizeObserver(layout).observe(stage);
  layout();

  // ---- The pause menu ----

  // The menu's panel as text: its frame a border of its colour, its rows in their colours,
  // the rows a tap acts on buttons. It is laid out as large as the stage allows.
  let panelColumns = 0;
  const DOUBLE_FRAME = [0x2554, 0x255d];  // the corners of a double frame

  function showPanel(panel) {
    shown.menu = !!panel;
    showControls();
    if (!panel) {
      panelBox.hidden = true;
      panelBox.replaceChildren();
      return;
    }
    const { characters, colours, columns, rows, tapRows, palette } = panel;
    const colour = (index) => `#${palette[index].toString(16).padStart(6, '0')}`;
    const framed = characters[0] === DOUBLE_FRAME[0] &&
                   characters[columns * rows - 1] === DOUBLE_FRAME[1];
    const inset = framed ? 1 : 0;
    panelBox.style.borderColor = framed ? colour(colours[0]) : 'transparent';
    const taps = new Set(tapRows);
    const focused = document.activeElement?.dataset?.row;
    const lines = [];
    for (let row = inset; row < rows - inset; row++) {
      const tappable = taps.has(row);
      const line = document.createElement(tappable ? 'button' : 'div');
      let run = null;
      let runColour = -1;
      let text = '';
      for (let column = inset; column < columns - inset; column++) {
        const at = row * columns + column;
        const character = String.fromCodePoint(characters[at]);
        if (!run || (character !== ' ' && colours[at] !== runColour)) {
          run = document.createElement('span');
          run.style.color = colour(colours[at]);
          runColour = colours[at];
          line.append(run);
        }
        run.textContent += character;
        text += character;
      }
      if (tappable) {
        line.type = 'button';
        line.dataset.row = String(row);
        // Its name is what it says, without the pointer at the chosen item.
        line.setAttribute('aria-label', text.replace(/[\u25ba\u25c4]/g, '').replace(/\s+/g, ' ').trim());
      }
      lines.push(line);
    }
    panelBox.replaceChildren(...lines);
    panelBox.hidden = false;
    panelColumns = columns - 2 * inset;
    fitPanel();
    // A person going through the menu's rows with Tab stays on the row chosen.
    if (focused !== undefined) panelBox.querySelector(`[data-row="${focused}"]`)?.focus();
  }

  // The largest text at which the panel's columns fit the stage's width, within reason.
  function fitPanel() {
    const probe = document.createElement('span');
    probe.textContent = 'M'.repeat(20);
    panelBox.append(probe);
    const characterWidth = probe.getBoundingClientRect().width / 20 /
                           parseFloat(getComputedStyle(panelBox).fontSize);
    probe.remove();
    const room = stage.getBoundingClientRect().width - 16;
    const size = Math.max(11, Math.min(22, room / (panelColumns * characterWidth)));
    panelBox.style.fontSize = `${size.toFixed(1)}px`;
  }

  panelBox.addEventListener('click', (event) => {
    const row = event.target.closest('button[data-row]');
    if (row && ready) Module._moonbarr_page(program, PAGE_MENU_TAP, Number(row.dataset.row));
    event.stopPropagation();
  });

  // ---- The game's controls ----

  // The buttons the program says the key wait takes; none while the menu is open. A button
  // types its key when it goes down, and the ones that change a value repeat while held.
  const touch = { names: new Set(), delayMs: 500, intervalMs: 33, timer: 0 };

  function showControls() {
    for (const button of controlButtons) {
      button.hidden = shown.menu || !touch.names.has(button.dataset.control);
    }
    shown.controls = shown.menu ? [] : [...touch.names];
  }

  function press(control) {
    if (ready) call('moonbarr_touch', [control]);
  }

  function stopRepeating() {
    clearTimeout(touch.timer);
    touch.timer = 0;
  }

  for (const button of controlButtons) {
    const control = button.dataset.control;
    button.addEventListener('pointerdown', (event) => {
      if (event.button !== 0) return;
      press(control);
      if (!('repeats' in button.dataset)) return;
      button.setPointerCapture(event.pointerId);
      const again = (ms) => {
        touch.timer = setTimeout(() => {
          press(control);
          again(touch.intervalMs);
        }, ms);
      };
      stopRepeating();
      again(touch.delayMs);
    });
    for (const end of ['pointerup', 'pointercancel', 'lostpointercapture']) {
      button.addEventListener(end, stopRepeating);
    }
    // A mouse leaves the keyboard's focus on the picture.
    button.addEventListener('mousedown', (event) => event.preventDefault());
    // Enter or Space on the focused button: its pointer-less click.
    button.addEventListener('click', (event) => {
      if (event.detail === 0) press(control);
    });
  }

  // A tap on the picture answers "Press any key".
  canvas.addEventListener('click', () => {
    if (touch.names.has('continue') && !shown.menu) press('continue');
  });

  // ---- The speaker ----

  // The game's tones go to an audio worklet that runs the speaker (speaker.wasm). Browsers
  // let a page make sound only once it is used: the first key press, click or touch starts
  // it. After a second of silence the worklet says so and the audio device is suspended, so
  // that a waiting game costs nothing; the next tone resumes it. While the menu holds the
  // game's clock, the device holds too.
  // How far behind the game the speaker plays: time enough for a tone to reach the audio
  // thread before it is due, on top of the device's own delay.
  const LATENCY_MS = 20;
  // The worklet's files, fetched once the page has loaded, so that a page that plays on
  // without its server (offline) has them.
  let speakerFiles = null;
  function fetchSpeaker() {
    const bytes = (name, read) => fetch(name).then((response) => {
      if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
      return read(response);
    });
    speakerFiles ??= Promise.all([
      bytes('speaker.wasm', (response) => response.arrayBuffer()),
      bytes('speaker-worklet.js', (response) => response.blob()),
    ]);
    return speakerFiles;
  }

  const sound = {
    on: true,
    volume: 100,
    gain: null,
    context: null,
    node: null,
    waiting: [],  // messages sent before the worklet was ready
    origin: 0,  // the page's clock when the run's clock was 0
    suspended: false,
    lastSync: -Infinity,
    tones: 0,  // sent to the worklet
    held: false,  // by the menu

    async start() {
      // A device made before the page was used stays suspended until it is used.
      if (this.context?.state === 'suspended' && !this.suspended && !this.held) this.run(true);
      if (this.context || !this.on) return;
      const context = new AudioContext({ latencyHint: 'interactive' });
      this.context = context;
      shown.sound = context.state;
      context.onstatechange = () => {
        shown.sound = context.state;
      };
      try {
        const [wasm, script] = await fetchSpeaker();
        const module = URL.createObjectURL(script);
        try {
          await context.audioWorklet.addModule(module);
        } finally {
          URL.revokeObjectURL(module);
        }
        this.node = new AudioWorkletNode(context, 'moonbarr-speaker', {
          numberOfInputs: 0,
          outputChannelCount: [1],
          processorOptions: { wasm, latency: LATENCY_MS },
        });
      } catch (error) {
        speakerFiles = null;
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
        this.run(true);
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
      this.run(!held);
    },

    suspend() {
      if (this.suspended || !this.context) return;
      this.suspended = true;
      this.run(false);
    },

    // The device runs or rests, in the order asked: a rest asked for while it resumes
    // follows the resumption, never goes before it.
    changes: Promise.resolve(),
    run(on) {
      const context = this.context;
      this.changes = this.changes.then(async () => {
        if (on) {
          await context.resume();
          if (context === this.context) this.sync();
        } else {
          await context.suspend();
        }
      }).catch(() => {});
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

  function showSound() {
    $('sound').setAttribute('aria-pressed', String(sound.on));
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
  function note(text, ms = NOTE_MS) {
    $('note').textContent = text;
    clearTimeout(noteTimer);
    noteTimer = setTimeout(() => {
      $('note').textContent = '';
    }, ms);
  }

  function notice(text) {
    const box = $('notice');
    box.textContent = text;
    box.hidden = !text;
  }

  // The screen reader hears what changed at each key wait at once, and an angle or speed
  // being set once it rests; the picture's name says what it shows.
  const speech = { timer: 0 };
  function say(text) {
    const region = $('speech');
    shown.said.push(text);
    // The same words again are still news.
    region.textContent = region.textContent === text ? `${text}\u00a0` : text;
  }

  function narrate(lines, setting, screen) {
    shown.keyWaits++;
    shown.waitingSince = performance.now();
    if (screen) canvas.setAttribute('aria-label', screen);
    if (lines) {
      clearTimeout(speech.timer);
      say(lines.replace(/\n/g, ' '));
    }
    if (setting) {
      clearTimeout(speech.timer);
      speech.timer = setTimeout(() => say(setting), SETTING_REST_MS);
    }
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

  // ---- A series as a link ----

  // The replay, compressed with a checksum (a damaged link is refused, never played as
  // another series), in the address's fragment, which no server sees.
  async function linkOf(replay) {
    const packed = new Blob([replay]).stream().pipeThrough(new CompressionStream('deflate'));
    const bytes = new Uint8Array(await new Response(packed).arrayBuffer());
    let binary = '';
    for (const byte of bytes) binary += String.fromCharCode(byte);
    const code = btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
    return `${location.origin}${location.pathname}${LINK_PREFIX}${code}`;
  }

  // The replay a link's fragment carries; throws when it is damaged.
  async function replayOfLink(fragment) {
    const code = fragment.slice(LINK_PREFIX.length).replace(/-/g, '+').replace(/_/g, '/');
    const bytes = Uint8Array.from(atob(code), (character) => character.charCodeAt(0));
    const unpacked = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate'));
    return new TextDecoder('utf-8', { fatal: true }).decode(await new Response(unpacked).arrayBuffer());
  }

  async function playLink() {
    let replay;
    try {
      replay = await replayOfLink(location.hash);
    } catch {
      page.refused(1, 'This link is damaged: the series it carries cannot be read.');
      return;
    }
    request(FROM_REPLAY, replay, 'the link');
  }

  const showsLink = () => location.hash.startsWith(LINK_PREFIX);

  // ---- The relay ----

  // The socket to the relay, one at a time, and the lines that came and the program has yet
  // to take: the game's conversation is the program's, the page only carries its lines.
  const relay = { socket: null, lines: [], state: RELAY_CLOSED };

  function closeRelay() {
    if (relay.socket) {
      relay.socket.onopen = relay.socket.onmessage = relay.socket.onclose = null;
      relay.socket.close();
    }
    relay.socket = null;
    relay.lines = [];
    relay.state = RELAY_CLOSED;
  }

  function openRelay(url) {
    closeRelay();
    let socket;
    try {
      socket = new WebSocket(url);
    } catch {
      relay.state = RELAY_FAILED;
      return;
    }
    relay.socket = socket;
    relay.state = RELAY_CONNECTING;
    socket.onopen = () => {
      relay.state = RELAY_OPEN;
      page.wake();
    };
    socket.onmessage = (event) => {
      relay.lines.push(String(event.data));
      page.wake();
    };
    socket.onclose = () => {
      relay.state = relay.state === RELAY_CONNECTING ? RELAY_FAILED : RELAY_CLOSED;
      page.wake();
    };
  }

  // The host's code, and the link that joins its game, for the friend.
  function invite(code) {
    const link = `${location.origin}${location.pathname}?join=${code}`;
    $('invite-code').textContent = code;
    $('invite-link').href = link;
    $('invite-link').textContent = link;
    $('invite').hidden = false;
    say(`Waiting for a player. Give your friend the code ${code.split('').join(' ')}, or the link ${link}`);
  }

  // ---- What the program calls ----

  let wakeUp = null;
  let heldSince = null;

  // The game goes on in a task of its own once woken, never inside the page's event (a key,
  // a tap) that woke it.
  const wakeChannel = new MessageChannel();
  wakeChannel.port1.onmessage = () => wakeUp?.();

  const page = {
    // The program has started, and asks for its first run.
    started(handle) {
      program = handle;
      ready = true;
      setStatus('');
      call('moonbarr_settings', [localStorage.getItem(KEPT) || '']);
      if (showsLink()) {
        playLink();
      } else {
        request(FROM_ADDRESS, location.search);
      }
      // Pads the browser already shows (pressed before the page was ready).
      if ([...navigator.getGamepads()].some((pad) => pad && pad.connected)) watchPads();
    },

    showPicture: show,

    // ms below 0: until woken.
    wait(ms) {
      return new Promise((resolve) => {
        const done = () => {
          clearTimeout(timer);
          if (wakeUp === done) wakeUp = null;
          resolve();
        };
        const timer = ms >= 0 ? setTimeout(done, ms) : 0;
        wakeUp = done;
      });
    },

    wake() {
      if (wakeUp) wakeChannel.port2.postMessage(0);
    },

    showStatus: setStatus,

    runStarts(origin) {
      sound.runStarts(origin);
      setState('playing');
      setStatus('');
      notice('');
      $('invite').hidden = true;
      $('end').hidden = true;
      $('share-link').hidden = true;
    },

    queueTone(start, end, frequency, divisor) {
      sound.send({ type: 'tone', start, end, frequency, divisor });
    },

    cutTones(at) {
      sound.send({ type: 'cut', at });
    },

    runEnded(status, message, replay) {
      setState('ended', status);
      $('invite').hidden = true;
      const how = message || (status === 0 ? 'The series is over.' : 'The game ended.');
      setStatus(status === 0 ? how : `${how} (exit status ${status})`);
      const link = $('replay');
      URL.revokeObjectURL(link.href);
      link.href = URL.createObjectURL(new Blob([replay], { type: 'text/plain' }));
      link.download = `${timestamp()}.replay`;
      $('share').dataset.replay = replay;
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

    showPanel,

    showTouchControls(names) {
      touch.names = new Set(names.split(' ').filter(Boolean));
      showControls();
    },

    touchRepeat(delayMs, intervalMs) {
      touch.delayMs = delayMs;
      touch.intervalMs = intervalMs;
    },

    narrate,

    holdClock(held, origin) {
      sound.hold(held, origin);
      if (held) {
        heldSince = performance.now();
      } else {
        shown.heldMs += performance.now() - heldSince;
        heldSince = null;
      }
    },

    setSound(on, volume) {
      sound.set(on, volume);
    },

    setFullscreen(on) {
      if (on !== !!document.fullscreenElement) toggleFullscreen();
    },

    setWholeNumberScale(on) {
      wholeNumber = on;
      layout();
    },

    showOpponent,

    keepSettings(text) {
      localStorage.setItem(KEPT, text);
    },

    rumble(ms, strong, weak) {
      for (const pad of navigator.getGamepads()) {
        const effect = { duration: ms, strongMagnitude: strong, weakMagnitude: weak };
        pad?.vibrationActuator?.playEffect?.('dual-rumble', effect)?.catch(() => {});
      }
    },

    showNote: note,

    relayOpen: openRelay,
    relayState: () => relay.state,
    relayTake: () => (relay.lines.length ? relay.lines.shift() : null),
    relaySend(line) {
      if (relay.state !== RELAY_OPEN) return false;
      relay.socket.send(line);
      return true;
    },
    relayClose: closeRelay,
    invite,
  };

  // ---- What the page asks of the program ----

  // The program, as it handed itself to the page when it started; each call hands it back.
  let program = 0;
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
      return Module[`_${name}`](program, ...pointers, ...numbers);
    } finally {
      pointers.forEach((pointer) => Module._free(pointer));
    }
  }

  // The address's query goes with the page's relay; a replay's text with its file's name.
  function request(kind, text, name = RELAY) {
    call('moonbarr_request', [text, name], kind);
  }

  function screenshot() {
    if (ready) Module._moonbarr_screenshot(program);
  }

  // The fullscreen is the page's: the picture with the game's controls, as a touch screen
  // needs them. The program hears of every change.
  document.addEventListener('fullscreenchange', () => {
    if (ready) Module._moonbarr_page(program, PAGE_FULLSCREEN, document.fullscreenElement ? 1 : 0);
  });

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      // A gamepad's press gives a page no leave to go fullscreen: the menu hears it did not.
      document.documentElement.requestFullscreen().catch(() => {
        if (ready) Module._moonbarr_page(program, PAGE_FULLSCREEN, 0);
      });
    }
  }

  // ---- The keyboard ----

  // The game's keys reach it only while the picture has the focus; Tab and Shift+Tab go
  // through the page's controls, which keep Enter, Space and the arrows, and Esc on any of
  // them gives the picture the focus back.
  canvas.addEventListener('keydown', (event) => {
    if (!ready || event.isComposing || event.key === 'Tab') return;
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

  window.addEventListener('keydown', (event) => {
    if (event.target !== canvas && event.key === 'Escape' && !event.defaultPrevented) {
      event.preventDefault();
      canvas.focus();
    }
  });

  // Browsers let a page sound once it is used: a key, a click or a touch starts the sound.
  window.addEventListener('keydown', () => sound.start(), { capture: true });
  window.addEventListener('pointerup', () => sound.start(), { capture: true });

  // A page button clicked with a pointer gives the keys back to the picture; pressed from
  // the keyboard, it keeps the focus.
  const button = (id, action) => $(id).addEventListener('click', (event) => {
    action();
    if (event.detail > 0) canvas.focus();
  });
  button('fullscreen', toggleFullscreen);
  button('screenshot', screenshot);
  button('sound', () => ready && Module._moonbarr_page(program, PAGE_SOUND, 0));
  button('menu', () => ready && Module._moonbarr_page(program, PAGE_MENU, 0));
  button('again', () => ready && request(FROM_ADDRESS, location.search));
  // A game with a friend: the address's series hosted at the page's relay, which gives the
  // code to join it by; the computer plays no gun in it.
  button('friend', () => {
    if (!ready) return;
    const query = new URLSearchParams(location.search);
    for (const name of ['computer', 'level', 'join', 'watch']) query.delete(name);
    query.set('host', '');
    request(FROM_ADDRESS, `?${query}`);
  });
  $('open').addEventListener('click', () => $('open-file').click());
  $('open-file').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    canvas.focus();
    if (file) await playFile(file);
  });
  $('share').addEventListener('click', async (event) => {
    const link = await linkOf(event.currentTarget.dataset.replay || '');
    const shared = $('share-link');
    shared.href = link;
    shared.hidden = false;
    try {
      await navigator.clipboard.writeText(link);
      note('Copied the link: whoever opens it watches this series.');
    } catch {
      note('The link below plays this series: copy it to share it.');
    }
  });

  // A tap beside the open menu closes it, as Resume does.
  stage.addEventListener('click', (event) => {
    if (shown.menu && event.target === stage && ready) Module._moonbarr_page(program, PAGE_MENU, 0);
  });

  // The select boxes stand for the address's settings of the same name and show its values
  // (or the opponent the page keeps, which the address's win over). A choice goes into the
  // address, so that the game can be shared, and starts a new series with it: picked with
  // the pointer at once, set with the keys once Enter is pressed or the box is left. The
  // level counts only against the computer.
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
    for (const select of settings) select.dataset.chosen = select.value;
  }
  function choose() {
    const changed = settings.some((select) => select.value !== select.dataset.chosen);
    for (const select of settings) select.dataset.chosen = select.value;
    if (!changed) return;
    showLevel();
    writeAddress(true);
    if (ready) request(FROM_ADDRESS, location.search);
  }
  for (const select of settings) {
    select.dataset.chosen = select.value;
    let keyed = false;
    select.addEventListener('pointerdown', () => {
      keyed = false;
    });
    select.addEventListener('keydown', (event) => {
      keyed = true;
      if (event.key === 'Enter') choose();
    });
    select.addEventListener('change', () => {
      if (keyed) return;
      choose();
      canvas.focus();
    });
    select.addEventListener('blur', choose);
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
      pad.buttons.slice(0, 31).forEach((pressed, bit) => {
        if (pressed.pressed) buttons |= 1 << bit;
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

  // ---- Replay files ----

  // A replay file dropped anywhere on the page, or opened, plays at once, ending the run
  // under way.
  async function playFile(file) {
    if (!ready) return;
    // The program refuses a replay file beyond its bounds; the page need not read all of a
    // file far larger than that to say so.
    request(FROM_REPLAY, await file.slice(0, 64 << 20).text(), file.name);
  }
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
    if (file) await playFile(file);
  });

  // A link pasted into the page's address plays its series.
  window.addEventListener('hashchange', () => {
    if (ready && showsLink()) playLink();
  });

  // ---- Offline ----

  // Once the game is under way, a service worker keeps the page's files, so that the page
  // loads and plays without its server; the speaker's files are fetched then too.
  window.addEventListener('load', () => {
    setTimeout(() => {
      fetchSpeaker().catch(() => {
        speakerFiles = null;
      });
      // Each visit looks for a new version of the page, which the next visit then shows.
      if ('serviceWorker' in navigator) {
        navigator.serviceWorker.register('sw.js').then((worker) => worker.update()).catch(() => {});
      }
    }, 0);
  });

  // The program's settings (emscripten reads them from the global Module).
  window.Module = {
    page,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort(what) {
      page.refused(1, `moonbarr: ${what}`);
    },
  };
  canvas.focus();
})();
