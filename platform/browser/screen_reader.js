// The screen for those who do not see it: the page's 25 rows as text, unseen over the picture
// (for a screen reader, and for the browser's find and copy), and a live region that says what
// changed once the screen stands still: a new picture's lines, a changed line (the status line, a
// field's text as typed, a message), the line of the field the cursor went to.
Module.dravappReader = (function () {
  // A reveal's steps come 50 ms apart: a picture is read once it has stood this long.
  const kQuietMs = 150;
  // More changed lines than this at once are a new picture.
  const kPictureLines = 4;

  let said = [];  // each row's words as last read
  let saidCursorRow = 0;
  let latest = null;
  let timer = null;

  // A row's words: frames, shades, blocks, a field's dots and a spinner's strokes are not read,
  // and a word spelled with a space between its letters ("T O V A S K") is read as the word.
  function words(line) {
    const plain = line.replace(/[\u2500-\u25a0\u00b7\u2219]|(^|\s)[/\\](?=\s|$)/g, ' ').trim();
    const phrases = plain.split(/\s{2,}/).map((p) => (/^(\S )+\S$/.test(p) ? p.replace(/ /g, '') : p));
    const text = phrases.join(' ').replace(/\s+/g, ' ');
    return /[\p{L}\p{N}]/u.test(text) ? text : '';
  }

  function read() {
    timer = null;
    const rows = latest.rows;
    const changed = rows.map((w, i) => (w !== (said[i] || '') ? i : -1)).filter((i) => i >= 0);
    // A new picture: its lines, less the labels of its fields, which are read with their field.
    let lines = changed.length > kPictureLines ? rows.filter((w) => w && !w.endsWith(':')) : changed.map((i) => rows[i]);
    const cursorLine = latest.cursorRow ? rows[latest.cursorRow - 1] : '';
    if (latest.cursorRow !== saidCursorRow && cursorLine && !lines.includes(cursorLine)) lines.push(cursorLine);
    lines = lines.filter(Boolean);
    said = rows;
    saidCursorRow = latest.cursorRow;
    if (lines.length) document.getElementById('spoken').textContent = lines.join('\n');
  }

  return {
    // The page's text and the cursor's row (0: no cursor), at each picture.
    show(page, cursorRow) {
      document.getElementById('screen-text').textContent = page;
      const rows = page.split('\n').map(words);
      latest = { rows: rows, cursorRow: cursorRow };
      // The keyboard's input is named for the field being edited.
      const keys = document.getElementById('keys');
      keys.setAttribute('aria-label', cursorRow && rows[cursorRow - 1] ? rows[cursorRow - 1] : 'keyboard input');
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(read, kQuietMs);
    },
  };
})();
