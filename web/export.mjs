// The joined clip as a WebM file made in the browser: "from"'s frames up to
// the transition, the transition's frames (each pairing "from"'s frame with
// "to"'s as a splice does, drawn at step / (length - 1) under the picked
// ease), then "to"'s frames after it; encoded as VP8 by the browser's
// VideoEncoder and written by webm.mjs. Frames go to the encoder as the
// command's YUV (BT.601, limited range: the package's conversion), so the
// file decodes to the colours `erasefx` draws. A picture is a still clip
// that lasts only the transition. The sound, where the clips have some and
// the browser encodes Opus, is mixed as `erasefx splice` mixes it: each
// clip's sound over its shown frames, linearly cross-faded over the
// transition.
import { WebmWriter } from './webm.mjs';

const kKeyFrameEvery = 30;
const kColour = { matrix: 'smpte170m', primaries: 'smpte170m', transfer: 'smpte170m',
                  fullRange: false };

// The three planes one after the other, as an I420 VideoFrame takes them
// (they come from one buffer, back to back).
function joinPlanes({ y, u, v }) {
  if (y.buffer === v.buffer && y.byteOffset === 0 && u.byteOffset === y.length &&
      v.byteOffset === y.length + u.length) {
    return new Uint8Array(y.buffer, 0, y.length + u.length + v.length);
  }
  const bytes = new Uint8Array(y.length + u.length + v.length);
  bytes.set(y);
  bytes.set(u, y.length);
  bytes.set(v, y.length + u.length);
  return bytes;
}

// Which frames the joined clip shows: its frame count, and for frame i
// either a clip's own frame or a transition step.
export function splicePlan(from, to, length) {
  const framesA = from.still ? length : from.frames;
  const framesB = to.still ? length : to.frames;
  if (length < 2) throw new RangeError('the transition needs at least 2 frames');
  if (length > framesA || length > framesB) {
    const short = length > framesA ? from : to;
    throw new RangeError(`${short.name} has ${Math.min(framesA, framesB)} frames, fewer than the ` +
                         `transition's ${length}`);
  }
  const start = framesA - length;
  return {
    total: framesA + framesB - length,
    frameAt(i) {
      if (i < start) return { kind: 'from', from: i };
      if (i >= framesA) return { kind: 'to', to: i - start };
      const step = i - start;
      return { kind: 'mix', step, t: step / (length - 1),
               from: from.still ? 0 : i, to: to.still ? 0 : step };
    },
  };
}

const kSoundRate = 48000;
const kSoundBlock = 960;  // samples: 20 ms of Opus

// A clip's sound, decoded at kSoundRate (null for a picture or a clip with
// no sound).
async function soundOf(clip) {
  if (clip.still || !clip.file) return null;
  try {
    const context = new OfflineAudioContext(1, 1, kSoundRate);
    return await context.decodeAudioData(await clip.file.arrayBuffer());
  } catch {
    return null;  // (no sound track, or none the browser decodes)
  }
}

// The joined sound: "from"'s over its first framesA frames, "to"'s from
// the transition on, the transition's samples a linear cross-fade of the
// two (silence for a clip without sound). One Float32Array per channel.
export function mixSound(a, b, { framesA, framesB, length, rate }) {
  const seconds = (frames) => Math.round((frames / rate) * kSoundRate);
  const total = seconds(framesA + framesB - length);
  const start = seconds(framesA - length), fade = Math.max(1, seconds(length));
  const channels = Math.min(2, Math.max(a?.numberOfChannels ?? 1, b?.numberOfChannels ?? 1));
  const channelOf = (sound, c) => (sound ? sound.getChannelData(Math.min(c, sound.numberOfChannels - 1)) : null);
  const mixed = [];
  for (let c = 0; c < channels; ++c) {
    const from = channelOf(a, c), to = channelOf(b, c);
    const out = new Float32Array(total);
    for (let n = 0; n < total; ++n) {
      const into = Math.min(1, Math.max(0, (n - start) / fade));  // 0 before, 1 after the fade
      const x = from && n < start + fade && n < from.length ? from[n] : 0;
      const y = to && n >= start && n - start < to.length ? to[n - start] : 0;
      out[n] = x * (1 - into) + y * into;
    }
    mixed.push(out);
  }
  return mixed;
}

