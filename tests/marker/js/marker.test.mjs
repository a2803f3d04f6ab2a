// The JavaScript module against the C library, bit for bit, its SIMD and its
// scalar module alike: the shared table of cases (read here as the C tests
// read it), seeded random views in float and seeded large-world views in
// double, each answered by the native marker_answers; placeMany against
// place; spread, the spread within bounds and places on the named and seeded
// layouts of the C tests; the steady layout over seeded flights, its tracks
// moved with their targets, its options, reset() and previous; which module loads; bad arguments, non-finite
// numbers, failed calls and calls from inside an argument's getter. Told by
// the environment where the package, marker_answers and the sources are.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { pathToFileURL } from "node:url";

const Package = process.env.PATHWICK_MARKER_PACKAGE;
const Answers = process.env.PATHWICK_MARKER_ANSWERS;
const Sources = process.env.PATHWICK_SOURCE_DIR;
if (!Package || !Answers || !Sources)
    throw new Error("set PATHWICK_MARKER_PACKAGE, PATHWICK_MARKER_ANSWERS and PATHWICK_SOURCE_DIR");
const Table = join(Sources, "tests/marker/cases.txt");
const RandomViews = 100000;
const LargeWorldViews = 20000;
const SpreadLayouts = 10000;

const { loadMarker, STATES } = await import(pathToFileURL(join(Package, "index.js")).href);
// Both modules, each through every check against the C library: the SIMD
// one, which Node 18 or later loads by default, and the scalar fallback.
const Modules = { SIMD: await loadMarker(), scalar: await loadMarker({ simd: false }) };
const marker = Modules.SIMD;
const States = STATES.slice(0, 4); // what place and placeMany give
const ShapeNames = ["rectangle", "ellipse"];
const ColumnNames = ["state", "x", "y", "angle", "distance"];

// A number's float: its 32 bits, and back.
const Word = new Uint32Array(1);
const Single = new Float32Array(Word.buffer);
function bitsOf(value) {
    Single[0] = value;
    return Word[0];
}
function floatOf(hex) {
    Word[0] = parseInt(hex, 16);
    return Single[0];
}
const DoubleWord = new BigUint64Array(1);
const Double = new Float64Array(DoubleWord.buffer);
function doubleOf(hex) {
    DoubleWord[0] = BigInt(`0x${hex}`);
    return Double[0];
}

// The table's numbers as strtof reads them: nan, inf and -inf included.
function tableNumber(word) {
    const named = { nan: NaN, inf: Infinity, "-inf": -Infinity };
    const value = word in named ? named[word] : Number(word);
    if (Number.isNaN(value) && word !== "nan") throw new Error(`not a number: ${word}`);
    return Math.fround(value);
}
function tableMatrix(field) {
    const words = field.trim().split(/\s+/);
    if (words.length === 1 && words[0] === "I") return Array.from({ length: 16 }, (_, i) => (i % 5 === 0 ? 1 : 0));
    assert.equal(words.length, 16, `a matrix: ${field}`);
    return words.map(tableNumber);
}
function readTable() {
    const cases = [];
    for (const line of readFileSync(Table, "utf8").split("\n")) {
        if (line === "" || line.startsWith("#")) continue;
        const fields = line.split("|");
        assert.equal(fields.length, 7, line);
        const frame = fields[4].trim().split(/\s+/);
        cases.push({
            name: fields[0].trim(),
            modelView: tableMatrix(fields[1]),
            projection: fields[2].trim() === "-" ? null : tableMatrix(fields[2]),
            target: fields[3].trim().split(/\s+/).map(tableNumber),
            frame: { width: tableNumber(frame[0]), height: tableNumber(frame[1]),
                     insets: { left: tableNumber(frame[2]), top: tableNumber(frame[3]), right: tableNumber(frame[4]),
                               bottom: tableNumber(frame[5]) },
                     shape: ShapeNames.includes(frame[6]) ? frame[6] : Number(frame[6]) },
        });
    }
    return cases;
}

// marker_answers's lines: the view, then the C library's marker, in bits;
// the matrices and the target are floats (8 hex digits) or doubles (16).
function parseAnswer(line) {
    const words = line.trim().split(/\s+/);
    let at = 0;
    const floats = (count) => words.slice(at, (at += count)).map(floatOf);
    const numbers = (count) => words.slice(at, (at += count)).map((w) => (w.length === 16 ? doubleOf(w) : floatOf(w)));
    const modelView = numbers(16);
    const projection = words[at] === "-" ? (++at, null) : numbers(16);
    const target = numbers(3);
    const [width, height, left, top, right, bottom] = floats(6);
    const shape = Number(words[at++]);
    const state = States[Number(words[at++])];
    const bits = words.slice(at, at + 4).map((hex) => parseInt(hex, 16));
    return { view: { modelView, projection, target, frame: { width, height, insets: { left, top, right, bottom },
                                                               shape: ShapeNames[shape] ?? shape } },
             state, bits };
}
// Asked once for each set of arguments, and shared by both modules' tests.
const Asked = new Map();
function answers(...argumentsOfIt) {
    const key = argumentsOfIt.join(" ");
    if (!Asked.has(key)) {
        const text = execFileSync(Answers, argumentsOfIt, { encoding: "utf8", maxBuffer: 1 << 30 });
        Asked.set(key, text.split("\n").filter((line) => line !== "").map(parseAnswer));
    }
    return Asked.get(key);
}

// Compares one marker with the C library's. Returns whether the angle was
// off in its last bit alone; throws on any other difference.
function compare(name, got, expected) {
    assert.equal(got.state, expected.state, `${name}: state`);
    const fields = ["x", "y", "angle", "distance"];
    let lastBit = false;
    for (let i = 0; i < 4; ++i) {
        const bits = bitsOf(got[fields[i]]);
        if (bits === expected.bits[i]) continue;
        if (fields[i] === "angle" && Math.abs(bits - expected.bits[i]) === 1) {
            lastBit = true;
            continue;
        }
        assert.fail(`${name}: ${fields[i]} ${got[fields[i]]} (bits ${bits.toString(16)}), ` +
                    `C's ${floatOf(expected.bits[i].toString(16))} (bits ${expected.bits[i].toString(16)})`);
    }
    return lastBit;
}

// Plain arrays, Float32Arrays and Float64Arrays in turn: each holds a float
// exactly, so each gives the C library's float bits.
const Kinds = [(values) => values, Float32Array.from.bind(Float32Array), Float64Array.from.bind(Float64Array)];
const as = (kind, values) => (values === null ? null : kind(values));

// Every target of `targets` through `place`, as placeMany's columns.
function oneAtATime(marker, modelView, projection, targets, frame) {
    const count = targets.length / 3;
    const out = { state: new Uint8Array(count), x: new Float32Array(count), y: new Float32Array(count),
                  angle: new Float32Array(count), distance: new Float32Array(count) };
    for (let i = 0; i < count; ++i) {
        const m = marker.place(modelView, projection, targets.subarray(3 * i, 3 * i + 3), frame);
        out.state[i] = States.indexOf(m.state);
        for (const name of ["x", "y", "angle", "distance"]) out[name][i] = m[name];
    }
    return out;
}
function assertSameColumns(got, expected, name) {
    for (const column of Object.keys(expected))
        assert.deepEqual(new Uint8Array(got[column].buffer, got[column].byteOffset, got[column].byteLength),
                         new Uint8Array(expected[column].buffer, expected[column].byteOffset,
                                        expected[column].byteLength),
                         `${name}: ${column}`);
}

