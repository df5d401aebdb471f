// Writes the whole page into one HTML file that works opened straight from a
// folder (file://), with no server and no network: browsers refuse ES
// modules and fetched WebAssembly there, so the scripts go in as one classic
// script, each module in a function of its own, and upgrade.wasm as base64.
//   node web/single-page.mjs OUTPUT.html      (after scripts/build-web.sh)
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const web = path.dirname(fileURLToPath(import.meta.url));
const read = (name) => fs.readFileSync(path.join(web, name), 'utf8');
const output = process.argv[2];
if (!output) throw new Error('usage: single-page.mjs OUTPUT.html');

// A module as an expression that gives its exports: "export" keywords go,
// and a final "export{a as b}" becomes the value returned.
function asFunction(source) {
  return moduleParts(source).expression;
}

// A module as a constant for each of its exports, for the modules that
// page.js imports.
function asConstants(source) {
  const { expression, exported } = moduleParts(source);
  return `const { ${exported.join(', ')} } = ${expression};`;
}

function moduleParts(source) {
  const names = [];
  let body = source.replace(/^import .*$/gm, '');
  body = body.replace(/^export (const|let|class|function|async function) (\w+)/gm, (_, kind, name) => {
    names.push(`${name}:${name}`);
    return `${kind} ${name}`;
  });
  body = body.replace(/export\s*\{([^}]*)\};?\s*$/, (_, list) => {
    for (const item of list.split(',')) {
      const [local, exported = local] = item.trim().split(/\s+as\s+/);
      names.push(`${exported}:${local}`);
    }
    return '';
  });
  if (/^\s*export\b/m.test(body)) throw new Error('an export this bundling does not know');
  return { expression: `(() => {\n${body}\nreturn {${names.join(',')}};\n})()`, exported: names.map((n) => n.split(':')[0]) };
}

const wasm = fs.readFileSync(path.join(web, 'upgrade.wasm')).toString('base64');
const script = [
  `const PALVORIN_WASM_BASE64 = "${wasm}";`,
  // client-zip's licence asks for its notice in every copy.
  read('lib/client-zip.LICENSE.txt').trimEnd().split('\n').map((line) => `// ${line}`).join('\n'),
  asConstants(read('lib/client-zip.js')),
  asConstants(read('codes.js')),
  asConstants(read('upgrade.mjs')),
  asFunction(read('page.js')) + ';',
].join('\n');
const html = read('index.html')
  .replace('<link rel="stylesheet" href="page.css">', () => `<style>\n${read('page.css')}</style>`)
  // A module script runs once the document is parsed; the classic one, at the
  // end of the body, does the same.
  .replace('<script type="module" src="page.js"></script>\n', '')
  .replace('</body>', () => `<script>\n${script.replace(/<\/script/gi, '<\\/script')}\n</script>\n</body>`);
if (html.includes('page.js') || html.includes('page.css') || !html.includes('PALVORIN_WASM_BASE64')) {
  throw new Error('index.html changed: the page was not put into one file');
}
fs.writeFileSync(output, html);
