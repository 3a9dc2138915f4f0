// erasefx: sixteen two-clip video transitions in WebAssembly, with the
// native library's bytes.

export const version: string;

/** A transition by its name in any spelling ("Linear Wipe", "linear-wipe", "linearwipe") or its index. */
export type Transition = string | number;

export interface TransitionRecord {
  index: number;
  name: string;
  identifier: string;
  description: string;
}

export interface Timing {
  /** Length of the transition, a positive number. */
  duration: number;
  /** The time within it: 0 draws "from", duration "to"; any value is accepted. */
  position: number;
}

export interface PackedOptions extends Timing {
  width: number;
  height: number;
  /** Bytes per row, at least (and by default) 4 x width. */
  stride?: number;
}

export interface PlanarOptions extends Timing {
  width: number;
  height: number;
  /** Bytes per row of the Y, U and V planes; by default [width, (width + 1) >> 1, (width + 1) >> 1]. */
  strides?: [number, number, number];
}

export type Bytes = Uint8Array | Uint8ClampedArray;

export interface PlanarFrame {
  y: Bytes;
  u: Bytes;
  v: Bytes;
}

export interface Picture {
  width: number;
  height: number;
  data: Bytes;
}

/** An ImageData in browsers and Workers, an object of the same fields in Node. */
export interface Frame {
  width: number;
  height: number;
  data: Uint8ClampedArray;
}

export interface RenderOptions {
  /** 'planar' (the default, as the command's) or 'packed'. */
  renderer?: 'planar' | 'packed';
  /** One of eases(); 'linear' unless given. */
  ease?: string;
}

export interface Allocation {
  /** A view of the block; a new one after the module's memory has grown. */
  readonly bytes: Uint8Array;
  free(): void;
}

export interface Erasefx {
  transitions: typeof transitions;
  renderPacked: typeof renderPacked;
  renderPlanar: typeof renderPlanar;
  render: typeof render;
  eases: typeof eases;
  restartRandom: typeof restartRandom;
  allocate: typeof allocate;
  version: string;
}

/** A compiled WebAssembly.Module of erasefx.wasm (declared here without the DOM's types). */
export interface CompiledModule {}

/** Loads the module (once); `source` may give erasefx.wasm's location, its bytes or a compiled module. */
export function init(
  source?: string | URL | ArrayBuffer | ArrayBufferView | CompiledModule,
): Promise<Erasefx>;

/** The transitions in table order. */
export function transitions(): TransitionRecord[];

/** Draws into `out` (4-byte pixels B, G, R, A, rows bottom first) as the native packed renderer. */
export function renderPacked(
  transition: Transition, out: Bytes, from: Bytes, to: Bytes, options: PackedOptions,
): void;

/** Draws into `out` (planar 4:2:0) as the native planar renderer. */
export function renderPlanar(
  transition: Transition, out: PlanarFrame, from: PlanarFrame, to: PlanarFrame,
  options: PlanarOptions,
): void;

/** One frame at fraction t (0 to 1) of two RGBA pictures, as `erasefx render --at t` draws it. */
export function render(
  transition: Transition, fromImageData: Picture, toImageData: Picture, t: number,
  options?: RenderOptions,
): Frame;

/** The easing curves render() takes. */
export function eases(): string[];

/** Starts the module's pseudo-random sequence (Wind, CrossZoom) where a new native thread's starts. */
export function restartRandom(): void;

/** A block inside the module's memory: frames there are drawn with no copy in or out. */
export function allocate(length: number): Allocation;