for (const [build, marker] of Object.entries(Modules)) {
    test(`${build} module: the table of cases, bit for bit with the C library`, (t) => {
        const cases = readTable();
        const expected = answers(Table);
        assert.equal(cases.length, expected.length);
        assert.ok(cases.length > 20);
        let lastBits = 0;
        for (let i = 0; i < cases.length; ++i) {
            const c = cases[i];
            const view = expected[i].view;
            // Read alike here and in C, to the bit.
            for (const name of ["modelView", "projection", "target"])
                if (c[name] !== null) assert.deepEqual(c[name].map(bitsOf), view[name].map(bitsOf), `${c.name}: ${name}`);
            if (typeof c.frame.shape === "number") {
                // A shape that is no shape: 'none' in C, a bad argument here.
                assert.equal(expected[i].state, "none");
                assert.throws(() => marker.place(c.modelView, c.projection, c.target, c.frame),
                              { name: "TypeError", message: /frame\.shape/ });
                continue;
            }
            lastBits += compare(c.name, marker.place(c.modelView, c.projection, c.target, c.frame), expected[i]);
        }
        t.diagnostic(`${cases.length} cases, ${lastBits} angles off in their last bit`);
        assert.equal(lastBits, 0);
    });

    test(`${build} module: ${RandomViews} seeded random views, bit for bit with the C library`, (t) => {
        const expected = answers("--random", String(RandomViews));
        assert.equal(expected.length, RandomViews);
        let lastBits = 0, placed = 0;
        for (let i = 0; i < expected.length; ++i) {
            const { modelView, projection, target, frame } = expected[i].view;
            if (typeof frame.shape === "number") continue;
            const kind = Kinds[i % 3];
            lastBits += compare(`view ${i}`, marker.place(kind(modelView), as(kind, projection), kind(target), frame),
                                expected[i]);
            ++placed;
        }
        const states = States.map((state) => `${state} ${expected.filter((e) => e.state === state).length}`);
        t.diagnostic(`${placed} views (${states.join(", ")}), ${lastBits} angles off in their last bit`);
        assert.ok(lastBits <= placed / 10000, `${lastBits} angles off in their last bit`);
    });

    test(`${build} module: ${LargeWorldViews} seeded large-world views in double, bit for bit with pw_marker_place_d`, (t) => {
        const expected = answers("--large", String(LargeWorldViews));
        assert.equal(expected.length, LargeWorldViews);
        let rounded = 0;
        for (let i = 0; i < expected.length; ++i) {
            const { modelView, projection, target, frame } = expected[i].view;
            const kind = Kinds[2 * (i % 2)]; // doubles: plain arrays and Float64Arrays
            const one = marker.place(kind(modelView), as(kind, projection), kind(target), frame);
            assert.equal(compare(`large view ${i}`, one, expected[i]), false, `large view ${i}: angle`);
            const many = marker.placeMany(modelView, projection, Float64Array.from(target), frame);
            assert.equal(States[many.state[0]], one.state, `large view ${i}: placeMany's state`);
            for (const name of ["x", "y", "angle", "distance"])
                assert.equal(bitsOf(many[name][0]), bitsOf(one[name]), `large view ${i}: placeMany's ${name}`);
            // The same view rounded to float, as the module took it before: how
            // often that would give another marker.
            const single = marker.place(Float32Array.from(modelView), as(Float32Array.from.bind(Float32Array), projection),
                                        Float32Array.from(target), frame);
            if (single.state !== one.state || single.x !== one.x || single.y !== one.y) ++rounded;
        }
        t.diagnostic(`${expected.length} views; rounded to float, ${rounded} of them would give another marker`);
    });

    test(`${build} module: placeMany equals place bit for bit: floats, doubles, the module's own, out filled or not`, () => {
        const cases = readTable().filter((c) => typeof c.frame.shape === "string");
        // Every case's target under every case's view, so that a batch meets
        // each kind of input, the unusable ones included; then more targets
        // than the module stages at once, in float and in double (large-world
        // targets, which a float would round).
        const few = new Float32Array(cases.flatMap((c) => c.target));
        const many = new Float32Array(answers("--random", "10000").flatMap((a) => a.view.target));
        const far = new Float64Array(answers("--large", "5000").flatMap((a) => a.view.target));
        for (const targets of [few, many, Float64Array.from(few), far]) {
            for (const c of cases) {
                const expected = oneAtATime(marker, c.modelView, c.projection, targets, c.frame);
                assertSameColumns(marker.placeMany(c.modelView, c.projection, targets, c.frame), expected, c.name);
                const count = targets.length / 3;
                const out = { state: new Uint8Array(count + 1), x: new Float32Array(count + 1),
                              y: new Float32Array(count + 1), angle: new Float32Array(count + 1),
                              distance: new Float32Array(count + 1).fill(-7) };
                assert.equal(marker.placeMany(c.modelView, c.projection, targets, c.frame, out), out);
                assertSameColumns({ ...out, distance: out.distance.subarray(0, count), x: out.x.subarray(0, count),
                                    y: out.y.subarray(0, count), angle: out.angle.subarray(0, count),
                                    state: out.state.subarray(0, count) },
                                  expected, `${c.name}, into out`);
                assert.equal(out.distance[count], -7, "nothing written past the targets");
                if (!(targets instanceof Float32Array)) continue;
                const own = marker.targets(count);
                own.set(targets);
                assertSameColumns(marker.placeMany(c.modelView, c.projection, own, c.frame), expected,
                                  `${c.name}, the module's own targets`);
                assert.deepEqual(own, targets, "the module's own targets are read, not changed");
            }
        }
    });
}

test("the module's own targets stay apart from plain arrays, and grow", () => {
    const identity = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
    const frame = { width: 400, height: 200 };
    const own = marker.targets(2);
    own.set([1, 0, -5, -1, 0, -5]);
    marker.placeMany(identity, null, new Float32Array(3 * 5000).fill(3), frame);
    assert.deepEqual(Array.from(marker.placeMany(identity, null, own, frame).x), [400, 0]);
    const bigger = marker.targets(300000);
    assert.equal(bigger.length, 900000);
    bigger.fill(0).set([0, 1, -5], 3 * 299999);
    assert.equal(marker.placeMany(identity, null, bigger, frame).y[299999], 0);
});

test("bad arguments throw a TypeError that names the argument", () => {
    const identity = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
    const frame = { width: 500, height: 500 };
    const place = (...a) => () => marker.place(...a);
    const many = (...a) => () => marker.placeMany(...a);
    const targets = new Float32Array([1, 0, -1]);
    const bad = [
        [place(identity.slice(1), null, [1, 0, -1], frame), /^modelView/],
        [place(undefined, null, [1, 0, -1], frame), /^modelView/],
        [place(identity, new Float32Array(9), [1, 0, -1], frame), /^projection/],
        [place(identity, "perspective", [1, 0, -1], frame), /^projection/],
        [place(identity, null, [1, 0], frame), /^target/],
        [place(identity, null, [1, "0", -1], frame), /^target\[1\]/],
        [place(identity, null, [1, 0, -1]), /^frame/],
        [place(identity, null, [1, 0, -1], { width: "500", height: 500 }), /^frame\.width/],
        [place(identity, null, [1, 0, -1], { width: 500 }), /^frame\.height/],
        [place(identity, null, [1, 0, -1], { ...frame, insets: 8 }), /^frame\.insets/],
        [place(identity, null, [1, 0, -1], { ...frame, insets: { left: "8" } }), /^frame\.insets\.left/],
        [place(identity, null, [1, 0, -1], { ...frame, shape: "circle" }), /^frame\.shape/],
        [place(identity, undefined, [1, 0, -1], frame), /^projection is undefined: .* null for no projection/],
        [() => marker.place(identity), /^projection is undefined: .* null for no projection/],
        [place({ length: 16, ...identity }, null, [1, 0, -1], frame), /^modelView/],
        [place(new Int32Array(16), null, [1, 0, -1], frame), /^modelView/],
        [place(identity, null, new BigInt64Array(3), frame), /^target/],
        [many(identity, undefined, targets, frame), /^projection is undefined/],
        [many(identity, null, [1, 0, -1], frame), /^targets/],
        [many(identity, null, new Int32Array(3), frame), /^targets/],
        [many(identity, null, new Float32Array(4), frame), /^targets/],
        [many(identity, null, new Float64Array(4), frame), /^targets/],
        [many(identity, null, targets, frame, { state: new Uint8Array(1) }), /^out\.x/],
        [many(identity, null, targets, frame, { state: new Uint8Array(1), x: new Float32Array(1),
                                                y: new Float32Array(1), angle: new Float32Array(1),
                                                distance: new Float32Array(0) }), /^out\.distance/],
        [() => marker.targets(-1), /^count/],
    ];
    for (const [call, message] of bad) assert.throws(call, { name: "TypeError", message });
});

test("non-finite numbers are no error: the marker is 'none', every field 0", () => {
    const identity = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
    const none = { state: "none", x: 0, y: 0, angle: 0, distance: 0 };
    const frame = { width: 500, height: 500 };
    assert.deepEqual(marker.place([...identity.slice(0, 12), NaN, 0, 0, 1], null, [1, 0, -1], frame), none);
    assert.deepEqual(marker.place(identity, [Infinity, ...identity.slice(1)], [1, 0, -1], frame), none);
    assert.deepEqual(marker.place(identity, null, [1, -Infinity, -1], frame), none);
    assert.deepEqual(marker.place(identity, null, [1, 0, -1], { width: NaN, height: 500 }), none);
    assert.equal(marker.place(identity, null, [1, 0, -1], { ...frame, insets: { left: NaN } }).x, 500);
});

