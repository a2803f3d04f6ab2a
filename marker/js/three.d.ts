// Types of pathwick-marker/three: edge markers for a three.js camera.
import type { Camera, Object3D, Vector3 } from "three";
import type { Frame, MarkerLibrary } from "./index.js";

export interface EdgeMarkersOptions {
    /** CSS pixels kept clear on each side of the view: one number for all four sides, or each side as a frame has
     * them (a missing side 0). */
    insets?: number | Frame["insets"];
    /** The inner area's border: the inset rectangle (the default) or the ellipse inscribed in it. */
    shape?: Frame["shape"];
    /** How the border markers are laid out: `"steady"` (the default), `marker.steady`'s layout, which keeps each
     * object's marker drawn or hidden for `hold` seconds and near where it was drawn, from frame to frame;
     * `"within"`, `marker.spread` with options, each frame on its own; `"spread"`, the plain spread along the whole
     * border; `"none"`, each marker where `placeMany` puts it. The options of the other layouts are ignored. */
    layout?: "steady" | "within" | "spread" | "none";
    /** CSS pixels between neighbours along the border; missing or null: 36, three times the default arrow's size
     * (pass about three times `style.arrowSize` for larger arrows). */
    gap?: number | null;
    /** No marker moved further than this from its own place along the border: steady, 1.5 `gap` unless given;
     * within, no limit unless given. */
    maxMove?: number;
    /** Steady only: seconds a marker keeps being drawn, or hidden, before it may change back (0.5 unless given). */
    hold?: number;
    /** Steady only: the extra CSS pixels a hidden marker needs to come back (`gap / 4` unless given). */
    margin?: number;
    /** Steady only: how strongly a marker keeps its offset from its place (4 unless given). */
    pull?: number;
    /** Keep arrows clear of the dots of targets in view near the border: steady, true unless given; within, false
     * unless given. */
    clearOfOnScreen?: boolean;
    /** Where not all fit, the higher shown first: one number an object, in the order update() gets them; missing or
     * null: the nearest first. */
    priority?: ArrayLike<number> | null;
    /** Steady only: which object is which from one update() to the next, for objects made anew each frame (a
     * `Vector3` a frame for the same target): a key an object (compared as `Map` keys are), such as an id. Missing:
     * the object itself, so that reordering, adding or removing Object3Ds keeps each one's track. */
    key?: ((object: EdgeTarget, index: number) => unknown) | null;
    /** How render() draws on `domElement`: colours, sizes, fonts and the label text (draw() takes its own). */
    style?: EdgeMarkersStyle;
}

/** update()'s markers: one element an object, in the order given, in typed arrays that stay the same from frame to
 * frame while the count does. */
export interface EdgeMarkersResult {
    /** How many objects the last update() placed: the columns' length. */
    count: number;
    /** Indices into the package's `STATES`: 0 none, 1 on-screen, 2 off-screen, 3 behind, 4 hidden (spread only). */
    state: Uint8Array;
    /** CSS pixels from the view's top-left corner, across. */
    x: Float32Array;
    /** CSS pixels from the view's top-left corner, down. */
    y: Float32Array;
    /** Radians, y down: the way an arrow points, as the canvas's rotate() takes it. */
    angle: Float32Array;
    /** From the camera to the object, in world units. */
    distance: Float32Array;
    /** For each marker, the index of the one that shows it: its own unless hidden. */
    shownAs: Int32Array;
}

export interface EdgeMarkersStyle {
    /** One colour for all, one an object, or a function of the object's index. */
    color?: string | readonly string[] | ((index: number) => string);
    /** How a marker in view is drawn: `"ring"` (the default), a ring round the object that leaves it in sight;
     * `"bracket"`, four corners of a box round it; `"dot"`, a filled dot over it. */
    onScreen?: "ring" | "bracket" | "dot";
    /** The on-screen marker's radius (half the bracket's box) in CSS pixels: 6 by default. */
    dotRadius?: number;
    /** The border arrow's size in CSS pixels, a dart with a narrow tip and a notched back, from its marker to its
     * tip: 12 by default. */
    arrowSize?: number;
    /** The distance labels' CSS font: "12px system-ui, sans-serif" by default. */
    font?: string;
    /** The distance labels' colour: "#e8e8e8" by default. */
    labelColor?: string;
    /** Each marker's label from its distance in world units and its object's index (the distance to one decimal by
     * default); false: no labels. */
    label?: ((distance: number, index: number) => string) | false;
    /** The count badges' CSS font: "bold 11px system-ui, sans-serif" by default. */
    badgeFont?: string;
    /** The count badges' fill: "#ffffff" by default. */
    badgeColor?: string;
    /** The count badges' text colour: "#0d0f12" by default. */
    badgeTextColor?: string;
}

