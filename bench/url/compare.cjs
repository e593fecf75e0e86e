// Runs url_bench and the same loop over Node's URL on one corpus and reports the throughput ratio.
//   node bench/url/compare.cjs <url_bench> <corpus.jsonl> [seconds]
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');

const [bench, corpus, secondsText] = process.argv.slice(2);
const budget = Number(secondsText || 2);
const requests = fs.readFileSync(corpus, 'utf8').split('\n')
  .filter((l) => l.length > 0 && !l.startsWith('#')).map((l) => JSON.parse(l));

function parseAll() {
  let ok = 0;
  for (const r of requests) {
    try {
      if (r.base === undefined) new URL(r.input); else new URL(r.input, r.base);
      ok += 1;
    } catch { /* a failure is a result too */ }
  }
  return ok;
}

parseAll();
let parses = 0;
const start = process.hrtime.bigint();
let seconds = 0;
while (seconds < budget) {
  parseAll();
  parses += requests.length;
  seconds = Number(process.hrtime.bigint() - start) / 1e9;
}
const node = parses / seconds;
const ours = JSON.parse(execFileSync(bench, [corpus, String(budget)], { encoding: 'utf8' })).per_second;
const fmt = (x) => Math.round(x).toLocaleString('en-US');
console.log(`corpus: ${requests.length} requests`);
console.log(`vantorelle_url: ${fmt(ours)} parses/s`);
console.log(`node URL:       ${fmt(node)} parses/s`);
console.log(`ratio (vantorelle_url / node): ${(ours / node).toFixed(2)}`);
