// Differential test: runs vantorelle-url and Node's URL over the corpus and over generated inputs
// and requires every member to agree. A corpus entry under a "# known deviation:" comment is one
// where Node departs from the URL Standard, under "# known gap:" one where this parser does; there
// the two must differ, so a fixed Node, a bent parser or a closed gap shows up.
//
//   node differential.cjs <path of vantorelle-url> <corpus> [generated-count]
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const { members, describe } = require('./node_url.cjs');
const { generate } = require('./generate_inputs.cjs');

function readCorpus(path) {
  const entries = [];
  let deviation = null;
  fs.readFileSync(path, 'utf8').split('\n').forEach((text, index) => {
    const line = text.trim();
    if (line.length === 0) return;
    if (line.startsWith('#')) {
      const m = /^#\s*known (deviation|gap):\s*(.*)$/.exec(line);
      if (m) deviation = `${m[1]}: ${m[2]}`;
      return;
    }
    const request = JSON.parse(line);
    entries.push({ request, where: `${path}:${index + 1}`, deviation });
    deviation = null;
  });
  return entries;
}

function runTool(tool, requests) {
  const input = requests.map((r) => JSON.stringify(r) + '\n').join('');
  const run = spawnSync(tool, [], { input, maxBuffer: 1 << 30, encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`${tool} exited with ${run.status}: ${run.stderr}`);
  const lines = run.stdout.split('\n').filter((l) => l.length > 0);
  if (lines.length !== requests.length) {
    throw new Error(`${tool} answered ${lines.length} lines for ${requests.length} requests`);
  }
  return lines.map((l) => JSON.parse(l));
}

function differences(ours, theirs) {
  if (ours.failure || theirs.failure) {
    return ours.failure && theirs.failure ? [] : [`failure: ours ${!!ours.failure}, node ${!!theirs.failure}`];
  }
  return members.filter((m) => ours[m] !== theirs[m])
    .map((m) => `${m}: ours ${JSON.stringify(ours[m])}, node ${JSON.stringify(theirs[m])}`);
}

function main() {
  const [tool, corpusPath, countText] = process.argv.slice(2);
  const entries = readCorpus(corpusPath);
  const agreed = entries.filter((e) => e.deviation === null).map((e) => e.request);
  const generated = generate(agreed, Number(countText || 20000));
  for (const [i, request] of generated.entries()) {
    entries.push({ request, where: `generated #${i}`, deviation: null });
  }
  const ours = runTool(tool, entries.map((e) => e.request));
  const problems = [];
  let deviations = 0;
  entries.forEach((entry, i) => {
    const diff = differences(ours[i], describe(entry.request));
    if (entry.deviation !== null) {
      deviations += 1;
      if (diff.length === 0) {
        problems.push(`${entry.where}: marked as a known ${entry.deviation}, but agrees ` +
          `with Node: ${JSON.stringify(entry.request)}`);
      }
    } else if (diff.length > 0) {
      problems.push(`${entry.where}: ${JSON.stringify(entry.request)}\n    ${diff.join('\n    ')}`);
    }
  });
  for (const p of problems.slice(0, 200)) console.log(p);
  console.log(`differential: ${entries.length} inputs, ${deviations} known deviations, ` +
    `${problems.length} problems`);
  process.exit(problems.length === 0 ? 0 : 1);
}

main();
