// The page's side of the window: loads the program, puts the pictures into its working
// folder, drives the run one frame at a time and shows each frame once it is whole.
'use strict';

(() => {
  const pictureNames = ['VHstatueliberte3.bmp', 'vuetresbeaumodele2.bmp'];
  const width = 1024;
  const height = 719;
  // What a step returns (PageRun::State).
  const statePlaying = 1;
  const stateFailed = 3;

  const screen = document.getElementById('screen');
  const context = screen.getContext('2d', { alpha: false });
  const play = document.getElementById('play');
  const box = document.getElementById('box');
  const status = document.getElementById('status');
  const paceChoice = document.getElementById('pace');
  const paceNote = document.getElementById('pace-note');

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
    status.textContent = 'This browser cannot run the fly-in: it needs WebAssembly.';
    return;
  }

  createVarnholm().then(async (program) => {
    const defaults = new Map();
    await Promise.all(pictureNames.map(async (name) => {
      defaults.set(name, await fetchPicture(name));
    }));
    for (const name of pictureNames)
      putPicture(program, name, defaults.get(name));
    startPage(program, defaults);
  }, (error) => {
    status.textContent = `The fly-in could not start: ${error}`;
  });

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

  function putPicture(program, name, bytes) {
    const exists = program.FS.analyzePath(name).exists;
    if (bytes === null) {
      if (exists)
        program.FS.unlink(name);
    } else {
      program.FS.writeFile(name, bytes);
    }
  }

  function startPage(program, defaults) {
    let running = false;
    let waitingPresses = 0;
    let due = 0;
    let drawn = -1; // the frame last drawn, 0..700
    let fresh = false; // whether it is not on the screen yet
    let presentAsked = false;
    const channel = new MessageChannel();

    // A frame goes to the screen only between two steps, so it is always whole; when the
    // run draws faster than the display, each refresh shows the latest frame.
    function present() {
      presentAsked = false;
      if (!fresh)
        return;
      const rgba = program._varnholm_client_rgba();
      const pixels = new Uint8ClampedArray(program.HEAPU8.buffer, rgba, width * height * 4);
      context.putImageData(new ImageData(pixels, width, height), 0, 0);
      fresh = false;
      screen.dataset.frame = String(drawn);
    }
    function askPresent() {
      if (!presentAsked) {
        presentAsked = true;
        requestAnimationFrame(present);
      }
    }

    function startRun() {
      running = true;
      performance.mark('varnholm-run-start');
      screen.setAttribute('aria-busy', 'true');
      program._varnholm_start();
      due = performance.now();
      channel.port2.postMessage(null);
    }

    // One frame a task. At a set pace a frame waits until one period after the one before
    // began; one that took longer is not made up for by rushing the next, as on the desktop.
    channel.port1.onmessage = step;
    function step() {
      const period = pace.fps > 0 ? 1000 / pace.fps : 0;
      const now = performance.now();
      if (period > 0 && now < due) {
        setTimeout(step, due - now);
        return;
      }
      const state = program._varnholm_step();
      // A failed frame is drawn as far as it went, and shown so.
      drawn = program._varnholm_next_frame() - (state === stateFailed ? 0 : 1);
      fresh = true;
      askPresent();
      if (period > 0)
        due = Math.max(due + period, performance.now());
      if (state === statePlaying)
        channel.port2.postMessage(null);
      else
        endRun(state);
    }

    function endRun(state) {
      present();
      performance.measure('varnholm-run', 'varnholm-run-start');
      running = false;
      screen.setAttribute('aria-busy', 'false');
      if (state === stateFailed) {
        // Presses made during the run reach the window while the box is up, which takes none.
        waitingPresses = 0;
        showBox(program.UTF8ToString(program._varnholm_failure_text()));
      } else if (waitingPresses > 0) {
        waitingPresses -= 1;
        requestAnimationFrame(() => startRun());
      }
    }

    function showBox(text) {
      document.getElementById('box-title').textContent = program.UTF8ToString(program._varnholm_application_title());
      document.getElementById('box-text').textContent = text;
      box.showModal();
      document.getElementById('box-ok').focus();
    }
    box.addEventListener('close', () => play.focus());
    // A click beside the box, which lands on the box's backdrop, does not take the focus from
    // its button.
    document.addEventListener('mousedown', (event) => {
      if (box.open && !document.getElementById('box-ok').contains(event.target))
        event.preventDefault();
    }, true);

    // Presses made while a run plays wait for its end, each then starting a run again; a
    // key held down presses once.
    play.addEventListener('click', () => {
      if (running)
        waitingPresses += 1;
      else
        startRun();
    });
    play.addEventListener('keydown', (event) => {
      if (event.repeat && (event.key === 'Enter' || event.key === ' '))
        event.preventDefault();
    });

    for (const row of document.querySelectorAll('.picture')) {
      const name = row.dataset.name;
      const which = row.querySelector('.which');
      const chooser = row.querySelector('input[type=file]');
      const useFile = async (file) => {
        putPicture(program, name, new Uint8Array(await file.arrayBuffer()));
        which.textContent = `your file "${file.name}"`;
      };
      const useDefault = () => {
        putPicture(program, name, defaults.get(name));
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

    fresh = true; // the empty client area
    present();
    screen.removeAttribute('data-frame');
    play.disabled = false;
    play.focus();
    document.body.dataset.ready = 'true';
    performance.mark('varnholm-ready');
  }

  if ('serviceWorker' in navigator)
    navigator.serviceWorker.register('service-worker.js').catch(() => {});
})();
