// A static file server on 127.0.0.1 for the web build: `node web/serve.mjs DIR [PORT]`.
// Tests import serve() to start one on a free port. Only files under the folder are served.
import { createReadStream, promises as fs } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

// Serves `root`, and each `mounts` entry ("/prefix/": folder) under its prefix. Resolves to
// the listening server once it is up; port 0 takes a free one (server.address().port).
export function serve(root, port = 0, mounts = {}) {
  const server = http.createServer(async (req, res) => {
    let file = null;
    try {
      const url = new URL(req.url, 'http://127.0.0.1');
      let pathname = decodeURIComponent(url.pathname);
      let base = root;
      for (const [prefix, folder] of Object.entries(mounts)) {
        if (pathname.startsWith(prefix)) {
          base = folder;
          pathname = '/' + pathname.slice(prefix.length);
          break;
        }
      }
      if (pathname.endsWith('/')) pathname += 'index.html';
      const resolved = path.resolve(base, '.' + pathname);
      // Nothing outside the served folder, whatever the address says.
      if (resolved === path.resolve(base) || resolved.startsWith(path.resolve(base) + path.sep)) file = resolved;
      if (file && !(await fs.stat(file)).isFile()) file = null;
    } catch {
      file = null;
    }
    if (!file || (req.method !== 'GET' && req.method !== 'HEAD')) {
      res.writeHead(file ? 405 : 404, { 'Content-Type': 'text/plain' });
      res.end(file ? 'method not allowed\n' : 'not found\n');
      return;
    }
    res.writeHead(200, {
      'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
    });
    if (req.method === 'HEAD') res.end();
    else createReadStream(file).pipe(res);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const root = path.resolve(process.argv[2] || '.');
  const port = Number(process.argv[3] || 8080);
  const server = await serve(root, port);
  console.log(`serving ${root} on http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`);
}
