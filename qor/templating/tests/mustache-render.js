// Renders each case of a JSON file with the npm package mustache, once with
// its HTML escaping and once with escaping switched off.
//   node mustache-render.js <path of mustache.js> <cases.json>
'use strict';
const fs = require('fs');
const [, , modulePath, casesPath] = process.argv;
const Mustache = require(modulePath);
const htmlEscape = Mustache.escape;
const cases = JSON.parse(fs.readFileSync(casesPath, 'utf8'));
const results = cases.map((c) => {
  Mustache.escape = htmlEscape;
  const escaped = Mustache.render(c.template, c.data, c.partials);
  Mustache.escape = (text) => String(text);
  const raw = Mustache.render(c.template, c.data, c.partials);
  return { escaped, raw };
});
process.stdout.write(JSON.stringify(results));
