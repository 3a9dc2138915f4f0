// The package with the module already loaded, by top-level await:
//   import { renderPacked } from 'erasefx/ready';
import { init } from './erasefx.mjs';

await init();

export * from './erasefx.mjs';