// marker_answers's spread lines (see answers.cpp): the layout as placeMany's
// columns, bit for bit, and the C library's answer.
// The lines of --within have max_move and the flags after the gap.
function parseSpread(line, within = false) {
    const words = line.trim().split(/\s+/);
    let at = 0;
    const floats = (count) => words.slice(at, (at += count)).map(floatOf);
    const [width, height, left, top, right, bottom] = floats(6);
    const shape = Number(words[at++]);
    const gap = floats(1)[0];
    const maxMove = within ? floats(1)[0] : undefined;
    const flags = within ? Number(words[at++]) : undefined;
    const count = Number(words[at++]);
    const hasPriority = words[at++] === "P";
    const out = { state: new Uint8Array(count), x: new Float32Array(count), y: new Float32Array(count),
                  angle: new Float32Array(count), distance: new Float32Array(count) };
    const bitsOfColumn = (name) => new Uint32Array(out[name].buffer);
    const priority = hasPriority ? new Float32Array(count) : null;
    for (let i = 0; i < count; ++i) {
        out.state[i] = Number(words[at++]);
        for (const name of ["x", "y", "angle", "distance"]) bitsOfColumn(name)[i] = parseInt(words[at++], 16);
        if (hasPriority) new Uint32Array(priority.buffer)[i] = parseInt(words[at++], 16);
    }
    assert.equal(words[at++], "=");
    const returned = Number(words[at++]);
    const expected = { state: [], x: [], y: [], shownAs: [] };
    for (let i = 0; i < count; ++i) {
        expected.state.push(Number(words[at++]));
        expected.x.push(parseInt(words[at++], 16));
        expected.y.push(parseInt(words[at++], 16));
        expected.shownAs.push(Number(words[at++]));
    }
    const frame = { width, height, insets: { left, top, right, bottom }, shape: ShapeNames[shape] };
    return { frame, gap, maxMove, flags, out, priority, returned, expected };
}

// Spreads the layout's columns as C did: the spread within bounds where the
// layout has max_move, with every option given.
function compareSpread(marker, name, layout) {
    const { frame, gap, maxMove, flags, out, priority, returned, expected } = layout;
    const before = { angle: new Uint32Array(out.angle.slice().buffer), distance: new Uint32Array(out.distance.slice().buffer) };
    assert.equal(returned, 1, `${name}: C spread it`);
    const shownAs = maxMove === undefined ? marker.spread(out, frame, gap, priority)
        : marker.spread(out, frame, { gap, maxMove, priority, clearOfOnScreen: flags === 1 });
    assert.ok(shownAs instanceof Int32Array, `${name}: shownAs`);
    assert.deepEqual(Array.from(out.state), expected.state, `${name}: state`);
    assert.deepEqual(Array.from(new Uint32Array(out.x.buffer)), expected.x, `${name}: x`);
    assert.deepEqual(Array.from(new Uint32Array(out.y.buffer)), expected.y, `${name}: y`);
    assert.deepEqual(Array.from(shownAs), expected.shownAs, `${name}: shownAs`);
    assert.deepEqual(new Uint32Array(out.angle.buffer), before.angle, `${name}: angle`);
    assert.deepEqual(new Uint32Array(out.distance.buffer), before.distance, `${name}: distance`);
    return out.state.filter((state) => state === 4).length;
}

for (const [build, marker] of Object.entries(Modules)) {
    test(`${build} module, spread: the named layouts, bit for bit with the C library`, () => {
        const named = execFileSync(Answers, ["--spread-named"], { encoding: "utf8" }).split("\n").filter((l) => l !== "");
        assert.ok(named.length > 10);
        named.forEach((line, i) => compareSpread(marker, `named layout ${i}`, parseSpread(line)));
    });

    test(`${build} module, spread: ${SpreadLayouts} seeded layouts, bit for bit with the C library`, (t) => {
        const text = execFileSync(Answers, ["--spread", String(SpreadLayouts)], { encoding: "utf8", maxBuffer: 1 << 30 });
        const lines = text.split("\n").filter((line) => line !== "");
        assert.equal(lines.length, SpreadLayouts);
        let markers = 0, hidden = 0;
        lines.forEach((line, i) => {
            const layout = parseSpread(line);
            markers += layout.out.state.length;
            hidden += compareSpread(marker, `layout ${i}`, layout);
        });
        t.diagnostic(`${lines.length} layouts, ${markers} markers, ${hidden} hidden`);
    });
}

// marker_answers's places lines: the frame, the markers' state, x and y,
// and the C library's places as doubles' bits.
function parsePlaces(line) {
    const words = line.trim().split(/\s+/);
    let at = 0;
    const floats = (count) => words.slice(at, (at += count)).map(floatOf);
    const [width, height, left, top, right, bottom] = floats(6);
    const shape = Number(words[at++]);
    const count = Number(words[at++]);
    const out = columnsOf(count);
    for (let i = 0; i < count; ++i) {
        out.state[i] = Number(words[at++]);
        [out.x[i], out.y[i]] = floats(2);
    }
    assert.equal(words[at++], "=");
    const returned = Number(words[at++]);
    const places = words.slice(at).map((hex) => BigInt(`0x${hex}`));
    assert.equal(places.length, count);
    return { frame: { width, height, insets: { left, top, right, bottom }, shape: ShapeNames[shape] }, out, returned,
             places };
}
function columnsOf(count) {
    return { state: new Uint8Array(count), x: new Float32Array(count), y: new Float32Array(count),
             angle: new Float32Array(count), distance: new Float32Array(count) };
}

for (const [build, marker] of Object.entries(Modules)) {
    for (const [what, args] of [["named layouts", ["--within-named"]],
                                [`${SpreadLayouts} seeded layouts`, ["--within", String(SpreadLayouts)]]]) {
        test(`${build} module, spread within bounds: the ${what}, bit for bit with the C library`, (t) => {
            const lines = execFileSync(Answers, args, { encoding: "utf8", maxBuffer: 1 << 30 }).split("\n")
                .filter((line) => line !== "");
            let markers = 0, hidden = 0, bounded = 0, clear = 0;
            lines.forEach((line, i) => {
                const layout = parseSpread(line, true);
                markers += layout.out.state.length;
                bounded += layout.maxMove < Infinity;
                clear += layout.flags === 1;
                hidden += compareSpread(marker, `${what}, layout ${i}`, layout);
            });
            t.diagnostic(`${lines.length} layouts (${bounded} with max_move, ${clear} clear of on-screen markers), ` +
                         `${markers} markers, ${hidden} hidden`);
        });
    }

    test(`${build} module, spread with only gap and priority as options: pw_marker_spread's bits`, (t) => {
        const lines = [["--spread-named"], ["--spread", "2000"]].flatMap((args) =>
            execFileSync(Answers, args, { encoding: "utf8", maxBuffer: 1 << 30 }).split("\n").filter((l) => l !== ""));
        let hidden = 0;
        lines.forEach((line, i) => {
            const layout = parseSpread(line);
            const options = layout.priority ? { gap: layout.gap, priority: layout.priority } : { gap: layout.gap };
            hidden += compareSpread({ spread: (out, frame) => marker.spread(out, frame, options) },
                                    `layout ${i}`, layout);
        });
        t.diagnostic(`${lines.length} layouts, ${hidden} hidden`);
    });

    test(`${build} module, places: the named and seeded layouts, bit for bit with the C library`, (t) => {
        const lines = [["--places-named"], ["--places", String(SpreadLayouts)]].flatMap((args) =>
            execFileSync(Answers, args, { encoding: "utf8", maxBuffer: 1 << 30 }).split("\n").filter((l) => l !== ""));
        let onBorder = 0;
        lines.forEach((line, i) => {
            const { frame, out, returned, places } = parsePlaces(line);
            assert.equal(returned, 1, `layout ${i}: C gave the places`);
            const got = marker.places(out, frame);
            assert.ok(got instanceof Float64Array, `layout ${i}: a Float64Array`);
            assert.deepEqual(Array.from(new BigUint64Array(got.buffer)), places, `layout ${i}: places`);
            onBorder += got.filter((place) => !Number.isNaN(place)).length;
        });
        t.diagnostic(`${lines.length} layouts, ${onBorder} places on the border`);
    });
}

