// pathwick-marker/three: edge markers for a three.js camera in a few lines.
// EdgeMarkers brings the camera's matrices up to date, reads the objects'
// world positions as doubles, places them with the marker library, lays
// them out along the border (steady from frame to frame, unless asked for
// another layout), and draws rings, arrows, distance labels and count badges
// on a 2-D canvas of its own (domElement), laid over the view as three.js's
// CSS2DRenderer lays its element, through draw.js. It imports the package's
// own modules alone, three.js not, so that it works with whatever copy of three the app has.
import { drawMarkers } from "./draw.js";
import { loadMarker } from "./index.js";

const Shapes = ["rectangle", "ellipse"];
const Layouts = ["steady", "within", "spread", "none"];
const OptionNames = ["insets", "shape", "layout", "gap", "maxMove", "hold", "margin", "pull", "clearOfOnScreen",
                     "priority", "key", "style"];
const Sides = ["left", "top", "right", "bottom"];
// The steady layout's own options, besides the gap: a change to any starts
// its tracks afresh.
const SteadyNames = ["maxMove", "hold", "margin", "pull", "clearOfOnScreen"];
// The gap when none is given: three times the default arrow's size (12 CSS
// px), room for an arrow and its label beside each neighbour's.
const DefaultGap = 36;
// The time between two updates when update() is not told it: what
// performance.now() says, at most this (a stalled or hidden tab counts as a
// tenth of a second, so that its return does not end every hold at once).
const LongestStep = 0.1;

// What a value is, for a message: its kind, and the value itself where
// that is short.
function describe(value) {
    switch (typeof value) {
    case "string": return JSON.stringify(value);
    case "number": case "boolean": case "undefined": return String(value);
    case "bigint": return `the BigInt ${value}n`;
    case "symbol": return "a symbol";
    case "function": return "a function";
    }
    if (value === null) return "null";
    if (Array.isArray(value)) return `an array of ${value.length}`;
    if (value instanceof DataView) return `a DataView of ${value.byteLength} bytes`;
    if (ArrayBuffer.isView(value)) return `a ${value.constructor.name} of ${value.length}`;
    if (isThenable(value)) return "a promise";
    return "an object";
}

// A view's width or height: any number (one of no size, or not finite,
// shows no target), but not one the library would take as 0 when it is not.
function finiteSize(value, name) {
    if (typeof value !== "number") throw new TypeError(`${name} must be a number of CSS pixels, not ${describe(value)}`);
    if (value > 0 && Math.fround(value) === 0)
        throw new RangeError(`${name} is ${value} CSS pixels, too small for a float: the library would take it as 0`);
    return value;
}

// setSize's width or height: a finite number of CSS pixels, 0 or more.
function cssSize(value, name) {
    if (typeof value !== "number" || !(value >= 0 && value < Infinity))
        throw new TypeError(`${name} must be a finite number of CSS pixels, 0 or more, not ${describe(value)}`);
    return value;
}

// A promise, or another thenable: the marker before it was awaited.
const isThenable = (value) => value !== null && (typeof value === "object" || typeof value === "function") &&
                              typeof value.then === "function";

// What stopped the WebAssembly from loading, said for the page's developer:
// a Content-Security-Policy without 'wasm-unsafe-eval' above all.
function loadFailure(error) {
    const said = error instanceof Error ? error.message : String(error);
    const policy = /Content[- ]Security[- ]Policy|unsafe-eval/i.test(said)
        ? ": the page's Content-Security-Policy must allow WebAssembly, with 'wasm-unsafe-eval' in script-src"
        : "";
    return new Error(`pathwick-marker/three: the marker's WebAssembly did not load${policy} (${said})`,
                     { cause: error });
}

// The add-on's options: only names it knows, the layout one of its four.
function checkOptions(options) {
    if (options === null || typeof options !== "object")
        throw new TypeError(`options must be an object, not ${describe(options)}`);
    for (const name of Object.keys(options))
        if (!OptionNames.includes(name))
            throw new TypeError(`options.${name} is not an option of EdgeMarkers (${OptionNames.join(", ")})`);
    const layout = options.layout ?? "steady";
    if (!Layouts.includes(layout))
        throw new TypeError(`options.layout must be ${Layouts.map((l) => `'${l}'`).join(", ")}, ` +
                            `not ${typeof layout === "string" ? JSON.stringify(layout) : describe(layout)}`);
    const key = options.key;
    if (key !== undefined && key !== null && typeof key !== "function")
        throw new TypeError(`options.key must be a function (object, index) => key, not ${describe(key)}`);
    return layout;
}


