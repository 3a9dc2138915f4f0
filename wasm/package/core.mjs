// erasefx in JavaScript: the sixteen transitions of the native library,
// compiled to WebAssembly, with the native library's bytes. What both of the
// package's entries share (erasefx.mjs for browsers, Workers and bundlers,
// node.mjs for Node, chosen by package.json's "exports"): the module's
// imports and loading, the checks on every argument, the memory inside the
// module, and the renderers. Nothing here needs a DOM or Node's modules.
//
// The module keeps one pseudo-random state (Wind and CrossZoom draw from
// it), which starts where a new native thread's does.

export const version = '@PROJECT_VERSION@';

const kFirstRandomState = 1;
const kMaxDimension = 1 << 20;

let exports_ = null;  // the module's exports once init() has run
let loading = null;
let bytesView = null;  // a view of the module's memory, renewed when it grows

// ---- loading ---------------------------------------------------------------

// What the module imports: its allocator's notice that memory grew, and the
// few system calls of its runtime. Only the logger writes (to stderr), and
// only the logger reads the environment, which is empty here.
function moduleImports(memory) {
  const text = [];
  return {
    env: {
      emscripten_notify_memory_growth() { bytesView = null; },
    },
    wasi_snapshot_preview1: {
      fd_write(fd, iovs, count, written) {
        const view = new DataView(memory().buffer);
        let total = 0;
        for (let i = 0; i < count; ++i) {
          const at = view.getUint32(iovs + 8 * i, true);
          const length = view.getUint32(iovs + 8 * i + 4, true);
          text.push(new TextDecoder().decode(new Uint8Array(memory().buffer, at, length)));
          total += length;
        }
        view.setUint32(written, total, true);
        const joined = text.join('');
        const end = joined.lastIndexOf('\n');
        if (end >= 0) {
          console.error(joined.slice(0, end));
          text.length = 0;
          text.push(joined.slice(end + 1));
        }
        return 0;
      },
      fd_seek() { return 70; },  // not seekable
      fd_close() { return 0; },
      environ_sizes_get(count, size) {
        const view = new DataView(memory().buffer);
        view.setUint32(count, 0, true);
        view.setUint32(size, 0, true);
        return 0;
      },
      environ_get() { return 0; },
      proc_exit(code) { throw new Error(`erasefx: the module stopped (exit ${code})`); },
    },
  };
}

const kWasmMagic = [0x00, 0x61, 0x73, 0x6d];

// Bytes that are not a WebAssembly module (a server's page in its place, a
// wrong file) are refused with what they start with.
export function checkModuleBytes(bytes, where) {
  const view = bytes instanceof ArrayBuffer ? new Uint8Array(bytes)
      : new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (!kWasmMagic.every((b, i) => view[i] === b)) {
    const hex = (list) => [...list].map((b) => b.toString(16).padStart(2, '0')).join(' ');
    throw new Error(`erasefx: ${where} is not a WebAssembly module ` +
                    `(it starts with ${hex(view.subarray(0, 4))}, not ${hex(kWasmMagic)})`);
  }
  return bytes;
}

