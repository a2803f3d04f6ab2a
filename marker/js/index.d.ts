// Types of pathwick-marker: where to draw an indicator for a target, on
// screen or off it, in front of the camera or behind it.

/** 16 numbers, a 4 by 4 matrix in OpenGL's column-major order, as three.js's `Matrix4.elements` and gl-matrix give
 * it. Used as doubles: a `Float32Array` gives the C library's float results, bit for bit. */
export type Matrix = readonly number[] | Float32Array | Float64Array;

/** 3 numbers: x, y, z. */
export type Point = readonly number[] | Float32Array | Float64Array;

/** `'none'`: no direction, or input not usable (x, y, angle and distance are 0). `'on-screen'`: only with a
 * projection, at the target's projected point. `'off-screen'`: in front, on the inner area's border. `'behind'`:
 * eye-space z >= 0, on the border on the side to turn towards (never mirrored). */
export type MarkerState = "none" | "on-screen" | "off-screen" | "behind";

/** The states in the library's order, which the numeric states of `Markers.state` index: `STATES[3]` is `'behind'`.
 * `'hidden'` comes only from `spread`: no room on the border, drawn as part of the marker `shownAs` names. */
export const STATES: readonly ["none", "on-screen", "off-screen", "behind", "hidden"];

export interface Frame {
    /** The viewport in pixels; not a positive finite number: every marker is `'none'`. */
    width: number;
    height: number;
    /** Pixels kept clear on each side (margins, safe areas); missing, negative or non-finite: 0. */
    insets?: { left?: number; top?: number; right?: number; bottom?: number };
    /** The inner area's border: the inset rectangle (the default) or the ellipse inscribed in it. */
    shape?: "rectangle" | "ellipse";
}

export interface Marker {
    state: MarkerState;
    /** Pixels from the viewport's top-left corner, y down. */
    x: number;
    y: number;
    /** Radians, y down: the direction an arrow sprite should point. */
    angle: number;
    /** From the eye to the target, eye-space units, at most the largest float. */
    distance: number;
}

/** A batch's markers, one element per target; `state` holds an index into `STATES`: 0 none, 1 on-screen,
 * 2 off-screen, 3 behind, and after `spread` 4 hidden. */
export interface Markers {
    state: Uint8Array;
    x: Float32Array;
    y: Float32Array;
    angle: Float32Array;
    distance: Float32Array;
}

export interface MarkerLibrary {
    /** The marker for world-space `target` seen through `modelView` and `projection`, or none if it is null (not
     * undefined: that throws). Throws a TypeError for an argument of the wrong kind or length; a non-finite number
     * gives `'none'`. */
    place(modelView: Matrix, projection: Matrix | null, target: Point, frame: Frame): Marker;
    /** The markers of the `targets.length / 3` packed targets (x, y, z), each equal bit for bit to `place`'s;
     * fills `out` (each column at least that long) or returns new columns. Allocates nothing per marker. */
    placeMany(modelView: Matrix, projection: Matrix | null, targets: Float32Array | Float64Array, frame: Frame,
              out?: Markers): Markers;
    /** A `Float32Array` for `count` targets in the module's own memory, which `placeMany` reads without copying it
     * in (coordinates beyond a float's precision go in a `Float64Array` of your own). One at a time: a later call
     * replaces it, and the earlier array may be emptied. */
    targets(count: number): Float32Array;
    /** Lays out the border markers (off-screen and behind) of `out`, placeMany's columns for `frame` (all
     * `out.state.length` of them), in place: no two closer than `gap` pixels along the border, in their order round
     * it, moved as little as possible (the least sum of squared moves), on the border; angle and distance stay. If
     * not all fit, those with the highest `priority` (one number a marker; none: the nearest first; NaN lowest) are
     * shown and the rest become 4, hidden, at the x and y of the nearest shown one. Returns shownAs: for each
     * marker, the index of the one that shows it (its own unless hidden), for count badges. The gap is along the
     * border, so across a corner markers are closer on screen. The same bits as the C library. Throws a TypeError for
     * columns of the wrong kind, a frame without a positive finite size, a negative or non-finite gap, or
     * priorities of the wrong length. Spreading no more markers than the last `targets(n)` holds never grows the
     * module's memory; more may, which empties that array as a later `targets()` would. */
    spread(out: Markers, frame: Frame, gap: number, priority?: ArrayLike<number> | null): Int32Array;
    /** The library's version, "MAJOR.MINOR.PATCH". */
    readonly version: string;
    /** Whether this instance runs the module built for WebAssembly SIMD; both modules give the same bits. */
    readonly simd: boolean;
}

export interface LoadOptions {
    /** `false`: the scalar module even where the engine has WebAssembly SIMD. Missing or `true`: the SIMD module
     * where the engine validates it, the scalar one elsewhere. */
    simd?: boolean;
}

/** Instantiates a WebAssembly module, the SIMD one where the engine has it: the one asynchronous step. Throws a
 * TypeError for options of the wrong kind. */
export function loadMarker(options?: LoadOptions): Promise<MarkerLibrary>;
