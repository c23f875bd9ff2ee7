#!/usr/bin/env node
// Reads one word per line and writes `word<TAB>syllables` with pinyin-pro's toneless
// reading of the whole word (so its phrase-level polyphone handling applies), syllables
// joined by "'", ü left as it is. A single character gets a third column with every
// reading pinyin-pro knows for it, space separated. Normalisation to our spelling and the
// checks happen in build_lexicon.py, so this is the only step that needs Node.
//
// Run it from the folder where pinyin-pro is installed:
//   node pinyin_pro_readings.cjs WORDS.txt > pinyin_pro.tsv
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const modulePath = require.resolve('pinyin-pro', { paths: [process.cwd()] });
const { pinyin } = require(modulePath);
const version = JSON.parse(
  fs.readFileSync(path.join(path.dirname(modulePath), '..', 'package.json'), 'utf8')).version;

if (process.argv.length !== 3) {
  process.stderr.write('usage: node pinyin_pro_readings.cjs WORDS.txt > OUT.tsv\n');
  process.exit(2);
}
const words = fs.readFileSync(process.argv[2], 'utf8').split('\n').filter((w) => w.length > 0);
const out = [`#pinyin-pro\t${version}`];
for (const word of words) {
  const syllables = pinyin(word, { toneType: 'none', type: 'array' });
  let line = `${word}\t${syllables.join("'")}`;
  if ([...word].length === 1) {
    const all = pinyin(word, { toneType: 'none', type: 'array', multiple: true });
    line += `\t${[...new Set(all)].join(' ')}`;
  }
  out.push(line);
}
process.stdout.write(out.join('\n') + '\n');
