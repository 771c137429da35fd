// The web version's figures, in headless Chromium against the built site served from
// 127.0.0.1: what a browser downloads (gzipped), navigation to the first frame and to the menu,
// the reveal's steps and the hold, and CPU at the menu and in a field with the cursor blinking.
//
//   node bench/browser_bench.js [--site build-web/site] [--loads 5] [--idle-seconds 10] [--json out.json]
//
// Prints a Markdown table. Needs tests/browser's node modules (npm ci there) and chromium.
import { readFile, readdir, writeFile } from 'node:fs/promises';
import { gzipSync } from 'node:zlib';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const { serve, launch } = await import(join(here, '../tests/browser/harness.js'));

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, arg, i, all) => (arg.startsWith('--') ? [...pairs, [arg.slice(2), all[i + 1]]] : pairs), []),
);
const site = args.site || join(here, '../build-web/site');
const loads = Number(args.loads || 5);
const idleSeconds = Number(args['idle-seconds'] || 30);

const kMenu = '.: apply for dravlens tovask as an ansi artist :.';
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function rowText(cells, row) {
  let text = '';
  for (let c = 0; c < 80; ++c) text += cells[2 * ((row - 1) * 80 + c)];
  return text;
}

function stats(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mean = values.reduce((a, b) => a + b, 0) / values.length;
  return { n: values.length, min: sorted[0], max: sorted.at(-1), mean, median: sorted[Math.floor(sorted.length / 2)] };
}

async function waitFor(page, f, limitMs = 20000) {
  const deadline = Date.now() + limitMs;
  while (Date.now() < deadline) {
    if (await page.evaluate(f)) return;
    await sleep(20);
  }
  throw new Error('timed out');
}

// CPU seconds of the browser's processes (all of them, renderer, GPU and browser), from /proc.
async function processCpuSeconds(rootPid) {
  const tick = 100;  // USER_HZ
  const stats = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = await readFile(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      stats.set(Number(entry), { ppid: Number(fields[1]), cpu: (Number(fields[11]) + Number(fields[12])) / tick });
    } catch {
      // gone meanwhile
    }
  }
  let total = 0;
  const inTree = (pid) => {
    for (let p = pid; p > 1; p = stats.get(p)?.ppid ?? 0) if (p === rootPid) return true;
    return false;
  };
  for (const [pid, s] of stats) if (inTree(pid)) total += s.cpu;
  return total;
}

// The page's main thread busy time (CDP's TaskDuration) and the processes' CPU over `seconds`,
// in windows of 5 s: the median window and the busiest (the browser's own collecting and
// tidying after page loads comes in bursts).
async function cpuOver(page, cdp, rootPid, seconds) {
  const metric = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const page_pct = [];
  const processes_pct = [];
  for (let window = 0; window < Math.max(1, Math.round(seconds / 5)); ++window) {
    const task0 = await metric();
    const proc0 = await processCpuSeconds(rootPid);
    const t0 = performance.now();
    await sleep(5000);
    const wall = (performance.now() - t0) / 1000;
    page_pct.push(((await metric()) - task0) / wall * 100);
    processes_pct.push(((await processCpuSeconds(rootPid)) - proc0) / wall * 100);
  }
  return { page: stats(page_pct), processes: stats(processes_pct) };
}

const sizes = {};
for (const name of await readdir(site)) sizes[name] = gzipSync(await readFile(join(site, name)), { level: 9 }).length;
const downloadBytes = Object.values(sizes).reduce((a, b) => a + b, 0);

