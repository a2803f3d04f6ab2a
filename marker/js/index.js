// pathwick-marker: where to draw an indicator for a target, on screen or off
// it, in front of the camera or behind it. The pathwick marker library's C
// sources compiled to WebAssembly; this file only checks arguments, moves
// numbers in and out of the module's memory and names the states. Each call
// reads all of its arguments (running any getter on them) before it writes
// to the module's memory, so that a getter that calls the module again
// changes nothing of the outer call.

// The WebAssembly modules, embedded by the build so that the package is one
// file to import in a browser, a bundler or Node alike (no fetch, no path):
// the library built for WebAssembly SIMD, which places a batch two targets at
// a time, and built without it, for engines that lack SIMD. Both give the
// same bits. They are gzipped together, in pieces, in base64; the sizes say
// where each one's bytes lie once unpacked.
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
// arguments of one call (matrices and target as doubles), one marker, the
// steady layout's options, then the batch's columns.
const MatrixBytes = 128;
const ModelViewAt = 0;
const ProjectionAt = ModelViewAt + MatrixBytes;
const TargetAt = ProjectionAt + MatrixBytes;
const FrameAt = TargetAt + 32;
const MarkerAt = FrameAt + 32;
const SteadyAt = MarkerAt + 32; // a pw_marker_steady: gap, max_move, hold, margin, pull (floats), flags
const BatchAt = SteadyAt + 32;
// Plain arrays of targets are placed through the module this many at a time,
// so that the memory never grows under an array from marker.targets().
const StagedTargets = 4096;
const PageBytes = 65536;
// The most memory a module can have (-sMAXIMUM_MEMORY in CMakeLists.txt): a
// call that would need more is refused before the memory grows.
const MemoryLimit = 2 ** 31;
// Bytes a marker takes in a spread's room besides the work: x, y, angle,
// distance, priority and shownAs, 4 each, its state, and its track (a
// pw_marker_track) for the steady layout.
const RoomBytes = 25 + 16;
const TrackBytes = 16;
// The options each call takes, in the order its message lists them.
const SpreadOptions = ["gap", "maxMove", "priority", "clearOfOnScreen"];
const SteadyOptions = ["gap", "maxMove", "hold", "margin", "pull", "clearOfOnScreen"];
const SteadySpreadOptions = ["dt", "priority", "previous"];
const ClearOfOnScreen = 1; // PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN
// How many markers the last placeMany wrote into each state column: spread
// and places work on those alone, and on all of columns placeMany never filled.
const Batches = new WeakMap();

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
    // The modules were packed in pieces taken in turn (see embed.mjs).
    const [[, pieces], ...sizes] = ModuleSizes.split(",").map((entry) => {
        const [name, size] = entry.split("=");
        return [name, Number(size)];
    });
    const modules = {};
    for (const [kind, size] of sizes) modules[kind] = new Uint8Array(size);
    let at = 0;
    for (let i = 0; i < pieces; ++i) {
        for (const [kind, size] of sizes) {
            const from = Math.floor((size * i) / pieces), to = Math.floor((size * (i + 1)) / pieces);
            modules[kind].set(bytes.subarray(at, (at += to - from)), from);
        }
    }
    return { modules, engineHasSimd: WebAssembly.validate(modules.simd128) };
}
// Each module compiled once, when first asked for.
const compiled = { simd128: null, scalar: null };

// The typed arrays' own getters, which read a typed array without running
// any code of the caller's (a getter on it, a Proxy): its kind (undefined for
// anything else), length, buffer and offset.
const TypedArray = Object.getPrototypeOf(Uint8Array.prototype);
const intrinsic = (name) => Object.getOwnPropertyDescriptor(TypedArray, name).get;
const KindOf = intrinsic(Symbol.toStringTag), LengthOf = intrinsic("length");
const BufferOf = intrinsic("buffer"), OffsetOf = intrinsic("byteOffset");
const kindOf = (value) => KindOf.call(value);
// A DataView, an ArrayBuffer or a SharedArrayBuffer: bytes, not numbers.
// Told by their own getters, which run nothing of the caller's.
const DataViewBytes = Object.getOwnPropertyDescriptor(DataView.prototype, "buffer").get;
const BufferGetters = [ArrayBuffer, globalThis.SharedArrayBuffer].filter(Boolean)
    .map((Kind) => Object.getOwnPropertyDescriptor(Kind.prototype, "byteLength").get);
