// pathwick-marker/three in Node: what EdgeMarkers promises besides the
// markers themselves (which the Chromium test holds to placeMany and spread):
// the result's columns reused from frame to frame while the count stays,
// the steady layout by default (with a gap of its own, within its maxMove),
// each target's track kept through reordering, new and removed objects, its
// clock, the other layouts' options passed on as they are, and arguments
// and options of the wrong kind refused with a TypeError that names them. Told by the environment where the package is; three comes from npm,
// pinned by package-lock.json beside this file.
import assert from "node:assert/strict";
import { join } from "node:path";
import { test } from "node:test";
import { pathToFileURL } from "node:url";

const Package = process.env.PATHWICK_MARKER_PACKAGE;
if (!Package) throw new Error("set PATHWICK_MARKER_PACKAGE");
const THREE = await import("three").catch((fault) => {
    throw new Error(`three is missing: npm ci --prefix tests/marker/js (${fault.message})`);
});
const { loadMarker } = await import(pathToFileURL(join(Package, "index.js")).href);
const { EdgeMarkers } = await import(pathToFileURL(join(Package, "three.js")).href);
const { checkTracks, seeded } = await import("./edge_tracks.mjs");
const marker = await loadMarker();
const Insets = { left: 24, top: 24, right: 24, bottom: 24 };

function scene(count) {
    const camera = new THREE.PerspectiveCamera(60, 800 / 600, 0.1, 500);
    camera.position.set(0, 0, 5);
    const objects = Array.from({ length: count }, (_, i) => {
        const mesh = new THREE.Object3D();
        mesh.position.set(Math.cos(i) * 30, Math.sin(3 * i) * 10, Math.sin(i) * 30);
        return mesh;
    });
    return { camera, objects };
}

test("the columns stay the same arrays while the count does, and follow it when it changes", () => {
    const { camera, objects } = scene(30);
    const edges = new EdgeMarkers(marker, camera, { insets: Insets, gap: 30 });
    const first = edges.update(objects, 800, 600);
    const columns = ["state", "x", "y", "angle", "distance", "shownAs"].map((name) => first[name]);
    const again = edges.update(objects, 800, 600);
    assert.equal(again, first);
    ["state", "x", "y", "angle", "distance", "shownAs"].forEach((name, i) => assert.equal(again[name], columns[i]));
    for (const count of [12, 100, 0, 30]) {
        const result = edges.update(objects.concat(scene(100).objects).slice(0, count), 800, 600);
        assert.equal(result.count, count);
        for (const name of ["state", "x", "y", "angle", "distance", "shownAs"]) assert.equal(result[name].length, count);
    }
});

test("with the layout 'none' nothing is spread: each marker shows itself, where placeMany puts it", () => {
    const { camera, objects } = scene(60);
    const result = new EdgeMarkers(marker, camera, { insets: Insets, layout: "none" }).update(objects, 800, 600);
    const positions = new Float64Array(objects.flatMap((o) => o.getWorldPosition(new THREE.Vector3()).toArray()));
    const want = marker.placeMany(camera.matrixWorldInverse.elements, camera.projectionMatrix.elements, positions,
                                  { width: 800, height: 600, insets: Insets });
    assert.deepEqual(Array.from(result.shownAs), objects.map((_, i) => i));
    for (const name of ["state", "x", "y", "angle", "distance"]) assert.deepEqual(result[name], want[name]);
});

test("a view of no size gives no markers, and no spread to throw", () => {
    const { camera, objects } = scene(10);
    const result = new EdgeMarkers(marker, camera, { gap: 30 }).update(objects, 0, 600);
    assert.deepEqual(Array.from(result.state), new Array(10).fill(0));
});

