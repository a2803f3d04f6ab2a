// The same bits everywhere: the marker library's markers from the native
// build (its single calls, and its batches through the widest path the
// processor runs; the exhaustive tests hold the other paths to these), and
// from the WebAssembly builds of the npm package's two modules (scalar and
// SIMD), on the random run's 10^8 seeded views (each in float and as a large
// world in double; single calls and mixed batches) and on every float angle's
// direction of the sweep (the targets of the viewer's overlay marker, in
// batches). Each side digests its markers chunk by chunk (same_bits.cpp); the
// digests must agree for the inputs, the single calls and every path's
// batches. A chunk that differs is gone through item by item to count and
// name the items. The native digests are the ones the exhaustive runs wrote
// into the --digests folder, where those are newer than same_bits_native
// (built from the same library), and otherwise same_bits_native's own.
// PATHWICK_SAME_BITS_VIEWS and PATHWICK_SAME_BITS_ANGLES make a shorter run,
// of the first views and angles' bit patterns.
// Usage: node same_bits.mjs --native same_bits_native --wasm FOLDER [--digests FOLDER]
import { execFile } from "node:child_process";
import { existsSync, readFileSync, statSync } from "node:fs";
import { availableParallelism } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { Worker, isMainThread, parentPort, workerData } from "node:worker_threads";

const Kinds = { random: 0, sweep: 1 };
// Items a chunk, as same_bits.h's SameBitsChunkItems.
const ChunkItems = { random: 250000, sweep: 1 << 22 };
// Items a call when a chunk is gone through item by item.
const ItemsAtOnce = 4096;
// The native batches through the widest path alone: the exhaustive random
// test already holds every native path to the scalar one and to the single
// call, bit for bit, on these very views, and the exhaustive sweep on every
// float angle.
const NativePaths = "widest";

// A worker: one instance of a driver module, placing chunks when asked.
async function worker() {
    const { instance } = await WebAssembly.instantiate(readFileSync(workerData.module), {});
    const driver = instance.exports;
    driver._initialize?.();
    parentPort.postMessage({ simd: driver.SameBitsSimd() === 1 });
    parentPort.on("message", ({ kind, first, count, items }) => {
        if (!driver.SameBitsRun(Kinds[kind], first, count, items ? 1 : 0)) throw new Error(`${count} items at once`);
        const words = new BigUint64Array(driver.memory.buffer, driver.SameBitsBuffer(), 3 + (items ? 3 * count : 0));
        parentPort.postMessage(Array.from(words, (word) => word.toString(16).padStart(16, "0")));
    });
}

function argument(name, optional = false) {
    const at = process.argv.indexOf(name);
    if (at < 0 && optional) return undefined;
    if (at < 0 || at + 1 >= process.argv.length)
        throw new Error("usage: node same_bits.mjs --native same_bits_native --wasm FOLDER [--digests FOLDER]");
    return process.argv[at + 1];
}

// The native digests of `kind` that an exhaustive run wrote into `folder`,
// as native() gives them, if they are newer than `program` and for these
// very chunks; otherwise null.
function written(folder, kind, program) {
    const file = folder && join(folder, `${kind}.txt`);
    if (!file || !existsSync(file) || statSync(file).mtimeMs < statSync(program).mtimeMs) return null;
    const [names, ...lines] = readFileSync(file, "utf8").trim().split("\n");
    const rows = lines.map((line) => line.split(" "));
    const chunks = chunksOf(kind);
    if (rows.length !== chunks.length || rows.some((row, c) => Number(row[0]) !== chunks[c][0] || Number(row[1]) !== chunks[c][1]))
        return null;
    return { paths: names.split(" ").slice(1), rows };
}

// The native driver's lines: the paths' names, then a line a chunk or item.
async function native(program, kind, first, count, chunk, items) {
    const args = [kind, first, count, chunk].map(String);
    if (items) args.push("--items");
    args.push("--threads", String(availableParallelism()));
    args.push("--paths", NativePaths);
    const { stdout } = await promisify(execFile)(program, args, { maxBuffer: 1 << 30 });
    const [names, ...lines] = stdout.trim().split("\n");
    return { paths: names.split(" ").slice(1), rows: lines.map((line) => line.split(" ")) };
}

// A pool of workers on one driver module; run() takes a job and gives its
// words. A worker that fails rejects the job it was given.
async function pool(module, size) {
    const idle = [], waiting = [], workers = [];
    let simd;
    for (let i = 0; i < size; ++i) {
        const worker = new Worker(new URL(import.meta.url), { workerData: { module } });
        workers.push(worker);
        worker.on("error", (error) => worker.fail?.(error));
        simd = await new Promise((resolve, reject) => {
            worker.fail = reject;
            worker.once("message", (message) => resolve(message.simd));
        });
        idle.push(worker);
    }
    async function run(job) {
        const worker = idle.pop() ?? (await new Promise((resolve) => waiting.push(resolve)));
        const words = await new Promise((resolve, reject) => {
            worker.fail = reject;
            worker.once("message", resolve);
            worker.postMessage(job);
        });
        const next = waiting.shift();
        if (next) next(worker);
        else idle.push(worker);
        return words;
    }
    return { simd, run, close: () => Promise.all(workers.map((worker) => worker.terminate())) };
}

// The items of `kind` this run places: 10^8 views, 2^32 angles, or fewer.
function itemsOf(kind) {
    const asked = process.env[kind === "random" ? "PATHWICK_SAME_BITS_VIEWS" : "PATHWICK_SAME_BITS_ANGLES"];
    const all = kind === "random" ? 1e8 : 2 ** 32;
    return asked ? Math.min(all, Number(asked)) : all;
}

