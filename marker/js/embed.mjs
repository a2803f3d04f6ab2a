// Build step: writes the ES module with the WebAssembly modules embedded in it
// as base64, each in place of its token: KIND=WASM replaces
// @PATHWICK_MARKER_WASM_KIND@ (KIND in capitals). Usage:
// node embed.mjs TEMPLATE OUT KIND=WASM...
import { readFileSync, writeFileSync } from "node:fs";

const [template, out, ...modules] = process.argv.slice(2);
let text = readFileSync(template, "utf8");
for (const module of modules) {
    const [kind, wasm] = module.split("=");
    const token = `@PATHWICK_MARKER_WASM_${kind.toUpperCase()}@`;
    if (text.split(token).length !== 2) throw new Error(`${template}: expected ${token} once`);
    text = text.replace(token, readFileSync(wasm).toString("base64"));
}
const left = text.match(/@PATHWICK_MARKER_WASM_\w+@/);
if (left) throw new Error(`${template}: no module given for ${left[0]}`);
writeFileSync(out, text);
