// Compares a screenshot of the client area with a frame of the renderer, both PNG in base64
// and decoded by the browser: each device pixel must be the frame's pixel under it (an exact block at an integer
// scale) or, at another scale, one of the frame's pixels next to it, never a blend. The Play
// button's rectangle is left out: the renderer draws the drawing area alone. `area`, if
// given, is where in the screenshot the client area is: [left, top, width, height].
async (shot, reference, scale, area) => {
  const pixels = async (blob) => {
    const image = await createImageBitmap(blob, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    return { width: image.width, height: image.height, data: context.getImageData(0, 0, image.width, image.height).data };
  };
  const png = (base64) => new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], { type: 'image/png' });
  const whole = await pixels(png(shot));
  const want = await pixels(png(reference));
  const [left, top, width, height] = area || [0, 0, whole.width, whole.height];
  const got = { width: Math.min(width, whole.width - left), height: Math.min(height, whole.height - top) };
  const gotAt = (x, y) => {
    const i = ((y + top) * whole.width + x + left) * 4;
    return (whole.data[i] << 16) | (whole.data[i + 1] << 8) | whole.data[i + 2];
  };
  const integer = Number.isInteger(scale);
  const inButton = (x, y) => x >= 16 && x < 16 + 89 && y >= 16 && y < 16 + 33;
  const wantAt = (x, y) => {
    const i = (y * want.width + x) * 4;
    return (want.data[i] << 16) | (want.data[i + 1] << 8) | want.data[i + 2];
  };
  let differ = 0;
  let first = null;
  for (let y = 0; y < got.height; ++y) {
    for (let x = 0; x < got.width; ++x) {
      const pixel = gotAt(x, y);
      let fits = false;
      const sx = integer ? Math.floor(x / scale) : Math.floor((x + 0.5) / scale);
      const sy = integer ? Math.floor(y / scale) : Math.floor((y + 0.5) / scale);
      const reach = integer ? 0 : 1;
      let button = false;
      for (let dy = -reach; dy <= reach && !fits; ++dy) {
        for (let dx = -reach; dx <= reach && !fits; ++dx) {
          const fx = sx + dx, fy = sy + dy;
          if (fx < 0 || fy < 0 || fx >= 1024 || fy >= 719)
            continue;
          if (inButton(fx, fy))
            button = true;
          else if (wantAt(fx, fy) === pixel)
            fits = true;
        }
      }
      if (!fits && !button) {
        if (first === null)
          first = { x, y, got: pixel.toString(16), want: wantAt(Math.min(sx, 1023), Math.min(sy, 718)).toString(16) };
        ++differ;
      }
    }
  }
  return { width: got.width, height: got.height, differ, first };
}
