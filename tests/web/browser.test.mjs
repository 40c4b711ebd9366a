// The web build (build/web/, from scripts/web) played in headless Chromium from a server on
// 127.0.0.1. The page tells what the game does on its console, one JSON line an event, as the
// simulator prints them; these tests read those lines and the pictures the page shows.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';
import { PNG } from 'pngjs';

import { serve } from '../../web/serve.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const WEB = process.env.NK_WEB_DIR || path.join(ROOT, 'build/web');
// Generous: swiftshader draws every frame on the CPU, on a busy CI machine.
const PATIENCE_MS = 120_000;

let server;
let browser;
let base;

before(async () => {
  server = await serve(WEB, 0, {
    '/examples/': path.join(ROOT, 'docs/examples'),
    '/scripts/': path.join(ROOT, 'tests/web/scripts'),
  });
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--autoplay-policy=user-gesture-required'],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// Opens the page at `query` and keeps its console lines (JSON ones parsed) as they come.
async function open(context, query) {
  const page = await context.newPage();
  const log = { page, lines: [] };
  page.on('console', (m) => log.lines.push(line(m.text())));
  page.on('pageerror', (e) => log.lines.push({ text: `page error: ${e.message} ${e.stack}`, json: null }));
  await page.goto(base + query);
  return log;
}

function line(text) {
  try {
    return { text, json: JSON.parse(text) };
  } catch {
    return { text, json: null };
  }
}

// The first console line from index `from` on whose JSON satisfies `wanted`.
async function waitFor(log, what, wanted, from = 0) {
  const start = Date.now();
  for (;;) {
    const i = log.lines.findIndex((l, k) => k >= from && l.json !== null && wanted(l.json));
    if (i >= 0) return { at: i, json: log.lines[i].json };
    const failure = log.lines.find((l) => l.text.startsWith('page error:'));
    if (failure || Date.now() - start > PATIENCE_MS) {
      const tail = log.lines.slice(-15).map((l) => '  ' + l.text).join('\n');
      throw new Error(`${failure ? failure.text : 'no ' + what} ; the console's last lines:\n${tail}`);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
}

const ended = (log) => waitFor(log, 'end of the script', (j) => 'end' in j);

// The last line of a simulator example: where the simulator's run of that script ended.
function simulatorEnd(example) {
  const lines = readFileSync(path.join(ROOT, 'docs/examples', example), 'utf8').trim().split('\n');
  return JSON.parse(lines[lines.length - 1]).end;
}

// Share of the pixels in the box (fractions of the picture) within `tolerance` of `hex`.
function share(png, box, hex, tolerance) {
  const want = [1, 3, 5].map((k) => parseInt(hex.slice(k, k + 2), 16));
  const [x0, y0, x1, y1] = [box[0] * png.width, box[1] * png.height, box[2] * png.width, box[3] * png.height].map(
    Math.round,
  );
  let hits = 0;
  for (let y = y0; y < y1; ++y)
    for (let x = x0; x < x1; ++x) {
      const p = (y * png.width + x) * 4;
      if (want.every((c, k) => Math.abs(png.data[p + k] - c) <= tolerance)) ++hits;
    }
  return hits / ((x1 - x0) * (y1 - y0));
}

test('a first visit shows the start scene with its title in its colours where the title stands', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const log = await open(context, '?script=scripts/start.json');
  const { json } = await ended(log);
  // A fresh browser has no saves: the start scene, as on a first run of the desktop game.
  assert.equal(json.end.scene.name, 'Starting');
  assert.equal(json.end.settings.begin, 1);
  const png = PNG.sync.read(await log.page.screenshot());
  assert.equal(png.width, 1280);

  const title = [0.37, 0.02, 0.63, 0.115];  // "NAGEKIRI", top centre
  const sky = [0.1, 0.02, 0.3, 0.115];  // the same band, left of it
  const [fill, outline] = ['#fbf4e2', '#2e1f1a'];
  assert.ok(share(png, title, fill, 16) > 0.15, `title fill ${share(png, title, fill, 16)}`);
  assert.ok(share(png, title, outline, 24) > 0.05, `title outline ${share(png, title, outline, 24)}`);
  assert.ok(share(png, sky, fill, 16) < 0.01, `title fill in the sky ${share(png, sky, fill, 16)}`);
  assert.ok(share(png, sky, outline, 24) < 0.01, `title outline in the sky ${share(png, sky, outline, 24)}`);
  const colours = new Set();
  for (let p = 0; p < png.data.length; p += 4 * 97) colours.add(png.data.readUInt32BE(p));
  assert.ok(colours.size > 200, `only ${colours.size} colours: a blank or broken picture`);
  await context.close();
});

test('a scripted throw in level 1 ends where the simulator ends', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const log = await open(context, '?script=examples/levels/01/katana.json');
  const { json } = await ended(log);
  assert.deepEqual(json.end, simulatorEnd('levels/01/katana.out'));
  assert.ok(log.lines.some((l) => l.json?.sound?.object === 'Whoosh'), 'no throw was heard');
  await context.close();
});

test('progress saved at the end of a block is there after a reload', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const log = await open(context, '?script=examples/levels/05/katana.json');
  const { json } = await ended(log);
  assert.deepEqual(json.end, simulatorEnd('levels/05/katana.out'));
  const saved = json.end.settings.level;
  // Stored in the browser after the block's save, not only in the page's memory.
  const save = log.lines.findLastIndex((l) => l.json?.save);
  assert.ok(save >= 0, 'the block end saved nothing');
  await waitFor(log, 'storing of the save', (j) => j.stored === 'saves', save);

  log.lines.length = 0;
  await log.page.goto(base);
  // The start scene sends a returning player on to the saved level.
  const { json: scene } = await waitFor(log, `a load of level ${saved}`, (j) => j.scene && j.scene.number !== 0);
  assert.equal(scene.scene.number, saved);
  await context.close();
});

test('a preference changed on the settings panel is there after a reload', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const log = await open(context, '?script=scripts/music_down.json');
  await ended(log);
  const clicked = log.lines.findLastIndex((l) => l.json?.sound?.object === 'Click');
  assert.ok(clicked >= 0, 'the panel\'s buttons were not pressed');
  await waitFor(log, 'storing of the preferences', (j) => j.stored === 'saves', clicked);
  const kept = () =>
    log.page.evaluate(() => JSON.parse(FS.readFile('/libsdl/nagekiri/preferences.json', { encoding: 'utf8' })).values);
  assert.equal((await kept()).music_volume, 8);

  // Read back from the browser's storage: one step down from what was kept is 7, not 9.
  log.lines.length = 0;
  await log.page.goto(base + '?script=scripts/music_down_once.json');
  await ended(log);
  const again = log.lines.findLastIndex((l) => l.json?.sound?.object === 'Click');
  await waitFor(log, 'storing of the preferences', (j) => j.stored === 'saves', again);
  assert.equal((await kept()).music_volume, 7);
  await context.close();
});