test("arguments of the wrong kind are TypeErrors that name them", () => {
    const { camera, objects } = scene(3);
    const edges = new EdgeMarkers(marker, camera);
    const wrong = [
        [() => new EdgeMarkers({}, camera), /marker must be what loadMarker\(\) gives/],
        [() => new EdgeMarkers(marker, {}).update(objects, 800, 600), /camera must be a three.js camera/],
        [() => edges.update(new Set(objects), 800, 600), /objects must be an array/],
        [() => edges.update([objects[0], 7], 800, 600), /objects\[1\] must be an Object3D or a Vector3/],
        [() => edges.update(objects, "800", 600), /width must be a number/],
        [() => edges.update(objects, 800), /height must be a number/],
        [() => new EdgeMarkers(marker, camera, { shape: "circle" }).update(objects, 800, 600), /options.shape/],
        [() => new EdgeMarkers(marker, camera, { insets: "24" }).update(objects, 800, 600), /options.insets/],
        [() => new EdgeMarkers(marker, camera, { insets: { left: "8" } }).update(objects, 800, 600), /frame.insets.left/],
        [() => new EdgeMarkers(marker, camera, { gap: -1 }).update(objects, 800, 600), /gap/],
        [() => new EdgeMarkers(marker, camera, { gap: 10, priority: [1] }).update(objects, 800, 600), /priority/],
        [() => edges.draw(null, edges.result), /context must be a 2-D canvas context/],
        [() => new EdgeMarkers(marker, camera, { gap: 10, maxMove: -1 }).update(objects, 800, 600), /maxMove/],
        [() => new EdgeMarkers(marker, camera, { gap: 10, layout: "within", maxMove: -1 }).update(objects, 800, 600),
         /maxMove/],
        [() => new EdgeMarkers(marker, camera, { hold: -1 }).update(objects, 800, 600), /options\.hold/],
        [() => new EdgeMarkers(marker, camera, { pull: NaN }).update(objects, 800, 600), /options\.pull/],
        [() => new EdgeMarkers(marker, camera, { gapp: 40 }), /options\.gapp is not an option of EdgeMarkers/],
        [() => new EdgeMarkers(marker, camera, { inset: Insets }), /options\.inset is not an option/],
        [() => new EdgeMarkers(marker, camera, { layout: "stedy" }), /options\.layout must be 'steady'/],
        [() => new EdgeMarkers(marker, camera, { key: "id" }), /options\.key must be a function/],
        [() => new EdgeMarkers(marker, camera, "insets"), /options must be an object/],
        [() => {
            const later = new EdgeMarkers(marker, camera);
            later.options = { max_move: 30 };
            later.update(objects, 800, 600);
        }, /options\.max_move is not an option of EdgeMarkers/],
        [() => edges.update(objects, 800, 600, -0.1), /^dt must be/],
        [() => edges.update(objects, 800, 600, NaN), /^dt must be/],
        [() => edges.update(objects, 800, 600, "0.016"), /^dt must be/],
    ];
    for (const [call, message] of wrong) assert.throws(call, (error) => error instanceof TypeError && message.test(error.message));
});

test("the layouts 'within' and 'spread': the spread's bits for the same columns and options", () => {
    const { camera, objects } = scene(200);
    const frame = { width: 800, height: 600, insets: Insets };
    for (const options of [{ gap: 30, maxMove: 45, clearOfOnScreen: true }, { gap: 60, maxMove: 0 },
                           { gap: 25, clearOfOnScreen: true, priority: objects.map((_, i) => i % 7) },
                           { gap: 45 }]) {
        const result = new EdgeMarkers(marker, camera, { insets: Insets, layout: "within", ...options })
            .update(objects, 800, 600);
        const positions = new Float64Array(objects.flatMap((o) => o.getWorldPosition(new THREE.Vector3()).toArray()));
        const want = marker.placeMany(camera.matrixWorldInverse.elements, camera.projectionMatrix.elements, positions,
                                      frame);
        const shownAs = marker.spread(want, frame, options);
        assert.deepEqual(Array.from(result.shownAs), Array.from(shownAs));
        for (const name of ["state", "x", "y", "angle", "distance"]) assert.deepEqual(result[name], want[name]);
        assert.ok(Array.from(result.state).includes(4), "some markers hidden");
    }
});

