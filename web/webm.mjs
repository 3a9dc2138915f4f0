// A WebM file of a video track and, when given, a sound track, written from
// the encoders' chunks: the EBML header, then a Segment holding Info
// (millisecond timecodes, the duration), Tracks (VP8 of the frames' size
// and colour; Opus) and Clusters of SimpleBlocks in time order, a new
// Cluster at each key frame of the video.
//   const file = new WebmWriter({ width, height, rate, sound: {sampleRate, channels} });
//   file.addVideo(chunk); file.addSound(chunk, description);  // in order
//   const blob = file.finish();  // a Blob of type video/webm

// An element ID's bytes are written as they are (they carry their own
// length); sizes and numbers are EBML variable-length integers.
function sizeBytes(size) {
  for (let length = 1; length <= 8; ++length) {
    if (size < 2 ** (7 * length) - 1) {
      const bytes = new Uint8Array(length);
      let rest = size;
      for (let i = length - 1; i >= 0; --i) {
        bytes[i] = rest % 256;
        rest = Math.floor(rest / 256);
      }
      bytes[0] |= 1 << (8 - length);
      return bytes;
    }
  }
  throw new RangeError(`an element of ${size} bytes is too large`);
}

function unsignedBytes(value) {
  const bytes = [];
  let rest = value;
  do {
    bytes.unshift(rest % 256);
    rest = Math.floor(rest / 256);
  } while (rest > 0);
  return new Uint8Array(bytes);
}

function floatBytes(value) {
  const bytes = new Uint8Array(8);
  new DataView(bytes.buffer).setFloat64(0, value);
  return bytes;
}

function join(parts) {
  const total = parts.reduce((sum, part) => sum + part.length, 0);
  const bytes = new Uint8Array(total);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}

// An element: its ID (as hex digits), its size and its body, which is
// bytes, a whole number, a string, a float ({float: x}) or a list of
// elements.
function element(id, body) {
  const idBytes = new Uint8Array(id.match(/../g).map((hex) => parseInt(hex, 16)));
  let data;
  if (body instanceof Uint8Array) data = body;
  else if (Array.isArray(body)) data = join(body);
  else if (typeof body === 'number') data = unsignedBytes(body);
  else if (typeof body === 'string') data = new TextEncoder().encode(body);
  else data = floatBytes(body.float);
  return join([idBytes, sizeBytes(data.length), data]);
}

const kVideo = 1, kSound = 2;
const kLongestCluster = 30000;  // ms: a block's time within its cluster is 16 bits

// The Opus identification header, for an encoder that gives none.
function opusHead(sampleRate, channels) {
  const bytes = new Uint8Array(19);
  bytes.set(new TextEncoder().encode('OpusHead'));
  const view = new DataView(bytes.buffer);
  view.setUint8(8, 1);
  view.setUint8(9, channels);
  view.setUint16(10, 0, true);  // pre-skip
  view.setUint32(12, sampleRate, true);
  return bytes;
}

export class WebmWriter {
  constructor({ width, height, rate, sound = null }) {
    Object.assign(this, { width, height, rate, sound, blocks: [], last: 0, soundHeader: null });
  }

  add(track, chunk, key) {
    const data = new Uint8Array(chunk.byteLength);
    chunk.copyTo(data);
    const time = Math.round(chunk.timestamp / 1000);  // milliseconds
    this.blocks.push({ track, time, key, data, order: this.blocks.length });
    this.last = Math.max(this.last, time);
  }

  // One encoded frame (timestamps in microseconds, from 0).
  addVideo(chunk) { this.add(kVideo, chunk, chunk.type === 'key'); }

  // One encoded stretch of sound, with the encoder's decoder description
  // (the Opus header) when it gives one.
  addSound(chunk, description) {
    if (description && !this.soundHeader) this.soundHeader = new Uint8Array(description);
    this.add(kSound, chunk, true);
  }

  clusters() {
    const blocks = [...this.blocks].sort((a, b) => a.time - b.time || a.order - b.order);
    const clusters = [];
    let current = null;
    for (const block of blocks) {
      const startsOne = current == null || (block.track === kVideo && block.key) ||
                        block.time - current.time > kLongestCluster;
      if (startsOne) {
        current = { time: block.time, elements: [] };
        clusters.push(current);
      }
      const header = new Uint8Array(4);
      header[0] = 0x80 | block.track;
      new DataView(header.buffer).setInt16(1, block.time - current.time);
      header[3] = block.key ? 0x80 : 0x00;
      current.elements.push(element('A3', join([header, block.data])));
    }
    return clusters.map((c) => element('1F43B675', [element('E7', c.time), ...c.elements]));
  }

  finish() {
    const frameMs = 1000 / this.rate;
    const header = element('1A45DFA3', [
      element('4286', 1), element('42F7', 1), element('42F2', 4), element('42F3', 8),
      element('4282', 'webm'), element('4287', 2), element('4285', 2),
    ]);
    const info = element('1549A966', [
      element('2AD7B1', 1000000), element('4D80', 'erasefx'), element('5741', 'erasefx'),
      element('4489', { float: this.last + frameMs }),
    ]);
    const entries = [element('AE', [
      element('D7', kVideo), element('73C5', kVideo), element('83', 1), element('86', 'V_VP8'),
      element('23E383', Math.round(1e9 / this.rate)),
      element('E0', [element('B0', this.width), element('BA', this.height),
        // BT.601 (matrix, transfer, primaries), limited range
        element('55B0', [element('55B1', 6), element('55B9', 1), element('55BA', 6),
                         element('55BB', 6)])]),
    ])];
    if (this.sound) {
      const { sampleRate, channels } = this.sound;
      entries.push(element('AE', [
        element('D7', kSound), element('73C5', kSound), element('83', 2), element('86', 'A_OPUS'),
        element('63A2', this.soundHeader ?? opusHead(sampleRate, channels)),
        element('56BB', 80000000),  // seek pre-roll, ns
        element('E1', [element('B5', { float: sampleRate }), element('9F', channels)]),
      ]));
    }
    const segment = element('18538067', [info, element('1654AE6B', entries), ...this.clusters()]);
    return new Blob([header, segment], { type: 'video/webm' });
  }
}
