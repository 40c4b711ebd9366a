// Start-up of the web build in headless Chromium: from the page's first request to its first
// frame drawn (the page prints it: {"startup":{"first_frame_ms":N}}), over fresh browser
// profiles, so nothing comes from a cache. Content loading and the synthesis of every sound
// on the page's single thread are inside it.
//   scripts/web && (cd tests/web && npm ci) && node bench/web_startup.mjs [RUNS]
import { statSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { serve } from '../web/serve.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const WEB = path.join(ROOT, 'build/web');
// The browser driver is the web tests' own.
const { chromium } = createRequire(path.join(ROOT, 'tests/web/package.json'))('playwright-core');
const runs = Number(process.argv[2] || 5);

const server = await serve(WEB, 0);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
});
const times = [];
for (let i = 0; i < runs; ++i) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await context.newPage();
  const first = new Promise((resolve) =>
    page.on('console', (m) => {
      const match = /"first_frame_ms":(\d+)/.exec(m.text());
      if (match) resolve(Number(match[1]));
    }),
  );
  await page.goto(url);
  times.push(await first);
  await context.close();
}
await browser.close();
server.close();

const sorted = [...times].sort((a, b) => a - b);
const size = (f) => (statSync(path.join(WEB, f)).size / 1e6).toFixed(1) + ' MB';
console.log(`first frame after (ms): ${times.join(', ')}; median ${sorted[Math.floor(runs / 2)]}`);
console.log(`wasm ${size('nagekiri.wasm')}, data ${size('nagekiri.data')}, script ${size('nagekiri.js')}`);