test("Vector3s and Object3Ds mix, read in doubles far from the origin", () => {
    const camera = new THREE.PerspectiveCamera(70, 1600 / 900, 0.1, 5000);
    camera.position.set(50000, 200, -40000);
    camera.lookAt(50010, 195, -40030);
    const mesh = new THREE.Object3D();
    mesh.position.set(50000.3, 200.1, -40001.7);
    const objects = [mesh, new THREE.Vector3(50000.31, 200.13, -40001.69), new THREE.Vector3(50000.7, 199.8, -40002.2)];
    const result = new EdgeMarkers(marker, camera).update(objects, 1600, 900);
    const frame = { width: 1600, height: 900 };
    const coordinates = [50000.3, 200.1, -40001.7, 50000.31, 200.13, -40001.69, 50000.7, 199.8, -40002.2];
    const place = (targets) => marker.placeMany(camera.matrixWorldInverse.elements, camera.projectionMatrix.elements,
                                                targets, frame);
    const doubles = place(new Float64Array(coordinates)), floats = place(new Float32Array(coordinates));
    assert.deepEqual(Array.from(result.state), [1, 1, 1]);
    for (const name of ["x", "y"]) {
        assert.deepEqual(result[name], doubles[name]);
        assert.notDeepEqual(result[name], floats[name], "floats would have given the same places");
    }
});

test("the layout 'spread': pw_marker_spread's bits, with the gap and priority", () => {
    const { camera, objects } = scene(200);
    const frame = { width: 800, height: 600, insets: Insets };
    const priority = objects.map((_, i) => i % 5);
    const result = new EdgeMarkers(marker, camera, { insets: Insets, layout: "spread", gap: 40, priority })
        .update(objects, 800, 600);
    const want = placed(camera, objects, frame);
    assert.deepEqual(Array.from(result.shownAs), Array.from(marker.spread(want, frame, 40, priority)));
    for (const name of ["state", "x", "y"]) assert.deepEqual(result[name], want[name]);
});

// The markers placeMany gives for `objects` through `camera`, for `frame`.
function placed(camera, objects, frame) {
    camera.updateWorldMatrix(true, false);
    const positions = new Float64Array(objects.flatMap((o) => (o.isObject3D ? o.getWorldPosition(new THREE.Vector3())
                                                                             : o).toArray()));
    return marker.placeMany(camera.matrixWorldInverse.elements, camera.projectionMatrix.elements, positions, frame);
}

// A camera turning over `frames` frames, and the objects of `scene(count)`.
function flight(count, frames, turn = 0.03) {
    const { camera, objects } = scene(count);
    return { camera, objects, frames: Array.from({ length: frames }, (_, k) => () => {
        camera.rotation.set(0.1 * Math.sin(k / 9), k * turn, 0);
    }) };
}

// Each marker's move along the border from its place, from `before` (placeMany's) to `after`; the most.
function largestMove(before, after, frame) {
    const from = marker.places(before, frame), to = marker.places(after, frame);
    const length = 2 * (frame.width + frame.height - 2 * 24 - 2 * 24);
    let most = 0;
    for (let i = 0; i < from.length; ++i) {
        if (after.state[i] !== 2 && after.state[i] !== 3) continue;
        const d = Math.abs(to[i] - from[i]);
        most = Math.max(most, Math.min(d, length - d));
    }
    return most;
}

test("steady by default: marker.steady's bits at the default gap, no arrow past maxMove, with and without a gap", () => {
    const frame = { width: 390, height: 844, insets: Insets };
    for (const [options, gap] of [[{ insets: Insets }, 36], [{ insets: Insets, gap: 40 }, 40]]) {
        const { camera, objects, frames } = flight(60, 120);
        camera.aspect = 390 / 844;
        camera.updateProjectionMatrix();
        const edges = new EdgeMarkers(marker, camera, options);
        const layout = marker.steady({ gap });
        let most = 0, hidden = 0;
        frames.forEach((move, k) => {
            move();
            const result = edges.update(objects, 390, 844, 1 / 60);
            const want = placed(camera, objects, frame), before = placed(camera, objects, frame);
            const shownAs = layout.spread(want, frame, { dt: 1 / 60 });
            assert.deepEqual(Array.from(result.shownAs), Array.from(shownAs), `gap ${gap}, frame ${k}: shownAs`);
            for (const name of ["state", "x", "y", "angle", "distance"])
                assert.deepEqual(result[name], want[name], `gap ${gap}, frame ${k}: ${name}`);
            most = Math.max(most, largestMove(before, result, frame));
            hidden += result.state.filter((state) => state === 4).length;
        });
        assert.ok(most <= layout.options.maxMove + 1e-3, `gap ${gap}: an arrow ${most} px from its place`);
        assert.ok(hidden > 0 && most > 0, `gap ${gap}: the fixture crowds the border`);
    }
});

