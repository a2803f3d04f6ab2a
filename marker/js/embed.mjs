// Build step: writes the ES module with the WebAssembly modules embedded in
// it, gzipped as one stream and in base64 in place of @PATHWICK_MARKER_WASM@,
// and the number of pieces and the modules' kinds and sizes, in that order, in
// place of @PATHWICK_MARKER_WASM_SIZES@ ("pieces=P,scalar=N,simd128=M"). One
// stream, because the two modules share most of their code and gzip finds it
// twice; in pieces, the first of each module, then the second of each, and so
// on (each module cut at i / P of its length), because gzip looks back only
// 32 KB and the shared code of two whole modules lies further apart. The
// comment lines after the file's opening one go, to keep the tarball small:
// the source in the tree keeps them, and index.d.ts documents the package.
// Usage: node embed.mjs TEMPLATE OUT KIND=WASM...
import { readFileSync, writeFileSync } from "node:fs";
import { gzipSync } from "node:zlib";

const [template, out, ...modules] = process.argv.slice(2);
const lines = readFileSync(template, "utf8").split("\n");
const opening = lines.findIndex((line) => !line.startsWith("//"));
let text = [...lines.slice(0, opening), ...lines.slice(opening).filter((line) => !/^\s*\/\//.test(line))].join("\n");
const parts = modules.map((module) => {
    const [kind, wasm] = module.split("=");
    return { kind, bytes: readFileSync(wasm) };
});
function put(token, value) {
    if (text.split(token).length !== 2) throw new Error(`${template}: expected ${token} once`);
    text = text.replace(token, value);
}
const Pieces = 4;
const pieces = [];
for (let i = 0; i < Pieces; ++i)
    for (const { bytes } of parts)
        pieces.push(bytes.subarray(Math.floor((bytes.length * i) / Pieces), Math.floor((bytes.length * (i + 1)) / Pieces)));
put("@PATHWICK_MARKER_WASM@", gzipSync(Buffer.concat(pieces), { level: 9 }).toString("base64"));
put("@PATHWICK_MARKER_WASM_SIZES@", [`pieces=${Pieces}`, ...parts.map((p) => `${p.kind}=${p.bytes.length}`)].join(","));
const left = text.match(/@PATHWICK_MARKER_WASM\w*@/);
if (left) throw new Error(`${template}: nothing given for ${left[0]}`);
writeFileSync(out, text);
