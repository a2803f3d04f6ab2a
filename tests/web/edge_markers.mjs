// The three.js add-on's checks inside a page (edge_markers.html): scenes as
// a three.js app builds them, rendered by a real WebGLRenderer, with
// EdgeMarkers' markers held bit for bit to placeMany and spread fed the same
// matrices and world positions (taken by three.js itself: updateMatrixWorld
// and getWorldPosition), and what draw() put on the overlay read back: each
// dot, arrow, label and badge where the columns say. Each layout is held to
// its own call: the steady one (the default) to marker.steady fed the same
// frames; and the tracks must follow their objects through shuffles,
// newcomers and removals (edge_tracks.mjs, shared with the Node tests). The
// add-on's own overlay (domElement, setSize, render, dispose) draws what
// draw() draws on a canvas of one's own.
import * as THREE from "three";
import { loadMarker } from "./pathwick-marker/index.js";
import { EdgeMarkers } from "./pathwick-marker/three.js";
import { checkTracks } from "./edge_tracks.mjs";

const marker = await loadMarker();
const Insets = { left: 24, top: 24, right: 24, bottom: 24 };
const LabelColour = [0xe8, 0xe8, 0xe8];
const BadgeColour = [0xff, 0xff, 0xff];
// The seconds each update is told have passed, and the add-on's gap when none is given.
const Step = 1 / 60;
const DefaultGap = 36;

