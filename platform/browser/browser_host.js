// The browser host's JavaScript half: puts the VGA's pixels on the page's canvas, sleeps until a
// time or the next event, plays the speaker through WebAudio, and hands the page's keys, text
// and mouse to the C++ half; touch (touch_input.js) and the screen's text (screen_reader.js) have
// files of their own. Wants a <canvas id="screen"> and a <textarea id="keys">.
Module.dravappHost = (function () {
  const kWidth = 720;
  const kHeight = 540;
  const kPointerWidth = 640;  // the mouse driver's screen
  const kPointerHeight = 200;
  const kModShift = 1, kModCtrl = 2, kModAlt = 4;

  let canvas = null;
  let context = null;
  let cursorBox = null;
  let cursorBlinkHalfMs = 0;
  let keys = null;
  let attached = false;
  let sleeper = null;  // {resolve, timer} while the program sleeps
  let pointer = null;  // where the pointer last was, in the driver's pixels
  let audio = null;
  let oscillator = null;
  let toneTimer = null;

  const log = {
    frames: [],  // with ?frames in the address: {t, woke, cells} for every picture drawn
    woke: 0,     // when the program last woke from a wait
    firstFrame: null,
    keep: typeof location !== 'undefined' && new URLSearchParams(location.search).has('frames'),
  };

  function sleep(timeoutMs) {
    return new Promise((resolve) => {
      sleeper = { resolve: resolve, timer: timeoutMs >= 0 ? setTimeout(wake, timeoutMs) : null };
    });
  }

  function wake() {
    if (!sleeper) return;
    // No destructuring here or below: emscripten 3.1.6's JS optimizer drops it.
    const woken = sleeper;
    sleeper = null;
    if (woken.timer !== null) clearTimeout(woken.timer);
    log.woke = performance.now();
    woken.resolve();
  }

  function draw(pixels, x, y, width, height, cells) {
    const image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, kWidth * kHeight * 4), kWidth, kHeight);
    context.putImageData(image, 0, 0, x, y, width, height);
    const now = performance.now();
    if (log.firstFrame === null) log.firstFrame = now;
    if (log.keep) {
      // The page's cells, character and attribute byte by byte, as a string of char codes 0-255.
      let bytes = '';
      for (let i = 0; i < 80 * 25 * 2; ++i) bytes += String.fromCharCode(HEAPU8[cells + i]);
      log.frames.push({ t: now, woke: log.woke, cells: bytes });
    }
  }

  // The cursor: a box over the canvas, in its colour, blinking by a CSS animation in phase with
  // the page's clock, so that blinking costs the page nothing. Hidden, it does not animate.
  function cursor(x, y, width, height, rgb) {
    const style = cursorBox.style;
    if (width === 0) {
      style.display = 'none';
      return;
    }
    style.left = (x * 100) / kWidth + '%';
    style.top = (y * 100) / kHeight + '%';
    style.width = (width * 100) / kWidth + '%';
    style.height = (height * 100) / kHeight + '%';
    style.background = '#' + rgb.toString(16).padStart(6, '0');
    if (style.display === 'none') {
      style.animationDuration = 2 * cursorBlinkHalfMs + 'ms';
      style.animationDelay = -(performance.now() % (2 * cursorBlinkHalfMs)) + 'ms';
      style.display = 'block';
    }
  }

  // The speaker: a square wave, until tone(0) or for `lengthMs` when that is positive.
  function tone(hz, lengthMs) {
    if (toneTimer !== null) clearTimeout(toneTimer);
    toneTimer = null;
    if (oscillator) {
      oscillator.stop();
      oscillator = null;
    }
    if (hz <= 0 || !audio || audio.state !== 'running') return;
    oscillator = audio.createOscillator();
    oscillator.type = 'square';
    oscillator.frequency.value = hz;
    const gain = audio.createGain();
    gain.gain.value = 0.15;
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start();
    if (lengthMs > 0) toneTimer = setTimeout(() => tone(0, 0), lengthMs);
  }

  // Browsers let a page make sound only after the user has acted on it.
  function unlockAudio() {
    const AudioContext = window.AudioContext || window.webkitAudioContext;
    if (!AudioContext) return;
    if (!audio) audio = new AudioContext();
    if (audio.state === 'suspended') audio.resume();
  }

  function withString(text, f) {
    const size = lengthBytesUTF8(text) + 1;
    const at = _malloc(size);
    stringToUTF8(text, at, size);
    try {
      return f(at);
    } finally {
      _free(at);
    }
  }

  // A key for the PC: true when it took it.
  function press(code, key, modifiers) {
    return attached && withString(code, (c) => withString(key, (k) => _dravapp_key_down(c, k, modifiers))) !== 0;
  }

  function onKeyDown(event) {
    unlockAudio();
    if (event.isComposing || event.keyCode === 229) return;
    const modifiers = (event.shiftKey ? kModShift : 0) | (event.ctrlKey ? kModCtrl : 0) | (event.altKey ? kModAlt : 0);
    if (press(event.code, event.key, modifiers)) event.preventDefault();
  }

  // A button of the PC's mouse: 0 left, 1 right.
  function button(which, down) {
    if (attached) _dravapp_button_changed(which, down ? 1 : 0);
  }

  function focusKeys() {
    keys.focus({ preventScroll: true });
  }

  // Text that came without a keydown of its own: an input method's, or a paste.
  function takeText(text) {
    keys.value = '';
    if (attached && text) withString(text, (t) => _dravapp_text(t));
  }

  function onInput(event) {
    if (!event.isComposing) takeText(keys.value);
  }

  function pointerAt(event) {
    const box = canvas.getBoundingClientRect();
    return {
      x: Math.floor(((event.clientX - box.left) * kPointerWidth) / box.width),
      y: Math.floor(((event.clientY - box.top) * kPointerHeight) / box.height),
    };
  }

  // The pointer moves the PC's relatively, as a mouse does: the driver keeps its own placing.
  function onMouseMove(event) {
    const at = pointerAt(event);
    if (attached && pointer && (at.x !== pointer.x || at.y !== pointer.y))
      _dravapp_pointer_moved(at.x - pointer.x, at.y - pointer.y);
    pointer = at;
  }

  function buttonOf(event) {
    return event.button === 0 ? 0 : event.button === 2 ? 1 : -1;
  }

  function onMouseDown(event) {
    unlockAudio();
    focusKeys();
    event.preventDefault();
    if (buttonOf(event) >= 0) button(buttonOf(event), true);
  }

  function onMouseUp(event) {
    if (buttonOf(event) >= 0) button(buttonOf(event), false);
  }

  function listen() {
    canvas = document.getElementById('screen');
    cursorBox = document.getElementById('cursor');
    cursorBox.style.display = 'none';
    keys = document.getElementById('keys');
    context = canvas.getContext('2d', { alpha: false });
    canvas.width = kWidth;
    canvas.height = kHeight;
    window.addEventListener('keydown', onKeyDown);
    keys.addEventListener('input', onInput);
    keys.addEventListener('compositionend', (event) => takeText(event.data));
    canvas.addEventListener('mousemove', onMouseMove);
    canvas.addEventListener('mouseleave', () => (pointer = null));
    canvas.addEventListener('mousedown', onMouseDown);
    window.addEventListener('mouseup', onMouseUp);
    canvas.addEventListener('contextmenu', (event) => event.preventDefault());
    Module.dravappTouch.listen({ press: press, button: button, focusKeys: focusKeys, unlockAudio: unlockAudio });
    focusKeys();
  }

  return {
    log,
    attach(blinkHalfMs) {
      cursorBlinkHalfMs = blinkHalfMs;
      if (!canvas) listen();
      attached = true;
    },
    detach(exitCode, message) {
      attached = false;
      tone(0, 0);
      cursor(0, 0, 0, 0, 0);
      if (Module.onProgramEnd) Module.onProgramEnd(exitCode, message);
    },
    draw,
    cursor,
    text(page, cursorRow) {
      Module.dravappReader.show(page, cursorRow);
    },
    sleep(timeoutMs) {
      if (Module.onWait) Module.onWait();
      return sleep(timeoutMs);
    },
    wake,
    tone,
  };
})();
