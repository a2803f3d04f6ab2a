// The README's three.js page as it flies, watched: served in place of
// pathwick-marker/three, this EdgeMarkers is the add-on's with each update()
// checked as it returns, beside a second one made with the page's insets
// alone. For each: no arrow further along the border from its own place
// than the layout's maxMove, and how near an arrow comes to a dot, over
// every frame; window.readmeFlight has the counts once `Frames` updates ran.
import { EdgeMarkers as AddOn } from "./pathwick-marker/three.js";

const Frames = 300;
const DefaultGap = 36; // the add-on's, when a page gives none
const record = { frames: 0, checks: {}, failures: [], done: false };
window.readmeFlight = record;

// The most an arrow moved from its place, and the nearest it came to a dot.
function check(name, edges, result) {
    const { marker, camera } = edges;
    const gap = edges.options.gap ?? DefaultGap;
    const seen = (record.checks[name] ??= { gap, maxMove: marker.steady({ gap }).options.maxMove, worstMove: 0,
                                            nearestDot: Infinity, withinHalfGap: 0, arrows: 0, hidden: 0 });
    const count = result.count, frame = edges.frame;
    const positions = new Float64Array(3 * count);
    edges._objects.forEach((object, i) => {
        const e = object.matrixWorld.elements;
        positions.set([e[12], e[13], e[14]], 3 * i);
    });
    const before = marker.placeMany(camera.matrixWorldInverse.elements, camera.projectionMatrix.elements, positions,
                                    frame);
    const from = marker.places(before, frame), to = marker.places(result, frame);
    const insets = frame.insets;
    const length = 2 * (frame.width - insets.left - insets.right + frame.height - insets.top - insets.bottom);
    let halfGap = false;
    for (let i = 0; i < count; ++i) {
        const state = result.state[i];
        seen.hidden += state === 4;
        if (state !== 2 && state !== 3) continue;
        ++seen.arrows;
        const along = Math.abs(to[i] - from[i]), move = Math.min(along, length - along);
        seen.worstMove = Math.max(seen.worstMove, move);
        if (move > seen.maxMove + 1e-3 && record.failures.length < 10)
            record.failures.push(`${name}, frame ${record.frames}: marker ${i} drawn ${move.toFixed(2)} px from its ` +
                                 `place, past maxMove ${seen.maxMove}`);
        for (let j = 0; j < count; ++j) {
            if (result.state[j] !== 1) continue;
            const d = Math.hypot(result.x[i] - result.x[j], result.y[i] - result.y[j]);
            seen.nearestDot = Math.min(seen.nearestDot, d);
            halfGap ||= d < gap / 2;
        }
    }
    seen.withinHalfGap += halfGap;
}

export class EdgeMarkers extends AddOn {
    update(objects, width, height, dt) {
        const result = super.update(objects, width, height, dt);
        if (record.done) return result;
        this._objects = objects;
        this._alone ??= new AddOn(this.marker, this.camera, { insets: this.options.insets });
        this._alone._objects = objects;
        check("the README's options", this, result);
        // The second one's result, its own columns: checked, never drawn.
        check("insets alone", this._alone, this._alone.update(objects, this.frame.width, this.frame.height, dt));
        record.done = ++record.frames >= Frames;
        return result;
    }
}