// The module as the package carries it: its bytes in base64, inside a
// JavaScript file, so that every bundler takes it as plain code.
export function decodeBase64(text) {
  if (typeof Buffer === 'function') {
    const buffer = Buffer.from(text, 'base64');
    return new Uint8Array(buffer.buffer, buffer.byteOffset, buffer.byteLength);
  }
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

const kInitTakes = 'init() takes a URL, a path (in Node), the module\'s bytes or a WebAssembly.Module';

// What init(source) was handed, as bytes or a compiled module: nothing (the
// module the package carries), a compiled module, bytes, or a location:
// `readPath` (Node's entry) reads a path or file: URL from disk, and any
// other location is fetched.
export async function moduleSource(source, embedded, readPath = null) {
  if (source == null) return decodeBase64(embedded);
  if (source instanceof WebAssembly.Module) return source;
  if (source instanceof ArrayBuffer || ArrayBuffer.isView(source)) {
    return checkModuleBytes(source, 'what init() was given');
  }
  if (typeof source !== 'string' && !(source instanceof URL)) throw new TypeError(kInitTakes);
  if (readPath != null) {
    const bytes = await readPath(source);
    if (bytes != null) return checkModuleBytes(bytes, String(source));
  }
  let response;
  try {
    response = await fetch(source);
  } catch (error) {
    throw new Error(`erasefx: cannot load ${source} (${error.message})`);
  }
  if (!response.ok) throw new Error(`erasefx: cannot load ${source} (${response.status})`);
  return checkModuleBytes(await response.arrayBuffer(), String(source));
}

// Loads the module once: `read` gives its bytes or a compiled module; later
// calls return the same promise. A load that failed may be tried again.
// (The entries' init() calls this with their own ways of reading a source.)
export function start(read) {
  if (loading == null) {
    loading = load(read).catch((error) => {
      loading = null;
      throw error;
    });
  }
  return loading;
}

async function load(read) {
  const source = await read();
  let instance = null;
  const imports = moduleImports(() => instance.exports.memory);
  if (source instanceof WebAssembly.Module) {
    instance = await WebAssembly.instantiate(source, imports);
  } else {
    ({ instance } = await WebAssembly.instantiate(source, imports));
  }
  instance.exports._initialize();
  exports_ = instance.exports;
  return { transitions, renderPacked, renderPlanar, render, eases, restartRandom, allocate,
           yuvOf, version };
}

function wasm() {
  if (exports_ == null) throw new Error('erasefx: call and await init() first');
  return exports_;
}

function memoryBytes() {
  const buffer = wasm().memory.buffer;
  if (bytesView == null || bytesView.buffer !== buffer) bytesView = new Uint8Array(buffer);
  return bytesView;
}

// ---- the table -------------------------------------------------------------

function utf16At(pointer) {
  const view = new DataView(wasm().memory.buffer);
  let text = '';
  for (let at = pointer; ; at += 2) {
    const unit = view.getUint16(at, true);
    if (unit === 0) return text;
    text += String.fromCharCode(unit);
  }
}

function utf8At(pointer) {
  const bytes = memoryBytes();
  let end = pointer;
  while (bytes[end] !== 0) ++end;
  return new TextDecoder().decode(bytes.subarray(pointer, end));
}

let table = null;

// [{index, name, identifier, description}] in table order.
export function transitions() {
  if (table == null) {
    const m = wasm();
    table = [];
    for (let index = 0; index < m.GetTransCount(); ++index) {
      table.push(Object.freeze({
        index,
        name: utf16At(m.erasefx_name(index)),
        identifier: utf16At(m.erasefx_identifier(index)),
        description: utf8At(m.erasefx_description(index)),
      }));
    }
    Object.freeze(table);
  }
  return table.map((t) => ({ ...t }));
}

// "Linear Wipe", "linear_wipe", "linear-wipe" and "LinearWipe" are one
// name, as in every other door; so are an index and its digits.
function loose(name) {
  return name.replace(/[ _-]/g, '').toLowerCase();
}

function recordIndex(transition) {
  transitions();
  if (typeof transition === 'number') {
    if (!Number.isInteger(transition) || transition < 0 || transition >= table.length) {
      throw new RangeError(transitionRefusal(String(transition)));
    }
    return transition;
  }
  if (typeof transition !== 'string') {
    throw new TypeError('transition must be a name or an index');
  }
  const exact = table.find((t) => t.name === transition);
  if (exact) return exact.index;
  if (/^[0-9]{1,9}$/.test(transition)) {
    const index = Number(transition);
    if (index < table.length) return index;
  }
  const found = table.find((t) => loose(t.name) === loose(transition));
  if (found) return found.index;
  throw new RangeError(transitionRefusal(transition));
}

// The refusals in the host layer's words (host_layer/vocabulary.h), as every
// door words them.
function transitionRefusal(name) {
  return `unknown transition "${name}" (one of ${table.map((t) => t.name).join(', ')}, ` +
         `or an index from 0 to ${table.length - 1})`;
}

// ---- checks ----------------------------------------------------------------

function isBytes(value) {
  return value instanceof Uint8Array || value instanceof Uint8ClampedArray;
}

// The module's memories that allocate() has handed out views of: a view of
// one that is no longer the module's own (it grew) has lost its bytes.
const lentBuffers = new WeakSet();

function requireBytes(value, name) {
  if (!isBytes(value)) throw new TypeError(`${name} must be a Uint8Array`);
  if (lentBuffers.has(value.buffer) && value.buffer !== wasm().memory.buffer) {
    throw new RangeError(`${name} is a view the module's memory no longer backs; ` +
                         'take the allocation\'s bytes again');
  }
  return value;
}

function requireObject(value, name) {
  if (value == null || typeof value !== 'object') throw new TypeError(`${name} must be an object`);
  return value;
}

function requireCount(value, name, least, most) {
  if (typeof value !== 'number') throw new TypeError(`${name} must be a number`);
  if (!Number.isInteger(value) || value < least || value > most) {
    throw new RangeError(`${name} must be a whole number from ${least} to ${most}, not ${value}`);
  }
  return value;
}

function requireLength(bytes, name, needed, why) {
  if (bytes.length < needed) {
    throw new RangeError(`${name} has ${bytes.length} bytes; ${why} needs ${needed}`);
  }
}

function timing(options) {
  const { duration, position } = options;
  if (typeof duration !== 'number') throw new TypeError('duration must be a number');
  if (!(duration > 0) || !Number.isFinite(duration)) {
    throw new RangeError(`duration must be a positive number, not ${duration}`);
  }
  // Any position, also outside [0, duration]: each renderer says what it
  // draws there, as the native ones do.
  if (typeof position !== 'number') throw new TypeError('position must be a number');
  return { duration, position };
}

function size(options) {
  const width = requireCount(options.width, 'width', 0, kMaxDimension);
  const height = requireCount(options.height, 'height', 0, kMaxDimension);
  return { width, height };
}

// ---- memory inside the module ------------------------------------------------
// The module's memory grows and never shrinks, and when it grows every view
// of it taken before (a Uint8Array of its buffer) loses its bytes. So that
// no call takes the views its caller has just taken, the memory grows at two
// moments only: in allocate(), which leaves room above the heap for drawing
// frames as large as its block, and at the start of a renderer call none of
// whose frames is such a view. A call that holds views and would need more
// room than there is throws before it draws.

const kPage = 65536;
// What a renderer call takes from the heap besides its frames, at most:
// bytes per pixel, per column, and a few fixed tables (measured for all
// sixteen, both renderers, at 1080p and on wide, short frames; the planar
// CrossZoom's faded planes, 7.25 bytes a pixel, are the most).
// tests/wasm/memory.test.mjs draws each on allocate()'s frames.
const kRoomPerPixel = 8;
const kRoomPerColumn = 64;
const kRoomFixed = 1 << 20;
// The widest frame whose per-column tables allocate() makes room for.
const kRoomColumns = 4096;

function drawingRoom(width, height) {
  return kRoomPerPixel * width * height + kRoomPerColumn * width + kRoomFixed;
}

function headroom() {
  const m = wasm();
  return m.memory.buffer.byteLength - (m.sbrk(0) >>> 0);
}

// Grows the memory until `bytes` lie free above the heap.
function reserve(bytes) {
  const missing = bytes - headroom();
  if (missing <= 0) return;
  try {
    wasm().memory.grow(Math.ceil(missing / kPage));
  } catch {
    throw new RangeError(`erasefx: no memory for ${bytes} more bytes in the module`);
  }
  bytesView = null;
}

// One block for the frames a call copies in, kept between calls and grown
// when a call needs more.
let scratch = { pointer: 0, bytes: 0 };

function scratchBlock(bytes) {
  if (bytes > scratch.bytes) {
    const m = wasm();
    if (scratch.pointer !== 0) m.free(scratch.pointer);
    scratch = { pointer: 0, bytes: 0 };
    const pointer = m.malloc(Math.max(bytes, 1)) >>> 0;
    if (pointer === 0) throw new RangeError(`erasefx: no memory for ${bytes} bytes of frames`);
    scratch = { pointer, bytes };
  }
  return scratch.pointer;
}

// (a part without bytes, `bytes: null`, is room in the scratch block alone)
function inModule(bytes) {
  return bytes != null && bytes.buffer === wasm().memory.buffer;
}

const kPlaneTable = 16 * 9;  // room for the nine plane pointers of a planar call

// Places `parts` ([{bytes, length, name, drawnOver, inBands}]) of a call on
// width x height frames in the module's memory: a part that already lies
// there (from allocate()) stays where it is, the others are copied one
// after the other into the scratch block, 16-byte aligned (a part whose
// every byte the call draws, `drawnOver`, only gets its room; one the call
// copies in band by band itself, `inBands`, neither room nor a copy: its
// address is null unless it lies in the module). Makes room for the
// drawing first (see above). Returns their addresses and the call's
// `draw`, which runs the renderer and then checks that the caller's views
// kept their memory.
function place(parts, width, height) {
  const offsets = [];
  let total = 0;
  for (const part of parts) {
    offsets.push(total);
    if (!inModule(part.bytes) && !part.inBands) total += Math.ceil(part.length / 16) * 16;
  }
  const copied = total + kPlaneTable;
  const room = (copied > scratch.bytes ? copied : 0) + drawingRoom(width, height);
  const held = parts.filter((part) => inModule(part.bytes));
  if (held.length === 0) {
    reserve(room);
  } else if (headroom() < room) {
    throw new RangeError(
        `${held[0].name}: drawing ${width}x${height} here needs ${room} free bytes in the ` +
        `module's memory and ${headroom()} are; growing it would take the views of allocate()'s ` +
        'blocks (allocate() leaves room for frames as large as its block)');
  }
  const base = scratchBlock(copied);
  const bytes = memoryBytes();
  const addresses = parts.map((part, i) => {
    if (inModule(part.bytes)) return part.bytes.byteOffset;
    if (part.inBands) return null;
    const at = base + offsets[i];
    if (!part.drawnOver) bytes.set(part.bytes.subarray(0, part.length), at);
    return at;
  });
  const draw = (render) => {
    render();
    if (held.some((part) => !inModule(part.bytes))) {
      throw new RangeError(`${held[0].name}: the module's memory grew while drawing; ` +
                           'take the allocations\' bytes again');
    }
  };
  return { addresses, table: base + copied - kPlaneTable, draw };
}

function copyBack(target, at, length) {
  if (!inModule(target)) target.set(memoryBytes().subarray(at, at + length));
}

// A block of `length` bytes inside the module's memory. Frames drawn there
// are handed to the renderers as they are, with no copy in or out: the
// fastest way to draw many frames. `bytes` is a view of the block. Making
// a block may grow the module's memory (it leaves room for drawing frames
// as large as the block, and for copying in two more such frames), and
// then the views taken before lose their memory: a renderer handed one
// throws a RangeError, and `bytes` gives a new one. No renderer call grows
// the memory under the views it is handed. `free()` returns the block.
export function allocate(length) {
  requireCount(length, 'length', 0, 0x7fffffff);
  const m = wasm();
  const pointer = m.malloc(Math.max(length, 1)) >>> 0;
  if (pointer === 0) throw new RangeError(`erasefx: no memory for ${length} bytes`);
  // A block is at most a frame of `length` pixels (a Y plane); the two
  // others of a call may be copied in (at most 3 x length: planar frames).
  reserve(3 * length + kPlaneTable + drawingRoom(kRoomColumns, Math.ceil(length / kRoomColumns)));
  let freed = false;
  return {
    get bytes() {
      if (freed) throw new Error('erasefx: this allocation has been freed');
      lentBuffers.add(m.memory.buffer);
      return new Uint8Array(m.memory.buffer, pointer, length);
    },
    free() {
      if (!freed) m.free(pointer);
      freed = true;
    },
  };
}

// ---- the renderers -------------------------------------------------------------

// The packed renderer of `transition`: `out`, `from` and `to` hold 4-byte
// pixels (B, G, R, A), rows bottom first, `stride` bytes per row (4 x width
// unless given). Draws into `out` as the native renderer does.
export function renderPacked(transition, out, from, to, options) {
  const index = recordIndex(transition);
  requireBytes(out, 'out');
  requireBytes(from, 'from');
  requireBytes(to, 'to');
  requireObject(options, 'options');
  const { width, height } = size(options);
  const stride = options.stride === undefined
      ? 4 * width
      : requireCount(options.stride, 'stride', 4 * width, 0x7fffffff);
  const { duration, position } = timing(options);
  const length = stride * height;
  if (length > 0x7fffffff) throw new RangeError(`stride x height (${length}) is too large`);
  const why = `stride x height (${stride} x ${height})`;
  requireLength(out, 'out', length, why);
  requireLength(from, 'from', length, why);
  requireLength(to, 'to', length, why);
  const { addresses: [outAt, fromAt, toAt], draw } = place([{ bytes: out, length, name: 'out' },
    { bytes: from, length, name: 'from' }, { bytes: to, length, name: 'to' }], width, height);
  draw(() => wasm().erasefx_render_packed(index, outAt, fromAt, toAt, width, height, stride,
                                          duration, position));
  copyBack(out, outAt, length);
}

const kPlanes = ['y', 'u', 'v'];

function requirePlanes(frame, name) {
  requireObject(frame, name);
  for (const plane of kPlanes) requireBytes(frame[plane], `${name}.${plane}`);
  return frame;
}

// The planar renderer of `transition`: each of `out`, `from` and `to` is
// {y, u, v}, 4:2:0 with chroma planes of (width + 1) / 2 x (height + 1) / 2
// samples, rows `strides` [y, u, v] bytes apart (the minimum unless given).
// Draws into `out` as the native renderer does.
export function renderPlanar(transition, out, from, to, options) {
  const index = recordIndex(transition);
  const frames = { out: requirePlanes(out, 'out'), from: requirePlanes(from, 'from'),
                   to: requirePlanes(to, 'to') };
  requireObject(options, 'options');
  const { width, height } = size(options);
  const chromaWidth = (width + 1) >> 1;
  const chromaHeight = (height + 1) >> 1;
  let strides = [width, chromaWidth, chromaWidth];
  if (options.strides !== undefined) {
    if (!Array.isArray(options.strides) || options.strides.length !== 3) {
      throw new TypeError('strides must be an array [y, u, v]');
    }
    strides = [
      requireCount(options.strides[0], 'strides[0]', width, 0x7fffffff),
      requireCount(options.strides[1], 'strides[1]', chromaWidth, 0x7fffffff),
      // (the renderers address V with the U stride, and draw nothing when
      // the V stride is the smaller)
      requireCount(options.strides[2], 'strides[2]', chromaWidth, 0x7fffffff),
    ];
  }
  const { duration, position } = timing(options);
  const lengths = [strides[0] * height, strides[1] * chromaHeight, strides[2] * chromaHeight];
  if (lengths.some((l) => l > 0x7fffffff)) throw new RangeError('the planes are too large');
  const parts = [];
  for (const name of ['out', 'from', 'to']) {
    kPlanes.forEach((plane, p) => {
      const rows = p === 0 ? height : chromaHeight;
      requireLength(frames[name][plane], `${name}.${plane}`, lengths[p],
                    `strides[${p}] x ${rows} rows (${strides[p]} x ${rows})`);
      parts.push({ bytes: frames[name][plane], length: lengths[p], name: `${name}.${plane}` });
    });
  }
  const { addresses, table, draw } = place(parts, width, height);
  new Uint32Array(wasm().memory.buffer, table, 9).set(addresses);
  draw(() => wasm().erasefx_render_planar(index, table, width, height, strides[0], strides[1],
                                          strides[2], duration, position));
  kPlanes.forEach((plane, p) => copyBack(out[plane], addresses[p], lengths[p]));
}

// ---- the command's form --------------------------------------------------------

let easeNames = null;

// The names of the easing curves render() takes, as the command spells them.
export function eases() {
  if (easeNames == null) {
    const m = wasm();
    easeNames = [];
    for (let i = 0; i < m.erasefx_ease_count(); ++i) easeNames.push(utf8At(m.erasefx_ease_name(i)));
  }
  return [...easeNames];
}

function requirePicture(picture, name) {
  requireObject(picture, name);
  const width = requireCount(picture.width, `${name}.width`, 1, kMaxDimension);
  const height = requireCount(picture.height, `${name}.height`, 1, kMaxDimension);
  requireBytes(picture.data, `${name}.data`);
  if (picture.data.length !== 4 * width * height) {
    throw new RangeError(
        `${name}.data has ${picture.data.length} bytes; 4 x width x height is ${4 * width * height}`);
  }
  return { width, height };
}

// A picture of the drawn bytes, which it takes as they are (nothing is
// copied twice or cleared first).
function newPicture(width, height, data) {
  if (typeof ImageData === 'function') return new ImageData(data, width, height);
  return { width, height, data, colorSpace: 'srgb' };
}

// The bytes of a Uint8Array or Uint8ClampedArray as a Uint8Array: a copy
// between two of one type is a block copy.
function plainBytes(bytes) {
  return bytes instanceof Uint8Array ? bytes
      : new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.length);
}

