// The web version on a phone, held upright (390x844) and sideways (844x390), with touch: the
// screen fits with nothing cut off, the on-screen keys stand under or beside it, the menu moves
// with the on-screen arrows, a handle is typed through the phone's keyboard (the textarea), a
// field is left with the on-screen Escape and another with a long press, one accepted with a
// tap, a held Backspace repeats, the file is saved and listed, and Escape at the menu reaches
// the closing screen. The accessibility tree names the keys and the field being edited, and the
// screen's text stands in the page. Upright, the page opens again without a network, and the
// whole site comes to at most 70,000 bytes gzipped. The browser's find and copy reach the
// screen's text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { rowText, until } from './page_watch.js';

const here = dirname(fileURLToPath(import.meta.url));
const site = process.env.DRAVAPP_SITE || join(here, '../../build-web/site');
const kSiteBudget_bytes = 70000;

const lacking = [
  [site + '/dravapp.wasm', 'the web build (cmake --preset web && cmake --build --preset web)'],
  [join(here, 'node_modules/puppeteer-core'), 'puppeteer-core (npm ci in tests/browser)'],
  [process.env.CHROMIUM || '/usr/bin/chromium', 'chromium'],
].filter(([path]) => !existsSync(path)).map(([, what]) => what);
if (lacking.length > 0 && process.env.CI === 'true') {
  test('the phone journeys have what they need', () => assert.fail('missing: ' + lacking.join(', ')));
}
const skip = lacking.length > 0 && process.env.CI !== 'true' ? 'missing: ' + lacking.join(', ') : false;

const latest = async (page) => (await page.evaluate(() => Module.dravappHost.log.frames.at(-1)?.cells)) || '';
const row = async (page, r) => rowText(await latest(page), r);