function isBinary(value) {
    for (const getter of [DataViewBytes, ...BufferGetters]) {
        try {
            getter.call(value);
            return true;
        } catch {
            // not of this kind
        }
    }
    return false;
}
// The typed arrays that hold numbers (not BigInts), by kind.
const NumberArrays = Object.fromEntries(
    ["Int8Array", "Uint8Array", "Uint8ClampedArray", "Int16Array", "Uint16Array", "Int32Array", "Uint32Array",
     "Float16Array", "Float32Array", "Float64Array"].filter((kind) => typeof globalThis[kind] === "function")
        .map((kind) => [kind, globalThis[kind]]));

const align = (at) => Math.ceil(at / 16) * 16;

// What a value is, for a message; never throws (a BigInt or a Symbol in a
// template literal would).
function describe(value) {
    switch (typeof value) {
    case "string": return JSON.stringify(value);
    case "bigint": return `the BigInt ${value}n`;
    case "number": case "boolean": case "undefined": return String(value);
    case "symbol": case "function": return `a ${typeof value}`;
    }
    if (value === null) return "null";
    const kind = kindOf(value);
    if (kind) return `a ${kind} of ${LengthOf.call(value)}`;
    if (isBinary(value)) return "a DataView or an ArrayBuffer";
    return Array.isArray(value) ? "an array" : "an object";
}

// A view of our own on typed array `value`, of kind `Kind` (checked before):
// reading it runs nothing of the caller's. A detached array is refused.
function ownView(value, Kind, name) {
    try {
        return new Kind(BufferOf.call(value), OffsetOf.call(value), LengthOf.call(value));
    } catch {
        throw new TypeError(`${name} is detached: its ArrayBuffer was transferred or resized away`);
    }
}
function detached(name) {
    return new TypeError(`${name} was detached during the call`);
}

// `length` numbers into `into` from `at`: from an array, a Float32Array or
// a Float64Array (any non-finite number is fine: the library gives 'none'
// for it).
function readNumbers(value, length, name, into, at) {
    const array = Array.isArray(value), kind = array ? undefined : kindOf(value);
    const typed = kind === "Float32Array" || kind === "Float64Array";
    if (!typed && !array)
        throw new TypeError(`${name} must be an array, a Float32Array or a Float64Array of ${length} numbers, ` +
                            `not ${describe(value)}`);
    const count = typed ? LengthOf.call(value) : value.length;
    if (count !== length) {
        if (typed) ownView(value, NumberArrays[kind], name); // a detached one says so
        throw new TypeError(`${name} must have ${length} elements, not ${describe(count)}`);
    }
    for (let i = 0; i < length; ++i) {
        const number = value[i];
        if (typeof number !== "number") throw new TypeError(`${name}[${i}] must be a number, not ${describe(number)}`);
        into[at + i] = number;
    }
}

// A number the library takes as a float: one that is finite here but beyond
// a float's range would silently become infinite there, and is refused.
function floatNumber(value, name) {
    if (typeof value !== "number") throw new TypeError(`${name} must be a number, not ${describe(value)}`);
    if (Math.abs(value) < Infinity && Math.abs(Math.fround(value)) === Infinity)
        throw new RangeError(`${name} is ${value}, beyond a float's range (3.4e38): the library would take it ` +
                             `as infinite`);
    return value;
}