export class EdgeMarkers {
    // The WebAssembly loaded and an EdgeMarkers made on it: a promise, so that
    // a page starts without top-level await and keeps its scene running
    // when the marker cannot load. Bad options reject before any loading.
    static async create(camera, options = {}) {
        checkOptions(options ?? {});
        let marker;
        try {
            marker = await loadMarker();
        } catch (error) {
            throw loadFailure(error);
        }
        return new this(marker, camera, options); // a subclass's own, when called on one
    }

    // `marker` from loadMarker(), `camera` a three.js camera (perspective or
    // orthographic, anywhere in the scene graph); options as described in
    // three.d.ts, which may be changed between frames.
    constructor(marker, camera, options = {}) {
        if (isThenable(marker))
            throw new TypeError("marker is a promise: pass what it resolves to (await loadMarker()), or make the " +
                                "markers with await EdgeMarkers.create(camera, options)");
        if (marker === null || typeof marker !== "object" || typeof marker.placeMany !== "function")
            throw new TypeError(`marker must be what loadMarker() gives, not ${describe(marker)}`);
        checkOptions(options ?? {});
        this.marker = marker;
        this.camera = camera;
        this.options = options;
        // The steady layout, the options it was made with and for which
        // library, each target's key in the last update's order, and when
        // that update was.
        this._steady = null;
        this._steadyFor = null;
        this._keys = [];
        this._lastTime = undefined;
        // The frame of the last update, which draw() lays its labels out in.
        this.frame = { width: 0, height: 0, insets: {}, shape: "rectangle" };
        // What the last draw() drew, as boxes, and what it left out.
        this.drawn = { boxes: [], labelsLeftOut: 0, badgesLeftOut: 0 };
        this._capacity = 0;
        this._grow(0);
        this.result = { count: 0, state: this._state, x: this._x, y: this._y, angle: this._angle,
                        distance: this._distance, shownAs: this._shownAs };
        // The work's columns, which an update fills before anything of the
        // last result changes: a failed one leaves it as it was.
        this._work = { count: -1 };
        // The overlay: a canvas laid over the view, which takes no pointer
        // events, sized by setSize() in CSS pixels and backed by the device
        // pixel ratio it was last drawn at. None without a document (Node).
        this._size = null;
        this._ratio = 1;
        this._context = null;
        this.domElement = null;
        if (typeof document === "object" && document !== null && typeof document.createElement === "function") {
            const canvas = document.createElement("canvas");
            canvas.style.cssText = "position: absolute; left: 0; top: 0; width: 0; height: 0; pointer-events: none";
            canvas.width = canvas.height = 0;
            this.domElement = canvas;
        }
    }

    // The overlay's size in CSS pixels, which update(objects) uses when given
    // no size of its own: the CSS size first, so that the backing size never
    // changes the page's layout, then the backing at the device pixel ratio.
    setSize(width, height) {
        this._size = [cssSize(width, "width"), cssSize(height, "height")];
        const canvas = this.domElement;
        if (canvas) {
            canvas.style.width = `${width}px`;
            canvas.style.height = `${height}px`;
            this._back();
        }
    }

    // The overlay's backing store at the device pixel ratio as it is now.
    _back() {
        const canvas = this.domElement, ratio = globalThis.devicePixelRatio || 1;
        const [width, height] = this._size ?? [0, 0];
        this._ratio = ratio;
        const w = Math.round(width * ratio), h = Math.round(height * ratio);
        if (canvas.width !== w) canvas.width = w;
        if (canvas.height !== h) canvas.height = h;
    }

    // Clears the overlay and draws `result` (the last update()'s unless
    // given) on it with options.style; first follows a change of the device
    // pixel ratio, which fires no resize of its own.
    render(result = this.result) {
        const canvas = this.domElement;
        if (!canvas)
            throw new TypeError("render() draws on domElement, which needs a document: in Node, draw(context) on a " +
                                "canvas of your own");
        if ((globalThis.devicePixelRatio || 1) !== this._ratio) this._back();
        this._context ??= canvas.getContext("2d");
        this._context.clearRect(0, 0, canvas.width, canvas.height);
        this.draw(this._context, result, this.options?.style ?? {});
    }

    // Takes the overlay off the page and forgets every track.
    dispose() {
        this.domElement?.remove();
        if (this.domElement) this.domElement.width = this.domElement.height = 0;
        this._context = null;
        this._steady?.reset();
        this._steady = null;
        this._steadyFor = null;
        this._keys = [];
        this._lastTime = undefined;
    }

    _grow(capacity) {
        this._capacity = capacity;
        this._positions = new Float64Array(3 * capacity);
        this._state = new Uint8Array(capacity);
        this._x = new Float32Array(capacity);
        this._y = new Float32Array(capacity);
        this._angle = new Float32Array(capacity);
        this._distance = new Float32Array(capacity);
        this._shownAs = new Int32Array(capacity);
        this._hiddenUnder = new Int32Array(capacity);
        this._workState = new Uint8Array(capacity);
        this._workX = new Float32Array(capacity);
        this._workY = new Float32Array(capacity);
        this._workAngle = new Float32Array(capacity);
        this._workDistance = new Float32Array(capacity);
    }

