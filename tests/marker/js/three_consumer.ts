// A TypeScript program using pathwick-marker/three as a three.js app would,
// type-checked with --strict against three's own types (@types/three); the
// lines marked as expected errors must each be one.
import * as THREE from "three";
import { loadMarker, STATES } from "pathwick-marker";
import { EdgeMarkers, type EdgeMarkersResult } from "pathwick-marker/three";

const marker = await loadMarker();
const scene = new THREE.Scene();
const camera = new THREE.PerspectiveCamera(60, 800 / 600, 0.1, 1000);
const ortho = new THREE.OrthographicCamera(-10, 10, 7.5, -7.5, 0.1, 100);
const ship = new THREE.Mesh(new THREE.BoxGeometry(), new THREE.MeshBasicMaterial());
const group = new THREE.Group();
group.add(ship);
scene.add(group);
const objects: THREE.Object3D[] = [ship, group];

const edges = new EdgeMarkers(marker, camera, { insets: { left: 24, top: 24, right: 24, bottom: 24 }, gap: 40 });
const result: EdgeMarkersResult = edges.update([...objects, new THREE.Vector3(1, 2, 3)], 800, 600);
edges.update(objects, 800, 600, 1 / 60);
const steady = new EdgeMarkers(marker, camera, { layout: "steady", maxMove: 60, hold: 0.4, margin: 8, pull: 2,
                                                 clearOfOnScreen: true, key: (object, index) => ("id" in object ? object.id : index) });
const first: string = STATES[result.state[0]];
const total: number = result.count + result.x[0] + result.y[0] + result.angle[0] + result.distance[0] +
    result.shownAs[0];
const overlay = new OffscreenCanvas(800, 600).getContext("2d");
if (overlay) edges.draw(overlay, result, { color: (i) => (i ? "#ff0000" : "#00ff00"), label: false });
edges.options = { shape: "ellipse", gap: null, priority: new Float32Array(3) };
edges.camera = ortho;
const again = new EdgeMarkers(marker, ortho);
// The add-on's own overlay, as three.js's add-ons have theirs.
const made: EdgeMarkers = await EdgeMarkers.create(camera, { insets: 24, style: { arrowSize: 16, label: (d) => `${d | 0} m` } });
made.setSize(800, 600);
document.body.append(made.domElement);
made.render(made.update(objects));
made.dispose();

// @ts-expect-error: objects are Object3Ds or Vector3s, not numbers
edges.update([1, 2, 3], 800, 600);
// @ts-expect-error: the size is two numbers
edges.update(objects, { width: 800, height: 600 });
// @ts-expect-error: the shape is 'rectangle' or 'ellipse'
new EdgeMarkers(marker, camera, { shape: "circle" });
// @ts-expect-error: the marker comes from loadMarker()
new EdgeMarkers({}, camera);
// @ts-expect-error: the layout is one of four
new EdgeMarkers(marker, camera, { layout: "bounded" });
// @ts-expect-error: dt is a number of seconds
edges.update(objects, 800, 600, "0.016");
// @ts-expect-error: a camera, not a mesh
new EdgeMarkers(marker, ship);
// @ts-expect-error: the marker is loadMarker()'s promise awaited
new EdgeMarkers(loadMarker(), camera);
// @ts-expect-error: insets are a number or the four sides, not a string
new EdgeMarkers(marker, camera, { insets: "24" });
// @ts-expect-error: the style's label is a function or false
EdgeMarkers.create(camera, { style: { label: "m" } });
// @ts-expect-error: the columns are typed arrays
const wrong: number[] = result.x;

export { first, total, again, steady, wrong, made };