// marker_answers's steady lines (see answers.cpp): the flight, the call's
// frame, options and dt, its markers as for --spread, the tracks' moves, and
// the C library's answer.
function parseSteady(line) {
    const words = line.trim().split(/\s+/);
    const flight = words[0];
    let at = 1;
    const floats = (count) => words.slice(at, (at += count)).map(floatOf);
    const [width, height, left, top, right, bottom] = floats(6);
    const shape = Number(words[at++]);
    const [gap, maxMove, hold, margin, pull] = floats(5);
    const flags = Number(words[at++]);
    const dt = floats(1)[0];
    const count = Number(words[at++]);
    const hasPriority = words[at++] === "P";
    const out = columnsOf(count);
    const priority = hasPriority ? new Float32Array(count) : null;
    for (let i = 0; i < count; ++i) {
        out.state[i] = Number(words[at++]);
        for (const name of ["x", "y", "angle", "distance"]) new Uint32Array(out[name].buffer)[i] = parseInt(words[at++], 16);
        if (hasPriority) new Uint32Array(priority.buffer)[i] = parseInt(words[at++], 16);
    }
    const previous = words[at++] === "R" ? Int32Array.from(words.slice(at, (at += count)), Number) : null;
    assert.equal(words[at++], "=");
    const returned = Number(words[at++]);
    const expected = { state: [], x: [], y: [], shownAs: [] };
    for (let i = 0; i < count; ++i) {
        expected.state.push(Number(words[at++]));
        expected.x.push(parseInt(words[at++], 16));
        expected.y.push(parseInt(words[at++], 16));
        expected.shownAs.push(Number(words[at++]));
    }
    return { flight, frame: { width, height, insets: { left, top, right, bottom }, shape: ShapeNames[shape] },
             options: { gap, maxMove, hold, margin, pull, clearOfOnScreen: flags === 1 }, dt, out, priority,
             previous, returned, expected };
}
const SteadyFlights = 1500;

for (const [build, marker] of Object.entries(Modules)) {
    test(`${build} module, steady: ${SteadyFlights} seeded flights, bit for bit with the C library`, (t) => {
        const lines = execFileSync(Answers, ["--steady", String(SteadyFlights)], { encoding: "utf8",
                                                                                 maxBuffer: 1 << 30 })
            .split("\n").filter((line) => line !== "");
        let layout = null, flight = null, defaults = 0, moved = 0, hidden = 0;
        lines.forEach((line, i) => {
            const call = parseSteady(line);
            const name = `flight ${call.flight}, call ${i}`;
            if (call.flight !== flight) {
                // The defaults from the library where the flight has them: only the gap given.
                flight = call.flight;
                const given = marker.steady({ gap: call.options.gap });
                const same = Object.keys(call.options).every((key) => Object.is(given.options[key], call.options[key]));
                defaults += same;
                layout = same ? given : marker.steady(call.options);
                assert.deepEqual(layout.options, call.options, `${name}: the options`);
            }
            moved += call.previous !== null;
            assert.equal(call.returned, 1, `${name}: C spread it`);
            const angle = call.out.angle.slice(), distance = call.out.distance.slice();
            const shownAs = layout.spread(call.out, call.frame,
                                          { dt: call.dt, priority: call.priority, previous: call.previous });
            assert.deepEqual(Array.from(call.out.state), call.expected.state, `${name}: state`);
            assert.deepEqual(Array.from(new Uint32Array(call.out.x.buffer)), call.expected.x, `${name}: x`);
            assert.deepEqual(Array.from(new Uint32Array(call.out.y.buffer)), call.expected.y, `${name}: y`);
            assert.deepEqual(Array.from(shownAs), call.expected.shownAs, `${name}: shownAs`);
            assert.deepEqual(call.out.angle, angle, `${name}: angle`);
            assert.deepEqual(call.out.distance, distance, `${name}: distance`);
            hidden += call.out.state.filter((state) => state === 4).length;
        });
        t.diagnostic(`${lines.length} calls in ${SteadyFlights} flights (${defaults} with the library's defaults, ` +
                     `${moved} calls whose targets came, went or changed order), ${hidden} markers hidden`);
        // The library's defaults: a third of the flights have them, so a loader that restated them wrong
        // would match none.
        assert.ok(defaults > SteadyFlights / 5, `${defaults} flights with the defaults`);
    });
}

// A crowded border for the steady layout's own tests: 24 markers round Box,
// clustered so that not all fit at a gap of 60, and the same view turned a
// little for each later frame.
function steadyFrames(frames) {
    return Array.from({ length: frames }, (_, k) => {
        const turn = 0.02 * k;
        const targets = new Float32Array(Array.from({ length: 24 }, (_, i) => {
            // Each at a distance of its own, so that no order depends on the index.
            const a = (i % 6) * 0.1 + Math.floor(i / 6) * 1.6 + turn, r = 1 + 0.01 * i;
            return [r * Math.cos(a), r * Math.sin(a), r * (i % 5 ? -2 : 2)];
        }).flat());
        return marker.placeMany(Identity, null, targets, Box);
    });
}
function bitsOfSpread(out, shownAs) {
    return { ...bitsOfColumns(out), shownAs: Array.from(shownAs) };
}

test("steady: bad options and calls throw a TypeError that names them, and change nothing, the tracks included", () => {
    const badLayouts = [
        [undefined, /^options must be an object/],
        [40, /^options must be an object/],
        [{}, /^options\.gap/],
        [{ gap: -1 }, /^options\.gap/],
        [{ gap: 40, hlod: 1 }, /^options\.hlod is not an option of steady/],
        [{ gap: 40, priority: [] }, /^options\.priority is not an option of steady/],
        [{ gap: 40, maxMove: NaN }, /^options\.maxMove/],
        [{ gap: 40, maxMove: -1 }, /^options\.maxMove/],
        [{ gap: 40, hold: -0.1 }, /^options\.hold/],
        [{ gap: 40, hold: Infinity }, /^options\.hold/],
        [{ gap: 40, margin: NaN }, /^options\.margin/],
        [{ gap: 40, margin: "4" }, /^options\.margin/],
        [{ gap: 40, pull: -1 }, /^options\.pull/],
        [{ gap: 40, pull: null }, /^options\.pull/],
        [{ gap: 40, clearOfOnScreen: 1 }, /^options\.clearOfOnScreen/],
    ];
    for (const [options, message] of badLayouts)
        assert.throws(() => marker.steady(options), { name: "TypeError", message }, String(message));
    assert.throws(() => marker.steady({ gap: 40, hold: 1e39 }), { name: "RangeError", message: /^options\.hold/ });

    const [first, second] = steadyFrames(2);
    const badCalls = [
        [{}, /^options\.dt/],
        [{ dt: -1 }, /^options\.dt/],
        [{ dt: NaN }, /^options\.dt/],
        [{ dt: Infinity }, /^options\.dt/],
        [{ dt: "0.016" }, /^options\.dt/],
        [{ dt: 0.016, dT: 1 }, /^options\.dT is not an option of layout\.spread/],
        [{ dt: 0.016, gap: 40 }, /^options\.gap is not an option of layout\.spread/],
        [{ dt: 0.016, priority: [1] }, /^options\.priority/],
        [{ dt: 0.016, previous: [0, 1] }, /^options\.previous must be an Int32Array/],
        [{ dt: 0.016, previous: new Int32Array(3) }, /^options\.previous must have 24/],
        [{ dt: 0.016, previous: new Int32Array(24).fill(24) }, /^options\.previous\[0\]/],
        [{ dt: 0.016, previous: new Int32Array(24).fill(-2) }, /^options\.previous\[0\]/],
        [null, /^options must be an object/],
    ];
    // What a layout gives for the second frame after the first, with no refused call between.
    const expected = marker.steady({ gap: 60 });
    expected.spread(copyColumns(first), Box, { dt: 0 });
    const want = copyColumns(second);
    const wantShownAs = expected.spread(want, Box, { dt: 0.1 });
    for (const [options, message] of badCalls) {
        const layout = marker.steady({ gap: 60 });
        layout.spread(copyColumns(first), Box, { dt: 0 });
        const out = copyColumns(second);
        const before = bitsOfColumns(out);
        assert.throws(() => layout.spread(out, Box, options), { name: "TypeError", message }, String(message));
        assert.deepEqual(bitsOfColumns(out), before, `${message}: the columns unchanged`);
        assert.throws(() => layout.spread(out, { ...Box, width: 0 }, { dt: 0.1 }), { name: "TypeError",
                                                                                    message: /^frame\.width/ });
        assert.deepEqual(bitsOfSpread(out, layout.spread(out, Box, { dt: 0.1 })), bitsOfSpread(want, wantShownAs),
                         `${message}: the tracks unchanged`);
    }
});