    // The columns for `count` markers: views of the same arrays from frame to
    // frame, new ones only when the count changes.
    _columns(count) {
        const result = this.result;
        if (count > this._capacity) this._grow(Math.max(count, 2 * this._capacity));
        if (result.count !== count || result.state.buffer !== this._state.buffer) {
            result.count = count;
            result.state = this._state.subarray(0, count);
            result.x = this._x.subarray(0, count);
            result.y = this._y.subarray(0, count);
            result.angle = this._angle.subarray(0, count);
            result.distance = this._distance.subarray(0, count);
            result.shownAs = this._shownAs.subarray(0, count);
        }
        return result;
    }

    // The work's columns and positions for `count` targets, views kept from
    // frame to frame while the count stays.
    _workFor(count) {
        if (count > this._capacity) this._grow(Math.max(count, 2 * this._capacity));
        const work = this._work;
        if (work.count !== count || work.state.buffer !== this._workState.buffer) {
            work.count = count;
            work.state = this._workState.subarray(0, count);
            work.x = this._workX.subarray(0, count);
            work.y = this._workY.subarray(0, count);
            work.angle = this._workAngle.subarray(0, count);
            work.distance = this._workDistance.subarray(0, count);
            work.positions = this._positions.subarray(0, 3 * count);
        }
        return work;
    }

    // The frame of a view `width` by `height` with the options' insets (a
    // number for all four sides) and shape: a new object, which becomes
    // this.frame once the update has succeeded.
    _frame(options, width, height) {
        const frame = { width: finiteSize(width, "width"), height: finiteSize(height, "height"),
                        insets: options.insets ?? {}, shape: options.shape ?? "rectangle" };
        const insets = frame.insets;
        if (typeof insets === "number") {
            frame.insets = {};
            for (const side of Sides) frame.insets[side] = insets;
        } else if (insets === null || typeof insets !== "object") {
            throw new TypeError(`options.insets must be a number of CSS pixels for all four sides or an object ` +
                                `{ left, top, right, bottom }, not ${describe(insets)}`);
        }
        if (!Shapes.includes(frame.shape))
            throw new TypeError(`options.shape must be 'rectangle' or 'ellipse', not ${JSON.stringify(frame.shape)}`);
        return frame;
    }

    // The clock now, and the seconds since the last update: `dt` if given,
    // else the clock's, clamped to [0, LongestStep], and 0 on the first.
    _step(dt) {
        const now = typeof performance === "object" ? performance.now() : Date.now();
        const last = this._lastTime;
        if (dt !== undefined) {
            if (typeof dt !== "number" || !(dt >= 0 && dt < Infinity))
                throw new TypeError(`dt must be a finite number of seconds, 0 or more, not ${describe(dt)}`);
            return [now, dt];
        }
        return [now, last === undefined ? 0 : Math.min(Math.max((now - last) / 1000, 0), LongestStep)];
    }

    // The steady layout for these options: the one in use, or a new one
    // when the library, the gap or a steady option changed (which forgets
    // every track); `given` is what it was made with.
    _steadyLayout(options, gap) {
        const given = [this.marker, gap, ...SteadyNames.map((name) => options[name])];
        const made = this._steadyFor;
        if (made && made.length === given.length && given.every((value, i) => Object.is(value, made[i])))
            return { steady: this._steady, given, fresh: false };
        const steady = { gap };
        for (const name of SteadyNames) if (options[name] !== undefined) steady[name] = options[name];
        if (typeof this.marker.steady !== "function")
            throw new TypeError("marker has no steady layout: load it from a pathwick-marker of 1.5 or later");
        return { steady: this.marker.steady(steady), given, fresh: true };
    }

    // Each object's key (the object itself, or options.key's), and where its
    // target was in the last steady spread: `previous` null when every one
    // is where it was, else -1 for one that was not there.
    _previous(objects, key, last) {
        const count = objects.length;
        let same = last.length === count;
        const keys = new Array(count);
        for (let i = 0; i < count; ++i) {
            keys[i] = key ? key(objects[i], i) : objects[i];
            if (same && !Object.is(keys[i], last[i])) same = false;
        }
        if (same) return { keys, previous: null };
        const indexOf = new Map();
        last.forEach((k, i) => indexOf.set(k, i));
        const previous = new Int32Array(count);
        for (let i = 0; i < count; ++i) previous[i] = indexOf.get(keys[i]) ?? -1;
        return { keys, previous };
    }

