// pathwick-marker/draw.js: how a page draws the markers, with three.js or
// without it. Given the columns placeMany() fills (and the shownAs that a
// spread gives), drawMarkers() draws on a 2-D canvas context a ring, a dot or
// brackets for each target in view, a dart on the border for each other
// (filled in front, an outline behind), each with its label, and a badge by
// each marker that shows hidden ones; labels and badges clear of every box
// drawn, inside the view and nearer their own marker than any other, or left
// out and counted. The three.js add-on draws through it, and so may any page
// with a scene and a camera of its own. It imports nothing.

// The library's numeric states: 0 none, 4 hidden, neither drawn.
const OnScreen = 1;
const OffScreen = 2;
const Behind = 3;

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

// A box [left, top, right, bottom] `width` by `height` centred on (x, y).
function box(x, y, width, height) {
    return [x - width / 2, y - height / 2, x + width / 2, y + height / 2];
}

// Whether two boxes share more than an edge.
function overlap(a, b) {
    return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

// The dart of `size` pointing along +u, the marker at (0, 0): its tip, a
// back corner, the notch and the other back corner; `inset` pulls them in
// by about that much, so that an outline stroked that wide covers what the
// filled dart covers.
function dartCorners(size, inset = 0) {
    const k = 1 - (3 * inset) / size;
    return [[size * k, 0], [(-size / 2) * k, (-size / 2) * k], [(-size / 3) * k, 0], [(-size / 2) * k, (size / 2) * k]];
}

// The box round a dart of `size` along `angle` at (x, y).
function arrowBox(x, y, angle, size) {
    const c = Math.cos(angle), d = Math.sin(angle);
    const corners = dartCorners(size);
    const xs = corners.map(([u, v]) => x + c * u - d * v), ys = corners.map(([u, v]) => y + d * u + c * v);
    return [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)];
}