// The frame into `into`: width, height, the insets left, top, right and
// bottom, and the shape's number.
function readFrame(frame, into) {
    if (frame === null || typeof frame !== "object")
        throw new TypeError(`frame must be an object { width, height, insets?, shape? }, not ${describe(frame)}`);
    into[0] = floatNumber(frame.width, "frame.width");
    into[1] = floatNumber(frame.height, "frame.height");
    const insets = frame.insets ?? {};
    if (typeof insets !== "object")
        throw new TypeError(`frame.insets must be an object { left, top, right, bottom }, not ${describe(insets)}`);
    for (let i = 0; i < 4; ++i) into[2 + i] = floatNumber(insets[Sides[i]] ?? 0, InsetNames[i]);
    const shape = frame.shape ?? "rectangle";
    if (typeof shape !== "string" || !Object.hasOwn(Shapes, shape))
        throw new TypeError(`frame.shape must be 'rectangle' or 'ellipse', not ${describe(shape)}`);
    into[6] = Shapes[shape];
}

// The frame of a spread or of places: one with a border to lay markers along.
function readBorderFrame(frame, into) {
    readFrame(frame, into);
    for (let i = 0; i < 2; ++i) {
        const name = `frame.${i ? "height" : "width"}`;
        if (!(into[i] > 0 && into[i] < Infinity))
            throw new TypeError(`${name} must be a positive finite number for a border to lay markers along, ` +
                                `not ${into[i]}`);
        // Positive here, 0 as the library's float: it would have no border.
        if (Math.fround(into[i]) === 0)
            throw new RangeError(`${name} is ${into[i]}, too small for a float: the library would take it as 0, ` +
                                 `with no border to lay markers along`);
    }
}

// A finite number, 0 or more, that the library takes as a float: a gap, a
// margin or a pull in pixels, a hold or a dt in seconds.
function readGap(gap, name, unit = "pixels") {
    if (typeof gap !== "number" || !(gap >= 0 && gap < Infinity))
        throw new TypeError(`${name} must be a finite number${unit ? ` of ${unit}` : ""}, 0 or more, ` +
                            `not ${describe(gap)}`);
    return floatNumber(gap, name);
}

// The options of the spreads, read one way for each of them: an object with
// only the names in `allowed` (the call is named in the message), each read
// once, in the order `read` asks for them.
function readOptions(options, allowed, call) {
    if (options === null || typeof options !== "object" || kindOf(options) !== undefined)
        throw new TypeError(`options must be an object { ${allowed.join(", ")} }, not ${describe(options)}`);
    for (const name of Object.keys(options))
        if (!allowed.includes(name))
            throw new TypeError(`options.${name} is not an option of ${call} (${allowed.join(", ")})`);
    return options;
}

// maxMove: pixels, 0 or more, Infinity for no limit; `fallback` if missing.
function readMaxMove(move, fallback) {
    if (move === undefined) return fallback;
    if (typeof move !== "number" || !(move >= 0))
        throw new TypeError(`options.maxMove must be a number of pixels, 0 or more (Infinity for no limit), ` +
                            `not ${describe(move)}`);
    return floatNumber(move, "options.maxMove");
}

// clearOfOnScreen: true, false, or `fallback` if missing.
function readClear(clear, fallback) {
    if (clear === undefined) return fallback;
    if (typeof clear !== "boolean")
        throw new TypeError(`options.clearOfOnScreen must be true, false or undefined, not ${describe(clear)}`);
    return clear;
}

// One priority a marker, as floats: any array-like of numbers, a typed array
// of numbers among them; or null for none. Always a copy, made when it is
// read, so that a getter read after it cannot change it under the call.
function readPriority(value, count, name) {
    if (value === undefined || value === null) return null;
    const kind = kindOf(value);
    if (kind !== undefined) {
        if (!NumberArrays[kind]) throw new TypeError(`${name} must hold numbers, not ${describe(value)}`);
        const view = ownView(value, NumberArrays[kind], name);
        if (view.length !== count)
            throw new TypeError(`${name} must have ${count} elements, one a marker, not ${view.length}`);
        const floats = new Float32Array(count);
        floats.set(view);
        return floats;
    }
    if (isBinary(value))
        throw new TypeError(`${name} must be an array or a typed array of numbers, not ${describe(value)}`);
    if (typeof value !== "object")
        throw new TypeError(`${name} must be an array or a typed array of numbers, not ${describe(value)}`);
    const length = value.length;
    if (length !== count)
        throw new TypeError(`${name} must have ${count} elements, one a marker, not ${describe(length)}`);
    const floats = new Float32Array(count);
    for (let i = 0; i < count; ++i) {
        const number = value[i];
        if (typeof number !== "number") throw new TypeError(`${name}[${i}] must be a number, not ${describe(number)}`);
        floats[i] = number;
    }
    return floats;
}