function copyColumns(out) {
    return Object.fromEntries(ColumnNames.map((name) => [name, out[name].slice()]));
}

test("steady: reset() forgets every track, and a batch's tracks follow previous", () => {
    const frames = steadyFrames(40);
    // The same flight spread by one layout throughout and by one reset halfway: from then on, the reset one
    // spreads as a new layout does.
    const run = (layout, from, to, dt = 1 / 60) => frames.slice(from, to).map((frame) => {
        const out = copyColumns(frame);
        return bitsOfSpread(out, layout.spread(out, Box, { dt }));
    });
    const kept = marker.steady({ gap: 60 }), reset = marker.steady({ gap: 60 }), fresh = marker.steady({ gap: 60 });
    const before = run(kept, 0, 20);
    assert.deepEqual(run(reset, 0, 20), before);
    reset.reset();
    const afterReset = run(reset, 20, 40), afterKept = run(kept, 20, 40);
    assert.deepEqual(afterReset, run(fresh, 20, 40), "after reset(), as a new layout");
    assert.notDeepEqual(afterReset, afterKept, "the fixture shows the fault: the tracks matter here");

    // The batch reversed in every other frame, with previous saying so: each target's marker as in the
    // flight in its own order; without previous, the tracks stay by index and the markers differ.
    const flip = Int32Array.from({ length: 24 }, (_, i) => 23 - i);
    const flight = (previous) => {
        const layout = marker.steady({ gap: 60 });
        return frames.map((frame, k) => {
            const out = Object.fromEntries(ColumnNames.map((name) => [name, frame[name].slice()]));
            if (k % 2) for (const name of ColumnNames) out[name].reverse();
            let shownAs = layout.spread(out, Box, { dt: 1 / 60, previous: k ? previous : null });
            if (k % 2) {
                for (const name of ColumnNames) out[name].reverse();
                shownAs = shownAs.reverse().map((j) => 23 - j);
            }
            return bitsOfSpread(out, shownAs);
        });
    };
    const straight = run(marker.steady({ gap: 60 }), 0, 40);
    assert.deepEqual(flight(flip), straight, "the tracks follow their targets");
    assert.notDeepEqual(flight(null), straight, "the fixture shows the fault: by index, they would not");
});

test("places start on the ray towards the inner area's top-left corner and run clockwise on screen", () => {
    // The rectangle: the inner area [10, 370] x [20, 260]; places along its
    // sides from the top-left corner, by hand.
    const box = { width: 400, height: 300, insets: { left: 10, top: 20, right: 30, bottom: 40 } };
    const onBox = [[10, 20, 0], [100, 20, 90], [370, 20, 360], [370, 100, 440], [200, 260, 770],
                   [10, 260, 960], [10, 200, 1020], [10, 21, 1199]];
    const out = columnsOf(onBox.length);
    onBox.forEach(([x, y], i) => ((out.state[i] = 2), (out.x[i] = x), (out.y[i] = y)));
    assert.deepEqual(Array.from(marker.places(out, box)), onBox.map(([, , place]) => place));

    // The ellipse: its arc by Simpson's rule from the start, the point at
    // angle -3 pi / 4 of the parametrisation (towards the corner (0, 0)),
    // with the angle growing clockwise on screen (y down).
    const a = 200, b = 100, centre = [200, 100];
    const speed = (theta) => Math.hypot(a * Math.sin(theta), b * Math.cos(theta));
    const arc = (from, to) => {
        const n = 20000, h = (to - from) / n;
        let sum = speed(from) + speed(to);
        for (let i = 1; i < n; ++i) sum += (i % 2 ? 4 : 2) * speed(from + i * h);
        return (sum * h) / 3;
    };
    const start = (-3 * Math.PI) / 4;
    const angles = [start, -Math.PI / 2, -0.3, 0, 1, Math.PI / 2, Math.PI, 3.5, start + 2 * Math.PI - 1e-3];
    const ellipse = columnsOf(angles.length + 3);
    angles.forEach((theta, i) => {
        ellipse.state[i] = i % 2 ? 3 : 2; // behind markers have places too
        ellipse.x[i] = centre[0] + a * Math.cos(theta);
        ellipse.y[i] = centre[1] + b * Math.sin(theta);
    });
    ellipse.state.set([0, 1, 4], angles.length); // none, on-screen and hidden have none
    const places = marker.places(ellipse, { width: 400, height: 200, shape: "ellipse" });
    assert.equal(places.length, angles.length + 3);
    angles.forEach((theta, i) => {
        const expected = arc(start, theta);
        assert.ok(Math.abs(places[i] - expected) < 1e-3, `angle ${theta}: place ${places[i]}, by Simpson ${expected}`);
    });
    for (let i = angles.length; i < places.length; ++i) assert.ok(Number.isNaN(places[i]), `marker ${i}: NaN`);
});

test("spread and places work on the markers of the last placeMany into the columns, and leave the rest", () => {
    // Columns for 42 markers; the last batch wrote 2, at (776, 300) and (776, 310).
    const identity = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
    const frame = { width: 800, height: 600, insets: { left: 24, top: 24, right: 24, bottom: 24 } };
    const many = new Float32Array(3 * 42).map((_, i) => (i % 3 === 2 ? -1 : Math.sin(i * 7.1)));
    const two = new Float32Array([1, 0, -1, 376, -10, -1]);
    const out = columnsOf(42);
    marker.placeMany(identity, null, many, frame, out);
    marker.placeMany(identity, null, two, frame, out);
    assert.deepEqual([out.x[0], out.y[0], out.x[1], out.y[1]], [776, 300, 776, 310]);
    const stale = Object.fromEntries(Object.entries(out).map(([name, column]) => [name, column.slice(2)]));
    const alone = marker.placeMany(identity, null, two, frame);
    const whole = Object.fromEntries(Object.entries(out).map(([name, column]) => [name, column.slice()]));

    // Each call against the same call on the batch alone.
    const calls = [["spread", (o) => marker.spread(o, frame, 24)],
                   ["spread with options", (o) => marker.spread(o, frame, { gap: 24, priority: [2, 1] })],
                   ["places", (o) => marker.places(o, frame)]];
    for (const [name, call] of calls) {
        const columns = Object.fromEntries(Object.entries(out).map(([n, column]) => [n, column.slice()]));
        marker.placeMany(identity, null, two, frame, columns);
        const single = Object.fromEntries(Object.entries(alone).map(([n, column]) => [n, column.slice()]));
        const expected = call(single);
        assert.deepEqual(call(columns), expected, `${name}: what it returns, for the batch's 2 markers`);
        for (const column of ColumnNames) {
            assert.deepEqual(columns[column].subarray(0, 2), single[column], `${name}: the batch's ${column}`);
            assert.deepEqual(columns[column].subarray(2), stale[column], `${name}: the stale markers' ${column}`);
        }
    }
    // Columns placeMany never filled are spread whole; here that would have
    // dragged the two along with the stale ones.
    const shownAs = marker.spread(whole, frame, 24);
    assert.equal(shownAs.length, 42);
    assert.ok(whole.y[0] !== alone.y[0] || whole.y[1] !== alone.y[1] || whole.x[0] !== alone.x[0],
              "the fixture shows the fault");
    assert.equal(marker.places(whole, frame).length, 42);
    // A subarray is columns of its own, never filled: all of its markers.
    const first = Object.fromEntries(Object.entries(out).map(([n, column]) => [n, column.subarray(0, 30)]));
    assert.equal(marker.places(first, frame).length, 30);
});
test("spread leaves the module's own targets where they are", () => {
    const identity = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
    const frame = { width: 400, height: 300, shape: "ellipse" };
    const own = marker.targets(5000);
    for (let i = 0; i < own.length; ++i) own[i] = Math.sin(i) * 10;
    const copy = own.slice();
    const out = marker.placeMany(identity, null, own, frame);
    const shownAs = marker.spread(out, frame, 3);
    assert.equal(own.length, 15000, "the array is not emptied");
    assert.deepEqual(own, copy);
    assert.equal(shownAs.length, 5000);
    assert.ok(out.state.includes(4), "more than fit: some hidden");
    assert.deepEqual(Array.from(placeAndSpread(own)), Array.from(shownAs), "the same again from the same input");
    function placeAndSpread(targets) {
        return marker.spread(marker.placeMany(identity, null, targets, frame), frame, 3);
    }
});

