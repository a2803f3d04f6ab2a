// The EdgeMarkers benchmark, the same in Node (edge_markers.mjs) and in a
// browser page (edge_markers.html): 1,000 meshes round a three.js camera,
// some in rotated and scaled groups, placed each frame by edges.update()
// (placed only, and laid out by each layout: the plain spread, the spread
// within bounds and the steady layout, its default) against the loop a three.js app writes
// without it, object.getWorldPosition(v).project(camera) and the pixel x and
// y. Both read each object's world position as getWorldPosition does
// (updateWorldMatrix(true, false)). Rounds alternate between the methods;
// each figure is the median over the rounds, in ns an object, and each ratio
// the median of the rounds' own ratios.

// A seeded generator, so that every run and every engine gets the same scene.
function generator(seed) {
    return () => {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        return seed / 2147483648;
    };
}
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

// `loadMarker` and `EdgeMarkers` are the package's, `THREE` three.js's
// module, `now()` a clock in ms. Returns each method's ns an object and the
// ratios to the three.js loop.
export async function benchmark({ loadMarker, EdgeMarkers, THREE, count = 1000, rounds, now }) {
    const marker = await loadMarker();
    const width = 1280, height = 720;
    const scene = new THREE.Scene();
    const camera = new THREE.PerspectiveCamera(60, width / height, 0.1, 1000);
    camera.position.set(3, 2, 8);
    camera.rotation.set(-0.2, 0.7, 0, "YXZ");
    scene.add(camera);
    const groups = [0, 1, 2].map((k) => {
        const group = new THREE.Group();
        group.position.set(10 * k - 10, k, -5 * k);
        group.rotation.set(0.3 * k, -0.5 * k, 0.1);
        group.scale.setScalar(1 + 0.5 * k);
        scene.add(group);
        return group;
    });
    const random = generator(20270102);
    const geometry = new THREE.BoxGeometry(), material = new THREE.MeshBasicMaterial();
    const objects = [];
    for (let i = 0; i < count; ++i) {
        const mesh = new THREE.Mesh(geometry, material);
        mesh.position.set((random() * 2 - 1) * 60, (random() * 2 - 1) * 20, (random() * 2 - 1) * 60);
        (i % 4 === 3 ? scene : groups[i % 4]).add(mesh);
        objects.push(mesh);
    }
    scene.updateMatrixWorld(true);

    const insets = { left: 24, top: 24, right: 24, bottom: 24 };
    const plain = new EdgeMarkers(marker, camera, { insets, layout: "none" });
    const spread = new EdgeMarkers(marker, camera, { insets, gap: 30, layout: "spread" });
    const within = new EdgeMarkers(marker, camera, { insets, gap: 30, layout: "within", maxMove: 45,
                                                     clearOfOnScreen: true });
    const steady = new EdgeMarkers(marker, camera, { insets, gap: 30 });
    const x = new Float32Array(count), y = new Float32Array(count);
    const v = new THREE.Vector3();
    const methods = {
        "three.js getWorldPosition().project() loop": () => {
            for (let i = 0; i < count; ++i) {
                objects[i].getWorldPosition(v).project(camera);
                x[i] = (v.x + 1) * width / 2;
                y[i] = (1 - v.y) * height / 2;
            }
        },
        "edges.update(), placed only": () => plain.update(objects, width, height),
        "edges.update(), spread with a 30 px gap": () => spread.update(objects, width, height),
        "edges.update(), within, gap 30, maxMove 45": () => within.update(objects, width, height),
        "edges.update(), steady (the default), gap 30": () => steady.update(objects, width, height, 1 / 60),
    };
    const baseline = "three.js getWorldPosition().project() loop";
    // Enough calls a sample for 20 ms at the baseline, so that a browser's
    // coarse clock still resolves it.
    let repeats = 1;
    for (;;) {
        const start = now();
        for (let r = 0; r < repeats; ++r) methods[baseline]();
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
    // The add-on's on-screen markers at three.js's projected points, or the
    // comparison means nothing.
    const result = plain.update(objects, width, height);
    methods[baseline]();
    let onScreen = 0, apart = 0;
    for (let i = 0; i < count; ++i) {
        if (result.state[i] !== 1) continue;
        ++onScreen;
        apart = Math.max(apart, Math.hypot(result.x[i] - x[i], result.y[i] - y[i]));
    }
    if (!(apart < 1e-3)) throw new Error(`edges.update() and three.js are ${apart} px apart on screen`);
    const ratio = (a) => median(times[a].map((t, i) => t / times[baseline][i]));
    return {
        count, rounds, onScreen, apart, version: marker.version, simd: marker.simd,
        ns: Object.fromEntries(Object.entries(times).map(([name, t]) => [name, median(t)])),
        ratios: Object.fromEntries(Object.keys(methods).filter((name) => name !== baseline)
            .map((name) => [`${name} / the three.js loop`, ratio(name)])),
    };
}

// The results as lines of text.
export function report({ count, rounds, onScreen, apart, version, simd, ns, ratios }, engine) {
    const lines = [`${engine}, pathwick-marker ${version} (${simd ? "SIMD" : "scalar"} module), ${count} objects ` +
                   `(${onScreen} on screen, at most ${apart.toExponential(1)} px from three.js's), medians of ` +
                   `${rounds} rounds, ns an object:`];
    for (const [name, value] of Object.entries(ns)) lines.push(`  ${name.padEnd(64)} ${value.toFixed(1).padStart(7)}`);
    for (const [name, value] of Object.entries(ratios)) lines.push(`  ${name.padEnd(64)} ${value.toFixed(2).padStart(7)}`);
    return lines.join("\n");
}
