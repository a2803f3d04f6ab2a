// pathwick-marker/three: edge markers for a three.js camera in a few lines.
// EdgeMarkers brings the camera's matrices up to date, reads the objects'
// world positions as doubles, places them with the marker library, lays
// them out along the border (steady from frame to frame, unless asked for
// another layout), and draws dots, arrows, distance labels and count badges
// on a 2-D canvas. It imports nothing, three.js included, so it
// works with whatever copy of three the app has.

// The library's numeric states: 0 none, 4 hidden, neither drawn.
const OnScreen = 1;
const OffScreen = 2;
const Behind = 3;
const Shapes = ["rectangle", "ellipse"];
const Layouts = ["steady", "within", "spread", "none"];
const OptionNames = ["insets", "shape", "layout", "gap", "maxMove", "hold", "margin", "pull", "clearOfOnScreen",
                     "priority", "key"];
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

function describe(value) {
    if (value === null) return "null";
    if (Array.isArray(value)) return `an array of ${value.length}`;
    if (ArrayBuffer.isView(value)) return `a ${value.constructor.name} of ${value.length}`;
    return typeof value;
}

function finiteSize(value, name) {
    if (typeof value !== "number") throw new TypeError(`${name} must be a number of CSS pixels, not ${describe(value)}`);
    return value;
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

// The way into the inner area from a border marker at (x, y): square to the
// side it lies on (diagonal at a corner), or along the ellipse's normal.
// The inner area as the library makes it: negative insets count as 0, and
// two that overlap meet at the point that splits the size in their ratio.
function innerArea(frame) {
    const insets = frame.insets ?? {};
    const inset = (side) => {
        const value = insets[side];
        return typeof value === "number" && value > 0 && value < Infinity ? value : 0;
    };
    const span = (size, low, high) => (low + high > size ? [low * size / (low + high), low * size / (low + high)]
                                                           : [low, size - high]);
    const [left, right] = span(frame.width, inset("left"), inset("right"));
    const [top, bottom] = span(frame.height, inset("top"), inset("bottom"));
    return { cx: (left + right) / 2, cy: (top + bottom) / 2, a: (right - left) / 2, b: (bottom - top) / 2,
             ellipse: frame.shape === "ellipse" };
}

function inward(x, y, area) {
    const { cx, cy, a, b } = area;
    let nx, ny;
    if (area.ellipse) {
        nx = (cx - x) / (a * a || 1);
        ny = (cy - y) / (b * b || 1);
    } else {
        nx = Math.sign(cx - x) * (Math.abs(x - cx) >= a - 0.5);
        ny = Math.sign(cy - y) * (Math.abs(y - cy) >= b - 0.5);
    }
    const length = Math.hypot(nx, ny) || 1;
    return [nx / length, ny / length];
}

// A box `width` by `height` laid along the way (nx, ny) from (x, y), `from`
// pixels clear of it: its centre, and how far it reaches along that way.
function along(x, y, nx, ny, from, width, height) {
    const half = (Math.abs(nx) * width + Math.abs(ny) * height) / 2;
    return [x + nx * (from + half), y + ny * (from + half), from + 2 * half];
}

const DefaultStyle = {
    color: "#ffd24a",
    dotRadius: 6,
    arrowSize: 12,
    font: "12px system-ui, sans-serif",
    labelColor: "#e8e8e8",
    label: (distance) => distance.toFixed(1),
    badgeFont: "bold 11px system-ui, sans-serif",
    badgeColor: "#ffffff",
    badgeTextColor: "#0d0f12",
};

export class EdgeMarkers {
    // `marker` from loadMarker(), `camera` a three.js camera (perspective or
    // orthographic, anywhere in the scene graph); options as described in
    // three.d.ts, which may be changed between frames.
    constructor(marker, camera, options = {}) {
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
        this._capacity = 0;
        this._grow(0);
        this.result = { count: 0, state: this._state, x: this._x, y: this._y, angle: this._angle,
                        distance: this._distance, shownAs: this._shownAs };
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
            this._positionsView = this._positions.subarray(0, 3 * count);
        }
        return result;
    }

    _frame(width, height) {
        const options = this.options ?? {};
        const frame = this.frame;
        frame.width = finiteSize(width, "width");
        frame.height = finiteSize(height, "height");
        const insets = options.insets ?? {};
        if (insets === null || typeof insets !== "object")
            throw new TypeError(`options.insets must be an object { left, top, right, bottom }, not ${describe(insets)}`);
        frame.insets = insets;
        const shape = options.shape ?? "rectangle";
        if (!Shapes.includes(shape))
            throw new TypeError(`options.shape must be 'rectangle' or 'ellipse', not ${JSON.stringify(shape)}`);
        frame.shape = shape;
        return frame;
    }

    // The seconds since the last update: `dt` if given, else the clock's,
    // clamped to [0, LongestStep], and 0 on the first.
    _step(dt) {
        const now = typeof performance === "object" ? performance.now() : Date.now();
        const last = this._lastTime;
        this._lastTime = now;
        if (dt !== undefined) {
            if (typeof dt !== "number" || !(dt >= 0 && dt < Infinity))
                throw new TypeError(`dt must be a finite number of seconds, 0 or more, not ${describe(dt)}`);
            return dt;
        }
        return last === undefined ? 0 : Math.min(Math.max((now - last) / 1000, 0), LongestStep);
    }

    // The steady layout for these options, made anew when the library, the
    // gap or a steady option changed (which forgets every track).
    _steadyLayout(gap) {
        const options = this.options;
        const given = [this.marker, gap, ...SteadyNames.map((name) => options[name])];
        const made = this._steadyFor;
        if (!made || made.length !== given.length || given.some((value, i) => !Object.is(value, made[i]))) {
            const steady = { gap };
            for (const name of SteadyNames) if (options[name] !== undefined) steady[name] = options[name];
            if (typeof this.marker.steady !== "function")
                throw new TypeError("marker has no steady layout: load it from a pathwick-marker of 1.5 or later");
            this._steady = this.marker.steady(steady);
            this._steadyFor = given;
            this._keys = [];
        }
        return this._steady;
    }

    // Each object's key (the object itself, or options.key's), and where its
    // target was in the last steady spread: `previous` null when every one
    // is where it was, else -1 for one that was not there.
    _previous(objects, key) {
        const count = objects.length, last = this._keys;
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
    // `width` by `height` CSS pixels, `dt` seconds after the last update, and
    // lays out the border markers as options.layout asks. Returns the same
    // result object every frame.
    update(objects, width, height, dt) {
        if (!Array.isArray(objects))
            throw new TypeError(`objects must be an array of Object3Ds or Vector3s, not ${describe(objects)}`);
        const options = this.options ?? {};
        const layout = checkOptions(options);
        const step = this._step(dt);
        const camera = this.camera;
        if (camera === null || typeof camera !== "object" || !camera.matrixWorldInverse || !camera.projectionMatrix)
            throw new TypeError(`camera must be a three.js camera, not ${describe(camera)}`);
        const frame = this._frame(width, height);
        const count = objects.length;
        const result = this._columns(count);

        // The view: a camera's updateWorldMatrix brings its parents'
        // matrices and its own matrixWorldInverse up to date, as three.js
        // leaves it (without a parent's scale).
        camera.updateWorldMatrix(true, false);
        const positions = this._positionsView;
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
                              result);

        const shownAs = result.shownAs;
        const gap = options.gap ?? DefaultGap;
        const sized = width > 0 && width < Infinity && height > 0 && height < Infinity;
        if (layout !== "steady") this._steadyFor = null; // back to steady later: every track new
        if (layout === "steady") {
            // A view of no size shows no target: each is new in the next.
            const steady = this._steadyLayout(gap);
            const { keys, previous } = this._previous(objects, options.key);
            if (sized) {
                shownAs.set(steady.spread(result, frame, { dt: step, priority: options.priority, previous }));
                this._keys = keys;
            } else {
                steady.reset();
                this._keys = [];
            }
        } else if (sized && layout === "within") {
            const { maxMove, clearOfOnScreen, priority } = options;
            shownAs.set(this.marker.spread(result, frame, { gap, maxMove, clearOfOnScreen, priority }));
        } else if (sized && layout === "spread") {
            shownAs.set(this.marker.spread(result, frame, gap, options.priority));
        }
        if (!sized || layout === "none") for (let i = 0; i < count; ++i) shownAs[i] = i;
        return result;
    }

    // Draws `result` (update()'s) on `context`, a 2-D canvas context whose
    // canvas covers the view: in CSS pixels, whatever the canvas's pixel
    // ratio. Dots where targets are in view, arrows on the border (filled in
    // front, hollow behind), each with its distance, and a badge counting
    // the markers hidden under an arrow. Clears nothing; leaves the
    // context's state as it was.
    draw(context, result = this.result, style = {}) {
        if (context === null || typeof context !== "object" || typeof context.fillText !== "function")
            throw new TypeError(`context must be a 2-D canvas context, not ${describe(context)}`);
        const s = { ...DefaultStyle, ...style };
        const frame = this.frame;
        const { count, state, x, y, angle, distance, shownAs } = result;
        if (!(frame.width > 0 && frame.height > 0) || !count) return;
        const colorOf = typeof s.color === "function" ? s.color
            : typeof s.color === "string" ? () => s.color : (i) => s.color[i];
        const hiddenUnder = this._hiddenUnder;
        hiddenUnder.fill(0, 0, count);
        for (let i = 0; i < count; ++i) if (shownAs[i] !== i && shownAs[i] >= 0 && shownAs[i] < count) ++hiddenUnder[shownAs[i]];
        const area = innerArea(frame);

        context.save();
        context.setTransform(context.canvas.width / frame.width, 0, 0, context.canvas.height / frame.height, 0, 0);
        context.textAlign = "center";
        context.textBaseline = "middle";
        // Labels and badges first, so that none covers a marker: a label
        // under a dot, or inside the border to an arrow, clear of it, with
        // the badge further in.
        const clear = s.arrowSize + 2;
        for (let i = 0; i < count; ++i) {
            const si = state[i];
            if (si !== OnScreen && si !== OffScreen && si !== Behind) continue;
            const label = s.label ? s.label(distance[i], i) : "";
            context.font = s.font;
            context.fillStyle = s.labelColor;
            if (si === OnScreen) {
                if (label) context.fillText(label, x[i], y[i] + s.dotRadius + 10);
                continue;
            }
            const [nx, ny] = inward(x[i], y[i], area);
            let reach = clear;
            if (label) {
                const [lx, ly, labelReach] = along(x[i], y[i], nx, ny, clear, context.measureText(label).width, 12);
                context.fillText(label, lx, ly);
                reach = labelReach;
            }
            if (!hiddenUnder[i]) continue;
            const text = `+${hiddenUnder[i]}`;
            context.font = s.badgeFont;
            const width = Math.max(16, context.measureText(text).width + 10);
            const [bx, by] = along(x[i], y[i], nx, ny, reach + 3, width, 16);
            context.fillStyle = s.badgeColor;
            context.beginPath();
            context.arc(bx - width / 2 + 8, by, 8, Math.PI / 2, 3 * Math.PI / 2);
            context.arc(bx + width / 2 - 8, by, 8, -Math.PI / 2, Math.PI / 2);
            context.fill();
            context.fillStyle = s.badgeTextColor;
            context.fillText(text, bx, by + 0.5);
        }
        // A dot, or a triangle pointing along the angle with its centroid on
        // the marker; behind, hollow: less the same triangle shrunk about its
        // centroid.
        const tip = s.arrowSize, back = s.arrowSize / 2, half = (s.arrowSize * 2) / 3;
        for (let i = 0; i < count; ++i) {
            const si = state[i];
            if (si !== OnScreen && si !== OffScreen && si !== Behind) continue;
            context.fillStyle = colorOf(i);
            context.beginPath();
            if (si === OnScreen) {
                context.arc(x[i], y[i], s.dotRadius, 0, 2 * Math.PI);
                context.fill();
                continue;
            }
            const c = Math.cos(angle[i]), d = Math.sin(angle[i]);
            for (const scale of si === Behind ? [1, 0.4] : [1]) {
                const corner = (u, v) => [x[i] + scale * (u * c - v * d), y[i] + scale * (u * d + v * c)];
                context.moveTo(...corner(tip, 0));
                context.lineTo(...corner(-back, -half));
                context.lineTo(...corner(-back, half));
                context.closePath();
            }
            context.fill("evenodd");
        }
        context.restore();
    }
}