// One frame at fraction `t` (0 = "from", 1 = "to") of two RGBA pictures
// ({width, height, data}, as a canvas's ImageData), drawn as `erasefx render
// --at t` draws it: the pictures' colour in BT.601 limited range, the
// planar renderer (or, with renderer: 'packed', the packed one on B, G, R,
// A pixels), the easing curve `ease` ('linear' unless given), and the
// pseudo-random sequence afresh for the frame. Returns a new picture of the
// same form, alpha 255.
export function render(transition, fromImageData, toImageData, t, options = {}) {
  const index = recordIndex(transition);
  const { width, height } = requirePicture(fromImageData, 'fromImageData');
  const toSize = requirePicture(toImageData, 'toImageData');
  if (toSize.width !== width || toSize.height !== height) {
    throw new RangeError(`toImageData is ${toSize.width}x${toSize.height}; ` +
                         `fromImageData is ${width}x${height}`);
  }
  if (typeof t !== 'number') throw new TypeError('t must be a number');
  if (!(t >= 0 && t <= 1)) throw new RangeError(`t must be a fraction from 0 to 1, not ${t}`);
  requireObject(options, 'options');
  const renderer = options.renderer ?? 'planar';
  if (renderer !== 'planar' && renderer !== 'packed') {
    throw new RangeError(`unknown renderer "${String(renderer)}" (one of planar, packed)`);
  }
  const ease = options.ease ?? 'linear';
  const curve = eases().indexOf(ease);
  if (curve < 0) throw new RangeError(`unknown ease "${String(ease)}" (one of ${eases().join(', ')})`);

  const m = wasm();
  const rowBytes = 4 * width;
  const length = rowBytes * height;
  const planar = renderer === 'planar' ? 1 : 0;
  // The module's three frames of the renderer's layout ("work") and two
  // blocks of a band of rows lie in the scratch block, which stays for the
  // next call (a call at a size already drawn takes no memory), and every
  // byte of them is written before it is read. Each band of the pictures is
  // copied into its block and converted while it is still in the
  // processor's cache; each band of the result is converted into the first
  // block and copied out.
  const bandRows = m.erasefx_rgba_band_rows(width);
  const bandBytes = rowBytes * Math.min(bandRows, height);
  const { addresses: [workAt, fromAt, toAt] } = place([
    { bytes: null, length: m.erasefx_rgba_work_bytes(planar, width, height), name: 'work',
      drawnOver: true },
    { bytes: null, length: bandBytes, name: 'from band', drawnOver: true },
    { bytes: null, length: bandBytes, name: 'to band', drawnOver: true },
    { bytes: fromImageData.data, length, name: 'fromImageData.data', inBands: true },
    { bytes: toImageData.data, length, name: 'toImageData.data', inBands: true }],
    width, height);
  const from = plainBytes(fromImageData.data), to = plainBytes(toImageData.data);
  for (let row = 0; row < height; row += bandRows) {
    const end = Math.min(row + bandRows, height);
    const bytes = memoryBytes();
    bytes.set(from.subarray(row * rowBytes, end * rowBytes), fromAt);
    bytes.set(to.subarray(row * rowBytes, end * rowBytes), toAt);
    m.erasefx_rgba_pictures_in(planar, fromAt, toAt, width, height, row, end, workAt);
  }
  // (drawn by the host layer's drawing rule: the pseudo-random sequence
  // afresh for the frame, the module's own sequence left as it was)
  m.erasefx_rgba_draw(index, planar, width, height, m.erasefx_eased_position(curve, t), 1.0,
                      workAt);
  const data = new Uint8ClampedArray(length);
  const result = plainBytes(data);
  for (let row = 0; row < height; row += bandRows) {
    const end = Math.min(row + bandRows, height);
    m.erasefx_rgba_picture_out(planar, fromAt, width, height, row, end, workAt);
    result.set(memoryBytes().subarray(fromAt, fromAt + (end - row) * rowBytes), row * rowBytes);
  }
  return newPicture(width, height, data);
}