test("each target keeps its track when the objects are reordered, added or removed, or made anew with a key", () => {
    const seen = checkTracks(THREE, marker, EdgeMarkers);
    assert.deepEqual(seen.failures, []);
    assert.ok(seen.hidden > 0, "the fixture hides some");
    assert.ok(seen.byIndexDiffer > 0 && seen.unkeyedDiffer > 0,
              "the fixture shows the fault: tracks kept by index, or Vector3s without a key, would differ");
});

test("without dt, the seconds between updates by performance.now(), from 0 to 0.1, and 0 on the first", () => {
    const { camera, objects, frames } = flight(80, 8, 0.08);
    const clock = [1000, 1016, 1050, 6050, 5000, 5100, 5116.5, 5300];
    const dts = [0, 0.016, 0.034, 0.1, 0, 0.1, 0.0165, 0.1];
    const told = new EdgeMarkers(marker, camera, { insets: Insets, gap: 60, hold: 0.3 });
    const timed = new EdgeMarkers(marker, camera, { insets: Insets, gap: 60, hold: 0.3 });
    const real = Object.getOwnPropertyDescriptor(globalThis, "performance");
    try {
        let now = 0;
        Object.defineProperty(globalThis, "performance", { value: { now: () => now }, configurable: true });
        frames.forEach((move, k) => {
            move();
            now = clock[k];
            const got = Array.from(timed.update(objects, 800, 600).shownAs);
            assert.deepEqual(got, Array.from(told.update(objects, 800, 600, dts[k]).shownAs), `frame ${k}`);
        });
    } finally {
        Object.defineProperty(globalThis, "performance", real);
    }
});

// What an EdgeMarkers shows: its result's columns and frame, copied.
function shown(edges) {
    const r = edges.result;
    return { count: r.count, frame: structuredClone(edges.frame),
             columns: ["state", "x", "y", "angle", "distance", "shownAs"].map((name) => Array.from(r[name])) };
}

test("insets a number: the same four sides", () => {
    const { camera, objects } = scene(40);
    for (const layout of ["steady", "within", "spread", "none"]) {
        const one = new EdgeMarkers(marker, camera, { insets: 24, layout, gap: 50 });
        const four = new EdgeMarkers(marker, camera, { insets: Insets, layout, gap: 50 });
        one.update(objects, 800, 600, 0);
        four.update(objects, 800, 600, 0);
        assert.deepEqual(shown(one), shown(four), layout);
    }
});

test("a promise for the marker says to await loadMarker()", () => {
    const { camera } = scene(1);
    const pending = loadMarker();
    assert.throws(() => new EdgeMarkers(pending, camera), { name: "TypeError", message: /^marker is a promise: .*await loadMarker\(\)/ });
    return pending;
});

