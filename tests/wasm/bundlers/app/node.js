// The same frame in Node, from a bundle made for Node: printed as base64.
import { init, render } from 'erasefx';
import { frame, picture } from './pictures.js';

await init();
const drawn = render(frame.transition, picture(0), picture(1), frame.t,
                     { renderer: frame.renderer, ease: frame.ease });
console.log(Buffer.from(drawn.data.buffer, drawn.data.byteOffset, drawn.data.byteLength).toString('base64'));