test("STATES names the numeric states, in the library's order", () => {
    assert.deepEqual(STATES, ["none", "on-screen", "off-screen", "behind", "hidden"]);
    assert.ok(Object.isFrozen(STATES));
    const identity = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
    const many = marker.placeMany(identity, null, new Float32Array([1, 0, -1, 1, 0, 1]), { width: 9, height: 9 });
    assert.deepEqual(Array.from(many.state, (state) => STATES[state]), ["off-screen", "behind"]);
});

test("spread: bad arguments throw a TypeError that names the argument", () => {
    const identity = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
    const frame = { width: 500, height: 500 };
    const out = () => marker.placeMany(identity, null, new Float32Array([1, 0, -1, 0, 1, -1]), frame);
    const spread = (...a) => () => marker.spread(...a);
    const bad = [
        [spread(undefined, frame, 5), /^out/],
        [spread({ ...out(), state: [2, 2] }, frame, 5), /^out/],
        [spread({ ...out(), y: new Float64Array(2) }, frame, 5), /^out\.y/],
        [spread({ ...out(), angle: new Float32Array(1) }, frame, 5), /^out\.angle/],
        [spread(out(), null, 5), /^frame/],
        [spread(out(), { width: 0, height: 500 }, 5), /^frame\.width/],
        [spread(out(), { width: 500, height: NaN }, 5), /^frame\.height/],
        [spread(out(), { ...frame, shape: "circle" }, 5), /^frame\.shape/],
        [spread(out(), frame, -1), /^gap/],
        [spread(out(), frame, NaN), /^gap/],
        [spread(out(), frame, Infinity), /^gap/],
        [spread(out(), frame, "5"), /^gap/],
        [spread(out(), frame), /^gap/],
        [spread(out(), frame, 5, [1]), /^priority/],
        [spread(out(), frame, 5, [1, "2"]), /^priority\[1\]/],
    ];
    for (const [call, message] of bad) assert.throws(call, { name: "TypeError", message });
    const fine = out();
    const before = fine.x.slice();
    assert.throws(spread(fine, frame, -1));
    assert.deepEqual(fine.x, before, "nothing changed by a bad call");
});

test("the SIMD module where the engine has it, the scalar one when asked for", async () => {
    // Node 18 or later has WebAssembly SIMD.
    assert.equal(Modules.SIMD.simd, true);
    assert.equal(Modules.scalar.simd, false);
    assert.equal((await loadMarker({})).simd, true);
    assert.equal((await loadMarker({ simd: true })).simd, true);
    for (const options of [null, "scalar", { simd: 0 }, { simd: "false" }])
        await assert.rejects(loadMarker(options), { name: "TypeError", message: /^options/ });
});

test("the version is the package's", () => {
    const version = JSON.parse(readFileSync(join(Package, "package.json"), "utf8")).version;
    assert.match(marker.version, /^\d+\.\d+\.\d+$/);
    assert.equal(marker.version, version);
});

// Fixtures for the tests of bad calls below.
const Identity = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
const Perspective = [1.732, 0, 0, 0, 0, 1.732, 0, 0, 0, 0, -1.002, -1, 0, 0, -0.2002, 0];
const Box = { width: 500, height: 400, insets: { left: 8, top: 8, right: 8, bottom: 8 } };
const Fan = new Float32Array(Array.from({ length: 24 }, (_, i) => [Math.cos(i), Math.sin(i), i % 5 ? -2 : 2]).flat());
// The C library's bits for a spread of Fan: what every call below must still give.
const FanColumns = () => marker.placeMany(Identity, null, Fan, Box);
function bitsOfColumns(out) {
    return Object.fromEntries(ColumnNames.map((name) => [name, Array.from(new Uint8Array(out[name].buffer))]));
}

test("spread with options: bad options throw a TypeError that names them, and change nothing", () => {
    const bad = [
        [{ gap: 5, gapp: 3 }, /^options\.gapp is not an option/],
        [{ gap: 5, max_move: 3 }, /^options\.max_move is not an option/],
        [{ gap: 5, count: 3 }, /^options\.count is not an option/],
        [{}, /^options\.gap/],
        [{ gap: "5" }, /^options\.gap/],
        [{ gap: -1 }, /^options\.gap/],
        [{ gap: NaN }, /^options\.gap/],
        [{ gap: Infinity }, /^options\.gap/],
        [{ gap: 5, maxMove: NaN }, /^options\.maxMove/],
        [{ gap: 5, maxMove: -1 }, /^options\.maxMove/],
        [{ gap: 5, maxMove: -Infinity }, /^options\.maxMove/],
        [{ gap: 5, maxMove: "10" }, /^options\.maxMove/],
        [{ gap: 5, maxMove: null }, /^options\.maxMove/],
        [{ gap: 5, clearOfOnScreen: 1 }, /^options\.clearOfOnScreen/],
        [{ gap: 5, clearOfOnScreen: "yes" }, /^options\.clearOfOnScreen/],
        [{ gap: 5, priority: [1, 2] }, /^options\.priority/],
        [{ gap: 5, priority: "abc" }, /^options\.priority/],
        [{ gap: 5, priority: new BigInt64Array(24) }, /^options\.priority/],
    ];
    for (const [options, message] of bad) {
        const out = FanColumns();
        const before = bitsOfColumns(out);
        assert.throws(() => marker.spread(out, Box, options), { name: "TypeError", message }, String(message));
        assert.deepEqual(bitsOfColumns(out), before, `${message}: nothing changed`);
    }
    assert.throws(() => marker.spread(FanColumns(), Box, { gap: 5 }, [1]), { name: "TypeError", message: /^priority/ });
});

test("refusals name the argument: BigInts, symbols and the wrong kinds are TypeErrors, never another message", () => {
    const bad = [
        [() => marker.place(Identity, null, [1, 0, -1], { ...Box, shape: 1n }), /^frame\.shape/],
        [() => marker.place(Identity, null, [1, 0, -1], { ...Box, shape: Symbol("ellipse") }), /^frame\.shape/],
        [() => marker.place(Identity, null, [1, 0, -1], { ...Box, width: 500n }), /^frame\.width/],
        [() => marker.place(Identity, null, [1, 0, -1], { ...Box, insets: { top: 1n } }), /^frame\.insets\.top/],
        [() => marker.place(Identity, null, [1, 0, 1n], Box), /^target\[2\]/],
        [() => marker.place([...Identity.slice(1), Symbol("one")], null, [1, 0, -1], Box), /^modelView\[15\]/],
        [() => marker.targets(10n), /^count/],
        [() => marker.targets(Symbol("ten")), /^count/],
        [() => marker.targets("10"), /^count/],
        [() => marker.targets(2.5), /^count/],
        [() => marker.spread(FanColumns(), Box, 5n), /^gap/],
        [() => marker.spread(FanColumns(), Box, { gap: 5n }), /^options\.gap/],
        [() => marker.spread(FanColumns(), Box, { gap: 5, maxMove: 1n }), /^options\.maxMove/],
        [() => marker.spread(FanColumns(), Box, 5, Array(24).fill(1n)), /^priority\[0\]/],
        [() => marker.spread(FanColumns(), Box, 5, new BigUint64Array(24)), /^priority/],
        [() => marker.spread(FanColumns(), { ...Box, shape: 0n }, 5), /^frame\.shape/],
        [() => marker.places(FanColumns(), { ...Box, height: 1n }), /^frame\.height/],
        [() => marker.places({ ...FanColumns(), y: new Float64Array(24) }, Box), /^out\.y/],
        [() => marker.places(null, Box), /^out/],
    ];
    for (const [call, message] of bad) assert.throws(call, { name: "TypeError", message });
});

