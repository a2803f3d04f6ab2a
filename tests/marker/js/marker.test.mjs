// The JavaScript module against the C library, bit for bit, its SIMD and its
// scalar module alike: the shared table of cases (read here as the C tests
// read it), seeded random views in float and seeded large-world views in
// double, each answered by the native marker_answers; placeMany against
// place; spread on the named and seeded layouts of the C tests; which module
// loads; bad arguments and non-finite numbers. Told by the environment where
// the package, marker_answers and the sources are.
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
function parseSpread(line) {
    const words = line.trim().split(/\s+/);
    let at = 0;
    const floats = (count) => words.slice(at, (at += count)).map(floatOf);
    const [width, height, left, top, right, bottom] = floats(6);
    const shape = Number(words[at++]);
    const gap = floats(1)[0];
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
    return { frame, gap, out, priority, returned, expected };
}

function compareSpread(marker, name, layout) {
    const { frame, gap, out, priority, returned, expected } = layout;
    const before = { angle: new Uint32Array(out.angle.slice().buffer), distance: new Uint32Array(out.distance.slice().buffer) };
    assert.equal(returned, 1, `${name}: C spread it`);
    const shownAs = marker.spread(out, frame, gap, priority);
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
