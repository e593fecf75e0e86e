// Generated inputs for the differential test: addresses put together from tricky pieces, and
// corpus entries with characters inserted, removed or replaced. A fixed seed keeps every run the same.
'use strict';

function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const schemes = ['http:', 'https:', 'HTTP:', 'ws:', 'wss:', 'ftp:', 'file:', 'foo:', 'blob:',
  'data:', 'javascript:', 'mailto:', 'urn:', 'a+b-c.d:', 'sc:', ''];
const slashes = ['//', '/', '', '\\\\', '///', '/\\', '\\/', '////'];
const userinfos = ['', '', '', 'user@', 'u:p@', 'u:p:q@', '@', 'a@b@', ':@', 'u:@', ':p@',
  '%40@', '\u00fc:\u00df@', 'a b:c"d@', 'x[y]:z@'];
const hosts = ['example.com', 'EXAMPLE.COM.', 'a..b', '0x7f.1', '127.0.0.1', '2130706433',
  '0177.0.0.1', '0x7F000001', '1.2.3', '1.2.3.4.5', '0x100000000', '4294967296', '09.1',
  '1.2.3.08', '[::1]', '[1:2::3:4]', '[::ffff:1.2.3.4]', '[0:0:0:0:0:0:0:0]', '[1::2::3]',
  '[::1.2.3.4.5]', '[fe80::1%25eth0]', '[::', 'b\u00fccher.de', 'xn--bcher-kva.de', 'fa\u00df.de',
  '%41.com', '%zz', '', 'ex ample', 'localhost', 'LOCALHOST', 'a%2eb', '\u0435xample.com',
  'xn--', 'ab--c.com', '\u00e4-.com', '%E2%80%8B.com', 'a\u3002b', '\uff21.com', 'a<b', 'a%00b',
  '1.0x', 'h\u0131.com', 'a.b.c.d.e', '99999999999', '0x', '.', '..', 'C|'];
const ports = ['', '', '', ':', ':80', ':443', ':21', ':0', ':65535', ':65536', ':08', ':a',
  ':99999999999999', ':1:2'];
const paths = ['', '/', '/a/b', '/./a/../b', '/%2e%2E/c', '/a b', '/\u00e9', '/C|/x', '/c:',
  '\\a\\b', '/a/..', '/a/.', '/{}`|', '/a/%2e', '/..//x', '/%zz', '/\u0000x', 'x/y', '/a?b',
  '/.//p', '/\ufffd', '/\u{20000}'];
const queries = ['', '', '?', '?a=b&c', "?'x'", '?a b', '?\u00e9', '?#', '?%zz', '?<>"'];
const fragments = ['', '', '#', '#f', '#a b<>`', '#\u00e9', '##', '#\u0001'];
const bases = [undefined, undefined, 'http://example.com/a/b?q#f', 'https://u:p@h.test:8080/x/y/z',
  'file:///C:/dir/file', 'file://host/share/f', 'foo://h/p', 'data:text/plain,x', 'foo:/a/b',
  'sc:opaque'];
const noise = ['\t', '\n', ' ', '\u0000', '\u001f', '\u007f', '\\', '/', ':', '@', '?', '#',
  '%', '%2e', '.', '[', ']', '\u00e9', '\u200b', '\uff0e', 'x', '0'];
const wrappers = [['', ''], ['', ''], ['', ''], [' ', ''], ['\t', '\n'], ['\u0000', ' '],
  ['', '\u001f']];

function pick(rnd, list) { return list[Math.floor(rnd() * list.length)]; }

function composed(rnd) {
  const [lead, trail] = pick(rnd, wrappers);
  const text = pick(rnd, schemes) + pick(rnd, slashes) + pick(rnd, userinfos) + pick(rnd, hosts) +
    pick(rnd, ports) + pick(rnd, paths) + pick(rnd, queries) + pick(rnd, fragments);
  const request = { input: lead + text + trail };
  const base = pick(rnd, bases);
  if (base !== undefined) request.base = base;
  return request;
}

function mutated(rnd, corpus) {
  const from = pick(rnd, corpus);
  // libidn2 limits labels to 63 octets (see the corpus): long labels are not mutated.
  if (/[^./]{60,}/.test(from.input)) return composed(rnd);
  const chars = Array.from(from.input);
  const edits = 1 + Math.floor(rnd() * 3);
  for (let i = 0; i < edits; i += 1) {
    const at = Math.floor(rnd() * (chars.length + 1));
    const kind = rnd();
    if (kind < 0.4) chars.splice(at, 0, pick(rnd, noise));
    else if (kind < 0.7) chars.splice(at, 1);
    else chars.splice(at, 1, pick(rnd, noise));
  }
  const request = { input: chars.join('') };
  if (from.base !== undefined) request.base = from.base;
  // A damaged "xn--" label or percent-escape mostly gives symbols, which libidn2 refuses in host
  // names (see the corpus); such mutations are left out.
  const flat = (text) => text.replace(/[\t\n\r]/g, '');
  const escapes = (text) => (flat(text).match(/%[0-9a-f]{2}/gi) || []).join();
  if (/xn--/i.test(flat(request.input)) || escapes(request.input) !== escapes(from.input)) {
    return composed(rnd);
  }
  return request;
}

// Classes of input where Node 20 departs from the URL Standard (each has marked entries in the
// corpus); generated inputs stay clear of them.
function nodeDeviates(request) {
  // Node leaves '^' unencoded in paths.
  if (request.input.includes('^')) return true;
  // Node resolves some inputs against a base with an opaque path, which must fail.
  const opaqueBase = request.base !== undefined && /^[A-Za-z][A-Za-z0-9+.-]*:[^/]/.test(request.base);
  if (opaqueBase && !/^[\u0000-\u0020]*#/.test(request.input)) return true;
  // Node's Bidi rule checks are laxer than the standard's.
  if (/[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufeff]/.test(request.input)) return true;
  return dotSegmentDeviation(request.input);
}

// Node mishandles dot segments after a segment that starts with '.', after a first segment that
// starts like a drive letter, and where they leave the path of a non-special URL empty.
function dotSegmentDeviation(raw) {
  const input = raw.replace(/[\t\n\r]/g, '');
  const dot = String.raw`(?:\.|%2e){1,2}(?:[\/\\?#]|$)`;
  const after = (prefix) => new RegExp(prefix + String.raw`.*[\/\\]` + dot, 'i').test(input);
  if (after(String.raw`[\/\\]\.[^\/\\?#.]`)) return true;
  if (after(String.raw`(?:[\/\\]|file:)[A-Za-z][:|][^\/\\?#]`)) return true;
  const scheme = /^[\u0000-\u0020]*([A-Za-z][A-Za-z0-9+.\-]*):/.exec(input);
  const special = ['http', 'https', 'ws', 'wss', 'ftp', 'file'];
  if (scheme && !special.includes(scheme[1].toLowerCase())) {
    return new RegExp(String.raw`[\/\\]` + dot, 'i').test(input);
  }
  return false;
}

function generate(corpus, count) {
  const rnd = random(Number(process.env.URL_SEED || 20240611));
  const out = [];
  for (let i = 0; out.length < count; i += 1) {
    const request = i % 2 === 0 || corpus.length === 0 ? composed(rnd) : mutated(rnd, corpus);
    if (!nodeDeviates(request)) out.push(request);
  }
  return out;
}

module.exports = { generate };
