// A WebM file of one video track, written from the encoder's chunks: the
// EBML header, then a Segment holding Info (millisecond timecodes, the
// duration), Tracks (one VP8 track of the frames' size and colour) and Clusters of
// SimpleBlocks, a new Cluster at each key frame.
//   const file = new WebmWriter({ width, height, rate });
//   file.add(chunk);             // each EncodedVideoChunk, in order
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

const kTrack = 1;

export class WebmWriter {
  constructor({ width, height, rate }) {
    Object.assign(this, { width, height, rate, clusters: [], blocks: [], clusterTime: 0, last: 0 });
  }

  // One encoded frame (timestamps in microseconds, from 0).
  add(chunk) {
    const data = new Uint8Array(chunk.byteLength);
    chunk.copyTo(data);
    const time = Math.round(chunk.timestamp / 1000);  // milliseconds
    const key = chunk.type === 'key';
    if (key || this.blocks.length === 0 || time - this.clusterTime > 30000) this.closeCluster(time);
    const header = new Uint8Array(4);
    header[0] = 0x80 | kTrack;
    new DataView(header.buffer).setInt16(1, time - this.clusterTime);
    header[3] = key ? 0x80 : 0x00;
    this.blocks.push(element('A3', join([header, data])));
    this.last = time;
  }

  closeCluster(nextTime) {
    if (this.blocks.length > 0) {
      this.clusters.push(element('1F43B675', [element('E7', this.clusterTime), ...this.blocks]));
    }
    this.blocks = [];
    this.clusterTime = nextTime;
  }

  finish() {
    this.closeCluster(0);
    const frameMs = 1000 / this.rate;
    const header = element('1A45DFA3', [
      element('4286', 1), element('42F7', 1), element('42F2', 4), element('42F3', 8),
      element('4282', 'webm'), element('4287', 2), element('4285', 2),
    ]);
    const info = element('1549A966', [
      element('2AD7B1', 1000000), element('4D80', 'erasefx'), element('5741', 'erasefx'),
      element('4489', { float: this.last + frameMs }),
    ]);
    const tracks = element('1654AE6B', [element('AE', [
      element('D7', kTrack), element('73C5', kTrack), element('83', 1), element('86', 'V_VP8'),
      element('23E383', Math.round(1e9 / this.rate)),
      element('E0', [element('B0', this.width), element('BA', this.height),
        // BT.601 (matrix, transfer, primaries), limited range
        element('55B0', [element('55B1', 6), element('55B9', 1), element('55BA', 6),
                         element('55BB', 6)])]),
    ])]);
    const segment = element('18538067', [info, tracks, ...this.clusters]);
    return new Blob([header, segment], { type: 'video/webm' });
  }
}
