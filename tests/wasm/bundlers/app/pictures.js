// The two pictures the test page draws a frame of, made the same way in the
// page and in the test that renders them natively.
export const width = 96, height = 54;

export function picture(seed) {
  const data = new Uint8ClampedArray(4 * width * height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const at = 4 * (y * width + x);
      data[at] = (x * 5 + seed * 40) & 255;
      data[at + 1] = (y * 7 + seed * 90) & 255;
      data[at + 2] = ((x ^ y) * 3 + seed * 20) & 255;
      data[at + 3] = 255;
    }
  }
  return { width, height, data };
}

// What the page draws: the transition, the fraction, and render()'s options.
export const frame = { transition: 'DoorWay', t: 0.4, renderer: 'packed', ease: 'in-out-sine' };
