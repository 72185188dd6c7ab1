// The page around the window: shows the client area as large as fits, loads the program and
// its font, gives it the pictures, paces the run Play starts, and offers full screen, the pace
// and the pictures.
'use strict';

(() => {
  const pictureNames = ['VHstatueliberte3.bmp', 'vuetresbeaumodele2.bmp'];
  const clientWidth = 1024, clientHeight = 719;
  const fontFamily = 'Page DejaVu Sans';
  // Opened from the disk, the browser fetches nothing beside the page: the program, its font
  // and the pictures then come inside file-bundle.js, which a <script> may load.
  const asFile = location.protocol === 'file:';

  const root = document.documentElement;
  const stage = document.getElementById('stage');
  const frame = document.getElementById('frame');
  const screen = document.getElementById('screen');
  const notice = document.getElementById('notice');
  const status = document.getElementById('status');
  const paceChoice = document.getElementById('pace');
  const paceNote = document.getElementById('pace-note');
  const fullscreenButton = document.getElementById('fullscreen');

  // What the client area says instead of the window: parts are text, or [text] for a command.
  function tell(parts, failed) {
    const said = document.createElement('span');
    said.append(...parts.map((part) => {
      if (typeof part === 'string')
        return part;
      const code = document.createElement('code');
      code.textContent = part[0];
      return code;
    }));
    notice.replaceChildren(said);
    notice.classList.toggle('failed', failed);
    notice.setAttribute('role', failed ? 'alert' : 'status');
    notice.hidden = false;
  }
  // With no program, what the page offers beside it could not work.
  function failed(why) {
    tell([`The fly-in could not start: ${why}`], true);
    document.getElementById('extras').hidden = true;
  }

  // The client area at the largest whole number of device pixels per pixel that fits beside
  // the welcome, so that each pixel is a crisp block; where not even one fits, as large as
  // fits, smoothed. Layout places boxes only to 1/64 CSS pixel, which is no device pixel at
  // most ratios: a transform moves the client area the rest of the way onto one, so that its
  // blocks line up with the device's.
  const client = document.getElementById('client');
  let scale = 1;
  // How far (left, top) of the viewport is from the nearest device pixel; scrolling moves
  // the page by whole device pixels.
  function onDevicePixels(left, top) {
    const ratio = window.devicePixelRatio || 1;
    return [Math.round(left * ratio) / ratio - left, Math.round(top * ratio) / ratio - top];
  }
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const full = fullscreenElement() === stage;
    let width, height;
    if (full) {
      width = window.innerWidth;
      height = window.innerHeight;
    } else {
      width = root.clientWidth;
      // A welcome that takes most of a short screen is scrolled past rather than shrinking
      // the drawing further.
      height = Math.max(window.innerHeight - (stage.getBoundingClientRect().top + window.scrollY) - 8, window.innerHeight / 2);
    }
    const whole = Math.floor(Math.min(width * ratio / clientWidth, height * ratio / clientHeight));
    scale = whole >= 1 ? whole / ratio : Math.min(width / clientWidth, height / clientHeight);
    const w = clientWidth * scale, h = clientHeight * scale;
    Object.assign(frame.style, {
      left: `${Math.floor((width - w) / 2)}px`, top: `${full ? Math.floor((height - h) / 2) : 0}px`,
      width: `${w}px`, height: `${h}px`,
    });
    stage.style.height = full ? '' : `${Math.ceil(h)}px`;
    const place = frame.getBoundingClientRect();
    const [dx, dy] = onDevicePixels(place.left, place.top);
    client.style.transform = `translate(${dx}px, ${dy}px) scale(${scale})`;
    root.style.setProperty('--scale', String(scale));
    root.classList.toggle('shrunk', whole < 1);
    stage.dataset.devicePixels = String(whole >= 1 ? whole : scale * ratio);
    placeBoxes();
  }

  // A message box over the middle of the client area, scaled with it, within the screen, and
  // on device pixels as the client area is.
  function placeBoxes() {
    const area = client.getBoundingClientRect();
    for (const box of document.querySelectorAll('dialog[open]')) {
      const w = box.offsetWidth * scale, h = box.offsetHeight * scale;
      const within = (at, room) => Math.max(0, Math.min(at, room));
      box.style.left = `${Math.floor(within(area.left + (area.width - w) / 2, window.innerWidth - w))}px`;
      box.style.top = `${Math.floor(within(area.top + (area.height - h) / 2, window.innerHeight - h))}px`;
      box.style.transform = 'none';
      const place = box.getBoundingClientRect();
      const [dx, dy] = onDevicePixels(place.left, place.top);
      box.style.transform = `translate(${dx}px, ${dy}px) scale(${scale})`;
    }
  }
  new MutationObserver(placeBoxes).observe(document.body, { subtree: true, attributes: true, attributeFilter: ['open'] });
  window.addEventListener('resize', fit);
  new ResizeObserver(() => fit()).observe(document.getElementById('welcome'));
  new ResizeObserver(() => fit()).observe(root);
  // A move to a screen of another density changes the device pixels a CSS pixel has.
  (function watchDensity() {
    matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`).addEventListener('change', () => {
      fit();
      watchDensity();
    }, { once: true });
  })();
  fit();

  // Full screen: the client area alone, as large as the screen allows. The keys stay the
  // window's: the focus goes back to the window's button.
  function fullscreenElement() {
    return document.fullscreenElement || document.webkitFullscreenElement || null;
  }
  function backToTheWindow() {
    const play = document.getElementById('play');
    if (play && !document.querySelector('dialog[open]'))
      play.focus();
  }
  if (document.fullscreenEnabled || document.webkitFullscreenEnabled) {
    fullscreenButton.hidden = false;
    fullscreenButton.addEventListener('click', async () => {
      try {
        if (fullscreenElement())
          await (document.exitFullscreen || document.webkitExitFullscreen).call(document);
        else
          await (stage.requestFullscreen || stage.webkitRequestFullscreen).call(stage);
      } catch (error) {
        status.textContent = `Full screen was refused: ${error.message || error}`;
      }
      backToTheWindow();
    });
    for (const event of ['fullscreenchange', 'webkitfullscreenchange']) {
      document.addEventListener(event, () => {
        fullscreenButton.textContent = fullscreenElement() ? 'Leave full screen' : 'Full screen';
        fit();
      });
    }
  }

  // The pace: ?fps=N holds each frame 1/N s, as the desktop's --fps; "original" draws each
  // frame as soon as the one before is done. 60 by default, as the desktop menu entry.
  function parsePace(text) {
    if (text === null || text === '')
      return { fps: 60 };
    if (text === 'original')
      return { fps: 0 };
    const fps = Number(text);
    if (Number.isFinite(fps) && fps > 0 && fps <= 1e6)
      return { fps };
    return null;
  }
  const asked = new URLSearchParams(location.search).get('fps');
  let pace = parsePace(asked);
  if (pace === null) {
    paceNote.textContent = `(?fps=${asked} is not a pace: a number of frames a second above 0, or "original"; playing at 60)`;
    pace = { fps: 60 };
  }
  function showPace() {
    const value = pace.fps === 0 ? 'original' : String(pace.fps);
    if (![...paceChoice.options].some((o) => o.value === value))
      paceChoice.add(new Option(`${value} frames a second`, value), 0);
    paceChoice.value = value;
  }
  showPace();
  paceChoice.addEventListener('change', () => {
    pace = parsePace(paceChoice.value) || { fps: 60 };
    const url = new URL(location.href);
    url.searchParams.set('fps', paceChoice.value);
    history.replaceState(null, '', url);
  });

  if (typeof WebAssembly !== 'object' || typeof createVarnholm !== 'function') {
    failed('this browser has no WebAssembly, which it needs.');
    return;
  }

  const bytes = (base64) => {
    const text = atob(base64);
    const out = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i)
      out[i] = text.charCodeAt(i);
    return out;
  };
  function fileBundle() {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'file-bundle.js';
      script.onload = () => resolve(window.VarnholmFileBundle);
      script.onerror = () => reject(new Error('no file-bundle.js'));
      document.head.append(script);
    });
  }

  // A picture beside the page, or null when the server has none: the run then fails on it
  // as the desktop program does on a file missing from its working folder.
  async function fetchPicture(name) {
    try {
      const response = await fetch(name, { cache: 'no-cache' });
      return response.ok ? new Uint8Array(await response.arrayBuffer()) : null;
    } catch (error) {
      return null;
    }
  }

  // The face the program's text is drawn in; without it the text is drawn in another face,
  // measured all the same.
  async function loadFont(source) {
    try {
      const face = new FontFace(fontFamily, source);
      document.fonts.add(face);
      await face.load();
    } catch (error) {
      status.textContent = 'The page\'s font did not load: the button and box text are drawn in another face.';
    }
  }

  // The page's side of a started program, which the program calls after each dispatch of the
  // browser's events and each time it has shown frames.
  let page = null;
  const hooks = { onDispatched: () => page && page.dispatched(), onFramesShown: () => page && page.framesShown() };
  (asFile ? fileBundle() : Promise.resolve(null)).then(async (bundle) => {
    const options = bundle ? { ...hooks, wasmBinary: bytes(bundle.wasm) } : hooks;
    const [program, defaults] = await Promise.all([
      createVarnholm(options),
      Promise.all(pictureNames.map(async (name) => {
        if (bundle)
          return [name, name in bundle.pictures ? bytes(bundle.pictures[name]) : null];
        return [name, await fetchPicture(name)];
      })).then((pairs) => new Map(pairs)),
      loadFont(bundle ? bytes(bundle.font) : 'url(dejavu-sans.woff2) format("woff2")'),
    ]);
    for (const name of pictureNames)
      program.putPicture(name, defaults.get(name));
    startPage(program, defaults);
  }, () => {
    tell(['Opened as a file without its file-bundle.js, the fly-in cannot load: serve its folder with ',
      ['python3 -m http.server -d FOLDER'], ' and open http://127.0.0.1:8000/ instead.'], true);
    document.getElementById('extras').hidden = true;
  }).catch((error) => failed(String(error)));

  // The window is the program's: its button, box, focus and keys. The page drives a run
  // Play starts one step a task at the chosen pace, and marks the drawing busy meanwhile.
  function startPage(program, defaults) {
    let running = false;
    let runs = 0;
    let due = 0;
    const channel = new MessageChannel();

    page = {
      dispatched() {
        if (!running && program._varnholm_stepping())
          startRun();
        if (document.body.dataset.ready !== 'true' && document.activeElement.id === 'play') {
          document.body.dataset.ready = 'true';
          performance.mark('varnholm-ready');
        }
      },
      // The frame on the screen is the one last drawn: the program shows only whole ones.
      framesShown() {
        const frame = program._varnholm_frame_drawn();
        if (frame >= 0)
          screen.dataset.frame = String(frame);
      },
    };

    function startRun() {
      running = true;
      runs = program._varnholm_runs();
      performance.mark('varnholm-run-start');
      screen.setAttribute('aria-busy', 'true');
      due = performance.now();
      channel.port2.postMessage(null);
    }

    // At a set pace one frame a task, which waits until one period after the one before
    // began; one that took longer is not made up for by rushing the next, as on the desktop.
    // At the original pace, frames for a few milliseconds a task: the browser still paints
    // the latest whole frame at each display refresh and takes the person's inputs between
    // tasks, and a task for every frame cost the run a few hundredths of its time.
    const slice = 4;
    channel.port1.onmessage = step;
    function step() {
      const period = pace.fps > 0 ? 1000 / pace.fps : 0;
      const start = performance.now();
      if (period > 0 && start < due) {
        setTimeout(step, due - start);
        return;
      }
      let stepping, next;
      do {
        program._varnholm_step();
        stepping = program._varnholm_stepping();
        // A press held during the run may have started the next one in the same step.
        next = program._varnholm_runs() !== runs;
      } while (period === 0 && stepping && !next && performance.now() - start < slice);
      if (period > 0)
        due = Math.max(due + period, performance.now());
      if (!stepping || next) {
        endRun();
        if (stepping)
          requestAnimationFrame(() => startRun());
      } else {
        channel.port2.postMessage(null);
      }
    }

    function endRun() {
      performance.measure('varnholm-run', 'varnholm-run-start');
      running = false;
      screen.setAttribute('aria-busy', 'false');
    }

    for (const row of document.querySelectorAll('.picture')) {
      const name = row.dataset.name;
      const which = row.querySelector('.which');
      const chooser = row.querySelector('input[type=file]');
      const useFile = async (file) => {
        if (program.putPicture(name, new Uint8Array(await file.arrayBuffer())))
          which.textContent = `your file "${file.name}"`;
        else
          which.textContent = `none: your file "${file.name}" is larger than the page can hold`;
      };
      const useDefault = () => {
        program.putPicture(name, defaults.get(name));
        which.textContent = defaults.get(name) === null ? 'the default, which this site does not have' : 'the default';
        chooser.value = '';
      };
      if (defaults.get(name) === null)
        which.textContent = 'the default, which this site does not have';
      chooser.addEventListener('change', () => {
        if (chooser.files.length > 0)
          useFile(chooser.files[0]);
      });
      row.querySelector('.default').addEventListener('click', useDefault);
      row.addEventListener('dragover', (event) => {
        event.preventDefault();
        row.classList.add('over');
      });
      row.addEventListener('dragleave', () => row.classList.remove('over'));
      row.addEventListener('drop', (event) => {
        event.preventDefault();
        row.classList.remove('over');
        if (event.dataTransfer.files.length > 0)
          useFile(event.dataTransfer.files[0]);
      });
    }
    // A file dropped elsewhere is not opened in place of the page.
    document.addEventListener('dragover', (event) => event.preventDefault());
    document.addEventListener('drop', (event) => event.preventDefault());

    if (!program._varnholm_start()) {
      failed('its window could not be made.');
      return;
    }
    notice.hidden = true;
  }

  if ('serviceWorker' in navigator && !asFile)
    navigator.serviceWorker.register('service-worker.js').catch(() => {});
})();