// The chunks of `kind`, as [first, count].
function chunksOf(kind) {
    const items = itemsOf(kind), size = ChunkItems[kind], chunks = [];
    for (let first = 0; first < items; first += size) chunks.push([first, Math.min(size, items - first)]);
    return chunks;
}

// The first words of each side's digests: inputs, single calls, then batches.
const Parts = ["inputs", "single calls"];
// Chunks gone through item by item at most, of each kind.
const ChunksItemByItem = 3;

async function main() {
    const program = argument("--native");
    const folder = argument("--wasm");
    const digests = argument("--digests", true);
    const modules = { "WebAssembly scalar": join(folder, "same_bits_scalar.wasm"),
                      "WebAssembly SIMD": join(folder, "same_bits_simd128.wasm") };
    for (const module of Object.values(modules))
        if (!existsSync(module))
            throw new Error(`${module} is missing: build it first (cmake --preset web && cmake --build --preset web)`);
    const threads = availableParallelism();
    const seconds = {}, nativePaths = {}, nativeSource = {}, notes = [];
    let differences = 0, compared = 0;
    const pools = {};
    try {
        for (const [name, module] of Object.entries(modules)) {
            pools[name] = await pool(module, threads);
            if (pools[name].simd !== name.endsWith("SIMD"))
                throw new Error(`${module}: its batches ${pools[name].simd ? "take" : "do not take"} WebAssembly SIMD`);
        }
        for (const kind of Object.keys(Kinds)) {
            const chunks = chunksOf(kind);
            let start = performance.now();
            const done = written(digests, kind, program);
            const { paths, rows } = done ?? (await native(program, kind, 0, itemsOf(kind), ChunkItems[kind], false));
            nativeSource[kind] = done ? "the exhaustive run's digests" : "placed again";
            if (!done) seconds[`native ${kind}`] = (performance.now() - start) / 1000;
            nativePaths[kind] = paths;
            // Each chunk's digests on each side: the native paths' batches
            // (beside their shared inputs and single calls), then each module's.
            const reference = rows.map((row) => row.slice(2, 5));
            const sides = paths.map((path, p) => [`native ${path}`, rows.map((row) => [row[2], row[3], row[4 + p]])]);
            for (const name of Object.keys(modules)) {
                start = performance.now();
                sides.push([name, await Promise.all(chunks.map(([first, count]) => pools[name].run({ kind, first, count })))]);
                seconds[`${name} ${kind}`] = (performance.now() - start) / 1000;
            }
            const differing = new Set();
            for (const [, digests] of sides.slice(1))
                chunks.forEach((_, c) => {
                    for (let k = 0; k < 3; ++k, ++compared)
                        if (digests[c][k] !== reference[c][k]) differing.add(c);
                });
            const worst = [...differing].sort((a, b) => a - b);
            for (const c of worst.slice(0, ChunksItemByItem))
                differences += await itemByItem(program, pools, kind, chunks[c], notes);
            if (worst.length > ChunksItemByItem) {
                notes.push(`${kind}: ${worst.length - ChunksItemByItem} more chunks differ, counted as one difference each`);
                differences += worst.length - ChunksItemByItem;
            }
        }
    } finally {
        await Promise.all(Object.values(pools).map((p) => p.close()));
    }
    console.log(`same bits: ${itemsOf("random").toLocaleString("en")} seeded views (float, and a large world in ` +
                `double) through native ${nativePaths.random.join(", ")} (${nativeSource.random}), and ` +
                `${itemsOf("sweep").toLocaleString("en")} float angles' bit patterns through native ` +
                `${nativePaths.sweep.join(", ")} (${nativeSource.sweep}), against the ` +
                `${Object.keys(modules).join(" and ")} modules: ${compared} chunk digests compared, ` +
                `${differences} differences`);
    for (const note of notes) console.log(`  ${note}`);
    console.log(`time on ${threads} threads: ` +
                Object.entries(seconds).map(([name, s]) => `${name} ${s.toFixed(1)} s`).join(", "));
    if (differences) process.exitCode = 1;
}

// The chunk item by item on every side: the items whose inputs or markers
// differ from the native library's, counted, the first few named.
async function itemByItem(program, pools, kind, [first, count], notes) {
    const { paths, rows } = await native(program, kind, first, count, count, true);
    const wasm = {};
    for (const [name, p] of Object.entries(pools)) {
        wasm[name] = [];
        for (let from = first; from < first + count; from += ItemsAtOnce) {
            const n = Math.min(ItemsAtOnce, first + count - from);
            const words = await p.run({ kind, first: from, count: n, items: true });
            for (let i = 0; i < n; ++i) wasm[name].push(words.slice(3 + 3 * i, 6 + 3 * i));
        }
    }
    let items = 0;
    rows.forEach((row, i) => {
        const [item, ...words] = row;
        const faults = [];
        paths.forEach((path, p) => {
            if (words[2 + p] !== words[2]) faults.push(`native ${path}'s batches`);
        });
        for (const [name, theirs] of Object.entries(wasm))
            theirs[i].forEach((word, k) => {
                if (word !== words[k]) faults.push(`${name}'s ${k < 2 ? Parts[k] : "batches"}`);
            });
        if (faults.length && items++ < 5)
            notes.push(`${kind === "sweep" ? `angle 0x${Number(item).toString(16).padStart(8, "0")}` : `view ${item}`}: ` +
                       `${faults.join(", ")} differ from the native inputs, single calls and ${paths[0]} batches`);
    });
    notes.push(`${kind} items ${first} to ${first + count - 1}: ${items} differ`);
    return items;
}

if (isMainThread) await main();
else await worker();