// mulberry32: the same scenes on every run.
function seeded(seed) {
    return () => {
        seed = (seed + 0x6d2b79f5) | 0;
        let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
        t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

// A colour for each object, all different: hues a golden angle apart.
function colours(count) {
    return Array.from({ length: count }, (_, i) => {
        const h = (i * 137.508) % 360, s = 0.85, l = i % 2 ? 0.45 : 0.55;
        const channel = (n) => {
            const k = (n + h / 30) % 12;
            return Math.round(255 * (l - s * Math.min(l, 1 - l) * Math.max(-1, Math.min(k - 3, 9 - k, 1))));
        };
        return [0, 8, 4].map(channel);
    });
}
const hex = (rgb) => "#" + rgb.map((c) => c.toString(16).padStart(2, "0")).join("");

// Objects scattered round `centre`: meshes, some in nested groups that are
// rotated and scaled, and plain Vector3s.
function scatter(scene, random, centre, count, radius) {
    const outer = new THREE.Group();
    outer.position.copy(centre);
    outer.rotation.set(0.4, -0.9, 0.2);
    outer.scale.set(1.5, 0.7, 1.2);
    const inner = new THREE.Group();
    inner.position.set(2, -1, 3);
    inner.rotation.set(-0.3, 1.3, 0.6);
    inner.scale.set(0.8, 1.6, 0.9);
    outer.add(inner);
    scene.add(outer);
    const geometry = new THREE.BoxGeometry(0.5, 0.5, 0.5);
    const material = new THREE.MeshNormalMaterial();
    const objects = [];
    for (let i = 0; i < count; ++i) {
        const offset = new THREE.Vector3(random() * 2 - 1, random() * 2 - 1, random() * 2 - 1).multiplyScalar(radius);
        if (i % 5 === 4) {
            objects.push(offset.add(centre));
            continue;
        }
        const mesh = new THREE.Mesh(geometry, material);
        mesh.position.copy(offset);
        (i % 3 === 0 ? scene : i % 3 === 1 ? outer : inner).add(mesh);
        if (i % 3 === 0) mesh.position.add(centre);
        objects.push(mesh);
    }
    return objects;
}

// Each scene: its camera, objects, options and view size; `then`, if any,
// changes the scene after a first frame (the app itself updates nothing).
const Scenes = [
    ["rotated and scaled groups", (scene, random) => {
        const camera = new THREE.PerspectiveCamera(60, 800 / 600, 0.1, 500);
        camera.position.set(4, 3, 12);
        camera.lookAt(0, 1, 0);
        return { camera, objects: scatter(scene, random, new THREE.Vector3(0, 0, 0), 40, 14), width: 800,
                 height: 600, options: { insets: Insets, gap: 40 } };
    }],
    ["a camera inside a moved group", (scene, random) => {
        const rig = new THREE.Group();
        rig.position.set(-5, 2, 3);
        rig.rotation.set(0, 0.8, 0);
        rig.scale.set(2, 2, 2);
        scene.add(rig);
        const camera = new THREE.PerspectiveCamera(70, 640 / 480, 0.1, 500);
        camera.position.set(0, 1, 4);
        rig.add(camera);
        return { camera, objects: scatter(scene, random, new THREE.Vector3(0, 0, 0), 36, 12), width: 640,
                 height: 480, options: { insets: Insets, gap: 36, shape: "ellipse", layout: "spread" },
                 then: () => {
                     rig.position.set(6, -1, -4);
                     rig.rotation.set(0.2, -1.9, 0.1);
                 } };
    }],
    ["a resize", (scene, random) => {
        const camera = new THREE.PerspectiveCamera(55, 800 / 600, 0.1, 500);
        camera.position.set(-3, 5, 9);
        camera.lookAt(0, 0, 0);
        return { camera, objects: scatter(scene, random, new THREE.Vector3(0, 0, 0), 30, 10), width: 800,
                 height: 600, options: { insets: Insets, gap: 32, layout: "within", maxMove: 50, clearOfOnScreen: true },
                 then: (view) => {
                     view.width = 420;
                     view.height = 700;
                     camera.aspect = 420 / 700;
                     camera.updateProjectionMatrix();
                 } };
    }],
    ["an orthographic camera", (scene, random) => {
        const camera = new THREE.OrthographicCamera(-10, 10, 7.5, -7.5, 0.1, 200);
        camera.zoom = 1.5;
        camera.position.set(20, 20, 20);
        camera.lookAt(0, 0, 0);
        camera.updateProjectionMatrix();
        return { camera, objects: scatter(scene, random, new THREE.Vector3(0, 0, 0), 36, 16), width: 800,
                 height: 600, options: { insets: Insets, gap: 40, shape: "ellipse" } };
    }],
    ["a camera at (50000, 200, -40000)", (scene, random) => {
        const camera = new THREE.PerspectiveCamera(70, 1024 / 640, 0.1, 5000);
        camera.position.set(50000, 200, -40000);
        camera.lookAt(50010, 195, -40030);
        const objects = scatter(scene, random, new THREE.Vector3(50000.3, 200.1, -40000.7), 40, 3);
        const priority = objects.map((_, i) => (i * 7) % 11);
        return { camera, objects, width: 1024, height: 640,
                 options: { insets: { left: 32, top: 32, right: 32, bottom: 32 }, gap: 48, priority } };
    }],
    ["more than fit, with badges", (scene, random) => {
        const camera = new THREE.PerspectiveCamera(50, 700 / 500, 0.1, 500);
        camera.position.set(0, 0, 0);
        camera.lookAt(0, 0, -1);
        return { camera, objects: scatter(scene, random, new THREE.Vector3(0, 0, 0), 48, 30), width: 700,
                 height: 500, options: { insets: Insets, gap: 150 } };
    }],
    ["no gap: steady at the default gap", (scene, random) => {
        const camera = new THREE.PerspectiveCamera(60, 600 / 600, 0.1, 500);
        camera.position.set(1, 2, 3);
        camera.lookAt(0, 0, 0);
        return { camera, objects: scatter(scene, random, new THREE.Vector3(0, 0, 0), 30, 10), width: 600,
                 height: 600, options: { insets: Insets } };
    }],
    ["the layout 'none': no spreading", (scene, random) => {
        const camera = new THREE.PerspectiveCamera(60, 600 / 600, 0.1, 500);
        camera.position.set(1, 2, 3);
        camera.lookAt(0, 0, 0);
        return { camera, objects: scatter(scene, random, new THREE.Vector3(0, 0, 0), 30, 10), width: 600,
                 height: 600, options: { insets: Insets, layout: "none" } };
    }],
    ...[["a phone upright", 390, 844, 2, "three-phone"], ["a phone on its side", 844, 390],
        ["a desktop", 1280, 720, 1, "three-desktop"]].map(
        ([view, width, height, picture, pictureName]) => [`40 named targets, ${view}`, (scene, random) => {
            const camera = new THREE.PerspectiveCamera(60, width / height, 0.1, 2000);
            camera.rotation.set(0.1, 0.6, 0);
            const objects = Array.from({ length: 40 }, () => {
                const mesh = new THREE.Mesh(new THREE.BoxGeometry(), new THREE.MeshNormalMaterial());
                const turn = random() * 2 * Math.PI, rise = (random() - 0.4) * 0.6, far = 8 + random() ** 2 * 300;
                mesh.position.set(far * Math.sin(turn), far * rise, -far * Math.cos(turn));
                scene.add(mesh);
                return mesh;
            });
            const names = ["Fox", "Kite", "Heron", "Lynx", "Otter", "Wren", "Badger", "Stoat"];
            const label = (distance, i) => `${names[i % names.length]} ${i + 40} ${distance.toFixed(0)} m`;
            return { camera, objects, width, height, options: { insets: Insets }, style: { label }, picture,
                     pictureName };
        }]),
];

// What EdgeMarkers should give, from three.js's own matrices and positions;
// `steady`, the scene's marker.steady layout, fed the same frames.
function expected(scene, camera, objects, view, options, steady) {
    scene.updateMatrixWorld(true);
    camera.updateWorldMatrix(true, false);
    const positions = new Float64Array(3 * objects.length);
    const v = new THREE.Vector3();
    objects.forEach((object, i) => positions.set((object.isObject3D ? object.getWorldPosition(v) : object).toArray(),
                                                 3 * i));
    const frame = { width: view.width, height: view.height, insets: options.insets, shape: options.shape };
    const out = marker.placeMany(camera.matrixWorldInverse.elements, camera.projectionMatrix.elements, positions,
                                 frame);
    const gap = options.gap ?? DefaultGap, priority = options.priority;
    const layout = options.layout ?? "steady";
    out.shownAs = layout === "none" ? Int32Array.from(objects, (_, i) => i)
        : layout === "steady" ? steady.spread(out, frame, { dt: Step, priority })
        : layout === "within" ? marker.spread(out, frame, { gap, maxMove: options.maxMove, priority,
                                                            clearOfOnScreen: options.clearOfOnScreen })
        : marker.spread(out, frame, gap, priority);
    return out;
}

// What draw() left on the overlay where each drawn marker is: a label by
// each one draw() says it labelled, and a badge for each badge it placed;
// checks that need no knowledge of where it laid them.
function readBack(context, result, view, palette, ratio, failures, where, placed) {
    const labelled = new Set(placed.boxes.filter((b) => b.kind === "label").map((b) => b.index));
    const badged = new Set(placed.boxes.filter((b) => b.kind === "badge").map((b) => b.index));
    const canvas = context.canvas;
    const { width, height } = canvas;
    const pixels = context.getImageData(0, 0, width, height).data;
    const sx = width / view.width, sy = height / view.height;
    const at = (x, y) => {
        const px = Math.floor(x * sx), py = Math.floor(y * sy);
        if (px < 0 || py < 0 || px >= width || py >= height) return null;
        const i = 4 * (py * width + px);
        return [pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]];
    };
    const same = (pixel, rgb) => pixel && pixel[3] === 255 && pixel.every((c, k) => k === 3 || c === rgb[k]);
    const near = (pixel, rgb, tolerance) => pixel && pixel[3] > 0 &&
        rgb.every((c, k) => Math.abs(pixel[k] - c) <= tolerance);
    const drawn = [];
    for (let i = 0; i < result.count; ++i) if (result.state[i] >= 1 && result.state[i] <= 3) drawn.push(i);
    const hiddenUnder = new Int32Array(result.count);
    for (let i = 0; i < result.count; ++i) if (result.shownAs[i] !== i) ++hiddenUnder[result.shownAs[i]];
    const areas = {};
    let checked = 0;
    for (const i of drawn) {
        const x = result.x[i], y = result.y[i], state = result.state[i], rgb = palette[i];
        // Only markers with room round them: a neighbour drawn later may cover part of one.
        if (drawn.some((j) => j !== i && Math.hypot(result.x[j] - x, result.y[j] - y) < 30)) continue;
        ++checked;
        const c = Math.cos(result.angle[i]), s = Math.sin(result.angle[i]);
        const along = (u) => at(x + u * c, y + u * s);
        const say = (what) => failures.push(`${where}: marker ${i} (${["", "dot", "arrow", "hollow arrow"][state]} at ` +
                                            `${x.toFixed(1)}, ${y.toFixed(1)}): ${what}`);
        if (state === 1) {
            // A ring of radius 6 round the object, which stays in sight.
            if (same(at(x, y), rgb)) say("filled at its centre, over its object");
            if (!near(at(x + 5, y), rgb, 40) || !near(at(x, y - 5), rgb, 40)) say("not a ring of radius 6");
        } else {
            // The dart points along the angle: its colour towards the tip, none past its back.
            // (Behind, an outline: at 1 device pixel a CSS pixel it covers that pixel only in part.)
            const tip = along(6.5);
            if (state === 2 ? !same(tip, rgb) : !near(tip, rgb, 40)) say(`not its colour towards the tip but ${tip}`);
            if (same(along(-9), rgb)) say("its colour past the back: pointing the wrong way");
            if (state === 2 && !same(along(0), rgb)) say(`filled in front, but ${along(0)} at its centre`);
            if (state === 3 && same(along(0), rgb)) say("hollow behind, but filled at its centre");
            if (state === 3 && !near(along(-3), rgb, 40)) say("hollow behind, but no outline at its notch");
        }
        // Its area in CSS pixels, each pixel of its colour counted by its
        // coverage, for the pixel ratios to compare.
        let area = 0;
        for (let py = Math.max(0, Math.floor((y - 16) * sy)); py < Math.min(height, (y + 16) * sy); ++py)
            for (let px = Math.max(0, Math.floor((x - 16) * sx)); px < Math.min(width, (x + 16) * sx); ++px) {
                const k = 4 * (py * width + px);
                if (near([pixels[k], pixels[k + 1], pixels[k + 2], pixels[k + 3]], rgb, 12)) area += pixels[k + 3] / 255;
            }
        areas[i] = area / (sx * sy);
        // A distance label near it.
        let label = false;
        for (let dy = -40; dy <= 40 && !label; dy += 1 / sy)
            for (let dx = -40; dx <= 40 && !label; dx += 1 / sx) label = near(at(x + dx, y + dy), LabelColour, 6);
        if (!label && labelled.has(i)) say("no distance label within 40 px");
    }
    // The badges: regions of the badge's colour, one by each arrow that shows
    // hidden markers, and none elsewhere.
    const seen = new Uint8Array(width * height);
    const badges = [];
    for (let p = 0; p < width * height; ++p) {
        if (seen[p] || !same([pixels[4 * p], pixels[4 * p + 1], pixels[4 * p + 2], pixels[4 * p + 3]], BadgeColour))
            continue;
        let sumX = 0, sumY = 0, n = 0;
        const stack = [p];
        seen[p] = 1;
        while (stack.length) {
            const q = stack.pop(), qx = q % width, qy = (q - qx) / width;
            sumX += qx, sumY += qy, ++n;
            for (const [nx, ny] of [[qx + 1, qy], [qx - 1, qy], [qx, qy + 1], [qx, qy - 1]]) {
                const r = ny * width + nx;
                if (nx < 0 || ny < 0 || nx >= width || ny >= height || seen[r]) continue;
                if (!same([pixels[4 * r], pixels[4 * r + 1], pixels[4 * r + 2], pixels[4 * r + 3]], BadgeColour)) continue;
                seen[r] = 1;
                stack.push(r);
            }
        }
        if (n / (sx * sy) >= 20) badges.push([(sumX / n + 0.5) / sx, (sumY / n + 0.5) / sy]);
    }
    const owners = drawn.filter((i) => hiddenUnder[i] > 0 && badged.has(i));
    if (badges.length !== owners.length)
        failures.push(`${where}: ${badges.length} badges drawn, for ${owners.length} arrows that show hidden markers`);
    // Each badge by an arrow of its own that shows hidden markers.
    const taken = new Set();
    for (const [bx, by] of badges) {
        const distance = (i) => Math.hypot(result.x[i] - bx, result.y[i] - by);
        const free = owners.filter((i) => !taken.has(i));
        const nearest = free.reduce((best, i) => (best < 0 || distance(i) < distance(best) ? i : best), -1);
        if (nearest < 0 || distance(nearest) > 70) {
            failures.push(`${where}: a badge at ${bx.toFixed(1)}, ${by.toFixed(1)} has no arrow that shows hidden ` +
                          `markers within 70 px`);
            continue;
        }
        taken.add(nearest);
    }
    return { areas, checked, badges: badges.length };
}

// What draw() says it drew (edges.drawn): no label or badge overlapping
// another box, each inside the view and nearer its own marker than any
// other drawn; every drawn marker among the boxes. Returns how many labels
// it left out, of how many markers.
function checkBoxes(edges, result, view, failures, where) {
    const { boxes, labelsLeftOut } = edges.drawn;
    const overlap = (a, b) => a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
    const marks = boxes.filter((b) => b.kind === "dot" || b.kind === "arrow");
    const shown = Array.from(result.state).filter((state) => state >= 1 && state <= 3).length;
    if (marks.length !== shown) failures.push(`${where}: ${marks.length} markers among the boxes, ${shown} drawn`);
    let bad = 0;
    for (const b of boxes) {
        if (b.kind !== "label" && b.kind !== "badge") continue;
        const [left, top, right, bottom] = b.box;
        const cx = (left + right) / 2, cy = (top + bottom) / 2;
        const own = Math.hypot(cx - result.x[b.index], cy - result.y[b.index]);
        const problem = left < 0 || top < 0 || right > view.width || bottom > view.height ? "outside the view"
            : boxes.find((other) => other !== b && overlap(b.box, other.box))
                ? `over the ${boxes.find((other) => other !== b && overlap(b.box, other.box)).kind} of marker ` +
                  `${boxes.find((other) => other !== b && overlap(b.box, other.box)).index}`
            : marks.find((m) => m.index !== b.index && Math.hypot(cx - result.x[m.index], cy - result.y[m.index]) <= own)
                ? "nearer another marker than its own" : null;
        if (problem && bad++ < 5)
            failures.push(`${where}: the ${b.kind} "${b.text}" of marker ${b.index} at ${b.box.map((v) => v.toFixed(1))} is ${problem}`);
    }
    return { labelsLeftOut, markers: shown };
}

// A canvas's pixels, read through a copy so that the canvas itself is never
// read back (which would slow its later drawing).
function pixelsOf(canvas) {
    const copy = document.createElement("canvas");
    copy.width = canvas.width;
    copy.height = canvas.height;
    const context = copy.getContext("2d", { willReadFrequently: true });
    context.drawImage(canvas, 0, 0);
    return context.getImageData(0, 0, copy.width, copy.height).data;
}

// The add-on's own overlay: placed over the view, taking no pointer events,
// sized by setSize at the device pixel ratio; render() clears it and draws
// what draw() draws on a canvas of one's own with the same style; a size
// given to update() wins; dispose() takes it off the page.
function checkOwnOverlay(ratio, failures) {
    const scene = new THREE.Scene();
    const [name, build] = Scenes[0];
    const { camera, objects, options, width, height } = build(scene, seeded(name.length * 7919));
    const style = { color: "#3080ff", arrowSize: 14, label: (d) => `${d.toFixed(0)} m` };
    const edges = new EdgeMarkers(marker, camera, { ...options, style });
    const mine = new EdgeMarkers(marker, camera, options);
    edges.setSize(width, height);
    document.body.append(edges.domElement);
    const where = `the add-on's own overlay, ratio ${ratio}`;
    const canvas = edges.domElement, css = getComputedStyle(canvas), box = canvas.getBoundingClientRect();
    const placed = [css.position, css.pointerEvents, box.left, box.top, box.width, box.height, canvas.width,
                    canvas.height];
    const want = ["absolute", "none", 0, 0, width, height, Math.round(width * ratio), Math.round(height * ratio)];
    if (placed.some((value, i) => value !== want[i])) failures.push(`${where}: placed ${placed}, not ${want}`);
    const own = document.createElement("canvas");
    own.width = canvas.width;
    own.height = canvas.height;
    const context = own.getContext("2d");
    for (let frame = 0; frame < 3; ++frame) {
        edges.render(edges.update(objects, undefined, undefined, Step));
        context.clearRect(0, 0, own.width, own.height);
        mine.draw(context, mine.update(objects, width, height, Step), style);
        const got = pixelsOf(canvas), drawn = pixelsOf(own);
        let differ = 0, covered = 0;
        for (let i = 0; i < got.length; ++i) differ += got[i] !== drawn[i];
        for (let i = 3; i < got.length; i += 4) covered += got[i] > 0;
        if (differ || covered < 200) failures.push(`${where}, frame ${frame}: ${differ} bytes differ from draw()'s, ` +
                                                   `${covered} pixels drawn`);
    }
    // The other on-screen markers: a filled dot over the object, or a box's
    // corners round it, its centre clear.
    const result = mine.result, pixels = (x, y) => {
        const i = 4 * (Math.floor(y * ratio) * own.width + Math.floor(x * ratio));
        return drawnPixels.slice(i, i + 4);
    };
    let drawnPixels;
    const inView = Array.from(result.state).findIndex((state, i) => state === 1 &&
        Array.from(result.state).every((other, j) => j === i || other === 0 || other === 4 ||
            Math.hypot(result.x[j] - result.x[i], result.y[j] - result.y[i]) > 20));
    for (const [onScreen, centre, corner] of [["dot", true, false], ["bracket", false, true], ["ring", false, false]]) {
        context.clearRect(0, 0, own.width, own.height);
        mine.draw(context, result, { ...style, onScreen });
        drawnPixels = pixelsOf(own);
        const x = result.x[inView], y = result.y[inView];
        const seen = [pixels(x, y)[3] === 255, pixels(x - 5, y - 5)[3] > 0];
        if (inView < 0 || seen[0] !== centre || seen[1] !== corner)
            failures.push(`${where}: onScreen "${onScreen}" at ${x}, ${y}: centre covered ${seen[0]}, corner ${seen[1]}`);
    }
    edges.update(objects, width / 2, height / 3, Step);
    if (edges.frame.width !== width / 2 || edges.frame.height !== height / 3)
        failures.push(`${where}: update's own size lost to setSize's: ${edges.frame.width} by ${edges.frame.height}`);
    edges.dispose();
    if (canvas.isConnected || canvas.width || canvas.height)
        failures.push(`${where}: dispose() left the overlay on the page, ${canvas.width} by ${canvas.height}`);
}

// Runs every scene at the page's pixel ratio; returns the counts, the
// failures and each checked marker's area in CSS pixels.
export async function run() {
    const ratio = window.devicePixelRatio;
    const failures = [];
    const report = { ratio, scenes: {}, compared: 0, differences: 0, failures };
    const gl = document.getElementById("gl"), overlay = document.getElementById("overlay");
    const renderer = new THREE.WebGLRenderer({ canvas: gl, antialias: false });
    renderer.setPixelRatio(ratio);
    for (const [name, build] of Scenes) {
        const scene = new THREE.Scene();
        const random = seeded(name.length * 7919);
        const setup = build(scene, random);
        const { camera, objects, options } = setup;
        const view = { width: setup.width, height: setup.height };
        const palette = colours(objects.length);
        const edges = new EdgeMarkers(marker, camera, options);
        const steady = marker.steady({ gap: options.gap ?? DefaultGap });
        const frames = setup.then ? 2 : 1;
        for (let frame = 0; frame < frames; ++frame) {
            if (frame === 1) setup.then(view);
            const key = `${name}${frames > 1 ? `, frame ${frame + 1}` : ""}`, where = `${key}, ratio ${ratio}`;
            renderer.setSize(view.width, view.height);
            overlay.style.width = `${view.width}px`;
            overlay.style.height = `${view.height}px`;
            overlay.width = Math.round(view.width * ratio);
            overlay.height = Math.round(view.height * ratio);
            // The add-on first, before anything brings the matrices up to date.
            const result = edges.update(objects, view.width, view.height, Step);
            renderer.render(scene, camera);
            const want = expected(scene, camera, objects, view, options, steady);
            let differences = 0;
            for (const column of ["state", "x", "y", "angle", "distance", "shownAs"])
                for (let i = 0; i < objects.length; ++i)
                    if (result[column].length !== objects.length || !Object.is(result[column][i], want[column][i])) {
                        if (differences++ < 5)
                            failures.push(`${where}: ${column}[${i}] is ${result[column][i]}, not ${want[column][i]}`);
                    }
            if (result.count !== objects.length) failures.push(`${where}: count ${result.count}`);
            report.compared += objects.length;
            report.differences += differences;
            const context = overlay.getContext("2d", { willReadFrequently: true });
            context.clearRect(0, 0, overlay.width, overlay.height);
            edges.draw(context, result, { color: palette.map(hex), ...setup.style });
            const states = [0, 0, 0, 0, 0];
            for (const s of result.state) ++states[s];
            // The guide's pictures: the 3-D view with the overlay on it, the
            // phone's at 2 device pixels a CSS pixel and the desktop's at 1.
            if (setup.picture === ratio) {
                const picture = document.createElement("canvas");
                picture.width = gl.width;
                picture.height = gl.height;
                const composite = picture.getContext("2d");
                composite.drawImage(gl, 0, 0);
                composite.drawImage(overlay, 0, 0);
                (report.pictures ??= {})[setup.pictureName] = picture.toDataURL("image/png");
            }
            report.scenes[key] = { states, ...readBack(context, result, view, palette, ratio, failures, where, edges.drawn),
                                   ...checkBoxes(edges, result, view, failures, where) };
        }
    }
    renderer.dispose();
    checkOwnOverlay(ratio, failures);
    const tracks = checkTracks(THREE, marker, EdgeMarkers);
    failures.push(...tracks.failures);
    if (!tracks.hidden || !tracks.byIndexDiffer || !tracks.unkeyedDiffer)
        failures.push(`the tracks' flights do not show the fault: ${JSON.stringify(tracks)}`);
    report.tracks = { frames: tracks.frames, hidden: tracks.hidden, byIndexDiffer: tracks.byIndexDiffer };
    return report;
}
