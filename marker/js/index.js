// pathwick-marker: where to draw an indicator for a target, on screen or off
// it, in front of the camera or behind it. The pathwick marker library's C
// sources compiled to WebAssembly; this file only checks arguments, moves
// numbers in and out of the module's memory and names the states.

// The WebAssembly modules, embedded by the build so that the package is one
// file to import in a browser, a bundler or Node alike (no fetch, no path):
// the library built for WebAssembly SIMD, which places a batch two targets at
// a time, and built without it, for engines that lack SIMD. Both give the
// same bits. They are gzipped together, in base64; the sizes say where each
// one's bytes lie once unpacked.
const PackedModules = "@PATHWICK_MARKER_WASM@";
const ModuleSizes = "@PATHWICK_MARKER_WASM_SIZES@";

// The states in the library's order: placeMany's and spread's numeric
// states index it (3 is "behind"; 4, "hidden", comes only from spread).
export const STATES = Object.freeze(["none", "on-screen", "off-screen", "behind", "hidden"]);
const Shapes = { rectangle: 0, ellipse: 1 };
const Sides = ["left", "top", "right", "bottom"];
const InsetNames = Sides.map((side) => `frame.insets.${side}`);
// The columns of a batch's markers.
const Columns = { state: Uint8Array, x: Float32Array, y: Float32Array, angle: Float32Array, distance: Float32Array };

// Fixed places in the module's memory, in bytes from the heap's start: the
// arguments of one call (matrices and target as doubles), one marker, then the
// batch's columns.
const MatrixBytes = 128;
const ModelViewAt = 0;
const ProjectionAt = ModelViewAt + MatrixBytes;
const TargetAt = ProjectionAt + MatrixBytes;
const FrameAt = TargetAt + 32;
const MarkerAt = FrameAt + 32;
const BatchAt = MarkerAt + 32;
// Plain arrays of targets are placed through the module this many at a time,
// so that the memory never grows under an array from marker.targets().
const StagedTargets = 4096;
const PageBytes = 65536;

function decode(base64) {
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes;
}

// The modules' bytes by kind, unpacked by the first loadMarker, and which of
// them runs: the SIMD module wherever the engine validates it (every current
// browser, Node 18 or later).
let unpacked = null;
async function unpack() {
    if (typeof DecompressionStream !== "function")
        throw new Error("pathwick-marker: this engine has no DecompressionStream to unpack its WebAssembly " +
                        "(every current browser and Node 18 or later have one)");
    const gzipped = new Blob([decode(PackedModules)]).stream().pipeThrough(new DecompressionStream("gzip"));
    const bytes = new Uint8Array(await new Response(gzipped).arrayBuffer());
    const modules = {};
    let at = 0;
    for (const entry of ModuleSizes.split(",")) {
        const [kind, size] = entry.split("=");
        modules[kind] = bytes.subarray(at, (at += Number(size)));
    }
    return { modules, engineHasSimd: WebAssembly.validate(modules.simd128) };
}
// Each module compiled once, when first asked for.
const compiled = { simd128: null, scalar: null };

function isNumber(value) {
    return typeof value === "number";
}

function describe(value) {
    if (value === null) return "null";
    if (Array.isArray(value)) return `an array of ${value.length}`;
    if (ArrayBuffer.isView(value)) return `a ${value.constructor.name} of ${value.length}`;
    return typeof value;
}

// A list of `length` numbers: an array, a Float32Array or a Float64Array
// (any non-finite number is fine: the library gives 'none' for it).
function checkNumbers(value, length, name) {
    const typed = value instanceof Float32Array || value instanceof Float64Array;
    if (!typed && !Array.isArray(value))
        throw new TypeError(`${name} must be an array, a Float32Array or a Float64Array of ${length} numbers, ` +
                            `not ${describe(value)}`);
    if (value.length !== length)
        throw new TypeError(`${name} must have ${length} elements, not ${value.length}`);
    if (!typed) {
        for (let i = 0; i < length; ++i)
            if (!isNumber(value[i])) throw new TypeError(`${name}[${i}] must be a number, not ${describe(value[i])}`);
    }
}

