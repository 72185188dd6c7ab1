// The page around the window: loads the program, puts the pictures into its working folder,
// paces the run Play starts, and offers the pace and the pictures.
'use strict';

(() => {
  const pictureNames = ['VHstatueliberte3.bmp', 'vuetresbeaumodele2.bmp'];

  const screen = document.getElementById('screen');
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

  // The page's side of a started program, which the program calls after each dispatch of the
  // browser's events and each time it has shown frames.
  let page = null;
  createVarnholm({ onDispatched: () => page && page.dispatched(), onFramesShown: () => page && page.framesShown() })
    .then(async (program) => {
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
      program._varnholm_step();
      if (period > 0)
        due = Math.max(due + period, performance.now());
      const stepping = program._varnholm_stepping();
      // A press held during the run may have started the next one in the same step.
      if (!stepping || program._varnholm_runs() !== runs) {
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

    if (!program._varnholm_start())
      status.textContent = 'The fly-in could not start: its window could not be made.';
  }

  if ('serviceWorker' in navigator)
    navigator.serviceWorker.register('service-worker.js').catch(() => {});
})();
