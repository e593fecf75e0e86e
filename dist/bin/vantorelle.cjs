'use strict';
// Development core service. The shell runs it as
//   node --no-warnings vantorelle.cjs app --port 0 --exit-with-parent
// It serves a small page on 127.0.0.1, announces its address on standard output as
// {"url": "http://127.0.0.1:PORT/"}, shows the update statuses the shell writes to its standard
// input ({"update": <status>} per line), prints {"update":"check"} or {"update":"install"} when the
// page's buttons ask for them, and opens links the shell hands over through POST /api/open-url.

const fs = require('fs');
const http = require('http');
const path = require('path');
const readline = require('readline');
const { spawn } = require('child_process');

const MAX_BODY_BYTES = 64 * 1024;
const HISTORY_LENGTH = 50;

function parseArguments(argv) {
  const options = { port: 0, exitWithParent: false };
  const rest = argv.slice(2);
  if (rest[0] !== 'app') throw new Error('usage: vantorelle.cjs app [--port N] [--exit-with-parent]');
  for (let i = 1; i < rest.length; i++) {
    if (rest[i] === '--port' && i + 1 < rest.length) {
      const port = Number(rest[++i]);
      if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error('bad port ' + rest[i]);
      options.port = port;
    } else if (rest[i] === '--exit-with-parent') {
      options.exitWithParent = true;
    } else {
      throw new Error('unknown argument ' + rest[i]);
    }
  }
  return options;
}

// Status lines as the shell sends them; the page polls for them.
const updates = { latest: null, history: [] };

function takeStatusLine(line) {
  let message;
  try {
    message = JSON.parse(line);
  } catch {
    return;
  }
  if (message === null || typeof message !== 'object' || !('update' in message)) return;
  updates.latest = message.update;
  updates.history.push(message.update);
  if (updates.history.length > HISTORY_LENGTH) updates.history.shift();
}

function sendToShell(message) {
  process.stdout.write(JSON.stringify(message) + '\n');
}

// Only absolute PATH folders, so a link never runs a program from wherever we were started.
function findOnPath(name) {
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    if (!path.isAbsolute(folder)) continue;
    const candidate = path.join(folder, name);
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      if (fs.statSync(candidate).isFile()) return candidate;
    } catch {
      // not here
    }
  }
  return null;
}

function openOutside(url) {
  const opener = findOnPath('xdg-open');
  if (opener === null) {
    process.stderr.write('open this link in a browser: ' + url + '\n');
    return;
  }
  // An argument vector, no shell: the link is one argument whatever it holds.
  const child = spawn(opener, [url], { stdio: 'ignore', detached: true });
  child.on('error', (error) => process.stderr.write('could not run xdg-open: ' + error.message + '\n'));
  child.unref();
}

// The one kind of link this service opens: an absolute http or https address.
function webLink(text) {
  if (typeof text !== 'string') return null;
  let url;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
}

function readBody(request) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    request.on('data', (chunk) => {
      size += chunk.length;
      if (size > MAX_BODY_BYTES) {
        reject(new Error('body too large'));
        request.destroy();
      } else {
        chunks.push(chunk);
      }
    });
    request.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    request.on('error', reject);
  });
}

function reply(response, status, type, body) {
  response.writeHead(status, { 'content-type': type, 'cache-control': 'no-store' });
  response.end(body);
}

// Requests that make something happen must come from our own page: the right Host (no DNS
// rebinding), no foreign Origin, and a JSON content type, which other sites cannot send to us
// without a CORS preflight we never grant.
function fromOwnPage(request, origin) {
  if (request.headers.host !== new URL(origin).host) return false;
  if (request.headers.origin !== undefined && request.headers.origin !== origin) return false;
  const type = (request.headers['content-type'] || '').split(';')[0].trim().toLowerCase();
  return type === 'application/json';
}

async function handle(request, response, origin) {
  const route = request.method + ' ' + new URL(request.url, origin).pathname;
  if (route === 'GET /' || route === 'HEAD /') {
    return reply(response, 200, 'text/html; charset=utf-8', PAGE);
  }
  if (route === 'GET /api/updates') {
    return reply(response, 200, 'application/json', JSON.stringify(updates));
  }
  if (request.method === 'POST' && !fromOwnPage(request, origin)) {
    return reply(response, 403, 'text/plain', 'forbidden\n');
  }
  if (route === 'POST /api/open-url') {
    let link = null;
    try {
      link = webLink(JSON.parse(await readBody(request)).url);
    } catch {
      // not JSON, or too large
    }
    if (link === null) return reply(response, 400, 'text/plain', 'expected {"url": an http or https address}\n');
    openOutside(link);
    return reply(response, 204, 'text/plain', '');
  }
  if (route === 'POST /api/update/check' || route === 'POST /api/update/install') {
    sendToShell({ update: route.endsWith('check') ? 'check' : 'install' });
    return reply(response, 204, 'text/plain', '');
  }
  return reply(response, 404, 'text/plain', 'not found\n');
}

const PAGE = `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Vantorelle</title>
<style>
  body { font-family: sans-serif; margin: 2rem; max-width: 40rem; }
  #status { font-family: monospace; padding: .5rem; background: #f2f2f2; }
  #history { font-family: monospace; font-size: small; color: #555; }
</style>
</head>
<body>
<h1>Vantorelle</h1>
<p>Development core service.</p>
<h2>Updates</h2>
<p id="status">no status yet</p>
<p><button id="check">Check for updates</button> <button id="install">Install update</button></p>
<ol id="history"></ol>
<p>An outside link opens in your browser: <a href="https://example.org/">example.org</a></p>
<script>
  const post = (path) => fetch(path, { method: 'POST', headers: { 'content-type': 'application/json' }, body: '{}' });
  document.getElementById('check').onclick = () => post('/api/update/check');
  document.getElementById('install').onclick = () => post('/api/update/install');
  function show(updates) {
    document.getElementById('status').textContent =
      updates.latest === null ? 'no status yet' : JSON.stringify(updates.latest);
    const list = document.getElementById('history');
    list.replaceChildren(...updates.history.map((status) => {
      const item = document.createElement('li');
      item.textContent = JSON.stringify(status);
      return item;
    }));
  }
  async function poll() {
    try {
      show(await (await fetch('/api/updates', { cache: 'no-store' })).json());
    } catch {
      // the service is restarting; try again
    }
    setTimeout(poll, 1000);
  }
  poll();
</script>
</body>
</html>
`;

function main() {
  const options = parseArguments(process.argv);
  // The shell has gone when our output pipe breaks: nothing left to serve.
  process.stdout.on('error', () => process.exit(0));

  const server = http.createServer((request, response) => {
    handle(request, response, server.origin).catch(() => {
      if (!response.headersSent) reply(response, 500, 'text/plain', 'error\n');
    });
  });
  server.listen(options.port, '127.0.0.1', () => {
    server.origin = 'http://127.0.0.1:' + server.address().port;
    sendToShell({ url: server.origin + '/' });
  });

  const input = readline.createInterface({ input: process.stdin, crlfDelay: Infinity });
  input.on('line', takeStatusLine);
  input.on('close', () => {
    if (options.exitWithParent) process.exit(0);
  });
}

main();