    // Places `objects` (Object3Ds, whose world positions are read as
    // getWorldPosition() reads them, or Vector3s in world space) for a view
    // `width` by `height` CSS pixels (setSize's when neither is given), `dt`
    // seconds after the last update, and lays out the border markers as
    // options.layout asks. Returns the same result object every frame. Every
    // argument and option is read and the work done in columns of its own
    // first: one that fails throws and leaves the result, the frame, the
    // tracks and the clock as they were.
    update(objects, width, height, dt) {
        if (!Array.isArray(objects))
            throw new TypeError(`objects must be an array of Object3Ds or Vector3s, not ${describe(objects)}`);
        const options = this.options ?? {};
        const layout = checkOptions(options);
        if (width === undefined && height === undefined) {
            if (!this._size)
                throw new TypeError("update(objects) needs the view's size: call setSize(width, height) first, or " +
                                    "pass update(objects, width, height)");
            [width, height] = this._size;
        }
        const frame = this._frame(options, width, height);
        const [now, step] = this._step(dt);
        const camera = this.camera;
        if (camera === null || typeof camera !== "object" || !camera.matrixWorldInverse || !camera.projectionMatrix)
            throw new TypeError(`camera must be a three.js camera, not ${describe(camera)}`);
        const count = objects.length;
        const work = this._workFor(count);

        // The view: a camera's updateWorldMatrix brings its parents'
        // matrices and its own matrixWorldInverse up to date, as three.js
        // leaves it (without a parent's scale).
        camera.updateWorldMatrix(true, false);
        const positions = work.positions;
        for (let i = 0; i < count; ++i) {
            const object = objects[i];
            if (object?.isObject3D === true) {
                object.updateWorldMatrix(true, false);
                const e = object.matrixWorld.elements;
                positions[3 * i] = e[12];
                positions[3 * i + 1] = e[13];
                positions[3 * i + 2] = e[14];
            } else if (object !== null && typeof object === "object" && typeof object.x === "number") {
                positions[3 * i] = object.x;
                positions[3 * i + 1] = object.y;
                positions[3 * i + 2] = object.z;
            } else {
                throw new TypeError(`objects[${i}] must be an Object3D or a Vector3, not ${describe(object)}`);
            }
        }
        this.marker.placeMany(camera.matrixWorldInverse.elements, camera.projectionMatrix.elements, positions, frame,
                              work);

        const gap = options.gap ?? DefaultGap;
        const sized = width > 0 && width < Infinity && height > 0 && height < Infinity;
        let shownAs = null, steady = null, keys = [];
        if (layout === "steady") {
            // A view of no size shows no target: each is new in the next.
            steady = this._steadyLayout(options, gap);
            if (sized) {
                const previous = this._previous(objects, options.key, steady.fresh ? [] : this._keys);
                keys = previous.keys;
                shownAs = steady.steady.spread(work, frame, { dt: step, priority: options.priority,
                                                              previous: previous.previous });
            }
        } else if (sized && layout === "within") {
            const { maxMove, clearOfOnScreen, priority } = options;
            shownAs = this.marker.spread(work, frame, { gap, maxMove, clearOfOnScreen, priority });
        } else if (sized && layout === "spread") {
            shownAs = this.marker.spread(work, frame, gap, options.priority);
        }

        // Done: now the result, the frame, the tracks and the clock change.
        if (steady) {
            if (!sized) steady.steady.reset();
            this._steady = steady.steady;
            this._steadyFor = steady.given;
        } else {
            this._steadyFor = null; // back to steady later: every track new
        }
        this._keys = keys;
        this._lastTime = now;
        Object.assign(this.frame, frame);
        const result = this._columns(count);
        result.state.set(work.state);
        result.x.set(work.x);
        result.y.set(work.y);
        result.angle.set(work.angle);
        result.distance.set(work.distance);
        if (shownAs) result.shownAs.set(shownAs);
        else for (let i = 0; i < count; ++i) result.shownAs[i] = i;
        return result;
    }

    // Draws `result` (update()'s) on `context`, a 2-D canvas context whose
    // canvas covers the view: in CSS pixels, whatever the canvas's pixel
    // ratio. Rings (or style.onScreen's marker) where targets are in view,
    // darts on the border (filled in front, an outline behind), each with
    // its label, and a badge counting the markers hidden under an arrow,
    // drawn by draw.js's drawMarkers, which the example page draws with too;
    // this.drawn says what was drawn where. Clears nothing; leaves the
    // context's state as it was.
    draw(context, result = this.result, style = {}) {
        if (context === null || typeof context !== "object" || typeof context.fillText !== "function")
            throw new TypeError(`context must be a 2-D canvas context, not ${describe(context)}`);
        this.drawn = { boxes: [], labelsLeftOut: 0, badgesLeftOut: 0 }; // nothing, should the drawing fail
        this.drawn = drawMarkers(context, result, this.frame, style, this._hiddenUnder);
    }
}