// The columns of `out` named in `names` as views of our own, each at least
// `count` long; `count` undefined: as many as the last placeMany wrote into
// out.state (all of them if none did). `intact()` says whether none was
// detached since.
function readColumns(out, names, count) {
    if (out === null || typeof out !== "object")
        throw new TypeError(`out must be placeMany's columns { state, x, y, angle, distance }, not ${describe(out)}`);
    const columns = { key: undefined, count };
    for (const name of names) {
        const column = out[name], Kind = Columns[name];
        if (kindOf(column) !== Kind.name)
            throw new TypeError(`out.${name} must be a ${Kind.name}, not ${describe(column)}`);
        const view = ownView(column, Kind, `out.${name}`);
        if (name === "state") {
            columns.key = column;
            columns.count ??= Math.min(Batches.get(column) ?? Infinity, view.length);
        }
        if (view.length < columns.count)
            throw new TypeError(`out.${name} has room for ${view.length} markers, not ${columns.count}`);
        columns[name] = view;
    }
    const lengths = names.map((name) => columns[name].length);
    columns.intact = () => names.every((name, i) => columns[name].length === lengths[i]);
    return columns;
}

function tooMany(name, count, what) {
    return new RangeError(`${name}: ${count} ${what} need more than the module's ${MemoryLimit / 2 ** 30} GB ` +
                          `of memory`);
}