// Where the labels and badges go: each in the first of its places, nearest
// first, that lies inside the view, covers no marker, dot, label or badge
// placed before it, and is nearer its own marker than any other; one with no
// such place is left out (a badge before its label, which makes way for it).
// Twice round, nearest target first: first the place straight in from each
// marker (or under a dot), then also to either side and further out, so
// that a near marker's label takes a far one's room only where the far one
// has other room. Returns the boxes of everything drawn (kind "arrow",
// "dot", "label" or "badge", the marker's index, its box in CSS pixels and
// its text) and how many labels and badges were left out.
function placeLabels(result, frame, area, hiddenUnder, s, measure) {
    const { count, state, x, y, angle, distance } = result;
    const order = [];
    for (let i = 0; i < count; ++i)
        if (state[i] === OnScreen || state[i] === OffScreen || state[i] === Behind) order.push(i);
    order.sort((i, j) => distance[i] - distance[j] || i - j);
    const boxes = [];
    for (const i of order)
        boxes.push(state[i] === OnScreen
            ? { kind: "dot", index: i, box: box(x[i], y[i], 2 * s.dotRadius, 2 * s.dotRadius) }
            : { kind: "arrow", index: i, box: arrowBox(x[i], y[i], angle[i], s.arrowSize) });
    const markers = boxes.slice();
    // Nearer its own marker than any other drawn, and inside the view.
    const fits = (b, i) => {
        if (b[0] < 0 || b[1] < 0 || b[2] > frame.width || b[3] > frame.height) return false;
        if (boxes.some((d) => overlap(b, d.box))) return false;
        const cx = (b[0] + b[2]) / 2, cy = (b[1] + b[3]) / 2, own = Math.hypot(cx - x[i], cy - y[i]);
        return markers.every((m) => m.index === i || Math.hypot(cx - x[m.index], cy - y[m.index]) > own);
    };
    const first = (candidates, i) => candidates.find((b) => fits(b, i)) ?? null;
    const lineHeight = Math.ceil(parseFloat(/(\d+(\.\d+)?)px/.exec(s.font)?.[1] ?? "12") * 1.1);
    const badgeHeight = 16;
    const clear = s.arrowSize + 2;
    const labels = new Map(), badges = new Map();
    for (const wide of [false, true]) {
        for (const i of order) {
            const text = s.label ? String(s.label(distance[i], i)) : "";
            const wantsBadge = hiddenUnder[i] > 0 && !badges.has(i), wantsLabel = text !== "" && !labels.has(i);
            if (!wantsBadge && !wantsLabel) continue;
            const w = Math.ceil(measure(text, s.font)), count = `+${hiddenUnder[i]}`;
            const bw = Math.max(badgeHeight, Math.ceil(measure(count, s.badgeFont)) + 10);
            let badgeAt, labelAt;
            if (state[i] === OnScreen) {
                const r = s.dotRadius + 3;
                const ring = (width, height) => {
                    const around = [];
                    for (let reach = r + 8; reach <= r + 32; reach += 6)
                        for (let k = 0; k < 16; ++k)
                            around.push(box(x[i] + reach * Math.cos((k * Math.PI) / 8),
                                            y[i] + reach * Math.sin((k * Math.PI) / 8), width, height));
                    return around;
                };
                const beside = (side) => box(x[i] + side * (r + bw / 2), y[i], bw, badgeHeight);
                badgeAt = () => [beside(1), ...(wide ? [beside(-1), ...ring(bw, badgeHeight)] : [])];
                labelAt = () => [box(x[i], y[i] + r + lineHeight / 2, w, lineHeight),
                                 ...(wide ? [box(x[i], y[i] - r - lineHeight / 2, w, lineHeight),
                                             box(x[i] + r + w / 2, y[i], w, lineHeight),
                                             box(x[i] - r - w / 2, y[i], w, lineHeight), ...ring(w, lineHeight)] : [])];
            } else {
                // Laid inwards from the arrow, square to the border or moved
                // along it, `from` pixels clear of it.
                const [nx, ny] = inward(x[i], y[i], area);
                const shifts = wide ? [0, 7, -7, 14, -14, 21, -21, 28, -28] : [0];
                const froms = (start) => (wide ? [0, 5, 10, 15, 20, 25, 30].map((k) => start + k) : [start]);
                const spots = (start, width, height) => froms(start).flatMap((from) => shifts.map((shift) => {
                    const [cx, cy] = along(x[i] - ny * shift, y[i] + nx * shift, nx, ny, from, width, height);
                    return box(cx, cy, width, height);
                }));
                badgeAt = () => spots(clear, bw, badgeHeight);
                labelAt = () => {
                    // Past the badge, by how far in it reaches.
                    const b = badges.get(i);
                    const from = b ? Math.max(nx * (b[0] - x[i]), nx * (b[2] - x[i])) +
                        Math.max(ny * (b[1] - y[i]), ny * (b[3] - y[i])) + 3 : clear;
                    return spots(from, w, lineHeight);
                };
            }
            if (wantsBadge) {
                let spot = first(badgeAt(), i);
                if (!spot && wide && labels.has(i)) {
                    // The count matters more than the distance: the label makes way, and goes after it.
                    boxes.splice(boxes.indexOf(labels.get(i)), 1);
                    labels.delete(i);
                    spot = first(badgeAt(), i);
                }
                if (spot) {
                    const placed = { kind: "badge", index: i, box: spot, text: count };
                    boxes.push(placed);
                    badges.set(i, spot);
                }
            }
            if (text !== "" && !labels.has(i)) {
                const spot = first(labelAt(), i);
                if (spot) {
                    const placed = { kind: "label", index: i, box: spot, text };
                    boxes.push(placed);
                    labels.set(i, placed);
                }
            }
        }
    }
    let labelsLeftOut = 0, badgesLeftOut = 0;
    for (const i of order) {
        if (s.label && !labels.has(i)) ++labelsLeftOut;
        if (hiddenUnder[i] > 0 && !badges.has(i)) ++badgesLeftOut;
    }
    return { boxes, labelsLeftOut, badgesLeftOut };
}

export const DefaultStyle = {
    color: "#ffd24a",
    dotRadius: 6,
    onScreen: "ring",
    arrowSize: 12,
    font: "12px system-ui, sans-serif",
    labelColor: "#e8e8e8",
    label: (distance) => distance.toFixed(1),
    badgeFont: "bold 11px system-ui, sans-serif",
    badgeColor: "#ffffff",
    badgeTextColor: "#0d0f12",
};

