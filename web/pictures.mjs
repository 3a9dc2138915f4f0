// The page's two built-in pictures, drawn by arithmetic alone so that the
// page, Node and the tests make the same bytes: RGBA, top row first.
export const kPictureWidth = 320;
export const kPictureHeight = 180;

function picture(width, height, colour) {
  const data = new Uint8ClampedArray(4 * width * height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const [r, g, b] = colour(x / width, y / height);
      data.set([r, g, b, 255], 4 * (y * width + x));
    }
  }
  return { width, height, data };
}

// "from": a warm sky with a sun and its horizon.
export function sunsetPicture(width = kPictureWidth, height = kPictureHeight) {
  return picture(width, height, (u, v) => {
    const sun = Math.hypot(u - 0.7, (v - 0.45) * 0.56) < 0.08;
    if (sun) return [255, 236, 150];
    if (v > 0.72) return [40 + 60 * u, 30, 70 + 40 * v];
    return [230 - 80 * v, 110 + 60 * u - 70 * v, 60 + 120 * v];
  });
}

// "to": a cool checkered floor under blue stripes.
export function tilesPicture(width = kPictureWidth, height = kPictureHeight) {
  return picture(width, height, (u, v) => {
    if (v < 0.5) return Math.floor(v * 24) % 2 ? [40, 90, 200] : [120, 180, 240];
    const light = (Math.floor(u * 16) + Math.floor(v * 9)) % 2;
    return light ? [220, 230, 210] : [30, 110, 80 + 100 * u];
  });
}