const server = await serve(site);
const firstFrames = [];
const menus = [];
const steps = [];
const holds = [];
const drawCosts = [];
const cpu = {};
// One browser, as a visitor has it running: a first navigation to the server warms its
// renderer for the origin; then each load is a fresh navigation to the page, fetched anew.
const chromium = await launch();
const { page } = chromium;
try {
  await page.goto(server.url + 'warm-up');
  for (let load = 0; load < loads; ++load) {
    await page.goto(server.url + '?frames');
    await waitFor(page, () =>
      Module.dravappHost.log.frames.some((f) => {
        let row25 = '';
        for (let i = 2 * 80 * 24; i < f.cells.length; i += 2) row25 += f.cells[i];
        return row25.includes('as an ansi artist');
      }));
    const log = await page.evaluate(() => Module.dravappHost.log);
    const menuAt = log.frames.findIndex((f) => rowText(f.cells, 25).includes(kMenu));
    firstFrames.push(log.firstFrame);
    menus.push(log.frames[menuAt].t);
    for (let i = 1; i < menuAt; ++i) steps.push(log.frames[i].t - log.frames[i - 1].t);
    holds.push(log.frames[menuAt].t - log.frames[menuAt - 1].t);
    for (const f of log.frames.slice(1, menuAt)) drawCosts.push(f.t - f.woke);
  }

  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  const pid = chromium.browser.process().pid;
  await sleep(5000);  // the pages before this one are let go of first
  cpu.menu = await cpuOver(page, cdp, pid, idleSeconds);
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13 });
  await waitFor(page, () => {
    // The first field's middle dots on row 3: the form is waiting in it.
    const cells = Module.dravappHost.log.frames.at(-1).cells;
    let dots = 0;
    for (let i = 2 * 160; i < 3 * 160; i += 2) if (cells.charCodeAt(i) === 0xfa) ++dots;
    return dots >= 19;
  });
  await sleep(500);
  cpu.field = await cpuOver(page, cdp, pid, idleSeconds);
  // The page alone, with nothing of the program in it, for the processes' own share.
  await page.goto('about:blank');
  await sleep(500);
  cpu.blank = await cpuOver(page, cdp, pid, idleSeconds);
} finally {
  await chromium.close();
}
await server.close();

const results = {
  download_bytes_gzip: downloadBytes,
  files_gzip: sizes,
  first_frame_ms: stats(firstFrames),
  menu_ms: stats(menus),
  step_ms: stats(steps),
  step_deviation_ms: Math.max(...steps.map((s) => Math.abs(s - 50))),
  hold_ms: stats(holds),
  draw_cost_ms: stats(drawCosts),
  cpu,
};
if (args.json) await writeFile(args.json, JSON.stringify({ ...results, steps, holds }, null, 2));

const f = (x, d = 1) => x.toFixed(d);
const kB = (b) => f(b / 1000) + ' kB';
console.log(`| figure | web version | DOS program in a DOS emulator for the browser | goal |
|---|---|---|---|
| all a browser downloads, gzipped | ${kB(downloadBytes)} (${Object.entries(sizes).map(([n, b]) => `${n} ${kB(b)}`).join(', ')}) | about 650 kB, the emulator alone, before the program and its disk image | <= 70 kB |
| navigation to the first frame (local server) | median ${f(results.first_frame_ms.median)} ms (${f(results.first_frame_ms.min)}-${f(results.first_frame_ms.max)}, ${loads} loads; the first a first visit) | | <= 150 ms |
| navigation to the menu | median ${f(results.menu_ms.median)} ms | | |
| reveal step interval | mean ${f(results.step_ms.mean, 2)} ms, ${f(results.step_ms.min)}-${f(results.step_ms.max)} (${results.step_ms.n} steps) | | 50 +- 2 ms |
| hold: last step to the menu (50 ms step + 2000 ms) | mean ${f(results.hold_ms.mean)} ms, ${f(results.hold_ms.min)}-${f(results.hold_ms.max)} | | 2050 +- 5 ms |
| drawing a reveal step (wake to pixels on the canvas) | median ${f(results.draw_cost_ms.median, 2)} ms, at most ${f(results.draw_cost_ms.max, 2)} | | not added to the steps |
| CPU at the menu: page main thread / all browser processes (median 5 s window; busiest) | ${f(cpu.menu.page.median, 3)} % / ${f(cpu.menu.processes.median, 2)} % (${f(cpu.menu.page.max, 3)} % / ${f(cpu.menu.processes.max, 2)} %) | a CPU that never sleeps | 0 % |
| CPU in a field, cursor blinking: page / all processes | ${f(cpu.field.page.median, 3)} % / ${f(cpu.field.processes.median, 2)} % (${f(cpu.field.page.max, 3)} % / ${f(cpu.field.processes.max, 2)} %) | | <= 0.2 % |
| CPU on about:blank, the browser's own share: page / all processes | ${f(cpu.blank.page.median, 3)} % / ${f(cpu.blank.processes.median, 2)} % (${f(cpu.blank.page.max, 3)} % / ${f(cpu.blank.processes.max, 2)} %) | | |`);
