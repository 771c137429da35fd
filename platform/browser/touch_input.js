// Touch: where the pointer is coarse, the keys a phone's keyboard lacks stand on screen, each
// giving the PC the key a keyboard gives and repeating while held; a tap on the screen is the
// left button and brings up the phone's keyboard, a long press is a right click.
Module.dravappTouch = (function () {
  const kLongPressMs = 500;
  const kRepeatDelayMs = 500;  // a PC keyboard's typematic delay and rate (10.9 a second)
  const kRepeatMs = 92;
  const kModAlt = 4;
  const kLeft = 0, kRight = 1;

  // data-key to the keydown a keyboard sends: a key's name, or a chord.
  function keyOf(name) {
    if (name === 'Alt+D') return { code: 'KeyD', key: 'd', modifiers: kModAlt };
    return { code: name, key: name, modifiers: 0 };
  }

  function listenToKeys(host, panel) {
    let repeat = null;
    let held = null;
    const send = (button) => {
      const k = keyOf(button.dataset.key);
      host.press(k.code, k.key, k.modifiers);
    };
    const release = () => {
      if (repeat !== null) clearTimeout(repeat);
      repeat = null;
      if (held) held.classList.remove('held');
      held = null;
    };
    for (const button of panel.querySelectorAll('button')) {
      button.addEventListener('pointerdown', (event) => {
        event.preventDefault();
        host.unlockAudio();
        release();
        held = button;
        button.classList.add('held');
        send(button);
        const again = () => {
          send(button);
          repeat = setTimeout(again, kRepeatMs);
        };
        repeat = setTimeout(again, kRepeatDelayMs);
      });
      button.addEventListener('pointerup', release);
      button.addEventListener('pointercancel', release);
      // Pressed by a screen reader or from the keyboard: a click with no pointer of its own.
      button.addEventListener('click', (event) => {
        if (event.detail === 0) send(button);
      });
      // The keyboard's input keeps the focus, so the phone's keyboard stays up.
      button.addEventListener('mousedown', (event) => event.preventDefault());
      button.addEventListener('contextmenu', (event) => event.preventDefault());
    }
  }

  function click(host, which) {
    host.button(which, true);
    host.button(which, false);
  }

  // A long press is one right click, made once it is known, however long the finger stays after:
  // the PC's held button repeats, and each repeat would leave one more field.
  function listenToScreen(host, canvas) {
    let timer = null;
    canvas.addEventListener('pointerdown', (event) => {
      if (event.pointerType !== 'touch') return;
      // No mouse events follow: a finger does not move the PC's pointer.
      event.preventDefault();
      host.unlockAudio();
      timer = setTimeout(() => {
        timer = null;
        click(host, kRight);
      }, kLongPressMs);
    });
    const lift = (event, tapped) => {
      if (event.pointerType !== 'touch') return;
      if (timer !== null) {
        clearTimeout(timer);
        timer = null;
        if (tapped) click(host, kLeft);
      }
      if (tapped) host.focusKeys();
    };
    canvas.addEventListener('pointerup', (event) => lift(event, true));
    canvas.addEventListener('pointercancel', (event) => lift(event, false));
  }

  return {
    listen(host) {
      const panel = document.getElementById('touch-keys');
      const stage = document.getElementById('stage');
      listenToKeys(host, panel);
      listenToScreen(host, document.getElementById('screen'));
      const coarse = window.matchMedia('(pointer: coarse)');
      const show = () => {
        panel.hidden = !coarse.matches;
        stage.classList.toggle('touch', coarse.matches);
        window.dispatchEvent(new Event('resize'));
      };
      coarse.addEventListener('change', show);
      show();
    },
  };
})();