test("a failed update changes nothing: the last result, its frame, the tracks and the clock", () => {
    const { camera, objects } = scene(60);
    const five = objects.slice(0, 5);
    const failing = [
        ["one bad object among more than the last count", { gap: 40 }, () => [objects.slice(0, 7).concat([{}]), 800, 600, 0.1]],
        ["a width positive but 0 as a float", { gap: 40 }, () => [objects, 1e-46, 600, 0.1]],
        ["a height positive but 0 as a float", { layout: "within", gap: 40 }, () => [objects, 800, 1e-46, 0.1]],
        ["a priority of the wrong length", { gap: 200, priority: [1, 2] }, () => [objects, 800, 600, 0.1]],
        ["a priority of bytes", { gap: 200, priority: new DataView(new ArrayBuffer(240)) },
         () => [objects, 800, 600, 0.1]],
        ["a bad dt", { gap: 40 }, () => [objects, 800, 600, -1]],
        ["a steady option out of range", { gap: 40, hold: -1 }, () => [objects, 800, 600, 0.1], ["steady"]],
        ["an inset beyond a float", { gap: 40, insets: 1e39 }, () => [objects, 800, 600, 0.1]],
    ];
    for (const [name, options, args, layouts = ["steady", "within", "spread"]] of failing) {
        for (const layout of layouts) {
            const edges = new EdgeMarkers(marker, camera, { insets: Insets, gap: 40, layout });
            const twin = new EdgeMarkers(marker, camera, { insets: Insets, gap: 40, layout });
            for (const e of [edges, twin]) {
                e.update(objects, 800, 600, 0);
                e.update(five, 800, 600, 0.05);
            }
            const before = shown(edges);
            edges.options = { insets: Insets, layout, ...options };
            assert.throws(() => edges.update(...args()), (error) => error instanceof TypeError || error instanceof RangeError,
                          `${name}, ${layout}`);
            assert.deepEqual(shown(edges), before, `${name}, ${layout}: the result as it was`);
            assert.ok(before.columns[0].some((state) => state !== 0), `${name}: the fixture shows markers`);
            // The tracks and the clock as they were: the next update is the twin's.
            edges.options = twin.options;
            for (const e of [edges, twin]) e.update(objects, 800, 600);
            assert.deepEqual(shown(edges), shown(twin), `${name}, ${layout}: the next update as if none had failed`);
        }
    }
});