function createMarker(exports, simd) {
    const memory = exports.memory;
    const heap = align(exports.pw_marker_js_heap_base());
    let floats, doubles, words, bytes;

    // Views die when the memory grows, which only reach() makes it do
    // (the module itself allocates nothing); these follow it.
    function refresh() {
        if (floats?.buffer !== memory.buffer) {
            floats = new Float32Array(memory.buffer);
            doubles = new Float64Array(memory.buffer);
            words = new Int32Array(memory.buffer);
            bytes = new Uint8Array(memory.buffer);
        }
    }

    // Grows the memory to hold `end` bytes (at most MemoryLimit), or throws
    // a RangeError naming `name` with the memory as it was.
    function reach(end, name) {
        if (end > memory.buffer.byteLength) {
            try {
                memory.grow(Math.ceil((end - memory.buffer.byteLength) / PageBytes));
            } catch (error) {
                throw new RangeError(`${name}: the module's memory cannot grow to ${end} bytes (${error.message})`);
            }
        }
        refresh();
    }

    // Where `count` targets of `targetBytes` each and their markers go from
    // `at`, as columns: targets, x, y, angle, distance, state.
    function columnsAt(at, count, targetBytes, name) {
        const t = targetBytes * count, end = at + t + 17 * count;
        if (end > MemoryLimit) throw tooMany(name, count, "targets");
        return { count, end, targets: at, x: at + t, y: at + t + 4 * count, angle: at + t + 8 * count,
                 distance: at + t + 12 * count, state: at + t + 16 * count };
    }

    // Where a spread or places of `count` markers goes from `at`: their
    // columns, priorities and shownAs, then the module's work. The work size
    // is a size_t, unsigned: SIZE_MAX (read as -1 if signed) when it cannot
    // be counted.
    function roomAt(at, count, name) {
        if (at + RoomBytes * count > MemoryLimit) throw tooMany(name, count, "markers");
        const workSize = exports.pw_marker_js_work_size(count) >>> 0, work = align(at + RoomBytes * count);
        if (workSize === 0xffffffff || work + workSize > MemoryLimit) throw tooMany(name, count, "markers");
        return { count, end: work + workSize, x: at, y: at + 4 * count, angle: at + 8 * count,
                 distance: at + 12 * count, priority: at + 16 * count, shownAs: at + 20 * count,
                 state: at + 24 * count, track: at + 25 * count, work, workSize };
    }

    // Plain arrays pass through a fixed stage, with room for doubles;
    // marker.targets() has the memory after it, which grows only when
    // targets() asks for more.
    const stage = columnsAt(heap + BatchAt, StagedTargets, 24, "stage");
    reach(stage.end, "stage");
    let own = null;
    let ownTargets = null;

    // The room for `count` markers: the one that comes with targets(), or
    // one after it, growing the memory.
    function roomFor(count, name) {
        if (own && count <= own.count) return own.spread;
        const room = roomAt(align(own ? own.spread.end : stage.end), count, name);
        reach(room.end, name);
        return room;
    }

    // Each call reads its arguments into a stage of its own depth, so that
    // a call made from a getter of its arguments, one deeper, leaves them.
    const stages = [];
    let depth = 0;
    const newStage = () => ({ numbers: new Float64Array(35), frame: new Float64Array(7) });

    // modelView, projection and target go in as doubles, at ModelViewAt,
    // ProjectionAt and TargetAt: JavaScript's numbers whole, and a
    // Float32Array's values widened exactly, so that it gets the bits of the
    // C library's float calls.
    function readView(s, modelView, projection, frame) {
        readNumbers(modelView, 16, "modelView", s.numbers, 0);
        // undefined is a slip (a misspelt property), not a choice: it would
        // silently turn every on-screen marker into a compass.
        if (projection === undefined)
            throw new TypeError("projection is undefined: pass 16 numbers, or null for no projection");
        if (projection !== null) readNumbers(projection, 16, "projection", s.numbers, 16);
        readFrame(frame, s.frame);
        return projection !== null;
    }

    // The stage's frame into the module; the matrices and target too with
    // `numbers`. Returns the projection's address, or 0 for none. The views
    // are current: a call from a getter that grew the memory refreshed them.
    function writeStage(s, numbers, projected) {
        if (numbers) doubles.set(s.numbers, (heap + ModelViewAt) >> 3);
        const at = (heap + FrameAt) >> 2;
        for (let i = 0; i < 6; ++i) floats[at + i] = s.frame[i];
        words[at + 6] = s.frame[6];
        return projected ? heap + ProjectionAt : 0;
    }

    function place(modelView, projection, target, frame) {
        const s = (stages[depth] ??= newStage());
        let projected;
        ++depth;
        try {
            projected = readView(s, modelView, projection, frame);
            readNumbers(target, 3, "target", s.numbers, 32);
        } finally {
            --depth;
        }
        exports.pw_marker_js_place(heap + ModelViewAt, writeStage(s, true, projected), heap + TargetAt,
                                   heap + FrameAt, heap + MarkerAt);
        const at = (heap + MarkerAt) >> 2;
        return { state: STATES[words[at]], x: floats[at + 1], y: floats[at + 2], angle: floats[at + 3],
                 distance: floats[at + 4] };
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
        const s = (stages[depth] ??= newStage());
        let projected, double, view, count, columns;
        ++depth;
        try {
            projected = readView(s, modelView, projection, frame);
            const kind = kindOf(targets);
            double = kind === "Float64Array";
            if (!double && kind !== "Float32Array")
                throw new TypeError(`targets must be a Float32Array or a Float64Array of 3 * n coordinates, ` +
                                    `not ${describe(targets)}`);
            view = ownView(targets, double ? Float64Array : Float32Array, "targets");
            if (view.length % 3 !== 0) throw new TypeError(`targets must hold 3 * n coordinates, not ${view.length}`);
            count = view.length / 3;
            if (out !== undefined) columns = readColumns(out, Object.keys(Columns), count);
        } finally {
            --depth;
        }
        const projectionAddress = writeStage(s, true, projected);
        if (view.length !== 3 * count) throw detached("targets");
        if (columns && !columns.intact()) throw detached("out");
        if (out === undefined) {
            out = columns = {};
            for (const name of Object.keys(Columns)) out[name] = new Columns[name](count);
        }
        if (targets === ownTargets) {
            placeColumns(projectionAddress, own, false, count, columns, 0);
        } else {
            const into = double ? doubles : floats;
            for (let first = 0; first < count; first += StagedTargets) {
                const n = Math.min(StagedTargets, count - first);
                into.set(view.subarray(3 * first, 3 * (first + n)), stage.targets / into.BYTES_PER_ELEMENT);
                placeColumns(projectionAddress, stage, double, n, columns, first);
            }
        }
        if (columns.key) Batches.set(columns.key, count);
        return out;
    }

    // The module's own array for `count` targets, which placeMany reads where
    // it lies. One at a time: a later call replaces it (and may empty it).
    // Floats, as it has always been, in half the memory of doubles: a world
    // too large for floats passes a Float64Array of its own, which placeMany
    // copies in. Room to spread as many markers comes with it, so that
    // spreading them never grows the memory under the array. A call that
    // cannot have the memory leaves everything as it was.
    function targets(count) {
        if (!Number.isSafeInteger(count) || count < 0)
            throw new TypeError(`count must be a whole number of targets, not ${describe(count)}`);
        if (!own || count > own.count) {
            const columns = columnsAt(align(stage.end), count, 12, "count");
            const room = roomAt(align(columns.end), count, "count");
            reach(room.end, "count");
            own = columns;
            own.spread = room;
        }
        ownTargets = new Float32Array(memory.buffer, own.targets, 3 * count);
        return ownTargets;
    }

    // Calls the module; should it trap (which the checks here leave no way
    // to), its stack pointer is put back, so that later calls have the stack.
    function call(method, ...args) {
        const top = exports.stackSave?.();
        try {
            return method(...args);
        } catch (error) {
            exports.stackRestore?.(top);
            throw error;
        }
    }

    // The markers of `columns` (their first `count`) into `room`: state, x
    // and y, and angle and distance unless only those.
    function gather(columns, room, all) {
        const count = columns.count;
        if (!columns.intact()) throw detached("out");
        bytes.set(columns.state.subarray(0, count), room.state);
        for (const name of all ? ["x", "y", "angle", "distance"] : ["x", "y"])
            floats.set(columns[name].subarray(0, count), room[name] >> 2);
    }

    // The module's room for a spread of `columns`: the stage written, the
    // markers and the priorities (if any) copied in.
    function stageSpread(s, columns, priorities) {
        const room = roomFor(columns.count, "out");
        writeStage(s, false, false);
        gather(columns, room, true);
        if (priorities) {
            if (priorities.length !== columns.count) throw detached("priority");
            floats.set(priorities, room.priority >> 2);
        }
        return room;
    }

    // Lays out the border markers of placeMany's columns `out` along the
    // border, in place; returns shownAs. The third argument is the gap, or
    // the options of the spread within bounds.
    function spread(out, frame, gapOrOptions, priority) {
        const s = (stages[depth] ??= newStage());
        let columns, gap, maxMove = Infinity, flags = 0, within = false, priorities;
        ++depth;
        try {
            columns = readColumns(out, Object.keys(Columns));
            readBorderFrame(frame, s.frame);
            if (gapOrOptions !== null && typeof gapOrOptions === "object" && kindOf(gapOrOptions) === undefined) {
                within = true;
                const options = readOptions(gapOrOptions, SpreadOptions, "spread");
                if (priority !== undefined)
                    throw new TypeError("priority goes in options.priority with the options form of spread");
                gap = readGap(options.gap, "options.gap");
                maxMove = readMaxMove(options.maxMove, Infinity);
                priorities = readPriority(options.priority, columns.count, "options.priority");
                if (readClear(options.clearOfOnScreen, false)) flags |= ClearOfOnScreen;
            } else {
                gap = readGap(gapOrOptions, "gap");
                priorities = readPriority(priority, columns.count, "priority");
            }
        } finally {
            --depth;
        }
        const count = columns.count;
        const room = stageSpread(s, columns, priorities);
        const priorityAddress = priorities ? room.priority : 0;
        const done = within
            ? call(exports.pw_marker_js_spread_within, heap + FrameAt, gap, maxMove, flags, count, room.state, room.x,
                   room.y, room.angle, room.distance, priorityAddress, room.shownAs, room.work, room.workSize)
            : call(exports.pw_marker_js_spread, heap + FrameAt, gap, count, room.state, room.x, room.y, room.angle,
                   room.distance, priorityAddress, room.shownAs, room.work, room.workSize);
        if (!done) throw new TypeError("spread: an argument the library cannot use");
        return scatter(columns, room);
    }

    // A spread's markers back into the columns: state, x and y; returns shownAs.
    function scatter(columns, room) {
        const count = columns.count;
        columns.state.set(bytes.subarray(room.state, room.state + count));
        columns.x.set(floats.subarray(room.x >> 2, (room.x >> 2) + count));
        columns.y.set(floats.subarray(room.y >> 2, (room.y >> 2) + count));
        return words.slice(room.shownAs >> 2, (room.shownAs >> 2) + count);
    }

    // The steady layout's options, each missing one from
    // pw_marker_steady_defaults(gap): the C library's numbers, not ours.
    function steadyOptions(given) {
        const options = readOptions(given, SteadyOptions, "steady");
        const gap = readGap(options.gap, "options.gap");
        const maxMove = options.maxMove, hold = options.hold, margin = options.margin, pull = options.pull;
        const clear = options.clearOfOnScreen;
        exports.pw_marker_js_steady_defaults(gap, heap + SteadyAt);
        refresh();
        const at = (heap + SteadyAt) >> 2;
        const defaults = { maxMove: floats[at + 1], hold: floats[at + 2], margin: floats[at + 3],
                           pull: floats[at + 4], clearOfOnScreen: (words[at + 5] & ClearOfOnScreen) !== 0 };
        return Object.freeze({
            gap,
            maxMove: readMaxMove(maxMove, defaults.maxMove),
            hold: hold === undefined ? defaults.hold : readGap(hold, "options.hold", "seconds"),
            margin: margin === undefined ? defaults.margin : readGap(margin, "options.margin"),
            pull: pull === undefined ? defaults.pull : readGap(pull, "options.pull", ""),
            clearOfOnScreen: readClear(clear, defaults.clearOfOnScreen),
        });
    }

    // `previous` of a steady spread: for each marker, the index its target
    // had in the last spread, or -1 for one not in it; null for the same.
    function readPrevious(value, count) {
        if (value === undefined || value === null) return null;
        const kind = kindOf(value);
        if (kind !== "Int32Array")
            throw new TypeError(`options.previous must be an Int32Array, not ${describe(value)}`);
        const view = ownView(value, Int32Array, "options.previous").slice();
        if (view.length !== count)
            throw new TypeError(`options.previous must have ${count} elements, one a marker, not ${view.length}`);
        return view;
    }

    // A layout that remembers each target's last spread in its track, one a
    // marker by index, kept here and lent to the module for each call.
    function steady(given) {
        const options = steadyOptions(given);
        let tracks = new Uint8Array(0), tracked = 0;

        function spreadSteady(out, frame, given) {
            const s = (stages[depth] ??= newStage());
            let columns, dt, priorities, previous;
            ++depth;
            try {
                columns = readColumns(out, Object.keys(Columns));
                readBorderFrame(frame, s.frame);
                const callOptions = readOptions(given, SteadySpreadOptions, "layout.spread");
                dt = readGap(callOptions.dt, "options.dt", "seconds");
                priorities = readPriority(callOptions.priority, columns.count, "options.priority");
                previous = readPrevious(callOptions.previous, columns.count);
                if (previous)
                    for (let i = 0; i < previous.length; ++i)
                        if (!(previous[i] >= -1 && previous[i] < tracked))
                            throw new TypeError(`options.previous[${i}] must be -1 or the index of a marker in ` +
                                                `the last spread (0 to ${tracked - 1}), not ${previous[i]}`);
            } finally {
                --depth;
            }
            const count = columns.count;
            const room = stageSpread(s, columns, priorities);
            // The tracks as this call's markers have them: moved with their
            // targets, new ones zero (a target not seen before).
            const track = room.track;
            if (previous) {
                bytes.fill(0, track, track + TrackBytes * count);
                for (let i = 0; i < count; ++i)
                    if (previous[i] >= 0)
                        bytes.set(tracks.subarray(TrackBytes * previous[i], TrackBytes * (previous[i] + 1)),
                                  track + TrackBytes * i);
            } else {
                const kept = Math.min(count, tracked);
                bytes.set(tracks.subarray(0, TrackBytes * kept), track);
                bytes.fill(0, track + TrackBytes * kept, track + TrackBytes * count);
            }
            const at = (heap + SteadyAt) >> 2;
            floats[at] = options.gap;
            floats[at + 1] = options.maxMove;
            floats[at + 2] = options.hold;
            floats[at + 3] = options.margin;
            floats[at + 4] = options.pull;
            words[at + 5] = options.clearOfOnScreen ? ClearOfOnScreen : 0;
            if (!call(exports.pw_marker_js_spread_steady, heap + FrameAt, heap + SteadyAt, dt, count, room.state,
                      room.x, room.y, room.angle, room.distance, priorities ? room.priority : 0, track,
                      room.shownAs, room.work, room.workSize))
                throw new TypeError("layout.spread: an argument the library cannot use");
            if (tracks.length < TrackBytes * count) tracks = new Uint8Array(TrackBytes * Math.max(count, 2 * tracked));
            tracks.set(bytes.subarray(track, track + TrackBytes * count));
            tracked = count;
            return scatter(columns, room);
        }

        return Object.freeze({
            options,
            spread: spreadSteady,
            reset() {
                tracks.fill(0);
                tracked = 0;
            },
        });
    }

    // Each marker's place along the border (NaN off it), for placeMany's
    // columns `out`: as many as spread works on.
    function places(out, frame) {
        const s = (stages[depth] ??= newStage());
        let columns;
        ++depth;
        try {
            columns = readColumns(out, ["state", "x", "y"]);
            readBorderFrame(frame, s.frame);
        } finally {
            --depth;
        }
        const count = columns.count;
        const room = roomFor(count, "out");
        writeStage(s, false, false);
        gather(columns, room, false);
        if (!call(exports.pw_marker_js_places, heap + FrameAt, count, room.state, room.x, room.y, room.work,
                  room.work + 8 * count, room.workSize - 8 * count))
            throw new TypeError("places: an argument the library cannot use");
        return doubles.slice(room.work >> 3, (room.work >> 3) + count);
    }

    const versionAt = exports.pw_marker_version();
    const version = new TextDecoder().decode(bytes.subarray(versionAt, bytes.indexOf(0, versionAt)));

    return Object.freeze({ place, placeMany, spread, steady, places, targets, version, simd });
}

// Instantiates a module: the one asynchronous step. The SIMD one where the
// engine has it, unless `options.simd` is false; each marker has its own
// memory, and the compiled module is shared.
export async function loadMarker(options = {}) {
    if (options === null || typeof options !== "object")
        throw new TypeError(`options must be an object { simd? }, not ${describe(options)}`);
    const asked = options.simd;
    if (asked !== undefined && typeof asked !== "boolean")
        throw new TypeError(`options.simd must be true, false or undefined, not ${describe(asked)}`);
    unpacked ??= unpack();
    const { modules, engineHasSimd } = await unpacked;
    const simd = engineHasSimd && asked !== false;
    const kind = simd ? "simd128" : "scalar";
    compiled[kind] ??= WebAssembly.compile(modules[kind]);
    const instance = await WebAssembly.instantiate(await compiled[kind], {});
    instance.exports._initialize?.();
    return createMarker(instance.exports, simd);
}