test("a number finite here but beyond a float's range is a RangeError that names it, in every call", () => {
    const out = FanColumns();
    const calls = {
        place: (frame) => marker.place(Identity, Perspective, [1, 0, -1], frame),
        placeMany: (frame) => marker.placeMany(Identity, Perspective, Fan, frame),
        spread: (frame, gap = 5) => marker.spread(out, frame, gap),
        "spread with options": (frame, gap = 5, maxMove) => marker.spread(out, frame, { gap, maxMove }),
        places: (frame) => marker.places(out, frame),
    };
    for (const [name, call] of Object.entries(calls)) {
        for (const [frame, message] of [[{ ...Box, width: 1e39 }, /^frame\.width is 1e\+39/],
                                        [{ ...Box, height: -1e39 }, /^frame\.height/],
                                        [{ ...Box, insets: { right: 3.5e38 } }, /^frame\.insets\.right/]])
            assert.throws(() => call(frame), { name: "RangeError", message }, name);
        // The largest float is a float.
        assert.doesNotThrow(() => call({ ...Box, insets: { left: 3.4028234663852886e38 } }), name);
    }
    assert.throws(() => calls.spread(Box, 1e39), { name: "RangeError", message: /^gap/ });
    assert.throws(() => calls["spread with options"](Box, 1e39), { name: "RangeError", message: /^options\.gap/ });
    assert.throws(() => calls["spread with options"](Box, 5, 1e39),
                  { name: "RangeError", message: /^options\.maxMove/ });
    // Infinity itself is no limit, and a frame of NaN or Infinity still gives 'none' to place.
    assert.equal(marker.place(Identity, Perspective, [1, 0, -1], { ...Box, width: Infinity }).state, "none");
});

test("priority takes every array-like of numbers, typed arrays of every kind among them", () => {
    const ranks = Array.from({ length: 24 }, (_, i) => (i * 7) % 5);
    const expected = FanColumns();
    const shownAs = marker.spread(expected, Box, 90, Float32Array.from(ranks));
    assert.ok(expected.state.includes(4), "some hidden: the priorities matter");
    const kinds = [ranks, Int32Array.from(ranks), Uint8Array.from(ranks), Int8Array.from(ranks),
                   Uint16Array.from(ranks), Float64Array.from(ranks), Uint8ClampedArray.from(ranks),
                   { length: 24, ...ranks }];
    for (const priority of kinds) {
        const out = FanColumns();
        assert.deepEqual(marker.spread(out, Box, 90, priority), shownAs, describeKind(priority));
        assert.deepEqual(bitsOfColumns(out), bitsOfColumns(expected), describeKind(priority));
    }
    function describeKind(value) {
        return value.constructor.name;
    }
});

test("a detached column or targets array gives a message of our own", () => {
    const detach = (buffer) => (structuredClone(buffer, { transfer: [buffer] }), buffer);
    const empty = () => ({ state: new Uint8Array(0), x: new Float32Array(0), y: new Float32Array(0),
                           angle: new Float32Array(0), distance: new Float32Array(0) });
    for (const name of ColumnNames) {
        for (const count of [0, 24]) {
            const out = count ? FanColumns() : empty();
            detach(out[name].buffer);
            const message = new RegExp(`^out\\.${name} is detached`);
            assert.throws(() => marker.spread(out, Box, 5), { name: "TypeError", message }, `spread, ${count}`);
            assert.throws(() => marker.spread(out, Box, { gap: 5 }), { name: "TypeError", message });
            if (["state", "x", "y"].includes(name))
                assert.throws(() => marker.places(out, Box), { name: "TypeError", message });
            assert.throws(() => marker.placeMany(Identity, null, new Float32Array(3 * count), Box, out),
                          { name: "TypeError", message });
        }
    }
    const gone = new Float32Array(3);
    detach(gone.buffer);
    assert.throws(() => marker.placeMany(Identity, null, gone, Box),
                  { name: "TypeError", message: /^targets is detached/ });
    const matrix = new Float32Array(16);
    detach(matrix.buffer);
    assert.throws(() => marker.place(matrix, null, [1, 0, -1], Box),
                  { name: "TypeError", message: /^modelView is detached/ });
    // Of the wrong length, not detached: that, from a view not on a double's boundary too.
    const odd = new Float32Array(new ArrayBuffer(64), 4, 15);
    assert.throws(() => marker.place(odd, null, [1, 0, -1], Box),
                  { name: "TypeError", message: /^modelView must have 16/ });
    const priority = new Float32Array(24);
    detach(priority.buffer);
    assert.throws(() => marker.spread(FanColumns(), Box, 5, priority),
                  { name: "TypeError", message: /^priority is detached/ });
});

test("a targets() that cannot have the memory is a RangeError naming count, changing nothing", async () => {
    const marker = await loadMarker();
    const own = marker.targets(24);
    own.set(Fan);
    const expected = { placed: marker.placeMany(Identity, null, own, Box) };
    expected.shownAs = marker.spread(expected.placed, Box, 40);
    for (const count of [16e6, 1e9, 2 ** 40, Number.MAX_SAFE_INTEGER])
        assert.throws(() => marker.targets(count), { name: "RangeError", message: /^count/ }, String(count));
    assert.equal(own.length, 72, "the earlier array is still there");
    assert.deepEqual(own, Fan);
    const placed = marker.placeMany(Identity, null, own, Box);
    assert.deepEqual(bitsOfColumns(placed), bitsOfColumns(marker.placeMany(Identity, null, Fan, Box)));
    assert.deepEqual(marker.spread(placed, Box, 40), expected.shownAs);
    assert.deepEqual(bitsOfColumns(placed), bitsOfColumns(expected.placed));
    assert.equal(marker.targets(1000).length, 3000, "and it still grows");
});

test("spreading more markers than the memory holds is a RangeError naming out, however many, and no trap", async () => {
    // Columns this long cost nothing until written: a refused call never
    // touches them. 21 million markers need more than 2 GB with the least
    // work a spread can take (61 bytes a marker where size_t has 32 bits);
    // from 27 million on the work alone passed 2^31 bytes, where a signed
    // reading of the module's size_t went negative.
    const marker = await loadMarker({ simd: false });
    const longest = 100e6;
    const huge = { state: new Uint8Array(longest), x: new Float32Array(longest), y: new Float32Array(longest),
                   angle: new Float32Array(longest), distance: new Float32Array(longest) };
    const expected = FanColumns();
    const shownAs = Modules.scalar.spread(expected, Box, 40);
    for (let round = 0; round < 20; ++round) {
        for (const count of [21e6, 27e6, 36e6, 60e6, 90e6, longest]) {
            const out = Object.fromEntries(ColumnNames.map((name) => [name, huge[name].subarray(0, count)]));
            const message = /^out/;
            assert.throws(() => marker.spread(out, Box, 5), { name: "RangeError", message }, `${count}`);
            assert.throws(() => marker.spread(out, Box, { gap: 5 }), { name: "RangeError", message }, `${count}`);
            assert.throws(() => marker.places(out, Box), { name: "RangeError", message }, `${count}`);
        }
        const out = FanColumns();
        assert.deepEqual(marker.spread(out, Box, 40), shownAs, `round ${round}: a small spread after the refusals`);
        assert.deepEqual(bitsOfColumns(out), bitsOfColumns(expected));
    }
});

// An object whose every property read is counted, and may run `during` the read.
function watched(object, reads, during = () => {}) {
    return new Proxy(object, {
        get(target, key, receiver) {
            if (typeof key === "string") {
                reads.set(key, (reads.get(key) ?? 0) + 1);
                during(key);
            }
            return Reflect.get(target, key, receiver);
        },
    });
}