test("setSize: update(objects) uses its size; a size given to update wins", () => {
    const { camera, objects } = scene(30);
    const sized = new EdgeMarkers(marker, camera, { insets: Insets });
    const told = new EdgeMarkers(marker, camera, { insets: Insets });
    assert.throws(() => sized.update(objects), { name: "TypeError", message: /^update\(objects\) needs the view's size: call setSize/ });
    assert.throws(() => sized.setSize(800, NaN), { name: "TypeError", message: /^height must be a finite number/ });
    assert.throws(() => sized.setSize("800", 600), { name: "TypeError", message: /^width must be a finite number/ });
    sized.setSize(800, 600);
    assert.deepEqual(shown({ result: sized.update(objects, undefined, undefined, 0), frame: sized.frame }),
                     shown({ result: told.update(objects, 800, 600, 0), frame: told.frame }));
    sized.update(objects, 640, 480, 0.02);
    told.update(objects, 640, 480, 0.02);
    assert.deepEqual(shown(sized), shown(told));
    assert.equal(sized.frame.width, 640);
    // In Node there is no document: no overlay of its own, and render() says what to do instead.
    assert.equal(sized.domElement, null);
    assert.throws(() => sized.render(), { name: "TypeError", message: /draw\(context\) on a canvas of your own/ });
    sized.dispose();
});

test("EdgeMarkers.create loads the marker and makes one; bad options reject before it loads", async () => {
    const { camera, objects } = scene(30);
    const made = await EdgeMarkers.create(camera, { insets: 24, gap: 40 });
    assert.ok(made instanceof EdgeMarkers);
    const twin = new EdgeMarkers(marker, camera, { insets: 24, gap: 40 });
    assert.deepEqual(Array.from(made.update(objects, 800, 600, 0).shownAs), Array.from(twin.update(objects, 800, 600, 0).shownAs));
    await assert.rejects(EdgeMarkers.create(camera, { inset: 24 }), { name: "TypeError", message: /^options\.inset is not an option/ });
});

// One of `choices`, at random.
const pick = (random, choices) => choices[Math.floor(random() * choices.length)];

test("fuzzed for 1.5 s: every update succeeds as a twin's that saw only the calls that succeeded, or throws a TypeError or RangeError that names its argument and changes nothing", () => {
    const random = seeded(36);
    const { camera, objects: pool } = scene(80);
    const points = pool.map((object) => object.position.clone().multiplyScalar(0.7));
    const key = (object, i) => (object.isVector3 ? points.indexOf(object) + 1000 : pool.indexOf(object) ?? i);
    const named = /^(objects(\[\d+\])?|width|height|dt|camera|(options\.)?(priority(\[\d+\])?|gap|maxMove|hold|margin|pull|clearOfOnScreen|insets|shape|layout|key)|frame\.(width|height|insets\.\w+)|options\.\w+ is not an option|update\(objects\) needs the view's size)[ :]/;
    // Each argument or option good most of the time, so that about half the
    // calls succeed and each bad one is mostly alone in its call.
    const either = (good, bad) => (random() < 0.92 ? pick(random, good) : pick(random, bad));
    const sizes = () => either([800, 600, 390, 844, 0, -5, NaN, Infinity, 3.5e38], [1e-46, 1e-39, "800", null]);
    const priorities = (count) => either([undefined, null, Float32Array.from({ length: count }, () => random()),
                                          Array.from({ length: count }, () => random()),
                                          Int8Array.from({ length: count }, (_, i) => i % 3)],
                                         [new Float64Array(count + 1), [1], new DataView(new ArrayBuffer(4 * count)),
                                          Array.from({ length: count }, () => "1"), 7]);
    let fuzzed, twin, calls = 0, failed = 0;
    const fresh = () => {
        fuzzed = new EdgeMarkers(marker, camera);
        twin = new EdgeMarkers(marker, camera);
    };
    fresh();
    const end = performance.now() + 1500;
    while (performance.now() < end) {
        if (random() < 0.02) fresh();
        const count = Math.floor(random() * 60);
        let objects = Array.from({ length: count }, () => (random() < 0.2 ? pick(random, points) : pick(random, pool)));
        objects = [...new Set(objects)];
        if (random() < 0.08 && objects.length)
            objects[Math.floor(random() * objects.length)] = pick(random, [null, 7, {}, "x", undefined, Promise.resolve()]);
        const options = { layout: either(["steady", "steady", "within", "spread", "none"], ["stedy", 1]),
                          gap: either([undefined, undefined, 20, 36, 80, 200, 0], [-1, NaN, Infinity, "40"]),
                          priority: priorities(objects.length),
                          insets: either([undefined, 24, Insets, { left: 80, right: 10 }, -3], ["24", 1e39, { top: "1" }]),
                          shape: either([undefined, "rectangle", "ellipse"], ["circle"]) };
        if (random() < 0.3) options.maxMove = either([10, 60, Infinity], [-1, NaN]);
        if (random() < 0.2) options.hold = either([0, 0.2, 1], [-1]);
        if (random() < 0.2) options.clearOfOnScreen = either([true, false], ["yes"]);
        if (random() < 0.2) options.key = either([key], ["id"]);
        if (random() < 0.02) options.spacing = 40;
        for (const name of Object.keys(options)) if (options[name] === undefined) delete options[name];
        const args = [objects, sizes(), sizes(), either([0, 1 / 60, 0.1, 0.4], [-1, NaN, "0"])];
        if (random() < 0.1) args[2] = args[1] = undefined;
        const before = shown(fuzzed);
        fuzzed.options = options;
        ++calls;
        try {
            fuzzed.update(...args);
        } catch (error) {
            ++failed;
            assert.ok(error instanceof TypeError || error instanceof RangeError, `${error.name}: ${error.message}`);
            assert.match(error.message, named);
            assert.doesNotMatch(error.message, /cannot use|not object|Cannot read|is not a function/);
            assert.deepEqual(shown(fuzzed), before, `changed by a failed update: ${error.message}`);
            continue;
        }
        twin.options = options;
        twin.update(...args);
        assert.deepEqual(shown(fuzzed), shown(twin));
    }
    assert.ok(failed > calls / 10 && failed < calls * 0.9, `${calls} calls, ${failed} failed: the fuzz tries both`);
    console.log(`fuzz: ${calls} updates, ${failed} refused, each changing nothing`);
});
