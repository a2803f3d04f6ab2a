// The consumer check's program: pathwick-marker imported by its package name
// from the scratch project's node_modules, one marker placed.
import { readFileSync } from "node:fs";
import { loadMarker } from "pathwick-marker";
const installed = JSON.parse(readFileSync("node_modules/pathwick-marker/package.json", "utf8"));
if (installed.dependencies && Object.keys(installed.dependencies).length)
    throw new Error(`runtime dependencies: ${Object.keys(installed.dependencies)}`);
const marker = await loadMarker();
const identity = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
const m = marker.place(identity, null, [2, -1, -5], { width: 800, height: 400 });
if (m.state !== "off-screen" || m.x !== 800 || m.y !== 400)
    throw new Error(`expected the corner (800, 400), off screen; got ${JSON.stringify(m)}`);
console.log(`consumer: pathwick-marker ${marker.version} from ${installed.name}@${installed.version}: ` +
            `${m.state} at (${m.x}, ${m.y})`);
