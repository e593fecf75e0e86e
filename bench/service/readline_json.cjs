'use strict';
// Reads the file named on the command line line by line with readline, parses each line with
// JSON.parse, counts the objects and prints {"lines":N,"objects":M,"seconds":S} on one line.

const fs = require('fs');
const readline = require('readline');

const started = process.hrtime.bigint();
let lines = 0;
let objects = 0;
const input = readline.createInterface({ input: fs.createReadStream(process.argv[2]), crlfDelay: Infinity });
input.on('line', (line) => {
  lines++;
  try {
    const value = JSON.parse(line);
    if (value !== null && typeof value === 'object' && !Array.isArray(value)) objects++;
  } catch {
    // not JSON: ignored, as the shell ignores it
  }
});
input.on('close', () => {
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  process.stdout.write(JSON.stringify({ lines, objects, seconds }) + '\n');
});