// Draws `result` (placeMany()'s columns count, state, x, y, angle and
// distance, and shownAs: the marker that shows each target, its own index
// unless a spread hid it under another's) on `context`, a 2-D canvas context
// whose canvas covers `frame` (the frame the markers were placed in): in CSS
// pixels, whatever the canvas's pixel ratio. `style` as the three.js add-on's
// (DefaultStyle for what it leaves out); `hiddenUnder` an Int32Array of at
// least `count` to count in, else one is made. Returns what was drawn: a box
// for each dot, arrow, label and badge (kind, index, box [left, top, right,
// bottom] in CSS pixels, and the text of a label or badge) and how many labels
// and badges were left out. Clears nothing; leaves the context's state as it
// was.
export function drawMarkers(context, result, frame, style = {}, hiddenUnder = null) {
    const s = { ...DefaultStyle, ...style };
    const { count, state, x, y, angle, distance, shownAs } = result;
    if (!(frame.width > 0 && frame.height > 0) || !count) return { boxes: [], labelsLeftOut: 0, badgesLeftOut: 0 };
    const colorOf = typeof s.color === "function" ? s.color
        : typeof s.color === "string" ? () => s.color : (i) => s.color[i];
    if (!hiddenUnder || hiddenUnder.length < count) hiddenUnder = new Int32Array(count);
    hiddenUnder.fill(0, 0, count);
    for (let i = 0; i < count; ++i) if (shownAs[i] !== i && shownAs[i] >= 0 && shownAs[i] < count) ++hiddenUnder[shownAs[i]];
    const area = innerArea(frame);

    context.save();
    context.setTransform(context.canvas.width / frame.width, 0, 0, context.canvas.height / frame.height, 0, 0);
    context.textAlign = "center";
    context.textBaseline = "middle";
    // Where each label and badge goes (see placeLabels), then the labels
    // and badges, so that no marker is under one.
    const measure = (text, font) => {
        context.font = font;
        return context.measureText(text).width;
    };
    const drawn = placeLabels(result, frame, area, hiddenUnder, s, measure);
    for (const { kind, box, text } of drawn.boxes) {
        const [left, top, right, bottom] = box, cy = (top + bottom) / 2;
        if (kind === "label") {
            context.font = s.font;
            context.fillStyle = s.labelColor;
            context.fillText(text, (left + right) / 2, cy);
        } else if (kind === "badge") {
            const r = (bottom - top) / 2;
            context.font = s.badgeFont;
            context.fillStyle = s.badgeColor;
            context.beginPath();
            context.arc(left + r, cy, r, Math.PI / 2, 3 * Math.PI / 2);
            context.arc(right - r, cy, r, -Math.PI / 2, Math.PI / 2);
            context.fill();
            context.fillStyle = s.badgeTextColor;
            context.fillText(text, (left + right) / 2, cy + 0.5);
        }
    }
    // On screen, a dot, a ring round the object or brackets at a box's
    // corners (the last two leave the object itself in sight). On the
    // border, a dart pointing along the angle: a long narrow tip (37
    // degrees) and a notched back, so that its way reads at any angle;
    // filled in front, its outline alone behind.
    const line = Math.max(1.5, s.arrowSize / 6);
    for (let i = 0; i < count; ++i) {
        const si = state[i];
        if (si !== OnScreen && si !== OffScreen && si !== Behind) continue;
        const colour = colorOf(i);
        context.fillStyle = context.strokeStyle = colour;
        context.lineWidth = line;
        context.lineJoin = "miter";
        context.beginPath();
        if (si === OnScreen) {
            const r = s.dotRadius;
            if (s.onScreen === "ring") {
                context.arc(x[i], y[i], r - line / 2, 0, 2 * Math.PI);
                context.stroke();
            } else if (s.onScreen === "bracket") {
                const k = r / 2;
                for (const [sx, sy] of [[-1, -1], [1, -1], [1, 1], [-1, 1]]) {
                    const cx = x[i] + sx * (r - line / 2), cy = y[i] + sy * (r - line / 2);
                    context.moveTo(cx - sx * k, cy);
                    context.lineTo(cx, cy);
                    context.lineTo(cx, cy - sy * k);
                }
                context.stroke();
            } else {
                context.arc(x[i], y[i], r, 0, 2 * Math.PI);
                context.fill();
            }
            continue;
        }
        const c = Math.cos(angle[i]), d = Math.sin(angle[i]);
        const corner = (u, v) => [x[i] + u * c - v * d, y[i] + u * d + v * c];
        const outline = dartCorners(s.arrowSize, si === Behind ? line / 2 : 0);
        context.moveTo(...corner(...outline[0]));
        for (const [u, v] of outline.slice(1)) context.lineTo(...corner(u, v));
        context.closePath();
        if (si === Behind) context.stroke();
        else context.fill();
    }
    context.restore();
    return drawn;
}
