// Benchmark of pathwick-marker in Node: placeMany over 10^5 targets (a random
// mix of on-screen, off-screen and behind, with a perspective projection)
// from the module's own array and from plain Float32Array and Float64Array
// targets, against a straightforward JavaScript implementation of the same
// contract in the same run, and place one marker at a time. Rounds alternate between the methods;
// each figure is the median over the rounds, in ns a target.
// Usage: node place_many.mjs PACKAGE_DIR [ROUNDS]
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const [packageDir, roundsText] = process.argv.slice(2);
if (!packageDir) throw new Error("usage: node place_many.mjs PACKAGE_DIR [ROUNDS]");
const { loadMarker } = await import(pathToFileURL(join(resolve(packageDir), "index.js")).href);
const Count = 100000;
const Rounds = Number(roundsText ?? 40);

// The alternative a web developer would write: doubles, Math.atan2, checks
// per target, the border by the smaller of the two scales.
function plainPlaceMany(modelView, projection, targets, frame, out) {
    const m = modelView, p = projection;
    const finite = (values) => values.every(Number.isFinite);
    const usable = finite(m) && (!p || finite(p)) && Number.isFinite(frame.width) && frame.width > 0 &&
        Number.isFinite(frame.height) && frame.height > 0;
    const inset = (value) => (Number.isFinite(value) && value > 0 ? value : 0);
    const span = (size, low, high) => {
        const a = inset(low), b = inset(high);
        return a + b > size ? [a * size / (a + b), a * size / (a + b)] : [a, size - b];
    };
    const insets = frame.insets ?? {};
    const [left, right] = span(frame.width, insets.left, insets.right);
    const [top, bottom] = span(frame.height, insets.top, insets.bottom);
    const cx = (left + right) / 2, cy = (top + bottom) / 2, hw = (right - left) / 2, hh = (bottom - top) / 2;
    const ellipse = frame.shape === "ellipse" && hw > 0 && hh > 0;
    const halfWidth = frame.width / 2, halfHeight = frame.height / 2, largest = 3.4028234663852886e38;
    const count = targets.length / 3;
    for (let i = 0; i < count; ++i) {
        const tx = targets[3 * i], ty = targets[3 * i + 1], tz = targets[3 * i + 2];
        out.state[i] = 0, out.x[i] = 0, out.y[i] = 0, out.angle[i] = 0, out.distance[i] = 0;
        if (!usable || !Number.isFinite(tx) || !Number.isFinite(ty) || !Number.isFinite(tz)) continue;
        const ex = m[0] * tx + m[4] * ty + m[8] * tz + m[12];
        const ey = m[1] * tx + m[5] * ty + m[9] * tz + m[13];
        const ez = m[2] * tx + m[6] * ty + m[10] * tz + m[14];
        let dx, dy;
        if (!p) {
            dx = ex, dy = -ey;
        } else {
            const w = p[3] * ex + p[7] * ey + p[11] * ez + p[15];
            if (ez < 0 && w > 0) {
                const px = ((p[0] * ex + p[4] * ey + p[8] * ez + p[12]) / w + 1) * halfWidth;
                const py = (1 - (p[1] * ex + p[5] * ey + p[9] * ez + p[13]) / w) * halfHeight;
                dx = px - cx, dy = py - cy;
                const inside = ellipse ? (dx / hw) * (dx / hw) + (dy / hh) * (dy / hh) <= 1
                                       : px >= left && px <= right && py >= top && py <= bottom;
                if (inside) {
                    out.state[i] = 1, out.x[i] = px, out.y[i] = py, out.angle[i] = Math.atan2(dy, dx);
                    out.distance[i] = Math.min(Math.sqrt(ex * ex + ey * ey + ez * ez), largest);
                    continue;
                }
            } else {
                dx = (p[0] * ex + p[4] * ey) * halfWidth, dy = -(p[1] * ex + p[5] * ey) * halfHeight;
            }
        }
        if (dx === 0 && dy === 0) continue;
        const t = ellipse ? 1 / Math.sqrt((dx / hw) * (dx / hw) + (dy / hh) * (dy / hh))
                          : Math.min(dx === 0 ? Infinity : hw / Math.abs(dx), dy === 0 ? Infinity : hh / Math.abs(dy));
        out.state[i] = ez < 0 ? 2 : 3;
        out.x[i] = Math.min(Math.max(cx + dx * t, left), right);
        out.y[i] = Math.min(Math.max(cy + dy * t, top), bottom);
        out.angle[i] = Math.atan2(dy, dx);
        out.distance[i] = Math.min(Math.sqrt(ex * ex + ey * ey + ez * ez), largest);
    }
    return out;
}