// Level 1 after the script's 30 frames waits for a first tap; the test plays on with the
// pointer of `context`, through `press` (a tap at a point) and `drag` (from, to).
async function playLevel1(context, press, drag) {
  const log = await open(context, '?script=scripts/level1_waiting.json');
  await ended(log);
  const page = log.page;
  const audio = () => page.evaluate(() => Module.SDL2?.audioContext?.state ?? 'none');
  // Headless Chromium lets sound start without a gesture; a phone's browser holds it as here.
  await page.evaluate(() => Module.SDL2.audioContext.suspend());
  assert.equal(await audio(), 'suspended');
  const { width, height } = page.viewportSize();
  let from = log.lines.length;
  await press(page, width / 2, height / 2);
  await waitFor(log, 'the start of play', (j) => j.animation?.object === 'Tap To Start' && j.animation.state === 'Play', from);
  // The first gesture lets the page's sound start.
  for (let i = 0; i < 40 && (await audio()) !== 'running'; ++i) await page.waitForTimeout(50);
  assert.equal(await audio(), 'running');
  from = log.lines.length;
  await drag(page, [width * 0.2, height * 0.65], [width * 0.4, height * 0.4]);
  await waitFor(log, 'a throw', (j) => j.sound?.object === 'Whoosh', from);
  return page;
}

const steps = (from, to, n) =>
  Array.from({ length: n }, (_, k) => [from[0] + ((to[0] - from[0]) * (k + 1)) / n, from[1] + ((to[1] - from[1]) * (k + 1)) / n]);

test('the mouse starts level 1 and throws', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  await playLevel1(
    context,
    (page, x, y) => page.mouse.click(x, y),
    async (page, from, to) => {
      await page.mouse.move(...from);
      await page.mouse.down();
      for (const p of steps(from, to, 6)) {
        await page.mouse.move(...p);
        await page.waitForTimeout(20);
      }
      await page.mouse.up();
    },
  );
  await context.close();
});

test('a finger on a high-density touch screen starts level 1 and throws', async () => {
  const context = await browser.newContext({
    viewport: { width: 800, height: 450 },
    deviceScaleFactor: 2,
    hasTouch: true,
    isMobile: true,
  });
  const page = await playLevel1(
    context,
    (page, x, y) => page.touchscreen.tap(x, y),
    async (page, from, to) => {
      const cdp = await page.context().newCDPSession(page);
      const touch = (type, p) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: p ? [{ x: p[0], y: p[1] }] : [] });
      await touch('touchStart', from);
      for (const p of steps(from, to, 6)) {
        await page.waitForTimeout(20);
        await touch('touchMove', p);
      }
      await touch('touchEnd');
    },
  );
  // Drawn at the screen's real pixels, not stretched from the page's.
  const canvas = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return [c.width, c.height, c.clientWidth, c.clientHeight];
  });
  assert.deepEqual(canvas, [1600, 900, 800, 450]);
  await context.close();
});

test('while the page has lost focus the game stands still, and the time away is not game time', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const log = await open(context, '?script=scripts/level1_waiting.json');
  const { json } = await ended(log);
  const page = log.page;
  const away = 2000;
  const start = Date.now();
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  await page.waitForTimeout(away);
  await page.evaluate(() => window.dispatchEvent(new Event('focus')));
  const from = log.lines.length;
  await page.mouse.click(640, 360);
  const { json: play } = await waitFor(log, 'the start of play', (j) => j.animation?.object === 'Tap To Start', from);
  const wall = (Date.now() - start) / 1000;
  const played = play.time - json.time;
  // Live frames follow the real time that passed, less the time away.
  assert.ok(played < wall - away / 2000, `${played} s of game time in ${wall} s, ${away / 1000} s of them away`);
  await context.close();
});
