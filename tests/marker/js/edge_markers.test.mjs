// pathwick-marker/three in Node: what EdgeMarkers promises besides the
// markers themselves (which the Chromium test holds to placeMany and spread):
// the result's columns reused from frame to frame while the count stays,
// no spreading without a gap, the options a spread cannot take refused by
// name, and arguments of the wrong kind refused with a TypeError that names
// them. Told by the environment where the package is; three comes from npm,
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

test("without a gap nothing is spread: each marker shows itself, where placeMany puts it", () => {
    const { camera, objects } = scene(60);
    const result = new EdgeMarkers(marker, camera, { insets: Insets }).update(objects, 800, 600);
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
        [() => new EdgeMarkers(marker, camera, { insets: 24 }).update(objects, 800, 600), /options.insets/],
        [() => new EdgeMarkers(marker, camera, { gap: -1 }).update(objects, 800, 600), /gap/],
        [() => new EdgeMarkers(marker, camera, { gap: 10, priority: [1] }).update(objects, 800, 600), /priority/],
        [() => edges.draw(null, edges.result), /context must be a 2-D canvas context/],
    ];
    if (typeof marker.places !== "function")
        wrong.push([() => new EdgeMarkers(marker, camera, { gap: 10, maxMove: 40 }).update(objects, 800, 600),
                    /maxMove and options.clearOfOnScreen need/]);
    for (const [call, message] of wrong) assert.throws(call, (error) => error instanceof TypeError && message.test(error.message));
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
