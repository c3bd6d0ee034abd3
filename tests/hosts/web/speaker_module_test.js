// The speaker module of the page's audio worklet (speaker.wasm), run as the worklet runs it:
// it must need nothing from a JavaScript runtime, sound a tone at its time (the latency
// behind the game) and pitch, and say when the device may rest.
//   node speaker_module_test.js SPEAKER_WASM
'use strict';

const assert = require('assert');
const fs = require('fs');

const wasm = new WebAssembly.Module(fs.readFileSync(process.argv[2]));
const imports = WebAssembly.Module.imports(wasm).map(({ module: from, name }) => `${from}.${name}`);
// Only a fault would exit; the worklet gives it a stub, as it has no runtime for more.
assert.deepStrictEqual(imports, ['wasi_snapshot_preview1.proc_exit']);
const speaker = new WebAssembly.Instance(wasm, {
  wasi_snapshot_preview1: { proc_exit: () => assert.fail('the speaker exited') },
}).exports;
if (speaker._initialize) speaker._initialize();

const rate = 48000;
const frames = 128;
const ms = 1e6;
const latency = 20;  // milliseconds
speaker.speaker_start(rate, latency);
// 1000 Hz (divisor 1193) from 100 ms to 300 ms of the game's clock, heard 20 ms later.
speaker.speaker_tone(100 * ms, 300 * ms, 1000, 1193);

const samples = [];
for (let block = 0; samples.length < rate * 1.5; block++) {
  const now = (block * frames * 1e9) / rate;
  const at = speaker.speaker_render(now, frames);
  samples.push(...new Float32Array(speaker.memory.buffer, at, frames));
}
const sample = (t) => Math.round((t * rate) / 1e9);
const loudness = (from, to) => samples.slice(sample(from), sample(to)).reduce((sum, v) => sum + Math.abs(v), 0) / (sample(to) - sample(from));
const crossings = (from, to) => {
  let count = 0;
  for (let i = sample(from) + 1; i < sample(to); i++) if (samples[i - 1] < 0 && samples[i] >= 0) count++;
  return count;
};

assert.strictEqual(loudness(0, 119 * ms), 0, 'sound before the tone');
assert.ok(loudness(130 * ms, 310 * ms) > 0.1, 'the tone is too quiet');
const hz = crossings(130 * ms, 310 * ms) / 0.18;
assert.ok(Math.abs(hz - 1000) < 15, `the tone sounds at ${hz} Hz`);
assert.ok(loudness(340 * ms, 420 * ms) < 0.01, 'the tone goes on after its end');
assert.strictEqual(speaker.speaker_may_rest(), 1, 'a second after the tone the device may not rest');
console.log('the worklet\'s speaker plays a tone at its time and pitch');
