// The PC speaker on the audio thread: the window's speaker, compiled into speaker.wasm,
// renders each block of samples. The page sends it the game's tones and, now and then,
// where the game's clock stands against the audio clock.
'use strict';

class SpeakerProcessor extends AudioWorkletProcessor {
  constructor({ processorOptions }) {
    super();
    const module = new WebAssembly.Module(processorOptions.wasm);
    // The module asks for nothing it should ever use (it would only exit on a fault).
    const imports = {};
    for (const { module: from, name } of WebAssembly.Module.imports(module)) {
      imports[from] = imports[from] || {};
      imports[from][name] = () => {
        throw new Error(`the speaker called ${name}`);
      };
    }
    this.speaker = new WebAssembly.Instance(module, imports).exports;
    if (this.speaker._initialize) this.speaker._initialize();
    this.latency = processorOptions.latency;  // milliseconds behind the game
    this.speaker.speaker_start(sampleRate, this.latency);
    this.offset = 0;  // the game's clock, in nanoseconds, when the audio clock stood at 0
    this.quiet = false;
    this.tones = 0;  // received
    this.port.onmessage = ({ data }) => this.receive(data);
  }

  receive(message) {
    switch (message.type) {
      case 'reset':
        this.speaker.speaker_start(sampleRate, this.latency);
        break;
      case 'tone':
        this.speaker.speaker_tone(message.start, message.end, message.frequency, message.divisor);
        this.tones++;
        this.quiet = false;
        break;
      case 'cut':
        this.speaker.speaker_cut(message.at);
        break;
      case 'sync':
        this.offset = message.offset;
        break;
    }
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    const now = (currentFrame / sampleRate) * 1e9 + this.offset;
    const at = this.speaker.speaker_render(now, out.length);
    out.set(new Float32Array(this.speaker.memory.buffer, at, out.length));
    // After a second of silence the page may suspend the device: silence then costs nothing.
    if (!this.quiet && this.speaker.speaker_may_rest()) {
      this.quiet = true;
      this.port.postMessage({ quiet: true, tones: this.tones });
    }
    return true;
  }
}

registerProcessor('moonbarr-speaker', SpeakerProcessor);
