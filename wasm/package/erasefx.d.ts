// erasefx: sixteen two-clip video transitions in WebAssembly, with the
// native library's bytes. These declarations take their DOM types (ImageData,
// URL, WebAssembly.Module) from the program's libraries where it has them,
// and stand in for them where it does not.

export const version: string;

/** The transitions' names, in table order. */
export type TransitionName =
  | 'Erase' | 'Erase_slide' | 'Bar' | 'Drop' | 'Blind' | 'Turn' | 'Roll' | 'Roll_right_top'
  | 'Wind' | 'MoveRect_1' | 'MoveRect_2' | 'Linear Wipe' | 'Push' | 'Flash' | 'DoorWay'
  | 'CrossZoom';

/** Their indices. */
export type TransitionIndex = 0 | 1 | 2 | 3 | 4 | 5 | 6 | 7 | 8 | 9 | 10 | 11 | 12 | 13 | 14 | 15;

type Swap<S extends string, From extends string, To extends string> =
  S extends `${infer Head}${From}${infer Tail}` ? `${Head}${To}${Swap<Tail, From, To>}` : S;
type IsUpper<C extends string> = C extends Lowercase<C> ? false : true;
type IsLower<C extends string> = C extends Uppercase<C> ? false : true;
// "DoorWay" -> "Door_Way": a separator where a capital follows a small letter.
type SplitWords<S extends string, To extends string, Before extends string = ''> =
  S extends `${infer C}${infer Rest}`
    ? `${IsUpper<C> extends true ? (IsLower<Before> extends true ? To : '') : ''}${C}${SplitWords<Rest, To, C>}`
    : S;
type Joined<S extends string, To extends string> = Swap<Swap<S, ' ', To>, '_', To>;
type Separated<S extends string, To extends string> = Joined<S, To> | Joined<SplitWords<S, To>, To>;
type Cased<S extends string> = S | Lowercase<S> | Uppercase<S>;
/** A name as listed, its words joined by '-', '_' or nothing, in any of three cases. */
export type TransitionSpelling<S extends string = TransitionName> =
  S extends string ? Cased<S> | Cased<Separated<S, '-'>> | Cased<Separated<S, '_'>> | Cased<Separated<S, ''>>
                   : never;

/** A transition by its name ("Linear Wipe", "linear-wipe", "linear_wipe", "LinearWipe") or its index. */
export type Transition = TransitionSpelling | TransitionIndex | `${TransitionIndex}`;

/** The easing curves of render(), as eases() lists them. */
export type Ease =
  | 'linear' | 'in-quad' | 'out-quad' | 'in-out-quad' | 'in-cubic' | 'out-cubic'
  | 'in-out-cubic' | 'in-sine' | 'out-sine' | 'in-out-sine';

/** render()'s two renderers. */
export type Renderer = 'planar' | 'packed';

export interface TransitionRecord {
  index: TransitionIndex;
  name: TransitionName;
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

/** An RGBA picture: a canvas's ImageData, or any object of these fields. */
export interface Picture {
  width: number;
  height: number;
  data: Bytes;
}

/** What render() returns where there is no ImageData (in Node). */
export interface PlainFrame {
  readonly width: number;
  readonly height: number;
  readonly data: Uint8ClampedArray;
  readonly colorSpace: 'srgb';
}

/** render()'s result: an ImageData where the program has the DOM's types, else a PlainFrame. */
export type Frame = typeof globalThis extends { ImageData: { prototype: infer I } } ? I : PlainFrame;

type UrlType = typeof globalThis extends { URL: { prototype: infer U } } ? U : never;
/** A compiled WebAssembly.Module (an object: the DOM declares the type empty). */
export type CompiledModule =
  typeof globalThis extends { WebAssembly: { Module: { prototype: infer M } } } ? object & M : never;

export interface RenderOptions {
  /** 'planar' (the default, as the command's) or 'packed'. */
  renderer?: Renderer;
  /** One of eases(); 'linear' unless given. */
  ease?: Ease;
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
  yuvOf: typeof yuvOf;
  version: string;
}

/**
 * Loads the module (once): by default the one inside the package; `source` may give
 * another location of erasefx.wasm (a URL; in Node also a path), its bytes or a compiled module.
 */
export function init(source?: string | UrlType | ArrayBuffer | ArrayBufferView | CompiledModule): Promise<Erasefx>;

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

/** A picture in the colour render() converts to: BT.601 limited range, 4:2:0 (new planes). */
export function yuvOf(picture: Picture): { y: Uint8Array; u: Uint8Array; v: Uint8Array };

/** The easing curves render() takes. */
export function eases(): Ease[];

/** Starts the module's pseudo-random sequence (Wind, CrossZoom) where a new native thread's starts. */
export function restartRandom(): void;

/** A block inside the module's memory: frames there are drawn with no copy in or out. */
export function allocate(length: number): Allocation;
