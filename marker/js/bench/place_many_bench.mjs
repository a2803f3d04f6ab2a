// The placeMany benchmark, the same in Node (place_many.mjs) and in a browser
// page (place_many.html): seeded targets around a three.js camera (a random
// mix of on-screen, off-screen and behind, with a perspective projection),
// placed at each size by placeMany through the SIMD module and the scalar
// module, by the scalar module of an earlier package if one is given, by a
// three.js loop that projects the same Float32Array targets with
// Vector3.fromArray(...).project(camera) and writes their pixel x, and by a
// plain JavaScript implementation of the library's contract. Rounds alternate
// between the methods; each figure is the median over the rounds, in ns a
// target, and each ratio the median of the rounds' own ratios.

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

// A seeded generator, so that every run and every engine gets the same targets.
function generator(seed) {
    return () => {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        return seed / 2147483648;
    };
}

const columns = (count) => ({ state: new Uint8Array(count), x: new Float32Array(count), y: new Float32Array(count),
                              angle: new Float32Array(count), distance: new Float32Array(count) });
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

// Runs the benchmark. `loadMarker` is the package's, `loadEarlier` an earlier
// package's or undefined, `THREE` three.js's module, `now()` a clock in ms;
// `progress(text)` hears of each size as it starts. Returns, for each size,
// the mix of states and each method's ns a target, and the ratios.
export async function benchmark({ loadMarker, loadEarlier, THREE, counts, rounds, now, progress = () => {} }) {
    const simd = await loadMarker(), scalar = await loadMarker({ simd: false });
    const earlier = loadEarlier ? await loadEarlier() : null;
    if (!simd.simd) throw new Error("this engine has no WebAssembly SIMD: the SIMD module cannot be timed");

    const frame = { width: 1200, height: 800, insets: { left: 24, top: 24, right: 24, bottom: 24 } };
    const camera = new THREE.PerspectiveCamera(60, frame.width / frame.height, 0.1, 500);
    camera.position.set(3, 2, 8);
    camera.rotation.set(-0.2, 0.7, 0, "YXZ");
    camera.updateMatrixWorld();
    camera.updateProjectionMatrix();
    const modelView = camera.matrixWorldInverse.elements, projection = camera.projectionMatrix.elements;
    const eye = camera.position.toArray(), ahead = camera.getWorldDirection(new THREE.Vector3()).toArray();

    const results = [];
    for (const count of counts) {
        progress(`${count} targets`);
        const random = generator(20261222);
        const targets = new Float32Array(3 * count);
        for (let i = 0; i < 3 * count; ++i) targets[i] = (random() * 2 - 1) * 100;
        // A quarter near the line of sight, so that a share lands on screen.
        for (let i = 0; i < count; i += 4) {
            const depth = 5 + random() * 95;
            for (let k = 0; k < 3; ++k) targets[3 * i + k] = eye[k] + ahead[k] * depth + (random() - 0.5) * depth * 0.6;
        }
        const own = simd.targets(count);
        own.set(targets);
        const out = columns(count), plainOut = columns(count), pixelX = new Float32Array(count);
        const v = new THREE.Vector3();
        const methods = {
            "placeMany, SIMD module": () => simd.placeMany(modelView, projection, targets, frame, out),
            "placeMany, SIMD module, its own targets": () => simd.placeMany(modelView, projection, own, frame, out),
            "placeMany, scalar module": () => scalar.placeMany(modelView, projection, targets, frame, out),
            ...(earlier && { "placeMany, the earlier package": () => earlier.placeMany(modelView, projection, targets,
                                                                                      frame, out) }),
            "three.js Vector3.project loop": () => {
                for (let i = 0; i < count; ++i) {
                    v.fromArray(targets, 3 * i).project(camera);
                    pixelX[i] = (v.x + 1) * frame.width / 2;
                }
            },
            "plain JavaScript": () => plainPlaceMany(modelView, projection, targets, frame, plainOut),
        };
        // Enough calls a sample for 20 ms at the cheapest method, so that a
        // browser's coarse clock still resolves it.
        let repeats = 1;
        for (;;) {
            const start = now();
            for (let r = 0; r < repeats; ++r) methods["three.js Vector3.project loop"]();
            if (now() - start >= 20) break;
            repeats *= 2;
        }
        const times = Object.fromEntries(Object.keys(methods).map((name) => [name, []]));
        for (let round = -3; round < rounds; ++round) {
            for (const [name, run] of Object.entries(methods)) {
                const start = now();
                for (let r = 0; r < repeats; ++r) run();
                if (round >= 0) times[name].push(((now() - start) * 1e6) / (repeats * count));
            }
        }

        // The modules agree bit for bit, and the plain JavaScript on the
        // states, or the comparison means nothing.
        const mix = [0, 0, 0, 0];
        const check = columns(count);
        scalar.placeMany(modelView, projection, targets, frame, check);
        simd.placeMany(modelView, projection, targets, frame, out);
        plainPlaceMany(modelView, projection, targets, frame, plainOut);
        let differences = 0, states = 0;
        for (let i = 0; i < count; ++i) {
            ++mix[out.state[i]];
            for (const name of Object.keys(out)) if (!Object.is(out[name][i], check[name][i])) ++differences;
            if (out.state[i] !== plainOut.state[i]) ++states;
        }
        if (differences) throw new Error(`the SIMD and the scalar module differ in ${differences} fields`);
        const ratio = (a, b) => median(times[a].map((t, i) => t / times[b][i]));
        results.push({
            count, mix, states,
            ns: Object.fromEntries(Object.entries(times).map(([name, t]) => [name, median(t)])),
            ratios: {
                "SIMD / scalar module": ratio("placeMany, SIMD module", "placeMany, scalar module"),
                ...(earlier && { "SIMD / the earlier package": ratio("placeMany, SIMD module",
                                                                     "placeMany, the earlier package") }),
                "SIMD / three.js loop": ratio("placeMany, SIMD module", "three.js Vector3.project loop"),
            },
        });
    }
    return { results, rounds, version: simd.version, earlier: earlier?.version };
}

// The results as lines of text.
export function report({ results, rounds, version, earlier }, engine) {
    const lines = [`${engine}, pathwick-marker ${version}${earlier ? ` against ${earlier}` : ""}, ` +
                   `medians of ${rounds} rounds, ns a target:`];
    for (const { count, mix, states, ns, ratios } of results) {
        lines.push(`${count} targets: none ${mix[0]}, on screen ${mix[1]}, off screen ${mix[2]}, behind ${mix[3]}; ` +
                   `the plain JavaScript differs in ${states} states`);
        for (const [name, value] of Object.entries(ns)) lines.push(`  ${name.padEnd(42)} ${value.toFixed(1).padStart(7)}`);
        for (const [name, value] of Object.entries(ratios)) lines.push(`  ${name.padEnd(42)} ${value.toFixed(2).padStart(7)}`);
    }
    return lines.join("\n");
}