// A seeded camera and targets: a turned, moved eye, targets around it.
let seed = 20261222;
function random() {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
}
const yaw = 0.7, pitch = -0.2;
const cy = Math.cos(yaw), sy = Math.sin(yaw), cp = Math.cos(pitch), sp = Math.sin(pitch);
// Column-major: rotation about y, then about x, then the eye moved to (3, 2, 8).
const r = [cy, sy * sp, -sy * cp, 0, 0, cp, sp, 0, sy, -cy * sp, cy * cp, 0];
const eye = [3, 2, 8];
const modelView = new Float32Array(16);
modelView.set(r);
for (let row = 0; row < 3; ++row)
    modelView[12 + row] = -(r[row] * eye[0] + r[4 + row] * eye[1] + r[8 + row] * eye[2]);
modelView[15] = 1;
const f = 1 / Math.tan(Math.PI / 6), near = 0.1, far = 500;
const projection = new Float32Array([f / 1.5, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + near) / (near - far), -1, 0, 0,
                                     2 * far * near / (near - far), 0]);
const frame = { width: 1200, height: 800, insets: { left: 24, top: 24, right: 24, bottom: 24 } };
const targets = new Float32Array(3 * Count);
for (let i = 0; i < 3 * Count; ++i) targets[i] = (random() * 2 - 1) * 100;
// A quarter near the line of sight, so that a share lands on screen.
for (let i = 0; i < Count; i += 4) {
    const depth = 5 + random() * 95;
    for (let k = 0; k < 3; ++k)
        targets[3 * i + k] = eye[k] - r[4 * k + 2] * depth + (random() - 0.5) * depth * 0.6;
}

const marker = await loadMarker();
const own = marker.targets(Count);
own.set(targets);
const columns = () => ({ state: new Uint8Array(Count), x: new Float32Array(Count), y: new Float32Array(Count),
                         angle: new Float32Array(Count), distance: new Float32Array(Count) });
const out = columns(), plainOut = columns();

const projectionArray = Array.from(projection), modelViewArray = Array.from(modelView);
const doubleTargets = Float64Array.from(targets);
const methods = {
    "placeMany, the module's own targets": () => marker.placeMany(modelView, projection, own, frame, out),
    "placeMany, a plain Float32Array": () => marker.placeMany(modelView, projection, targets, frame, out),
    "placeMany, a plain Float64Array": () => marker.placeMany(modelView, projection, doubleTargets, frame, out),
    "plain JavaScript": () => plainPlaceMany(modelViewArray, projectionArray, targets, frame, plainOut),
    "place, one at a time": () => {
        for (let i = 0; i < Count; ++i) marker.place(modelView, projection, targets.subarray(3 * i, 3 * i + 3), frame);
    },
};
const times = Object.fromEntries(Object.keys(methods).map((name) => [name, []]));
for (let round = -3; round < Rounds; ++round) {
    for (const [name, run] of Object.entries(methods)) {
        const start = process.hrtime.bigint();
        run();
        const ns = Number(process.hrtime.bigint() - start) / Count;
        if (round >= 0) times[name].push(ns);
    }
}
const median = (values) => values.sort((a, b) => a - b)[values.length >> 1];

// The two agree on the states and to a thousandth of a pixel, or the
// comparison means nothing.
marker.placeMany(modelView, projection, targets, frame, out);
plainPlaceMany(modelViewArray, projectionArray, targets, frame, plainOut);
let worst = 0, states = 0;
const mix = [0, 0, 0, 0];
for (let i = 0; i < Count; ++i) {
    ++mix[out.state[i]];
    if (out.state[i] !== plainOut.state[i]) ++states;
    else worst = Math.max(worst, Math.abs(out.x[i] - plainOut.x[i]), Math.abs(out.y[i] - plainOut.y[i]));
}
console.log(`${Count} targets: none ${mix[0]}, on screen ${mix[1]}, off screen ${mix[2]}, behind ${mix[3]}; ` +
            `plain JavaScript differs in ${states} states, by at most ${worst.toExponential(2)} px elsewhere`);
const plain = median(times["plain JavaScript"]);
for (const name of Object.keys(methods)) {
    const ns = median(times[name]);
    console.log(`${name.padEnd(38)} ${ns.toFixed(1).padStart(7)} ns a target  ` +
                `(plain JavaScript / this: ${(plain / ns).toFixed(2)})`);
}
console.log(`median of ${Rounds} rounds, Node ${process.version}, pathwick-marker ${marker.version}`);