/** One thing draw() drew: a marker's dot or arrow, or its label or badge. */
export interface EdgeMarkersBox {
    kind: "dot" | "arrow" | "label" | "badge";
    /** The object's index in the last update(). */
    index: number;
    /** [left, top, right, bottom] in CSS pixels. */
    box: [number, number, number, number];
    /** A label's or badge's text. */
    text?: string;
}

/** What the last draw() drew, and what it left out. */
export interface EdgeMarkersDrawn {
    boxes: EdgeMarkersBox[];
    labelsLeftOut: number;
    badgesLeftOut: number;
}

/** Objects with a marker each: Object3Ds (their world positions, as getWorldPosition() gives them) or world-space
 * Vector3s. */
export type EdgeTarget = Object3D | Vector3;

export class EdgeMarkers {
    /** Loads the package's WebAssembly and makes an EdgeMarkers on it, without top-level await: a page can keep its
     * scene running should it fail. Rejects with a TypeError for an option it does not know, before loading, and
     * with an Error that names the cause when the WebAssembly does not load (a Content-Security-Policy without
     * `'wasm-unsafe-eval'` in `script-src` among them). */
    static create(camera: Camera, options?: EdgeMarkersOptions): Promise<EdgeMarkers>;
    /** `marker` from `loadMarker()`, awaited (a promise is refused with a TypeError that says so); `camera` any
     * three.js camera, perspective or orthographic, also inside a moved group. Throws a TypeError for a marker of the
     * wrong kind or an option it does not know. */
    constructor(marker: MarkerLibrary, camera: Camera, options?: EdgeMarkersOptions);
    /** The overlay that render() draws on, to put on the page over the 3-D view: a canvas placed absolutely at its
     * containing block's top-left corner, taking no pointer events, sized by setSize() in CSS pixels and backed by
     * the device pixel ratio, which render() follows when it changes. null where there is no document (Node). */
    readonly domElement: HTMLCanvasElement;
    /** The view's size in CSS pixels, for update() without one and for `domElement`. Throws a TypeError for a size
     * that is not a finite number, 0 or more. */
    setSize(width: number, height: number): void;
    marker: MarkerLibrary;
    camera: Camera;
    /** Read on every update(): change them between frames as you like (a change of the steady layout's gap or
     * options starts its tracks afresh). */
    options: EdgeMarkersOptions;
    /** The frame of the last update(), in CSS pixels. */
    readonly frame: Frame;
    /** The last update()'s result. */
    readonly result: EdgeMarkersResult;
    /** What the last draw() or render() drew, in CSS pixels: a box for each marker, label and badge, and how many
     * labels and badges found no place clear of every other box, inside the view and nearer their own marker than
     * any other, and were left out. */
    readonly drawn: EdgeMarkersDrawn;
    /** Brings the camera's world matrix and `matrixWorldInverse` up to date (parents too), reads each object's world
     * position in doubles, places the markers for a view `width` by `height` CSS pixels with the camera's
     * `projectionMatrix` as it stands (call `updateProjectionMatrix()` after changing the camera), and lays them out
     * as `options.layout` says, `dt` seconds after the last update: missing, the time since the last update() by
     * `performance.now()`, clamped to 0 to 0.1 s (0 for the first). Without `width` and `height`, the size of the
     * last setSize(); given, they win over it. Returns the same object every frame. Throws a TypeError naming an
     * unknown or bad option or argument, or a RangeError for a number the library's floats cannot hold (a width of
     * 1e-46 among them); a call that throws changes nothing, the last result, the tracks and the clock included. */
    update(objects: readonly EdgeTarget[], width?: number, height?: number, dt?: number): EdgeMarkersResult;
    /** Clears `domElement` and draws `result` (the last update()'s unless given) on it with `options.style`, at the
     * device pixel ratio as it is now. Throws a TypeError where there is no document. */
    render(result?: EdgeMarkersResult): void;
    /** Takes `domElement` off the page, empties it and forgets every track. */
    dispose(): void;
    /** Draws the markers on a 2-D canvas that covers the view, in CSS pixels whatever its pixel ratio: rings (or
     * `style.onScreen`'s marker) round the objects in view, darts on the border (filled in front, an outline behind), distance labels and count badges, each label and badge clear of every
     * other thing drawn, inside the view and nearer its own marker than any other, or left out (see `drawn`).
     * Clears nothing; leaves the context's state as it was. */
    draw(context: CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D, result?: EdgeMarkersResult,
         style?: EdgeMarkersStyle): void;
}
