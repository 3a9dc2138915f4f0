// The package in a program without the DOM's types (a plain ES library
// set): the declarations stand on their own, and render() gives a PlainFrame.
import { init, render, type PlainFrame } from 'erasefx';

await init(new Uint8Array(8));
const picture = { width: 2, height: 2, data: new Uint8ClampedArray(16) };
const frame: PlainFrame = render('Push', picture, picture, 0.5, { renderer: 'planar' });
const bytes: Uint8ClampedArray = frame.data;
export { bytes };