function checkNumber(value, name) {
    if (!isNumber(value)) throw new TypeError(`${name} must be a number, not ${describe(value)}`);
    return value;
}

function createMarker(exports, simd) {
    const memory = exports.memory;
    const heap = (exports.pw_marker_js_heap_base() + 15) & ~15;
    let floats, doubles, words, bytes;

    // Views die when the memory grows, which only columnsAt() makes it do
    // (the module itself allocates nothing); these follow it.
    function refresh() {
        if (floats?.buffer !== memory.buffer) {
            floats = new Float32Array(memory.buffer);
            doubles = new Float64Array(memory.buffer);
            words = new Int32Array(memory.buffer);
            bytes = new Uint8Array(memory.buffer);
        }
    }

    // Grows the memory to hold `end` bytes.
    function reach(end) {
        if (end > memory.buffer.byteLength) memory.grow(Math.ceil((end - memory.buffer.byteLength) / PageBytes));
        refresh();
    }

    // Room at `at` for `count` targets of `targetBytes` each and their
    // markers, as columns: targets, x, y, angle, distance, state; grows the
    // memory to hold it.
    function columnsAt(at, count, targetBytes) {
        const t = targetBytes * count;
        reach(at + t + 17 * count);
        return { count, end: at + t + 17 * count, targets: at, x: at + t, y: at + t + 4 * count,
                 angle: at + t + 8 * count, distance: at + t + 12 * count, state: at + t + 16 * count };
    }

    // Room at `at` to spread `count` markers: their columns, priorities and
    // shownAs, then the module's work; grows the memory to hold it.
    function spreadAt(at, count) {
        const workSize = exports.pw_marker_js_spread_work_size(count);
        const work = (at + 25 * count + 15) & ~15;
        if (workSize >= 0xffffffff || work + workSize > 0xffff0000)
            throw new TypeError(`out holds ${count} markers, more than the module can spread at once`);
        reach(work + workSize);
        return { count, end: work + workSize, x: at, y: at + 4 * count, angle: at + 8 * count,
                 distance: at + 12 * count, priority: at + 16 * count, shownAs: at + 20 * count,
                 state: at + 24 * count, work, workSize };
    }
    // Plain arrays pass through a fixed stage, with room for doubles;
    // marker.targets() has the memory after it, which grows only when
    // targets() asks for more.
    const stage = columnsAt(heap + BatchAt, StagedTargets, 24);
    let own = null;
    let ownTargets = null;

    // A short copy, as doubles: JavaScript's numbers go in whole, and a
    // Float32Array's values widen exactly, so that it gets the bits of the C
    // library's float calls. An element at a time beats set() below some dozens.
    function write(value, length, name, at) {
        checkNumbers(value, length, name);
        const to = (heap + at) >> 3;
        for (let i = 0; i < length; ++i) doubles[to + i] = value[i];
    }

    // The arguments every call shares; returns the projection's address, or
    // 0 for none.
    function writeView(modelView, projection, frame) {
        write(modelView, 16, "modelView", ModelViewAt);
        // undefined is a slip (a misspelt property), not a choice: it would
        // silently turn every on-screen marker into a compass.
        if (projection === undefined)
            throw new TypeError("projection is undefined: pass 16 numbers, or null for no projection");
        let projectionAddress = 0;
        if (projection !== null) {
            write(projection, 16, "projection", ProjectionAt);
            projectionAddress = heap + ProjectionAt;
        }
        writeFrame(frame);
        return projectionAddress;
    }

    function writeFrame(frame) {
        if (frame === null || typeof frame !== "object")
            throw new TypeError(`frame must be an object { width, height, insets?, shape? }, not ${describe(frame)}`);
        const at = (heap + FrameAt) >> 2;
        floats[at] = checkNumber(frame.width, "frame.width");
        floats[at + 1] = checkNumber(frame.height, "frame.height");
        const insets = frame.insets ?? {};
        if (typeof insets !== "object")
            throw new TypeError(`frame.insets must be an object { left, top, right, bottom }, not ${describe(insets)}`);
        for (let i = 0; i < 4; ++i) floats[at + 2 + i] = checkNumber(insets[Sides[i]] ?? 0, InsetNames[i]);
        const shape = frame.shape ?? "rectangle";
        if (typeof shape !== "string" || !Object.hasOwn(Shapes, shape))
            throw new TypeError(`frame.shape must be 'rectangle' or 'ellipse', not ${JSON.stringify(shape)}`);
        words[at + 6] = Shapes[shape];
    }

    function place(modelView, projection, target, frame) {
        const projectionAddress = writeView(modelView, projection, frame);
        write(target, 3, "target", TargetAt);
        exports.pw_marker_js_place(heap + ModelViewAt, projectionAddress, heap + TargetAt, heap + FrameAt,
                                   heap + MarkerAt);
        const at = (heap + MarkerAt) >> 2;
        return { state: STATES[words[at]], x: floats[at + 1], y: floats[at + 2], angle: floats[at + 3],
                 distance: floats[at + 4] };
    }

    function checkOut(out, count) {
        if (out === null || typeof out !== "object")
            throw new TypeError(`out must be an object { state, x, y, angle, distance }, not ${describe(out)}`);
        for (const name of Object.keys(Columns)) {
            const column = out[name];
            if (!(column instanceof Columns[name]))
                throw new TypeError(`out.${name} must be a ${Columns[name].name}, not ${describe(column)}`);
            if (column.length < count)
                throw new TypeError(`out.${name} has room for ${column.length} markers, not ${count}`);
        }
    }

    // Runs the library over the first `count` targets of `columns` (floats,
    // or doubles if `double`) and copies their markers into `out`, from index
    // `first` on.
    function placeColumns(projectionAddress, columns, double, count, out, first) {
        exports.pw_marker_js_place_columns(heap + ModelViewAt, projectionAddress, columns.targets, double ? 1 : 0,
                                           count, heap + FrameAt, columns.state, columns.x, columns.y,
                                           columns.angle, columns.distance);
        out.state.set(bytes.subarray(columns.state, columns.state + count), first);
        out.x.set(floats.subarray(columns.x >> 2, (columns.x >> 2) + count), first);
        out.y.set(floats.subarray(columns.y >> 2, (columns.y >> 2) + count), first);
        out.angle.set(floats.subarray(columns.angle >> 2, (columns.angle >> 2) + count), first);
        out.distance.set(floats.subarray(columns.distance >> 2, (columns.distance >> 2) + count), first);
    }

    function placeMany(modelView, projection, targets, frame, out) {
        const projectionAddress = writeView(modelView, projection, frame);
        const double = targets instanceof Float64Array;
        if (!double && !(targets instanceof Float32Array))
            throw new TypeError(`targets must be a Float32Array or a Float64Array of 3 * n coordinates, ` +
                                `not ${describe(targets)}`);
        if (targets.length % 3 !== 0)
            throw new TypeError(`targets must hold 3 * n coordinates, not ${targets.length}`);
        const count = targets.length / 3;
        if (out === undefined) {
            out = {};
            for (const name of Object.keys(Columns)) out[name] = new Columns[name](count);
        } else {
            checkOut(out, count);
        }
        if (targets === ownTargets) {
            placeColumns(projectionAddress, own, false, count, out, 0);
            return out;
        }
        const into = double ? doubles : floats;
        for (let first = 0; first < count; first += StagedTargets) {
            const n = Math.min(StagedTargets, count - first);
            into.set(targets.subarray(3 * first, 3 * (first + n)), stage.targets / into.BYTES_PER_ELEMENT);
            placeColumns(projectionAddress, stage, double, n, out, first);
        }
        return out;
    }

    // The module's own array for `count` targets, which placeMany reads where
    // it lies. One at a time: a later call replaces it (and may empty it).
    // Floats, as it has always been, in half the memory of doubles: a world
    // too large for floats passes a Float64Array of its own, which placeMany
    // copies in. Room to spread as many markers comes with it, so that
    // spreading them never grows the memory under the array.
    function targets(count) {
        if (!Number.isSafeInteger(count) || count < 0)
            throw new TypeError(`count must be a whole number of targets, not ${JSON.stringify(count)}`);
        if (!own || count > own.count) {
            own = columnsAt((stage.end + 15) & ~15, count, 12);
            own.spread = spreadAt((own.end + 15) & ~15, count);
        }
        ownTargets = new Float32Array(memory.buffer, own.targets, 3 * count);
        return ownTargets;
    }

    // Lays out the border markers of placeMany's columns `out` (all of them,
    // out.state.length) along the border, in place; returns shownAs.
    function spread(out, frame, gap, priority) {
        if (out === null || typeof out !== "object" || !(out.state instanceof Uint8Array))
            throw new TypeError(`out must be placeMany's columns { state, x, y, angle, distance }, not ${describe(out)}`);
        const count = out.state.length;
        checkOut(out, count);
        writeFrame(frame);
        for (const name of ["width", "height"])
            if (!(frame[name] > 0 && frame[name] < Infinity))
                throw new TypeError(`frame.${name} must be a positive finite number to spread markers, not ${frame[name]}`);
        if (!isNumber(gap) || !(gap >= 0 && gap < Infinity))
            throw new TypeError(`gap must be a finite number of pixels, 0 or more, not ${isNumber(gap) ? gap : describe(gap)}`);
        if (priority !== undefined && priority !== null) checkNumbers(priority, count, "priority");
        const room = own && count <= own.count ? own.spread
            : spreadAt(((own ? own.spread.end : stage.end) + 15) & ~15, count);
        floats.set(out.x.subarray(0, count), room.x >> 2);
        floats.set(out.y.subarray(0, count), room.y >> 2);
        floats.set(out.angle.subarray(0, count), room.angle >> 2);
        floats.set(out.distance.subarray(0, count), room.distance >> 2);
        bytes.set(out.state, room.state);
        let priorityAddress = 0;
        if (priority !== undefined && priority !== null) {
            floats.set(priority, room.priority >> 2);
            priorityAddress = room.priority;
        }
        if (!exports.pw_marker_js_spread(heap + FrameAt, gap, count, room.state, room.x, room.y, room.angle,
                                         room.distance, priorityAddress, room.shownAs, room.work, room.workSize))
            throw new TypeError("spread: an argument the library cannot use");
        out.state.set(bytes.subarray(room.state, room.state + count));
        out.x.set(floats.subarray(room.x >> 2, (room.x >> 2) + count));
        out.y.set(floats.subarray(room.y >> 2, (room.y >> 2) + count));
        return words.slice(room.shownAs >> 2, (room.shownAs >> 2) + count);
    }

    const versionAt = exports.pw_marker_version();
    const version = new TextDecoder().decode(bytes.subarray(versionAt, bytes.indexOf(0, versionAt)));

    return Object.freeze({ place, placeMany, spread, targets, version, simd });
}

// Instantiates a module: the one asynchronous step. The SIMD one where the
// engine has it, unless `options.simd` is false; each marker has its own
// memory, and the compiled module is shared.
export async function loadMarker(options = {}) {
    if (options === null || typeof options !== "object")
        throw new TypeError(`options must be an object { simd? }, not ${describe(options)}`);
    if (options.simd !== undefined && typeof options.simd !== "boolean")
        throw new TypeError(`options.simd must be true, false or undefined, not ${describe(options.simd)}`);
    unpacked ??= unpack();
    const { modules, engineHasSimd } = await unpacked;
    const simd = engineHasSimd && options.simd !== false;
    const kind = simd ? "simd128" : "scalar";
    compiled[kind] ??= WebAssembly.compile(modules[kind]);
    const instance = await WebAssembly.instantiate(await compiled[kind], {});
    instance.exports._initialize?.();
    return createMarker(instance.exports, simd);
}
