// A web developer's page: the package imported by its name, one frame drawn
// on the canvas. The title says when it is done ("drawn") or what failed.
import { init, render } from 'erasefx';
import { frame, picture } from './pictures.js';

init().then(() => {
  const drawn = render(frame.transition, picture(0), picture(1), frame.t,
                       { renderer: frame.renderer, ease: frame.ease });
  const canvas = document.getElementById('frame');
  canvas.width = drawn.width;
  canvas.height = drawn.height;
  canvas.getContext('2d').putImageData(drawn, 0, 0);
  document.title = 'drawn';
}).catch((error) => {
  document.title = `error: ${error.message}`;
});