async function centre(page, selector) {
  const box = await (await page.$(selector)).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// A finger on an on-screen key, or on the screen, for a moment or for `hold_ms`.
async function tap(page, selector) {
  const at = await centre(page, selector);
  await page.touchscreen.tap(at.x, at.y);
}
async function touchFor(page, selector, until_) {
  const at = await centre(page, selector);
  await page.touchscreen.touchStart(at.x, at.y);
  await until_();
  await page.touchscreen.touchEnd();
}
const key = (name) => `#touch-keys button[data-key="${name}"]`;

// The accessibility tree's nodes as Chromium gives them to assistive technology.
async function axNodes(cdp) {
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  return nodes.filter((n) => !n.ignored).map((n) => ({ role: n.role?.value, name: n.name?.value || '' }));
}

const kField = '\xfa'.repeat(19);
const kOrientations = [
  { name: 'upright', width: 390, height: 844 },
  { name: 'sideways', width: 844, height: 390 },
];

for (const view of kOrientations) {
  test(`the page on a phone held ${view.name}`, { skip }, async () => {
    if (skip) return;
    const { serve, launch } = await import('./harness.js');
    const server = await serve(site);
    const chromium = await launch();
    const { page } = chromium;
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    try {
      await page.setViewport({ width: view.width, height: view.height, isMobile: true, hasTouch: true, deviceScaleFactor: 1 });
      await page.goto(server.url + '?frames');
      const cdp = await page.createCDPSession();
      await until('the menu', async () => (await row(page, 25)).includes('as an ansi artist'));

      // The 4:3 screen and the keys, all inside the window, with no sideways scroll.
      const screen = await (await page.$('#screen')).boundingBox();
      assert.ok(screen.x >= 0 && screen.y >= 0, 'the screen starts inside the window');
      assert.ok(screen.x + screen.width <= view.width && screen.y + screen.height <= view.height, 'the screen ends inside it');
      assert.ok(Math.abs(screen.width / screen.height - 4 / 3) < 0.01, 'the screen is 4:3');
      assert.ok(screen.width >= view.width / 2 || screen.height >= view.height * 0.9, 'the screen takes the room there is');
      assert.equal(await page.evaluate(() => document.documentElement.scrollWidth <= document.documentElement.clientWidth), true);
      assert.equal(await page.$eval('#touch-keys', (e) => e.hidden), false);
      for (const button of await page.$$('#touch-keys button')) {
        const box = await button.boundingBox();
        assert.ok(box.width >= 44 && box.height >= 44, 'each key is at least 44 px');
        assert.ok(box.x >= 0 && box.x + box.width <= view.width && box.y + box.height <= view.height, 'each key is inside the window');
        if (view.width < view.height) assert.ok(box.y >= screen.y + screen.height, 'upright, the keys are under the screen');
        else assert.ok(box.x >= screen.x + screen.width, 'sideways, the keys are beside the screen');
      }

      // Every key is named for assistive technology; the screen's text stands in the page.
      const named = (await axNodes(cdp)).filter((n) => n.role === 'button').map((n) => n.name);
      for (const name of ['Escape', 'left', 'right', 'up', 'down', 'Home', 'End', 'Insert', 'Delete', 'Backspace', 'Enter', 'Alt+D'])
        assert.ok(named.includes(name), 'a key named ' + name);
      assert.match(await page.$eval('#screen-text', (e) => e.textContent), /apply for dravlens tovask as an ansi artist/);
      // The browser's find finds it, and a copy of the page holds it.
      assert.equal(await page.evaluate(() => window.find('apply for dravlens tovask as an ansi artist', false, false, true)), true, 'found');
      const copied = await page.evaluate(() => {
        getSelection().selectAllChildren(document.body);
        const text = getSelection().toString();
        getSelection().removeAllRanges();
        return text;
      });
      assert.match(copied, /apply for dravlens tovask as an ansi artist/);

      // The menu moved with the on-screen arrows; a tap on the screen brings up the keyboard.
      for (let i = 0; i < 3; ++i) await tap(page, key('ArrowRight'));
      await until('the vga artist on the menu', async () => (await row(page, 25)).includes('as a vga artist'));
      await tap(page, key('ArrowLeft'));
      await until('the rip artist on the menu', async () => (await row(page, 25)).includes('as a rip artist'));
      await until('the status line read out', () => page.$eval('#spoken', (e) => e.textContent.includes('as a rip artist')));
      await tap(page, key('ArrowRight'));
      await until('the vga artist again', async () => (await row(page, 25)).includes('as a vga artist'));
      await tap(page, '#screen');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'keys');
      await tap(page, key('Enter'));
      await until('the first field', async () => (await row(page, 3)).includes(kField));

      // The handle typed through the phone's keyboard, accepted with a tap on the screen.
      await page.focus('#keys');
      await cdp.send('Input.insertText', { text: 'Lord Nikk' });
      await cdp.send('Input.insertText', { text: 'é' });
      await until('the handle', async () => (await row(page, 3)).includes('Lord Nikk\x82'));
      await tap(page, '#screen');
      await until('the second field', async () => (await row(page, 4)).includes(kField));
      // The field being edited is named in the accessibility tree, and read out.
      await until('the field named', async () =>
        (await axNodes(cdp)).find((n) => n.role === 'textbox' && n.name.startsWith('FIRST NAME (OPTIONAL) :')));
      await until('the field read out', () => page.$eval('#spoken', (e) => e.textContent.includes('FIRST NAME (OPTIONAL) :')));

      // Typed, then left with the on-screen Escape: the field keeps what it had (nothing).
      await cdp.send('Input.insertText', { text: 'zzz' });
      await until('the typed text', async () => (await row(page, 4)).includes('zzz'));
      await tap(page, key('Escape'));
      await until('the third field', async () => (await row(page, 5)).includes(kField));
      assert.ok(!(await row(page, 4)).includes('zzz'), 'Escape kept the typed text');

      // A held Backspace repeats as a keyboard's does, until the field is empty.
      await cdp.send('Input.insertText', { text: 'abcdefgh' });
      await until('the typed text', async () => (await row(page, 5)).includes('abcdefgh'));
      await touchFor(page, key('Backspace'), () => until('the field emptied by a held key', async () => (await row(page, 5)).includes(': ' + kField)));
      await cdp.send('Input.insertText', { text: '7 years' });
      await tap(page, key('Enter'));
      await until('the fourth field', async () => (await row(page, 6)).includes(kField));
      assert.match(await row(page, 5), /: 7 years\xfa/);

      // A long press leaves a field as the right button does, once, however long the finger stays
      // (a held button would leave one field after another).
      await cdp.send('Input.insertText', { text: 'gone' });
      await until('the typed text', async () => (await row(page, 6)).includes('gone'));
      await touchFor(page, '#screen', async () => {
        await until('the fifth field', async () => (await row(page, 7)).includes(kField));
        await new Promise((resolve) => setTimeout(resolve, 1000));
      });
      assert.ok(!(await row(page, 6)).includes('gone'), 'a long press kept the typed text');
      assert.ok(!(await row(page, 8)).includes(kField), 'one long press left one field');

      // The other fields with the on-screen Enter, then any key at the prompt.
      await until('the key prompt', async () => {
        if ((await row(page, 25)).includes('a key')) return true;
        await tap(page, key('Enter'));
        await new Promise((resolve) => setTimeout(resolve, 50));
        return false;
      });
      await until('the key prompt read out', () => page.$eval('#spoken', (e) => e.textContent.includes('press a key')));
      if (view.width < view.height && process.env.DRAVAPP_PHONE_SHOT) {
        await page.screenshot({ path: process.env.DRAVAPP_PHONE_SHOT });
      }
      await tap(page, key('Home'));
      await until('the menu again', async () => (await row(page, 25)).includes('as a vga artist'));
      const saved = await until('the file listed', () => page.$('#files a.download'));
      assert.equal(await saved.evaluate((a) => a.textContent), 'Lord Nik.APP');
      const text = await page.evaluate(() => String.fromCharCode(...FS.readFile('/dravapp/Lord Nik.APP')));
      assert.ok(text.includes('Lord Nikk\x82'), 'the handle in the file');
      assert.ok(text.includes('7 years'), 'the third answer in the file');

      // Escape at the menu: the closing screen, read out, and the program's end.
      await tap(page, key('Escape'));
      await until('the end', () => page.evaluate(() => document.body.dataset.exitCode === '0'));
      await until('the closing read out', () => page.$eval('#spoken', (e) => e.textContent.includes('Gimme more')));

      if (view.width < view.height) {
        // Everything the browser downloaded, gzipped, within the site's budget.
        const total = [...server.sent.values()].reduce((a, b) => a + b, 0);
        assert.ok(server.sent.has('/icon.svg') && server.sent.has('/sw.js'), 'the icon and the service worker were fetched');
        assert.ok(total <= kSiteBudget_bytes, `the site is ${total} bytes gzipped`);
        // Kept by the service worker, the page opens again without a network.
        await page.evaluate(() => navigator.serviceWorker.ready);
        await page.setOfflineMode(true);
        await page.reload();
        await until('the menu offline', async () => (await row(page, 25)).includes('as an ansi artist'));
        // Each file kept once, not once for each query the page was opened with.
        const kept = await page.evaluate(async () => (await (await caches.open('dravapp')).keys()).map((r) => r.url));
        assert.deepEqual(kept.filter((url) => url.includes('?')), [], 'kept without their queries');
        await page.setOfflineMode(false);
      }
      assert.deepEqual(errors, []);
    } finally {
      await chromium.close();
      await server.close();
    }
  });
}