// An RGBA picture ({width, height, data}) in the colour `render()` and
// `erasefx render` convert pictures to: BT.601, limited range, 4:2:0, each
// chroma sample from the average colour of its 2 x 2 block. Returns new
// {y, u, v} planes, the chroma ones (width + 1) / 2 x (height + 1) / 2.
export function yuvOf(picture) {
  const { width, height } = requirePicture(picture, 'picture');
  const luma = width * height, chroma = ((width + 1) >> 1) * ((height + 1) >> 1);
  const length = 4 * luma, planes = luma + 2 * chroma;
  const { addresses: [outAt, inAt] } = place([
    { bytes: null, length: planes, name: 'out', drawnOver: true },
    { bytes: picture.data, length, name: 'picture.data' }], width, height);
  wasm().erasefx_rgba_to_yuv(inAt, width, height, outAt);
  const bytes = memoryBytes().slice(outAt, outAt + planes);
  return { y: bytes.subarray(0, luma), u: bytes.subarray(luma, luma + chroma),
           v: bytes.subarray(luma + chroma) };
}

// Starts the module's pseudo-random sequence afresh, where a new native
// thread's starts: the next frames of Wind and CrossZoom are then those a
// native host draws on a new thread.
export function restartRandom() {
  wasm().erasefx_set_random_state(kFirstRandomState);
}
