// pathwick-marker with real three.js cameras, in Node: the matrices go in as
// three.js hands them over (Matrix4.elements, doubles), and every marker is
// judged by three.js's own numbers: an on-screen marker at Vector3.project()
// mapped to pixels, a marker off screen on the border towards that point, a
// marker behind a perspective camera on the side of the camera's up and view
// axes that the target lies, and the states as the projection gives them
// (near and far planes aside). Told by the environment where the package is;
// three comes from npm, pinned by package-lock.json beside this file.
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
const marker = await loadMarker();

const TargetsPerCamera = 400;
const Tolerance = 1e-3; // px

// mulberry32: the same targets on every machine.
function seeded(seed) {
    return () => {
        seed = (seed + 0x6d2b79f5) | 0;
        let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
        t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

const Insets = { left: 24, top: 24, right: 24, bottom: 24 };

// The cameras, each as a three.js program would set it up, with the frame it
// is drawn in and, now and then, targets worth naming.
const Cameras = [
    ["perspective, lookAt", () => {
        const camera = new THREE.PerspectiveCamera(60, 800 / 600, 0.1, 100);
        camera.position.set(4, 3, 12);
        camera.lookAt(0, 1, 0);
        return { camera, frame: { width: 800, height: 600, insets: Insets } };
    }],
    ["a changed up vector", () => {
        const camera = new THREE.PerspectiveCamera(75, 1280 / 720, 0.5, 300);
        camera.up.set(0.3, 0.2, 1).normalize();
        camera.position.set(6, -5, 4);
        camera.lookAt(0, 0, 0);
        return { camera, frame: { width: 1280, height: 720 } };
    }],
    ["rolled, on an ellipse", () => {
        const camera = new THREE.PerspectiveCamera(50, 640 / 480, 0.1, 50);
        camera.position.set(0, 2, 8);
        camera.lookAt(0, 0, 0);
        camera.rotateZ(0.7);
        return { camera, frame: { width: 640, height: 480, insets: { left: 10, top: 40, right: 30, bottom: 20 },
                                  shape: "ellipse" } };
    }],
    ["a view offset", () => {
        // One tile of a 1920 by 1080 view, right of centre and high up: an
        // off-centre frustum.
        const camera = new THREE.PerspectiveCamera(50, 1920 / 1080, 0.5, 500);
        camera.setViewOffset(1920, 1080, 1200, 100, 640, 360);
        camera.position.set(-3, 4, 10);
        camera.lookAt(1, 0, -2);
        return { camera, frame: { width: 640, height: 360, insets: { left: 16, top: 16, right: 16, bottom: 16 } } };
    }],
    ["zoom", () => {
        const camera = new THREE.PerspectiveCamera(45, 1, 0.1, 200);
        camera.zoom = 2.5;
        camera.position.set(10, 10, 10);
        camera.lookAt(0, 0, 0);
        return { camera, frame: { width: 700, height: 700, insets: Insets } };
    }],
    ["inside a rotated and scaled group", () => {
        const group = new THREE.Group();
        group.rotation.set(0.3, -1.1, 0.4);
        group.scale.set(1.5, 0.8, 1.2);
        group.position.set(5, -2, 3);
        const camera = new THREE.PerspectiveCamera(60, 1024 / 768, 0.1, 100);
        group.add(camera);
        camera.position.set(1, 2, 6);
        camera.lookAt(0, 0, 0);
        return { camera, frame: { width: 1024, height: 768, insets: Insets } };
    }],
    ["orthographic, isometric, zoomed", () => {
        const camera = new THREE.OrthographicCamera(-10, 10, 7.5, -7.5, 0.1, 100);
        camera.zoom = 1.5;
        camera.position.set(20, 20, 20);
        camera.lookAt(0, 0, 0);
        return { camera, frame: { width: 800, height: 600, insets: Insets } };
    }],
    ["orthographic, a negative near plane", () => {
        const camera = new THREE.OrthographicCamera(-8, 8, 6, -6, -50, 50);
        // Behind the camera's position, in front of its near plane: drawn at (500, 250).
        return { camera, frame: { width: 800, height: 600 }, named: [[2, 1, 5]] };
    }],
    ["orthographic, top-down", () => {
        const camera = new THREE.OrthographicCamera(-400, 400, 300, -300, 1, 1000);
        camera.up.set(0, 0, -1);
        camera.position.set(100, 500, -50);
        camera.lookAt(100, 0, -50);
        return { camera, frame: { width: 1200, height: 900, insets: Insets, shape: "ellipse" } };
    }],
    ["perspective at (50000, 200, -40000)", () => {
        const camera = new THREE.PerspectiveCamera(70, 1600 / 900, 0.1, 5000);
        camera.position.set(50000, 200, -40000);
        camera.lookAt(50010, 195, -40030);
        return { camera, frame: { width: 1600, height: 900, insets: { left: 32, top: 32, right: 32, bottom: 32 } },
                 large: true };
    }],
];

// Where the camera sees from: the inverse of its view matrix (three.js leaves
// a parent's scale out of the view, so this is matrixWorld without it).
function cameraToWorld(camera) {
    return camera.matrixWorldInverse.clone().invert();
}

// Targets around the camera, made in its own space (x right, y up, looking
// down -z) and carried into the world as the camera sees it: near the view,
// straddling its border, behind the eye, before the near plane and past the
// far one, and anywhere around.
function makeTargets(camera, random, large) {
    const local = [];
    const near = camera.near, far = camera.far;
    const perspective = camera.isPerspectiveCamera;
    const halfY = perspective ? Math.tan((camera.fov * Math.PI) / 360) / camera.zoom : camera.top / camera.zoom;
    const halfX = perspective ? halfY * camera.aspect : camera.right / camera.zoom;
    for (let i = 0; i < TargetsPerCamera; ++i) {
        const kind = i % 4;
        // A large world's targets are near the eye, where a float's rounding shows.
        const depth = large ? 0.15 * Math.pow(10, 3.5 * random())
                    : kind === 3 ? near + (far - near) * (random() * 1.4 - 0.2) : near + (far - near) * 0.3 * random();
        const u = random() * 3 - 1.5, v = random() * 3 - 1.5;
        if (kind === 2) { // behind the eye (for an orthographic camera, behind its position)
            local.push([(random() * 2 - 1) * depth, (random() * 2 - 1) * depth, depth * random()]);
        } else if (kind === 1 && !large) { // anywhere around
            const reach = perspective ? far * 0.5 : Math.max(halfX, far);
            local.push([(random() * 2 - 1) * reach, (random() * 2 - 1) * reach, (random() * 2 - 1) * reach]);
        } else { // near the view, a share of it outside
            const scale = perspective ? depth : 1;
            local.push([u * halfX * scale, v * halfY * scale, -depth]);
        }
    }
    const toWorld = cameraToWorld(camera);
    return local.map(([x, y, z]) => new THREE.Vector3(x, y, z).applyMatrix4(toWorld));
}

// The inner area: the frame less its insets, and whether a pixel is inside.
function innerArea(frame) {
    const i = { left: 0, top: 0, right: 0, bottom: 0, ...frame.insets };
    const left = i.left, right = frame.width - i.right, top = i.top, bottom = frame.height - i.bottom;
    const cx = (left + right) / 2, cy = (top + bottom) / 2, hw = (right - left) / 2, hh = (bottom - top) / 2;
    const ellipse = frame.shape === "ellipse";
    // How far out a point is: 1 on the border.
    const reach = (x, y) => {
        const dx = (x - cx) / hw, dy = (y - cy) / hh;
        return ellipse ? Math.hypot(dx, dy) : Math.max(Math.abs(dx), Math.abs(dy));
    };
    return { cx, cy, reach };
}

// Where three.js draws `target`, in pixels (y down), and its eye-space z.
function threePixel(camera, frame, target) {
    const ndc = target.clone().project(camera);
    const eyeZ = target.clone().applyMatrix4(camera.matrixWorldInverse).z;
    return { x: ((ndc.x + 1) * frame.width) / 2, y: ((1 - ndc.y) * frame.height) / 2, eyeZ };
}

// The signs of where `target` lies from the eye along the camera's right and
// up axes in the world (0 within rounding of the plane between).
function sides(camera, target) {
    const e = cameraToWorld(camera).elements;
    const d = target.clone().sub(new THREE.Vector3(e[12], e[13], e[14]));
    const side = (axis) => {
        const along = d.dot(axis);
        return Math.abs(along) < 1e-9 * d.length() ? 0 : Math.sign(along);
    };
    return { right: side(new THREE.Vector3(e[0], e[1], e[2])), up: side(new THREE.Vector3(e[4], e[5], e[6])) };
}

// The markers of `targets` through `modelView` and `projection`, judged
// against three.js. Returns the counts per state and the worst on-screen
// distance from three.js's point.
function judge(name, camera, frame, targets, modelView, projection, strict = true) {
    const packed = new Float64Array(targets.flatMap((t) => [t.x, t.y, t.z]));
    const many = marker.placeMany(modelView, projection, packed, frame);
    const { cx, cy, reach } = innerArea(frame);
    const counts = { "none": 0, "on-screen": 0, "off-screen": 0, "behind": 0 };
    let worst = 0;
    targets.forEach((target, i) => {
        const m = marker.place(modelView, projection, [target.x, target.y, target.z], frame);
        const at = `${name}, target ${i} (${target.x}, ${target.y}, ${target.z})`;
        assert.equal(["none", "on-screen", "off-screen", "behind"][many.state[i]], m.state, `${at}: placeMany`);
        assert.deepEqual([many.x[i], many.y[i], many.angle[i]], [m.x, m.y, m.angle], `${at}: placeMany`);
        ++counts[m.state];
        const p = threePixel(camera, frame, target);
        const behind = camera.isPerspectiveCamera && p.eyeZ >= 0;
        if (!strict) {
            if (m.state === "on-screen") worst = Math.max(worst, Math.abs(m.x - p.x), Math.abs(m.y - p.y));
            return;
        }
        const expected = behind ? "behind" : reach(p.x, p.y) <= 1 ? "on-screen" : "off-screen";
        assert.equal(m.state, expected, `${at}: state (three.js draws it at (${p.x}, ${p.y}), eye z ${p.eyeZ})`);
        if (m.state === "on-screen") {
            const off = Math.max(Math.abs(m.x - p.x), Math.abs(m.y - p.y));
            worst = Math.max(worst, off);
            assert.ok(off <= Tolerance, `${at}: at (${m.x}, ${m.y}), three.js's (${p.x}, ${p.y})`);
            return;
        }
        assert.ok(Math.abs(reach(m.x, m.y) - 1) < 1e-5, `${at}: (${m.x}, ${m.y}) is not on the border`);
        if (m.state === "off-screen") {
            // On the ray from the inner centre through three.js's point.
            const dx = p.x - cx, dy = p.y - cy, mx = m.x - cx, my = m.y - cy;
            const across = Math.abs(mx * dy - my * dx) / Math.hypot(dx, dy);
            assert.ok(across <= Tolerance && mx * dx + my * dy > 0,
                      `${at}: (${m.x}, ${m.y}) is ${across} px off the ray towards (${p.x}, ${p.y})`);
        } else {
            const side = sides(camera, target);
            if (side.right) assert.equal(Math.sign(m.x - cx), side.right, `${at}: left or right`);
            if (side.up) assert.equal(Math.sign(cy - m.y), side.up, `${at}: above or below`);
        }
    });
    return { counts, worst };
}

test(`${Cameras.length} three.js cameras, ${TargetsPerCamera} targets each, against three.js's own projection`,
     (t) => {
    const total = { "none": 0, "on-screen": 0, "off-screen": 0, "behind": 0 };
    let worst = 0;
    Cameras.forEach(([name, make], index) => {
        const { camera, frame, named = [], large = false } = make();
        // What a program does before it reads the matrices (a renderer's
        // render() does it too); updateWorldMatrix(true) brings a parent
        // group's matrices up to date as well.
        camera.updateWorldMatrix(true, false);
        camera.updateProjectionMatrix();
        const targets = [...named.map(([x, y, z]) => new THREE.Vector3(x, y, z)),
                         ...makeTargets(camera, seeded(20261224 + index), large)];
        const modelView = camera.matrixWorldInverse.elements, projection = camera.projectionMatrix.elements;
        const result = judge(name, camera, frame, targets, modelView, projection);
        for (const state of Object.keys(total)) total[state] += result.counts[state];
        worst = Math.max(worst, result.worst);
        t.diagnostic(`${name}: ${Object.entries(result.counts).map(([s, n]) => `${s} ${n}`).join(", ")}; ` +
                     `on screen at most ${result.worst.toExponential(2)} px from three.js`);
        for (const [x, y, z] of named) {
            const m = marker.place(modelView, projection, [x, y, z], frame);
            t.diagnostic(`${name}: (${x}, ${y}, ${z}) is ${m.state} at (${m.x}, ${m.y})`);
        }
        if (large) {
            // The same matrices rounded to float, as a Float32Array gives them:
            // far enough off for this check to see it.
            const rounded = judge(name, camera, frame, targets, Float32Array.from(modelView),
                                  Float32Array.from(projection), false);
            t.diagnostic(`${name}, the matrices rounded to float: on screen up to ` +
                         `${rounded.worst.toFixed(2)} px from three.js`);
            assert.ok(rounded.worst > 100 * Tolerance);
        }
    });
    t.diagnostic(`all: ${Object.entries(total).map(([s, n]) => `${s} ${n}`).join(", ")}; ` +
                 `on screen at most ${worst.toExponential(2)} px from three.js`);
    assert.equal(total.none, 0);
    for (const state of ["on-screen", "off-screen", "behind"]) assert.ok(total[state] > 0, `no target ${state}`);
});
