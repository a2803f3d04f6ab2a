// Build step: writes the ES module with the WebAssembly module embedded in it
// as base64. Usage: node embed.mjs TEMPLATE WASM OUT
import { readFileSync, writeFileSync } from "node:fs";

const [template, wasm, out] = process.argv.slice(2);
const text = readFileSync(template, "utf8");
const token = "@PATHWICK_MARKER_WASM@";
if (text.split(token).length !== 2) throw new Error(`${template}: expected ${token} once`);
writeFileSync(out, text.replace(token, readFileSync(wasm).toString("base64")));
