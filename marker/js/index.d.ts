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

/** Its numbers are used as floats: one finite here but past a float's range (3.4e38) is a RangeError naming it. */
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
 * 2 off-screen, 3 behind, and after `spread` 4 hidden. `spread` and `places` work on the markers that the last
 * `placeMany` into these columns (their `state`) wrote, leaving the rest of longer columns; columns it never filled
 * (made by hand, a `subarray`) count whole. */
export interface Markers {
    state: Uint8Array;
    x: Float32Array;
    y: Float32Array;
    angle: Float32Array;
    distance: Float32Array;
}

/** The options of the spread within bounds; any other name is a TypeError. */
export interface SpreadOptions {
    /** Pixels between neighbours along the border, 0 or more. */
    gap: number;
    /** How far a shown marker may move from its place along the border, 0 or more; `Infinity` (the default): no
     * limit. */
    maxMove?: number;
    /** As `spread`'s `priority`. */
    priority?: ArrayLike<number> | null;
    /** `true`: an on-screen marker within `gap` pixels (straight-line) of the border point on its ray from the inner
     * centre is an obstacle, fixed at that point's place, which the border markers keep `gap` clear of; it never
     * changes. Default `false`. */
    clearOfOnScreen?: boolean;
}

/** The options of a steady layout (`marker.steady`); any other name is a TypeError. Each one left out is
 * `pw_marker_steady_defaults(gap)`'s, the library's own: today `maxMove` 1.5 `gap`, `hold` 0.5 s, `margin`
 * `gap / 4`, `pull` 4 and `clearOfOnScreen` true. */
export interface SteadyOptions {
    /** Pixels between neighbours along the border, 0 or more. */
    gap: number;
    /** How far a shown marker may move from its own place along the border, 0 or more; `Infinity`: no limit. */
    maxMove?: number;
    /** Seconds a marker that was drawn, or hidden, keeps that before it may change back (unless forced out: drawn,
     * and no layout holds it with the markers drawn before it). */
    hold?: number;
    /** Pixels: the extra room a hidden marker needs to be shown again, and a dot to stop being an obstacle. */
    margin?: number;
    /** 0 or more: the weight of keeping the offset from its own place at which a marker was drawn last time. */
    pull?: number;
    /** Keep the arrows clear of on-screen markers within `gap` pixels (straight-line) of the border. */
    clearOfOnScreen?: boolean;
}

/** What one steady spread takes besides the columns and the frame; any other name is a TypeError. */
export interface SteadySpreadOptions {
    /** Seconds since the last spread, 0 or more and finite (0: none passed; it is still a new call). */
    dt: number;
    /** As `spread`'s: one number a marker, the higher shown first; missing or null: the nearest first. */
    priority?: ArrayLike<number> | null;
    /** For each marker, the index its target had in the last spread, or -1 for a target not in it, so that each
     * track follows its target when the batch is reordered, grows or shrinks; missing or null: the same index. */
    previous?: Int32Array | null;
}

/** A steady layout (`pw_marker_spread_steady`): one track a marker, by index, remembering whether its target was
 * drawn, for how long, and where along the border; a marker drawn or hidden stays so for `hold` seconds unless
 * forced out, and the shown ones keep their offsets (`pull`) within `maxMove` of their places. */
export interface SteadyLayout {
    /** The options it was made with, each one left out filled in from the library's defaults. */
    readonly options: Readonly<Required<SteadyOptions>>;
    /** Lays out the border markers of `out`'s batch (see `Markers`) in place, as `spread` does, and updates each
     * marker's track; returns shownAs. The same bits as the C library's `pw_marker_spread_steady` with the same
     * tracks. A batch shorter than the last forgets the tracks past its end; one longer has new tracks there
     * (without `previous`). Throws as `spread` does, and a TypeError naming a bad option; a failed call changes
     * nothing, the tracks included. */
    spread(out: Markers, frame: Frame, options: SteadySpreadOptions): Int32Array;
    /** Forgets every track: the next spread sees every target for the first time. */
    reset(): void;
}

export interface MarkerLibrary {
    /** The marker for world-space `target` seen through `modelView` and `projection`, or none if it is null (not
     * undefined: that throws). Throws a TypeError for an argument of the wrong kind or length, or detached; a
     * non-finite number gives `'none'`. Every call reads its arguments once, before the module runs. */
    place(modelView: Matrix, projection: Matrix | null, target: Point, frame: Frame): Marker;
    /** The markers of the `targets.length / 3` packed targets (x, y, z), each equal bit for bit to `place`'s;
     * fills `out` (each column at least that long) or returns new columns. Allocates nothing per marker. */
    placeMany(modelView: Matrix, projection: Matrix | null, targets: Float32Array | Float64Array, frame: Frame,
              out?: Markers): Markers;
    /** A `Float32Array` for `count` targets in the module's own memory, which `placeMany` reads without copying it
     * in (coordinates beyond a float's precision go in a `Float64Array` of your own). One at a time: a later call
     * replaces it, and the earlier array may be emptied. More than the module's 2 GB hold: a RangeError, changing
     * nothing. */
    targets(count: number): Float32Array;
    /** Lays out the border markers (off-screen and behind) of `out`, placeMany's columns for `frame` (its batch,
     * see `Markers`), in place: no two closer than `gap` pixels along the border, in their order round
     * it, moved as little as possible (the least sum of squared moves), on the border; angle and distance stay. If
     * not all fit, those with the highest `priority` (one number a marker; none: the nearest first; NaN lowest) are
     * shown and the rest become 4, hidden, at the x and y of the nearest shown one. Returns shownAs: for each
     * marker, the index of the one that shows it (its own unless hidden), for count badges. The gap is along the
     * border, so across a corner markers are closer on screen. The same bits as the C library. Throws a TypeError for
     * columns of the wrong kind or detached, a frame without a positive finite size, a negative or non-finite gap, or
     * priorities of the wrong length (any array-like of numbers, compared as floats), a RangeError for more markers
     * than the module's memory holds; a failed call changes nothing. Spreading no more markers than the last
     * `targets(n)` holds never grows the module's memory; more may, which empties that array. */
    spread(out: Markers, frame: Frame, gap: number, priority?: ArrayLike<number> | null): Int32Array;
    /** The spread within bounds (`pw_marker_spread_within`): each shown marker stays within `maxMove` of its place;
     * in priority order, a marker is shown if the shown ones still have a layout with it, else hidden. With only
     * `gap`, the spread above, bit for bit. Throws as it does, and a TypeError naming a bad option. From frame to
     * frame, `steady` keeps the layout from flickering. */
    spread(out: Markers, frame: Frame, options: SpreadOptions): Int32Array;
    /** A steady layout with `options` (see `SteadyOptions`), for spreading a batch from frame to frame without
     * flicker. Throws a TypeError naming a bad or unknown option. */
    steady(options: SteadyOptions): SteadyLayout;
    /** Each marker of `out`'s batch's place: pixels along the inner area's border (the ellipse's arc), from where
     * the ray from the inner centre towards its top-left corner meets it, clockwise on screen (y down: rightwards
     * along the top), in [0, length). NaN for one not off-screen or behind, or with no border. Throws as `spread`. */
    places(out: Markers, frame: Frame): Float64Array;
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
