// What the browser journeys share for reading the program's screen: a row of a frame's cells
// as text, and a wait for something to show, with a time limit.
import assert from 'node:assert/strict';

const kLimit_ms = 20000;

// Row `row` (1-25) of a frame's cells, one character a column.
export function rowText(cells, row) {
  let text = '';
  for (let c = 0; c < 80; ++c) text += cells[2 * ((row - 1) * 80 + c)];
  return text;
}

// The first true value of `f`, asked every 25 ms; a failure naming `what` past the limit.
export async function until(what, f) {
  const deadline = Date.now() + kLimit_ms;
  for (;;) {
    const value = await f();
    if (value) return value;
    if (Date.now() > deadline) assert.fail('timed out waiting for ' + what);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}
