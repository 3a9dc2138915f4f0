// The package with the module already loaded, by top-level await:
//   import { renderPacked } from 'erasefx/ready';
// (The module it loads is the one inside the package, in Node as in
// browsers, so one file serves both.)
import { init } from './erasefx.mjs';

await init();

export * from './erasefx.mjs';
