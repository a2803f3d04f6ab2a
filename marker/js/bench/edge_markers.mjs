// The EdgeMarkers benchmark in Node (edge_markers_bench.mjs says what it
// times): the package at PACKAGE_DIR, as it is installed, and the three.js
// that tests/marker/js/package-lock.json pins (npm ci --prefix tests/marker/js).
// Usage: node edge_markers.mjs PACKAGE_DIR [--rounds N]
import { existsSync } from "node:fs";
import { join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

import { benchmark, report } from "./edge_markers_bench.mjs";

const args = process.argv.slice(2);
const at = args.indexOf("--rounds");
const rounds = at < 0 ? 40 : Number(args.splice(at, 2)[1]);
const [packageDir] = args;
if (!packageDir) throw new Error("usage: node edge_markers.mjs PACKAGE_DIR [--rounds N]");
const three = fileURLToPath(new URL("../../../tests/marker/js/node_modules/three/build/three.module.js", import.meta.url));
if (!existsSync(three)) throw new Error(`${three} is missing: install three.js with npm ci --prefix tests/marker/js`);

const from = (name) => pathToFileURL(join(resolve(packageDir), name)).href;
const results = await benchmark({
    loadMarker: (await import(from("index.js"))).loadMarker,
    EdgeMarkers: (await import(from("three.js"))).EdgeMarkers,
    THREE: await import(pathToFileURL(three).href),
    rounds,
    now: () => performance.now(),
});
console.log(report(results, `Node ${process.version}`));
