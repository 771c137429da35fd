// The web version in headless Chromium: the title's reveal from the page's frames, a screenshot
// of the title held pixel for pixel against a render from the font and palette, the menu, a
// whole vga artist's application typed as key events (an accented letter among them, one field
// accepted with a click), the download byte for byte as the terminal program writes it, Ctrl-C,
// the file kept across a start again, then composed text, Alt+D, a right click, the mouse
// moving the cursor, the beep, a run-time error, and the file deleted from the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { readFile, mkdtemp, rm, readdir } from 'node:fs/promises';
import { gunzipSync } from 'node:zlib';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { rowText, until } from './page_watch.js';

const here = dirname(fileURLToPath(import.meta.url));
const site = process.env.DRAVAPP_SITE || join(here, '../../build-web/site');
const font = process.env.DRAVAPP_VGA_FONT || '/usr/share/consolefonts/default8x16.psf.gz';
const expectedFile = join(here, '../e2e/expected/vga_artist.APP');

// What the journey needs; under CI its absence is a failure, elsewhere a skip.
function missing() {
  const needs = [
    [site + '/dravapp.wasm', 'the web build (cmake --preset web && cmake --build --preset web)'],
    [join(here, 'node_modules/puppeteer-core'), 'puppeteer-core (npm ci in tests/browser)'],
    ['/usr/bin/chromium', 'chromium'],
    [font, 'console-data'],
  ];
  return needs.filter(([path]) => !existsSync(process.env.CHROMIUM && path === '/usr/bin/chromium' ? process.env.CHROMIUM : path)).map(([, what]) => what);
}

const lacking = missing();
if (lacking.length > 0 && process.env.CI === 'true') {
  test('the browser journey has what it needs', () => assert.fail('missing: ' + lacking.join(', ')));
}

// The PC's 16 colours on a VGA.
const kPalette = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];

// The page as a VGA draws it, 720x400 dots, each of the 400 lines shown on the rows of the
// 540 that fall to it. Returns 0xRRGGBB per pixel.
function renderVga(cells, glyphs) {
  const out = new Uint32Array(720 * 540);
  const lineOfRow = [];
  for (let line = 0; line < 400; ++line)
    for (let y = Math.floor((line * 540) / 400); y < Math.floor(((line + 1) * 540) / 400); ++y) lineOfRow[y] = line;
  for (let y = 0; y < 540; ++y) {
    const line = lineOfRow[y];
    const row = Math.floor(line / 16);
    for (let x = 0; x < 720; ++x) {
      const column = Math.floor(x / 9);
      const ch = cells.charCodeAt(2 * (row * 80 + column));
      const attr = cells.charCodeAt(2 * (row * 80 + column) + 1);
      const bits = glyphs[ch * 16 + (line % 16)];
      let dot = x % 9;
      if (dot === 8) dot = ch >= 0xc0 && ch <= 0xdf ? 7 : -1;
      const on = dot >= 0 && ((bits << dot) & 0x80) !== 0;
      out[y * 720 + x] = kPalette[on ? attr & 0x0f : (attr >> 4) & 0x07];
    }
  }
  return out;
}

async function fontGlyphs() {
  const psf = gunzipSync(await readFile(font));
  assert.equal(psf[0], 0x36);
  assert.equal(psf[1], 0x04);
  assert.equal(psf[3], 16);
  return psf.subarray(4, 4 + 256 * 16);
}