test("arguments are read once, before the module is called: a getter that calls the module changes nothing", () => {
    // What the getters do: other calls of every kind, one that grows the
    // memory and empties the module's own targets, and one that fills out's
    // neighbours.
    const elsewhere = () => {
        marker.place(Perspective, Identity, [9, 9, 9], { width: 3, height: 7, shape: "ellipse" });
        const other = marker.placeMany(Perspective, null, Fan.map((v) => v * 3), { width: 90, height: 70 });
        marker.spread(other, { width: 90, height: 70 }, 2);
        marker.places(other, { width: 90, height: 70 });
        marker.targets(3000 + Math.floor(Math.random() * 100000));
    };
    const calls = {
        place: (w) => marker.place(w(Identity.slice()), w(Perspective.slice()), w([1, 0.3, -1]),
                                   w({ ...Box, insets: w({ ...Box.insets }) })),
        placeMany: (w) => marker.placeMany(w(Identity.slice()), w(Perspective.slice()), Fan, w({ ...Box }),
                                           w(columnsOf(24))),
        spread: (w) => {
            const out = FanColumns();
            return [marker.spread(w(out), w({ ...Box }), 40, w(Array.from({ length: 24 }, (_, i) => i % 3))), out];
        },
        places: (w) => marker.places(w(FanColumns()), w({ ...Box })),
        "spread with options": (w) => {
            const out = FanColumns();
            const options = { gap: 40, maxMove: 30, clearOfOnScreen: true, priority: w(Array(24).fill(1)) };
            return [marker.spread(w(out), w({ ...Box }), w(options)), out];
        },
        "steady": (w) => {
            const layout = marker.steady(w({ gap: 40, hold: 0.2, clearOfOnScreen: false }));
            layout.spread(FanColumns(), Box, { dt: 0 });
            const out = FanColumns();
            const options = { dt: 0.3, priority: w(Array(24).fill(1)),
                              previous: Int32Array.from({ length: 24 }, (_, i) => 23 - i) };
            return [layout.spread(w(out), w({ ...Box }), w(options)), out, layout.options];
        },
    };
    for (const [name, call] of Object.entries(calls)) {
        const expected = call((o) => o);
        const reads = [];
        const got = call((o) => {
            const counts = new Map();
            reads.push(counts);
            return watched(o, counts, elsewhere);
        });
        const during = reads.map((counts) => new Map(counts)); // what the call read, before the comparison reads more
        assert.deepEqual(got, expected, `${name}: the same result`);
        for (const counts of during)
            for (const [key, times] of counts)
                assert.equal(times, 1, `${name}: ${key} read ${times} times`);
    }
});

test("placeMany over the module's own targets, emptied by a getter, says so", async () => {
    // A getter read before the targets, and one read after them.
    const marker = await loadMarker();
    let more = 1000;
    const grow = () => marker.targets((more *= 2));
    const cases = [[{ ...Box, get width() { grow(); return 500; } }, undefined, /^targets is detached/],
                   [Box, { ...columnsOf(24), get x() { grow(); return new Float32Array(24); } },
                    /^targets was detached during the call/]];
    for (const [frame, out, message] of cases) {
        const own = marker.targets(24);
        own.set(Fan);
        assert.throws(() => marker.placeMany(Identity, null, own, frame, out), { name: "TypeError", message });
    }
});

test("a frame positive here but 0 as a float is a RangeError that names it, in every call that lays out a border", () => {
    const layout = marker.steady({ gap: 20 });
    const calls = {
        spread: (frame) => marker.spread(FanColumns(), frame, 20),
        "spread with options": (frame) => marker.spread(FanColumns(), frame, { gap: 20, maxMove: 10 }),
        "steady spread": (frame) => layout.spread(FanColumns(), frame, { dt: 0 }),
        places: (frame) => marker.places(FanColumns(), frame),
    };
    for (const [name, call] of Object.entries(calls))
        for (const [frame, named] of [[{ width: 1e-46, height: 400 }, "width"], [{ width: 500, height: 1e-46 }, "height"]])
            assert.throws(() => call(frame), { name: "RangeError", message: new RegExp(`^frame\\.${named} is 1e-46, too small for a float`) },
                          `${name}, ${named}`);
});

test("a priority of bytes, not numbers, is refused as the wrong kind", () => {
    for (const bytes of [new DataView(new ArrayBuffer(96)), new ArrayBuffer(24), new SharedArrayBuffer(24)]) {
        assert.throws(() => marker.spread(FanColumns(), Box, 20, bytes),
                      { name: "TypeError", message: /^priority must be an array or a typed array of numbers, not a DataView or an ArrayBuffer$/ });
        assert.throws(() => marker.spread(FanColumns(), Box, { gap: 20, priority: bytes }),
                      { name: "TypeError", message: /^options\.priority must be an array or a typed array of numbers/ });
    }
});

test("a priority is read in its turn, whatever its kind: a later option's getter that changes it changes nothing", () => {
    const kinds = [Float32Array, Float64Array, Int16Array, Array];
    const ranks = Array.from({ length: 24 }, (_, i) => (i * 7) % 5);
    for (const Kind of kinds) {
        const spreadWith = (spoil) => {
            const priority = Kind.from(ranks);
            const options = { gap: 120, maxMove: 40, priority };
            Object.defineProperty(options, "clearOfOnScreen", { enumerable: true, get() {
                if (spoil) priority.fill(0);
                return false;
            } });
            const out = FanColumns();
            return [Array.from(marker.spread(out, Box, options)), Array.from(out.x), Array.from(out.y)];
        };
        assert.deepEqual(spreadWith(true), spreadWith(false), `${Kind.name}: the priority as it was when read`);
        // The fixture shows the fault: spread with the spoilt priority differs.
        const out = FanColumns();
        const zero = Array.from(marker.spread(out, Box, { gap: 120, maxMove: 40, priority: new Float32Array(24) }));
        assert.notDeepEqual([zero, Array.from(out.x), Array.from(out.y)], spreadWith(false));
    }
});

test("spreads and places fuzzed for 1 s: each call refused with a TypeError or RangeError that names its argument and changes nothing, or the same as with plain copies of its arguments", () => {
    let seed = 36;
    const random = () => ((seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0) / 2 ** 32);
    const pick = (choices) => choices[Math.floor(random() * choices.length)];
    const either = (good, bad) => (random() < 0.9 ? pick(good) : pick(bad));
    const named = /^(out(\.\w+)?|frame(\.\w+)*|gap|priority(\[\d+\])?|options\.\w+(\[\d+\])?) /;
    const kinds = [Array, Float32Array, Float64Array, Int8Array, Uint16Array, Int32Array];
    const layouts = [marker.steady({ gap: 30 }), marker.steady({ gap: 30 })];
    let calls = 0, refused = 0;
    const end = performance.now() + 1000;
    while (performance.now() < end) {
        const count = 24;
        const frame = { width: either([500, 320, 1e-40], [1e-46, 0, -1, NaN, "500"]),
                        height: either([400, 844], [1e-46, Infinity]),
                        insets: either([Box.insets, undefined, { left: 30 }], [{ top: "8" }, 7]),
                        shape: either([undefined, "rectangle", "ellipse"], ["circle"]) };
        const ranks = Array.from({ length: count }, () => Math.floor(random() * 4));
        const Kind = pick(kinds);
        const priority = either([undefined, null, Kind.from(ranks)],
                                [Kind.from(ranks.slice(1)), new DataView(new ArrayBuffer(4 * count)), ranks.map(String)]);
        const gap = either([0, 20, 60, 150], [-1, NaN, "20"]);
        // A getter read after the priority spoils it: the call must not see that.
        const spoil = () => {
            if (priority && typeof priority.fill === "function") priority.fill(0);
            return false;
        };
        const which = pick(["spread", "within", "steady", "places"]);
        const call = (args, clear) => {
            const out = FanColumns();
            const options = { gap: args.gap, maxMove: 40, priority: args.priority };
            Object.defineProperty(options, "clearOfOnScreen", { enumerable: true, get: clear });
            const layout = layouts[args === plain ? 1 : 0];
            const shown = which === "spread" ? marker.spread(out, args.frame, args.gap, args.priority)
                : which === "within" ? marker.spread(out, args.frame, options)
                : which === "steady" ? layout.spread(out, args.frame, { dt: 0.1, priority: args.priority })
                : marker.places(out, args.frame);
            return [Array.from(shown), Array.from(out.state), Array.from(out.x), Array.from(out.y)];
        };
        const plain = { frame: structuredClone(frame), gap, priority: Array.isArray(priority) || (ArrayBuffer.isView(priority) && !(priority instanceof DataView))
            ? priority.slice() : priority };
        const before = FanColumns();
        ++calls;
        let got;
        try {
            got = call({ frame, gap, priority }, spoil);
        } catch (error) {
            ++refused;
            assert.ok(error instanceof TypeError || error instanceof RangeError, `${which}: ${error.name}: ${error.message}`);
            assert.match(error.message, named, which);
            assert.doesNotMatch(error.message, /cannot use/, which);
            assert.throws(() => call(plain, () => false), `${which}: refused with getters, not without: ${error.message}`);
            layouts[1].reset(), layouts[0].reset();
            assert.deepEqual(Array.from(FanColumns().x), Array.from(before.x));
            continue;
        }
        assert.deepEqual(got, call(plain, () => false), `${which}: the arguments as they were when read`);
    }
    assert.ok(refused > calls / 10 && refused < (calls * 9) / 10, `${calls} calls, ${refused} refused`);
    console.log(`fuzz: ${calls} spreads and places, ${refused} refused, each naming its argument`);
});
