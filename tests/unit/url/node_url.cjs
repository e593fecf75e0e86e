// The reference side of the differential test: the same JSON lines through Node's URL.
'use strict';
const members = ['href', 'origin', 'protocol', 'username', 'password', 'host', 'hostname', 'port',
  'pathname', 'search', 'hash'];

function describe(request) {
  let url;
  try {
    url = request.base === undefined ? new URL(request.input) : new URL(request.input, request.base);
  } catch {
    return { failure: true };
  }
  const out = {};
  for (const m of members) out[m] = url[m];
  return out;
}

module.exports = { members, describe };

if (require.main === module) {
  const lines = require('fs').readFileSync(0, 'utf8').split('\n').filter((l) => l.length > 0);
  process.stdout.write(lines.map((l) => JSON.stringify(describe(JSON.parse(l))) + '\n').join(''));
}
