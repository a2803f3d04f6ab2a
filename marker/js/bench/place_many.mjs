// The placeMany benchmark in Node (place_many_bench.mjs says what it times):
// the package at PACKAGE_DIR, and beside it, if given, an earlier package's
// scalar module, each loaded as it is installed. three.js is the one
// tests/marker/js/package-lock.json pins (npm ci --prefix tests/marker/js).
// Usage: node place_many.mjs PACKAGE_DIR [--earlier PACKAGE_DIR] [--rounds N]
import { existsSync } from "node:fs";
import { join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

import { benchmark, report } from "./place_many_bench.mjs";

const args = process.argv.slice(2);
const option = (name) => {
    const at = args.indexOf(name);
    return at < 0 ? undefined : args.splice(at, 2)[1];
};
const earlierDir = option("--earlier");
const rounds = Number(option("--rounds") ?? 40);
const [packageDir] = args;
if (!packageDir) throw new Error("usage: node place_many.mjs PACKAGE_DIR [--earlier PACKAGE_DIR] [--rounds N]");
const three = fileURLToPath(new URL("../../../tests/marker/js/node_modules/three/build/three.module.js", import.meta.url));
if (!existsSync(three)) throw new Error(`${three} is missing: install three.js with npm ci --prefix tests/marker/js`);

const load = async (dir) => (await import(pathToFileURL(join(resolve(dir), "index.js")).href)).loadMarker;
const results = await benchmark({
    loadMarker: await load(packageDir),
    loadEarlier: earlierDir && (await load(earlierDir)),
    THREE: await import(pathToFileURL(three).href),
    counts: [10000, 100000],
    rounds,
    now: () => performance.now(),
});
console.log(report(results, `Node ${process.version}`));