// Keys as the browser's input sends them: a keydown carrying its text, then a keyup.
const kNamed = {
  Enter: { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' },
  ArrowRight: { key: 'ArrowRight', code: 'ArrowRight', windowsVirtualKeyCode: 39 },
  ArrowLeft: { key: 'ArrowLeft', code: 'ArrowLeft', windowsVirtualKeyCode: 37 },
  ArrowUp: { key: 'ArrowUp', code: 'ArrowUp', windowsVirtualKeyCode: 38 },
  Space: { key: ' ', code: 'Space', windowsVirtualKeyCode: 32, text: ' ' },
  Escape: { key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 },
  'Alt+D': { key: 'd', code: 'KeyD', windowsVirtualKeyCode: 68, modifiers: 1 },
  'Ctrl+C': { key: 'c', code: 'KeyC', windowsVirtualKeyCode: 67, modifiers: 2 },
};

function codeOf(c) {
  if (/^[a-z]$/i.test(c)) return 'Key' + c.toUpperCase();
  if (/^[0-9]$/.test(c)) return 'Digit' + c;
  return { ' ': 'Space', ',': 'Comma', '.': 'Period', '@': 'Digit2', '-': 'Minus' }[c] || '';
}

async function press(cdp, name) {
  const k = kNamed[name];
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', ...k });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...k, text: undefined });
}

async function type(cdp, text) {
  for (const c of text) {
    const k = { key: c, code: codeOf(c), text: c, unmodifiedText: c };
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', ...k });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: c, code: k.code });
  }
}

const frames = (page) => page.evaluate(() => Module.dravappHost.log.frames);
const latest = async (page) => (await frames(page)).at(-1)?.cells || '';

test('a whole application in the browser', { skip: lacking.length > 0 && process.env.CI !== 'true' ? 'missing: ' + lacking.join(', ') : false }, async () => {
  if (lacking.length > 0) return;
  const { serve, launch } = await import('./harness.js');
  const server = await serve(site);
  const downloads = await mkdtemp(join(tmpdir(), 'dravapp-downloads-'));
  const chromium = await launch(downloads);
  const { page } = chromium;
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  try {
    await page.goto(server.url + '?frames');
    const cdp = await page.createCDPSession();

    // The title rises row by row, 25 steps, then holds 2 s under the menu.
    const menuText = '.: apply for dravlens tovask as an ansi artist :.';
    const log = await until('the menu', async () => {
      const all = await frames(page);
      return all.some((f) => rowText(f.cells, 25).includes(menuText)) ? all : null;
    });
    const menuAt = log.findIndex((f) => rowText(f.cells, 25).includes(menuText));
    assert.equal(menuAt, 25, 'the 25 reveal steps come before the menu');
    const title = log[24].cells;
    for (let step = 1; step <= 25; ++step) {
      const shown = log[step - 1].cells;
      for (let row = 1; row <= 25; ++row) {
        const expected = row >= 26 - step ? rowText(title, row - (25 - step)) : ' '.repeat(80);
        assert.equal(rowText(shown, row), expected, `step ${step} row ${row}`);
      }
    }
    // Waits never end early, so the steps and the hold take at least their time.
    assert.ok(log[24].t - log[0].t >= 24 * 50 - 25, 'the reveal takes its 24 intervals of 50 ms');
    assert.ok(log[25].t - log[24].t >= 2000 - 2, 'the title is held 2 s');

    // The screen as a VGA shows it: every pixel from the font and the palette.
    const glyphs = await fontGlyphs();
    const canvas = await page.$('#screen');
    const box = await canvas.boundingBox();
    assert.deepEqual([box.width, box.height], [720, 540]);
    const menuCells = log[25].cells;
    const shot = await page.evaluate(() => {
      const c = document.getElementById('screen');
      return Array.from(c.getContext('2d').getImageData(0, 0, 720, 540).data);
    });
    const screenshot = await page.screenshot({ clip: { x: box.x, y: box.y, width: 720, height: 540 }, encoding: 'base64' });
    const render = renderVga(menuCells, glyphs);
    let differ = 0;
    for (let i = 0; i < 720 * 540; ++i) {
      const rgb = (shot[4 * i] << 16) | (shot[4 * i + 1] << 8) | shot[4 * i + 2];
      if (rgb !== render[i]) ++differ;
    }
    assert.equal(differ, 0, 'pixels of the canvas that differ from the render');
    const png = await decodePng(page, screenshot);
    let shotDiffer = 0;
    for (let i = 0; i < 720 * 540; ++i) {
      const rgb = (png[4 * i] << 16) | (png[4 * i + 1] << 8) | png[4 * i + 2];
      if (rgb !== render[i]) ++shotDiffer;
    }
    assert.equal(shotDiffer, 0, 'pixels of the screenshot that differ from the render');

    // The menu: Right three times to the vga artist, Enter opens the form.
    for (let i = 0; i < 3; ++i) await press(cdp, 'ArrowRight');
    await until('the vga artist on the menu', async () => rowText(await latest(page), 25).includes('as a vga artist'));
    await press(cdp, 'Enter');
    await until('the form', async () => rowText(await latest(page), 1).includes("DRAVLEN'S TOVASK ANSI ARTIST APPLICATION FORM"));
    await until('the first field', async () => rowText(await latest(page), 3).includes('\xfa'.repeat(19)));

    // Every answer typed and accepted with Enter; the first name with a left click instead.
    const answers = ['Lord Nikké', 'Nils', '7 years', 'ACiD, iCE', 'none', 'PabloDraw', 'Somebody',
      'a', 'b', 'c', 'd', 'e', 'f', 'nils@example.org'];
    for (const [i, answer] of answers.entries()) {
      await type(cdp, answer);
      if (i === 1) {
        await page.mouse.click(box.x + 360, box.y + 270);
      } else {
        await press(cdp, 'Enter');
      }
    }
    await until('the key prompt', async () => rowText(await latest(page), 25).includes('a key'));
    await press(cdp, 'Space');
    await until('the menu again', async () => rowText(await latest(page), 25).includes('as a vga artist'));

    // The saved file is offered under the canvas; its download is what the terminal program writes.
    const link = await until('the download link', () => page.$('#files a.download'));
    assert.equal(await link.evaluate((a) => a.textContent), 'Lord Nik.APP');
    await link.click();
    const saved = join(downloads, 'Lord Nik.APP');
    await until('the download', async () => existsSync(saved) && !(await readdir(downloads)).some((f) => f.endsWith('.crdownload')));
    assert.deepEqual(await readFile(saved), await readFile(expectedFile));
    // The site as shipped names no address: no mail link, and the page says what to set.
    assert.equal(await page.$('#files a.send'), null);
    assert.equal(await page.$eval('#group-unset', (e) => e.hidden), false);
    assert.match(await page.$eval('#group-unset', (e) => e.textContent), /settings at the top of index\.html: "address"/);

    // Ctrl-C breaks off: the last screen stays, the page says how it ended.
    await press(cdp, 'Ctrl+C');
    await until('the end', () => page.evaluate(() => document.body.dataset.exitCode === '255'));
    assert.equal(await page.$eval('#end-message', (e) => e.textContent), '^C');
    assert.equal(await page.$eval('#end', (e) => e.hidden), false);

    // Started again, the folder is still there.
    await Promise.all([page.waitForNavigation(), page.click('#again')]);
    const kept = await until('the kept file', () => page.$('#files a.download'));
    assert.equal(await kept.evaluate((a) => a.textContent), 'Lord Nik.APP');

    // The same handle again onto a file made read-only: the run-time error ends the program,
    // its report under the last screen, and the file keeps what it held. On the way, Alt+D
    // empties a field and a right click leaves one as Escape does.
    await until('the menu', async () => rowText(await latest(page), 25).includes('as an ansi artist'));
    await page.evaluate(() => FS.chmod('/dravapp/Lord Nik.APP', 0o444));
    await press(cdp, 'Enter');
    await until('the first field', async () => rowText(await latest(page), 3).includes('\xfa'.repeat(19)));
    // The é comes composed, as an input method gives it: text with no keydown of its own.
    await type(cdp, 'Lord Nikk');
    await cdp.send('Input.insertText', { text: 'é' });
    await until('the composed letter', async () => rowText(await latest(page), 3).includes('Lord Nikk\x82'));
    await press(cdp, 'Enter');
    await until('the second field', async () => rowText(await latest(page), 4).includes('\xfa'.repeat(19)));
    await type(cdp, 'zzz');
    await until('the typed text', async () => rowText(await latest(page), 4).includes('zzz'));
    await press(cdp, 'Alt+D');
    await until('the emptied field', async () => !rowText(await latest(page), 4).includes('zzz'));
    await type(cdp, 'gone');
    await until('the typed text', async () => rowText(await latest(page), 4).includes('gone'));
    await page.mouse.click(box.x + 360, box.y + 270, { button: 'right' });
    await until('the third field', async () => rowText(await latest(page), 5).includes('\xfa'.repeat(19)));
    assert.ok(!rowText(await latest(page), 4).includes('gone'), 'a right click kept the typed text');
    // Moving the mouse to the left moves the field's cursor left, as in the terminal: the X
    // then overwrites the b.
    await type(cdp, 'ab');
    await until('the typed text', async () => rowText(await latest(page), 5).includes('ab'));
    await page.mouse.move(box.x + 320, box.y + 270);
    await type(cdp, 'X');
    await until('the cursor moved by the mouse', async () => rowText(await latest(page), 5).includes(': aX\xfa'));
    // Up beeps in a field: the speaker's 500 Hz square wave.
    await page.evaluate(() => {
      window.tones = [];
      const start = OscillatorNode.prototype.start;
      OscillatorNode.prototype.start = function (...when) {
        window.tones.push(this.type + ' ' + this.frequency.value);
        return start.apply(this, when);
      };
    });
    await press(cdp, 'ArrowUp');
    await until('the beep', () => page.evaluate(() => window.tones.includes('square 500')));
    for (let i = 0; i < 12; ++i) await press(cdp, 'Escape');
    await until('the run-time error', () => page.evaluate(() => document.body.dataset.exitCode === '5'));
    assert.match(await page.$eval('#end-message', (e) => e.textContent), /^Runtime error 5 at [0-9A-F]{4}:[0-9A-F]{4}\.$/);
    const after = await page.evaluate(() => Array.from(FS.readFile('/dravapp/Lord Nik.APP')));
    assert.deepEqual(Buffer.from(after), await readFile(expectedFile));

    // Deleted from the list, the file is gone from the folder, and stays gone.
    page.once('dialog', (dialog) => dialog.accept());
    await page.click('#files button.delete');
    await until('the list emptied', async () => (await page.$('#files a.download')) === null);
    await Promise.all([page.waitForNavigation(), page.click('#again')]);
    await until('the menu', async () => rowText(await latest(page), 25).includes('as an ansi artist'));
    assert.equal(await page.$('#files a.download'), null);
    assert.deepEqual(await page.evaluate(() => FS.readdir('/dravapp')), ['.', '..']);
    assert.deepEqual(errors, []);
  } finally {
    await chromium.close();
    await server.close();
    await rm(downloads, { recursive: true, force: true });
  }
});

// Code page 437's glyphs for 80h-FFh, from IBM's table, to read the file as the test expects it.
const kCp437High =
  'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
  '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
const cp437 = (bytes) => Array.from(bytes, (b) => (b < 0x80 ? String.fromCharCode(b) : kCp437High[b - 0x80])).join('');

// The parts of a mailto: link, each decoded.
function mailLink(href) {
  const [address, query] = href.replace(/^mailto:/, '').split('?');
  const parts = { address: decodeURIComponent(address) };
  for (const pair of query.split('&')) {
    const [name, value] = pair.split('=');
    parts[name] = decodeURIComponent(value);
  }
  return parts;
}

test('an application sent to the group by mail', { skip: lacking.length > 0 && process.env.CI !== 'true' ? 'missing: ' + lacking.join(', ') : false }, async () => {
  if (lacking.length > 0) return;
  const { serve, launch } = await import('./harness.js');
  const server = await serve(site);
  const chromium = await launch();
  const { page } = chromium;
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  try {
    // Settings from the page's address are text: no markup, no script, no second recipient.
    const hostile = '<img src=x onerror="window.hacked=1">';
    await page.goto(server.url + '?address=' + encodeURIComponent('a@b.org?cc=c@d.org') + '&where=' + encodeURIComponent(hostile));
    await until('the page', () => page.$eval('#group-unset', (e) => !e.hidden));
    assert.equal(await page.$eval('#group-where', (e) => e.textContent), hostile);
    assert.equal(await page.$('#group img'), null);
    assert.match(await page.$eval('#group-unset', (e) => e.textContent), /^The address "a@b.org\?cc=c@d.org" is not a mail address\. /);

    await page.goto(server.url + '?frames&address=apply%40example.org&where=' + encodeURIComponent('Mail it to us.'));
    const cdp = await page.createCDPSession();
    assert.equal(await page.$eval('#group-where', (e) => e.textContent), 'Mail it to us.');
    assert.equal(await page.$eval('#group-unset', (e) => e.hidden), true);
    await until('the menu', async () => rowText(await latest(page), 25).includes('as an ansi artist'));
    for (let i = 0; i < 4; ++i) await press(cdp, 'ArrowRight');
    await until('other on the menu', async () => !rowText(await latest(page), 25).includes('as an ansi artist'));
    await press(cdp, 'Enter');
    await until('the first field', async () => rowText(await latest(page), 3).includes('\xfa'.repeat(19)));
    const comment = 'Kapellet spelar på Åre ½ timme, kör ñ ü ö ä: a long answer that fills the line.';
    const answers = ['Åke Ärlig', 'Åke', 'none', 'none', 'ake@example.org', comment.slice(0, 76), 'two', '', '', '', 'six'];
    for (const answer of answers) {
      await type(cdp, answer);
      await press(cdp, 'Enter');
    }
    await until('the key prompt', async () => rowText(await latest(page), 25).includes('a key'));
    await press(cdp, 'Space');

    // The link's body is the file's text, byte for byte once read as code page 437.
    const send = await until('the mail link', () => page.$('#files a.send'));
    const name = 'Åke Ärli.APP';
    const bytes = Buffer.from(await page.evaluate((n) => Array.from(FS.readFile('/dravapp/' + n)), name));
    assert.ok(bytes.includes(Buffer.from([0x8f, 0x6b, 0x65, 0x20, 0x8e])), 'the handle in code page 437');
    const mail = mailLink(await send.evaluate((a) => a.href));
    assert.equal(mail.address, 'apply@example.org');
    assert.equal(mail.subject, 'dravapp application: Åke Ärlig (other)');
    assert.equal(mail.body, cp437(bytes));
    assert.ok(mail.body.includes(' - ' + comment.slice(0, 76) + '\r\n'));

    // Applied twice over, it is too long for a link: the page says to attach the download.
    await page.evaluate((n) => {
      const once = FS.readFile('/dravapp/' + n);
      const twice = new Uint8Array(once.length * 2 + 4);
      twice.set(once);
      twice.set([13, 10, 13, 10], once.length);
      twice.set(once, once.length + 4);
      FS.writeFile('/dravapp/twice.APP', twice);
    }, name);
    await press(cdp, 'ArrowLeft');
    const long = await until('the second file', async () => {
      for (const item of await page.$$('#files li')) if (await item.evaluate((li) => li.textContent.startsWith('twice'))) return item;
      return null;
    });
    assert.match(await long.evaluate((li) => li.textContent), /^twice\.APP .* too long for a mail link: download it and attach the file/);
    const longMail = mailLink(await long.$eval('a.send', (a) => a.href));
    assert.equal(longMail.subject, 'dravapp application: Åke Ärlig (other)');
    assert.equal(longMail.body, 'My application is attached: twice.APP.\r\n');
    assert.equal(await page.evaluate(() => window.hacked), undefined);
    assert.deepEqual(errors, []);
  } finally {
    await chromium.close();
    await server.close();
  }
});

// A PNG's RGBA pixels, decoded by the browser itself.
async function decodePng(page, base64) {
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + data;
    await image.decode();
    const c = document.createElement('canvas');
    c.width = image.width;
    c.height = image.height;
    const context = c.getContext('2d');
    context.drawImage(image, 0, 0);
    return Array.from(context.getImageData(0, 0, c.width, c.height).data);
  }, base64);
}
