// A TypeScript program using pathwick-marker as a consumer would: top-level
// await, three.js-style column-major matrices, floats and doubles.
// Type-checked only; the lines marked as expected errors must each be one, so
// the package's types are in force.
import { loadMarker, STATES, type Frame, type Marker, type Markers, type SpreadOptions,
         type SteadyLayout, type SteadyOptions } from "pathwick-marker";

const marker = await loadMarker();
const view = new Float32Array([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1]);
const projection = [1.732, 0, 0, 0, 0, 1.732, 0, 0, 0, 0, -1.002, -1, 0, 0, -0.2002, 0];
const frame: Frame = { width: 800, height: 600, insets: { left: 24, top: 24, right: 24, bottom: 24 } };

const one: Marker = marker.place(view, projection, [30, 0, -5], frame);
const behind: boolean = one.state === "behind";
const turn: number = one.angle + one.distance + one.x + one.y;

const targets = marker.targets(2);
targets.set([30, 0, -5, 0, 0, 20]);
const many: Markers = marker.placeMany(view, null, targets, { ...frame, shape: "ellipse" });
const first: number = many.x[0] + many.state[1];
// Doubles, as three.js's Matrix4.elements and large worlds have them.
const view64 = Float64Array.from(view);
const far: Markers = marker.placeMany(view64, projection, new Float64Array([50000.25, 200, -40001]), frame);
const fixed: readonly number[] = [30, 0, -5];
const another: Marker = marker.place(Array.from(view), Float32Array.from(projection), fixed, frame);
const version: string = marker.version;
const shownAs: Int32Array = marker.spread(many, frame, 12, [1, 2]);
const hidden: "hidden" = STATES[4];
// The spread within bounds, and the places along the border.
const options: SpreadOptions = { gap: 12, maxMove: 40, priority: new Int32Array([2, 1]), clearOfOnScreen: true };
const within: Int32Array = marker.spread(many, frame, options);
const nearest: Int32Array = marker.spread(many, frame, { gap: 12 });
const places: Float64Array = marker.places(many, frame);
// The steady layout, from frame to frame.
const steadyOptions: SteadyOptions = { gap: 40, hold: 0.4, clearOfOnScreen: false };
const layout: SteadyLayout = marker.steady(steadyOptions);
const steadily: Int32Array = layout.spread(many, frame, { dt: 1 / 60, priority: [1, 2], previous: new Int32Array([1, -1]) });
const maxMove: number = layout.options.maxMove + layout.options.pull;
layout.reset();

// @ts-expect-error: a state is one of four strings
const wrong: "on-the-left" = one.state;
// @ts-expect-error: the shape is 'rectangle' or 'ellipse'
marker.place(view, null, [0, 0, -1], { width: 1, height: 1, shape: "circle" });
// @ts-expect-error: placeMany takes a Float32Array
marker.placeMany(view, null, [0, 0, -1], frame);
// @ts-expect-error: the frame is not optional
marker.place(view, null, [0, 0, -1]);
// @ts-expect-error: no projection is null; undefined (a misspelt property) throws
marker.place(view, undefined, [0, 0, -1], frame);
// @ts-expect-error: an array-like object is no array
marker.place({ length: 16 } as ArrayLike<number>, null, [0, 0, -1], frame);
// @ts-expect-error: matrices are numbers, not integer arrays
marker.place(new Int32Array(16), null, [0, 0, -1], frame);
// @ts-expect-error: targets are packed floats or doubles, not integers
marker.placeMany(view, null, new Int32Array(3), frame);
// @ts-expect-error: spread takes placeMany's columns, not one marker
marker.spread(one, frame, 12);
// @ts-expect-error: an option of another name
marker.spread(many, frame, { gap: 12, max_move: 40 });
// @ts-expect-error: the gap is not optional
marker.spread(many, frame, { maxMove: 40 });
// @ts-expect-error: with options, the priority goes in them
marker.spread(many, frame, { gap: 12 }, [1, 2]);
// @ts-expect-error: clearOfOnScreen is a boolean
marker.spread(many, frame, { gap: 12, clearOfOnScreen: 1 });
// @ts-expect-error: priorities are numbers, not BigInts
marker.spread(many, frame, 12, new BigInt64Array(2));
// @ts-expect-error: places takes placeMany's columns and a frame
marker.places(many);
// @ts-expect-error: the steady layout needs a gap
marker.steady({ hold: 0.5 });
// @ts-expect-error: each steady spread needs its dt
layout.spread(many, frame, { priority: [1, 2] });
// @ts-expect-error: the layout's options are its own
layout.options.gap = 3;
// @ts-expect-error: there are five states
const sixth: string = STATES[5];

export { behind, turn, first, far, another, version, shownAs, hidden, within, nearest, places, steadily, maxMove, wrong,
         sixth };