// Encodes the joined sound into `writer`; false where the browser has no
// Opus encoder.
async function encodeSound(writer, channels) {
  const config = { codec: 'opus', sampleRate: kSoundRate, numberOfChannels: channels.length,
                   bitrate: 128000 };
  if (typeof AudioEncoder !== 'function' || !(await AudioEncoder.isConfigSupported(config)).supported) {
    return false;
  }
  let failure = null;
  const encoder = new AudioEncoder({
    output: (chunk, metadata) => writer.addSound(chunk, metadata?.decoderConfig?.description),
    error: (error) => { failure = error; } });
  encoder.configure(config);
  const total = channels[0].length;
  for (let at = 0; at < total; at += kSoundBlock) {
    const count = Math.min(kSoundBlock, total - at);
    const data = new Float32Array(count * channels.length);
    channels.forEach((channel, c) => data.set(channel.subarray(at, at + count), c * count));
    const block = new AudioData({ format: 'f32-planar', sampleRate: kSoundRate, numberOfFrames: count,
                                  numberOfChannels: channels.length,
                                  timestamp: Math.round((at * 1e6) / kSoundRate), data });
    encoder.encode(block);
    block.close();
  }
  await encoder.flush();
  encoder.close();
  if (failure) throw new Error(`the sound encoder failed: ${failure.message}`);
  return true;
}

export class Cancelled extends Error {
  constructor() {
    super('the export was cancelled');
    this.name = 'Cancelled';
  }
}

// A clip's frame, its failure naming the file.
async function frameOf(clip, index, width, height) {
  try {
    return await clip.frame(index, width, height);
  } catch (error) {
    throw new Error(`${clip.name}: cannot decode frame ${index + 1} (${error.message})`);
  }
}

// Makes the file. `draw(from, to, t)` gives the YUV planes ({y, u, v}) of a
// transition frame of two decoded frames, `planes(frame)` those of a
// clip's own frame; `progress(done, total)` is told after each frame;
// `cancelled()` is asked before each. Returns the file and a note on its
// sound.
export async function exportSplice({ from, to, length, width, height, rate, draw, planes,
                                     progress, cancelled }) {
  if (typeof VideoEncoder !== 'function') throw new Error('this browser has no VideoEncoder');
  const plan = splicePlan(from, to, length);
  const config = { codec: 'vp8', width, height, bitrate: 8_000_000, framerate: rate,
                   latencyMode: 'quality' };
  if (!(await VideoEncoder.isConfigSupported(config)).supported) {
    throw new Error(`this browser cannot encode ${width}x${height} VP8 video`);
  }
  const [soundA, soundB] = await Promise.all([soundOf(from), soundOf(to)]);
  let note = 'no sound (neither clip has any)';
  let writer = new WebmWriter({ width, height, rate });
  if (soundA || soundB) {
    const framesA = from.still ? length : from.frames, framesB = to.still ? length : to.frames;
    const channels = mixSound(soundA, soundB, { framesA, framesB, length, rate });
    writer = new WebmWriter({ width, height, rate,
                              sound: { sampleRate: kSoundRate, channels: channels.length } });
    note = 'the sound cross-faded';
    if (!(await encodeSound(writer, channels))) {
      writer = new WebmWriter({ width, height, rate });
      note = 'no sound (this browser cannot encode Opus)';
    }
  }
  let failure = null;
  const encoder = new VideoEncoder({ output: (chunk) => writer.addVideo(chunk),
                                     error: (error) => { failure = error; } });
  encoder.configure(config);
  try {
    for (let i = 0; i < plan.total; ++i) {
      if (cancelled()) throw new Cancelled();
      if (failure) throw new Error(`the encoder failed: ${failure.message}`);
      const shown = plan.frameAt(i);
      let yuv;
      if (shown.kind === 'from') yuv = await planes(await frameOf(from, shown.from, width, height));
      else if (shown.kind === 'to') yuv = await planes(await frameOf(to, shown.to, width, height));
      else {
        const [a, b] = await Promise.all([frameOf(from, shown.from, width, height),
                                          frameOf(to, shown.to, width, height)]);
        yuv = await draw(a, b, shown.t);
      }
      const frame = new VideoFrame(joinPlanes(yuv), {
        format: 'I420', codedWidth: width, codedHeight: height,
        timestamp: Math.round((i * 1e6) / rate), duration: Math.round(1e6 / rate),
        colorSpace: kColour });
      encoder.encode(frame, { keyFrame: i % kKeyFrameEvery === 0 });
      frame.close();
      while (encoder.encodeQueueSize > 2) await new Promise((done) => setTimeout(done, 1));
      progress(i + 1, plan.total);
    }
    await encoder.flush();
    if (failure) throw new Error(`the encoder failed: ${failure.message}`);
  } finally {
    if (encoder.state !== 'closed') encoder.close();
  }
  return { blob: writer.finish(), note };
}
