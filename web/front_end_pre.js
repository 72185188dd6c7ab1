// The page's windows for the program (web::BrowserFrontEnd): elements made and fed by the
// program, whose events go back to it as its inputs, one at a time and never from inside a
// call of it.
var VarnholmPage = (() => {
  const windows = new Map(); // id -> { element, canvas, focus, parent, top }
  const queue = [];
  let draining = false;
  let pendingFocus = null;
  let framesAsked = false;
  // The page loads it (page.js) before it starts the program.
  const fontFamily = '"Page DejaVu Sans", "DejaVu Sans", sans-serif';
  const scratch = document.createElement('canvas');
  const scratchContext = scratch.getContext('2d', { willReadFrequently: true });

  // The numbers of the program's inputs, as it hands them over at its start: the kinds that
  // varnholm_input takes, and ui's Key and PointerInput::Kind.
  let input = null;
  let keys = null;
  function setInputCodes(codes) {
    input = codes;
    keys = { Enter: codes.key.enter, NumpadEnter: codes.key.enter, Space: codes.key.space, Escape: codes.key.escape };
  }
  const keyCode = (code) => {
    let h = 7;
    for (const c of code)
      h = (h * 31 + c.charCodeAt(0)) | 0;
    return h;
  };

  function send(id, kind, a = 0, b = 0, c = 0, d = 0) {
    queue.push([id, kind, a, b, c, d]);
    if (!draining) {
      draining = true;
      queueMicrotask(drain);
    }
  }
  function drain() {
    while (queue.length > 0) {
      const [id, kind, a, b, c, d] = queue.shift();
      Module._varnholm_input(id, kind, a, b, c, d);
    }
    draining = false;
    if (Module.onDispatched)
      Module.onDispatched();
  }

  function canvasOf(width, height) {
    const canvas = document.createElement('canvas');
    canvas.width = Math.max(width, 1);
    canvas.height = Math.max(height, 1);
    canvas.style.width = `${width}px`;
    canvas.style.height = `${height}px`;
    canvas.setAttribute('aria-hidden', 'true');
    return canvas;
  }

  function listenForKeysAndFocus(id, element, signal) {
    const key = (pressed) => (event) => {
      const which = event.code === 'Space' || event.key === ' ' ? 'Space' : event.key;
      const k = which in keys ? keys[which] : input.key.other;
      // ui decides what a key does: the browser's own click on Enter and Space, and its
      // closing of a dialog on Escape, are not wanted.
      if (k !== input.key.other)
        event.preventDefault();
      send(id, input.kind.key, k, pressed ? 1 : 0, keyCode(event.code || event.key), event.repeat ? 1 : 0);
    };
    element.addEventListener('keydown', key(true), { signal });
    element.addEventListener('keyup', key(false), { signal });
    // A click on the window beside its buttons activates it, as a click on a desktop window
    // does, and leaves the keyboard focus on its button; it never takes the focus away.
    element.addEventListener('mousedown', (event) => {
      const button = element.querySelector('button');
      if (button && !button.contains(event.target)) {
        event.preventDefault();
        button.focus();
      }
    }, { signal });
    element.addEventListener('focusin', (event) => {
      if (!element.contains(event.relatedTarget))
        send(id, input.kind.focus, 1);
    }, { signal });
    element.addEventListener('focusout', (event) => {
      if (!element.contains(event.relatedTarget))
        send(id, input.kind.focus, 0);
    }, { signal });
  }

  function listenForPointer(id, element) {
    // In the window's own pixels, which the page may show scaled.
    const at = (event) => {
      const r = element.getBoundingClientRect();
      const x = r.width > 0 ? element.offsetWidth / r.width : 1, y = r.height > 0 ? element.offsetHeight / r.height : 1;
      return [Math.floor((event.clientX - r.left) * x), Math.floor((event.clientY - r.top) * y)];
    };
    let down = false;
    element.addEventListener('pointerdown', (event) => {
      if (event.button !== 0)
        return;
      down = true;
      element.setPointerCapture(event.pointerId);
      send(id, input.kind.pointer, input.pointer.press, ...at(event));
    });
    element.addEventListener('pointermove', (event) => {
      if (down)
        send(id, input.kind.pointer, input.pointer.motion, ...at(event));
    });
    element.addEventListener('pointerup', (event) => {
      if (event.button !== 0 || !down)
        return;
      down = false;
      send(id, input.kind.pointer, input.pointer.release, ...at(event));
    });
    // The browser took the pointer away (a gesture, a window switch): the press ends
    // outside, which clicks nothing.
    element.addEventListener('lostpointercapture', () => {
      if (down) {
        down = false;
        send(id, input.kind.pointer, input.pointer.release, -1, -1);
      }
    });
    // A click is ui's to make from the presses and releases above. One that comes with no
    // pointer (a screen reader's or a script's activation of the button) is given to it as a
    // press and release in the button's middle.
    element.addEventListener('click', (event) => {
      event.preventDefault();
      if (event.detail === 0 && !down) {
        const x = Math.floor(element.offsetWidth / 2), y = Math.floor(element.offsetHeight / 2);
        send(id, input.kind.pointer, input.pointer.press, x, y);
        send(id, input.kind.pointer, input.pointer.release, x, y);
      }
    });
  }

  function create(id, parent, left, top, width, height, caption, text, modal) {
    let w;
    if (parent !== 0) {
      // A button: focusable, read by its caption, its look drawn by the program.
      const up = windows.get(parent);
      const button = document.createElement('button');
      button.type = 'button';
      button.id = (up.top.element.id === 'client' ? '' : `${up.top.element.id}-`) + caption.toLowerCase();
      button.className = 'drawn';
      button.setAttribute('aria-label', caption);
      Object.assign(button.style, { left: `${left}px`, top: `${top}px`, width: `${width}px`, height: `${height}px` });
      button.hidden = true;
      const canvas = canvasOf(width, height);
      button.append(canvas);
      up.client.append(button);
      listenForPointer(id, button);
      w = { element: button, client: button, canvas, parent: up, top: up.top };
    } else if (modal) {
      // A message box: a modal alert dialog with its caption above the drawn client area,
      // and its text also where a screen reader reads it; the page's own dialog with its
      // parts if it has one free, else one made so.
      const free = document.getElementById('box');
      const dialog = free && !free.dataset.window ? free : document.createElement('dialog');
      if (dialog !== free)
        dialog.id = `box-${id}`;
      dialog.dataset.window = String(id);
      dialog.setAttribute('role', 'alertdialog');
      const part = (tag, className, id) => {
        let e = dialog.querySelector(`.${className}`);
        if (!e) {
          e = document.createElement(tag);
          e.className = className;
          if (id)
            e.id = id;
        }
        return e;
      };
      const title = part('div', 'box-title', `${dialog.id}-title`);
      const client = part('div', 'box-client');
      const said = part('p', 'reader-only', `${dialog.id}-text`);
      said.lang = 'fr'; // the program's messages are French
      dialog.setAttribute('aria-labelledby', title.id);
      dialog.setAttribute('aria-describedby', said.id);
      title.textContent = caption;
      said.textContent = text;
      Object.assign(client.style, { width: `${width}px`, height: `${height}px` });
      const canvas = canvasOf(width, height);
      client.replaceChildren(canvas, said);
      dialog.replaceChildren(title, client);
      const listening = new AbortController();
      dialog.addEventListener('cancel', (event) => event.preventDefault(), { signal: listening.signal });
      if (dialog !== free)
        document.body.append(dialog);
      listenForKeysAndFocus(id, dialog, listening.signal);
      w = { element: dialog, client, canvas, listening, own: dialog !== free };
    } else {
      // The main form: the page's client area, at the page's top left.
      const client = document.getElementById('client');
      Object.assign(client.style, { width: `${width}px`, height: `${height}px` });
      listenForKeysAndFocus(id, client);
      w = { element: client, client, canvas: null };
    }
    w.id = id;
    w.width = width;
    w.height = height;
    w.top = w.top || w;
    windows.set(id, w);
  }

  function show(id) {
    const w = windows.get(id);
    if (w.element.tagName === 'DIALOG')
      w.element.showModal();
    else
      w.element.hidden = false;
    if (w.top === w)
      send(id, input.kind.shown);
    send(id, input.kind.exposed);
  }

  function hide(id) {
    const w = windows.get(id);
    if (w.element.tagName === 'DIALOG')
      w.element.close();
    else if (w.top !== w)
      w.element.hidden = true;
  }

  // The keyboard focus to the window's button; if a modal box keeps it from there now, it
  // goes there once the box is gone.
  function activate(id) {
    const w = windows.get(id);
    const target = w.element.tagName === 'BUTTON' ? w.element : w.element.querySelector('button');
    if (!target)
      return;
    const box = document.querySelector('dialog[open]');
    if (box && !box.contains(target)) {
      pendingFocus = target;
      return;
    }
    pendingFocus = null;
    target.focus();
  }

  function destroy(id) {
    const w = windows.get(id);
    windows.delete(id);
    if (!w)
      return;
    if (w.element.tagName === 'DIALOG') {
      w.element.close();
      w.listening.abort();
      if (w.own)
        w.element.remove();
      else
        delete w.element.dataset.window; // free again; what it said stays, closed
    } else if (w.top !== w) {
      w.element.remove();
    }
    if (pendingFocus && !document.querySelector('dialog[open]')) {
      const target = pendingFocus;
      pendingFocus = null;
      target.focus();
    }
  }

  // The program's pixels are image data as they lie in its memory, rows `stride` pixels
  // apart: an image `stride` pixels wide, of which the part in `dirty` is put at (left, top)
  // and on. Nothing is copied before the put.
  function putPixels(canvas, pixels, stride, height, left, top, dirty) {
    const data = new Uint8ClampedArray(HEAPU8.buffer, pixels, stride * height * 4);
    canvas.getContext('2d', { alpha: false })
      .putImageData(new ImageData(data, stride, height), left, top, dirty[0], dirty[1], dirty[2], dirty[3]);
  }

  function present(id, pixels, stride, width, height, left, top) {
    const w = windows.get(id);
    if (w && w.canvas)
      putPixels(w.canvas, pixels, stride, height, left, top, [0, 0, width, height]);
  }

  // The form's drawing: the page's frame canvas, shown at the next display refresh.
  function createFrames(id, width, height) {
    const w = windows.get(id);
    let canvas = document.getElementById('screen');
    if (!canvas || canvas.parentElement !== w.client) {
      canvas = canvasOf(width, height);
      w.client.prepend(canvas);
    }
    canvas.width = width;
    canvas.height = height;
    w.frames = canvas;
  }
  function requestFrames() {
    if (framesAsked)
      return;
    framesAsked = true;
    requestAnimationFrame(() => {
      framesAsked = false;
      Module._varnholm_present_frames();
    });
  }
  function putFrames(id, pixels, stride, height, left, top, right, bottom) {
    const w = windows.get(id);
    if (!w || !w.frames)
      return;
    putPixels(w.frames, pixels, stride, height, 0, 0, [left, top, right - left, bottom - top]);
    if (Module.onFramesShown)
      Module.onFramesShown(w.frames);
  }

  // Text in the page's own DejaVu Sans, measured by the font file's numbers (VarnholmFontUnits,
  // from web/make_font.py) as the desktop measures it, so that every browser lays the form out
  // alike: each glyph's advance as FreeType hints it, scaled to 26.6 fixed point and rounded to
  // whole pixels, and no kerning.
  function advance(size, codePoint) {
    const units = VarnholmFontUnits;
    const fromFile = units.advances[codePoint];
    const scale = Math.floor((size * 64 * 65536 + units.unitsPerEm / 2) / units.unitsPerEm);
    const fixed = Math.floor(((fromFile === undefined ? units.notdef : fromFile) * scale + 0x8000) / 65536);
    return Math.floor((fixed + 32) / 64);
  }
  function fontUnits() {
    const units = VarnholmFontUnits;
    return { ascent: units.winAscent, descent: units.winDescent, unitsPerEm: units.unitsPerEm };
  }
  function textWidth(size, text) {
    let width = 0;
    for (const c of text)
      width += advance(size, c.codePointAt(0));
    return width;
  }
  // How much of each pixel of a width by height area the text covers, 0..255, into `out`;
  // each glyph at its whole-pixel place, as the desktop draws them.
  function coverage(size, text, x, baseline, width, height, out) {
    if (scratch.width < width || scratch.height < height) {
      scratch.width = Math.max(scratch.width, width);
      scratch.height = Math.max(scratch.height, height);
    }
    scratchContext.clearRect(0, 0, width, height);
    scratchContext.font = `${size}px ${fontFamily}`;
    scratchContext.fillStyle = '#000000';
    scratchContext.textAlign = 'left';
    scratchContext.textBaseline = 'alphabetic';
    let pen = x;
    for (const c of text) {
      scratchContext.fillText(c, pen, baseline);
      pen += advance(size, c.codePointAt(0));
    }
    const data = scratchContext.getImageData(0, 0, width, height).data;
    for (let i = 0; i < width * height; ++i)
      HEAPU8[out + i] = data[i * 4 + 3];
  }

  return { setInputCodes, create, show, hide, activate, destroy, present, createFrames, requestFrames, putFrames, fontUnits, textWidth, coverage };
})();

// The page's pictures for the program (web::HeldPictures): the bytes of the file called `name`,
// copied into the program's memory, or null for none. False when the program has no memory
// for them: it then has none.
Module.putPicture = (name, bytes) => {
  if (bytes === null) {
    ccall('varnholm_forget_picture', null, ['string'], [name]);
    return true;
  }
  const at = ccall('varnholm_hold_picture', 'number', ['string', 'number'], [name, bytes.length]);
  if (at === 0)
    return bytes.length === 0;
  HEAPU8.set(bytes, at); // HEAPU8 as it is after the call, which may have grown the memory
  return true;
};
