// Whether EdgeMarkers keeps each target's track by the object, not by its
// index: a flight in which the objects are shuffled in every frame, some
// leave and come back and new ones join, and one in which Vector3s are made
// anew each frame with options.key saying which is which. Shared by the Node
// tests (edge_markers.test.mjs) and the Chromium page (tests/web/
// edge_markers.mjs), which pass in their three.js, module and add-on.
// Returns the failures found (at most a few a check) and what the flights
// saw: hidden markers kept hidden through the shuffles, and how often
// tracks kept by index would have differed (the fixture showing the fault).
const Insets = { left: 24, top: 24, right: 24, bottom: 24 };
const Width = 800, Height = 600, Step = 1 / 60;

// The same numbers on every run.
export function seeded(seed) {
    return () => ((seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0) / 2 ** 32);
}

function shuffled(items, random) {
    const order = items.slice();
    for (let i = order.length - 1; i > 0; --i) {
        const j = Math.floor(random() * (i + 1));
        [order[i], order[j]] = [order[j], order[i]];
    }
    return order;
}

// Each object's marker in `result`: state, x, y and the object that shows it.
function byObject(result, objects) {
    return new Map(objects.map((object, i) => [object, [result.state[i], result.x[i], result.y[i],
                                                        objects[result.shownAs[i]]]]));
}

function sameMarkers(got, want) {
    for (const [object, marker] of want) {
        const other = got.get(object);
        if (!other || other.some((value, k) => !Object.is(value, marker[k]))) return false;
    }
    return got.size === want.size;
}

export function checkTracks(THREE, marker, EdgeMarkers) {
    const failures = [];
    const fail = (message) => failures.length < 10 && failures.push(message);
    const camera = new THREE.PerspectiveCamera(60, Width / Height, 0.1, 500);
    camera.position.set(0, 0, 5);
    const make = (i) => {
        const mesh = new THREE.Object3D();
        mesh.position.set(Math.cos(i) * 30, Math.sin(3 * i) * 10, Math.sin(i) * 30);
        return mesh;
    };
    const objects = Array.from({ length: 80 }, (_, i) => make(i));
    const extra = Array.from({ length: 20 }, (_, i) => make(80 + i));
    const turn = (k) => {
        camera.rotation.set(0.1 * Math.sin(k / 9), 0.05 * k, 0);
        camera.updateMatrixWorld(true);
    };
    const options = { insets: Insets, gap: 48 };
    const seen = { frames: 90, hidden: 0, byIndexDiffer: 0, unkeyedDiffer: 0 };

    // Shuffled in every frame: each object's marker as in the flight in a fixed order.
    const random = seeded(35);
    const straight = new EdgeMarkers(marker, camera, options), shuffling = new EdgeMarkers(marker, camera, options);
    const byIndex = new EdgeMarkers(marker, camera, { ...options, key: (_, i) => i });
    for (let k = 0; k < seen.frames; ++k) {
        turn(k);
        const want = byObject(straight.update(objects, Width, Height, Step), objects);
        const order = shuffled(objects, random);
        if (!sameMarkers(byObject(shuffling.update(order, Width, Height, Step), order), want))
            fail(`shuffled, frame ${k}: an object's marker is not the one it has in a fixed order`);
        for (const [, [state]] of want) seen.hidden += state === 4;
        const mixed = byObject(byIndex.update(order, Width, Height, Step), order);
        seen.byIndexDiffer += [...want].some(([object, [state]]) => mixed.get(object)[0] !== state);
    }

    // Leaving, coming back and joining: the others keep their tracks, as marker.steady moved by previous
    // has them, and a newcomer's is new.
    const frame = { width: Width, height: Height, insets: Insets };
    const edges = new EdgeMarkers(marker, camera, options), layout = marker.steady({ gap: 48 });
    const position = new THREE.Vector3();
    let last = [];
    for (let k = 0; k < seen.frames; ++k) {
        turn(k);
        const now = objects.filter((_, i) => (i + k) % 7 !== 0 || k % 10 < 5).concat(extra.slice(0, k % 20));
        const result = edges.update(now, Width, Height, Step);
        const positions = new Float64Array(now.flatMap((o) => o.getWorldPosition(position).toArray()));
        const want = marker.placeMany(camera.matrixWorldInverse.elements, camera.projectionMatrix.elements,
                                      positions, frame);
        const shownAs = layout.spread(want, frame, { dt: Step, previous: Int32Array.from(now, (o) => last.indexOf(o)) });
        for (const [name, column] of [["state", want.state], ["x", want.x], ["y", want.y], ["shownAs", shownAs]])
            if (column.some((value, i) => !Object.is(value, result[name][i])))
                fail(`added and removed, frame ${k}: ${name} is not marker.steady's with the tracks moved`);
        last = now;
    }

    // Vector3s made anew each frame, told apart by options.key.
    const ids = new Map(objects.map((o, i) => [o, `target ${i}`]));
    const kept = new EdgeMarkers(marker, camera, options);
    const keyed = new EdgeMarkers(marker, camera, { ...options, key: (v) => v.userData });
    const unkeyed = new EdgeMarkers(marker, camera, options);
    const fresh = () => objects.map((o) => Object.assign(o.getWorldPosition(new THREE.Vector3()),
                                                         { userData: ids.get(o) }));
    for (let k = 0; k < seen.frames; ++k) {
        turn(k);
        const want = Array.from(kept.update(objects, Width, Height, Step).state);
        if (Array.from(keyed.update(fresh(), Width, Height, Step).state).some((s, i) => s !== want[i]))
            fail(`Vector3s with a key, frame ${k}: not the states of the objects themselves`);
        seen.unkeyedDiffer += Array.from(unkeyed.update(fresh(), Width, Height, Step).state)
            .some((s, i) => s !== want[i]);
    }
    return { failures, ...seen };
}
