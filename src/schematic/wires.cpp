/*
 * Brings a document's wires into a standard form and finds the connection points that parts, wires
 * and texts snap to. One rewiring run goes through fixed stages: wires are ordered and indexed by
 * line, cut where something touches their inside, joined again where nothing else connects, and
 * only then are dropped wires erased. The stages share raw pointers to the document's objects and
 * a set of wires already given up, which later stages skip. Snapping is separate: it compares
 * connection points pair by pair and moves a thing by at most one grid step in x and y.
 */
#include "schematic/wires.h"

#include "circuit/node_numbering.h"
#include "libraries/component_def.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <unordered_map>

namespace ob7 {

namespace {

bool IsWire(const CircuitObject& o) { return o.kind == OK_WIRE; }
bool IsHorizontal(const CircuitObject& w) { return w.coords[1] == w.coords[3]; }
bool IsVertical(const CircuitObject& w) { return w.coords[0] == w.coords[2]; }
bool IsZeroLength(const CircuitObject& w) { return IsHorizontal(w) && IsVertical(w); }

// The page fills the upper 32 bits and the row or column the lower. The cast to uint32_t keeps a
// negative line from spreading its sign into the page: page 1, line -1 gives 0x1FFFFFFFF.
int64_t LineKey(int page, int32_t line) { return (static_cast<int64_t>(page) << 32) ^ static_cast<uint32_t>(line); }

// Horizontal wires by (page, row) and vertical ones by (page, column).
struct WireIndex {
    // Borrowed pointers; the document owns the wires. Slanted wires enter neither map, so they are
    // never split or merged, though their ends still split others.
    std::unordered_map<int64_t, std::vector<CircuitObject*>> rows, columns;
    void Add(CircuitObject* w)
    {
        if (IsZeroLength(*w))
            return;
        if (IsHorizontal(*w))
            rows[LineKey(w->page, w->coords[1])].push_back(w);
        else if (IsVertical(*w))
            columns[LineKey(w->page, w->coords[0])].push_back(w);
    }
};

// Puts a horizontal wire left to right and a vertical one top to bottom.
void Normalise(CircuitObject& w)
{
    // Splitting and merging both take the lower coordinate to be first: (8,3)-(2,3) becomes
    // (2,3)-(8,3). A slanted wire keeps its direction.
    if (IsVertical(w) && w.coords[3] < w.coords[1])
        std::swap(w.coords[1], w.coords[3]);
    else if (IsHorizontal(w) && w.coords[2] < w.coords[0])
        std::swap(w.coords[0], w.coords[2]);
}

// What connects at each grid point of each page: pins, wire ends and node-name texts.
using PointCounts = std::map<std::tuple<int, int32_t, int32_t>, int>;

// Each wire counts once at each of its ends, so two wires meeting end to end give 2 and a pin on
// the same point makes it 3. Wires in gone are left out, or their ends would pass for junctions.
PointCounts CountConnections(const CircuitDocument& doc, const std::set<const CircuitObject*>& gone)
{
    PointCounts counts;
    for (const auto& o : doc.objects) {
        if (gone.count(o.get()))
            continue;
        if (o->kind == OK_COMPONENT) {
            for (int pin = 0; o->def && pin < o->def->PinCount(); ++pin) {
                int32_t x = 0, y = 0;
                GetPinPosition(*o, pin, x, y);
                ++counts[{o->page, x, y}];
            }
        } else if (IsWire(*o)) {
            ++counts[{o->page, o->coords[0], o->coords[1]}];
            ++counts[{o->page, o->coords[2], o->coords[3]}];
        }
    }
    for (const auto& t : doc.gridTexts)
        if (t->textFlags & GT_NODE_NAME)
            ++counts[{t->page, t->x, t->y}];
    return counts;
}

class Rewirer {
public:
    explicit Rewirer(CircuitDocument& doc) : doc_(doc) {}

    bool Run(const CircuitObject* around, bool splitAlong)
    {
        // Every wire is ordered and indexed before the first split, because a split looks its
        // candidates up in the index.
        for (auto& o : doc_.objects)
            if (IsWire(*o)) {
                Normalise(*o);
                if (IsZeroLength(*o))
                    gone_.insert(o.get());
                else
                    index_.Add(o.get());
            }
        // Dropping a zero-length wire counts as a change; merely swapping a wire's ends does not.
        bool changed = !gone_.empty();
        if (around) {
            changed |= SplitAt(*around, splitAlong);
        }
        // For a placed part the work ends with the cuts at its pins. For a wire, or for null, the
        // other objects and the node names cut too, and merging follows.
        if (!around || IsWire(*around)) {
            // Splits append to the objects while this loop runs, so it goes by index up to the old
            // count; an iterator could be invalidated.
            const size_t count = doc_.objects.size();
            for (size_t i = 0; i < count; ++i)
                if (doc_.objects[i].get() != around)
                    changed |= SplitAt(*doc_.objects[i], splitAlong);
            for (const auto& t : doc_.gridTexts)
                if (t->textFlags & GT_NODE_NAME)
                    changed |= SplitAtPoint(t->page, t->x, t->y, nullptr);
            // The second pass sees fresh junction counts. With wires 0-4, 0-4 and 4-8 on a row,
            // point 4 counts 3, so the first pass only folds the duplicate; then it counts 2 and
            // the second pass joins 0-8.
            for (int pass = 0; pass < 2; ++pass) {
                if (!Merge(around))
                    break;
                changed = true;
            }
        }
        // Erasing waits until here because the index and the loops above still hold pointers to
        // these wires.
        if (!gone_.empty())
            std::erase_if(doc_.objects, [this](const auto& o) { return gone_.count(o.get()) != 0; });
        if (changed) {
            doc_.needsNumbering = true;
            ++doc_.changeCount;
        }
        return changed;
    }

private:
    bool SplitAt(const CircuitObject& o, bool splitAlong)
    {
        if (gone_.count(&o))
            return false;
        bool split = false;
        if (o.kind == OK_COMPONENT) {
            for (int pin = 0; o.def && pin < o.def->PinCount(); ++pin) {
                int32_t x = 0, y = 0;
                GetPinPosition(o, pin, x, y);
                split |= SplitAtPoint(o.page, x, y, nullptr);
            }
        } else if (IsWire(o)) {
            // Offering every grid point of the wire cuts the wires it merely crosses; otherwise
            // only its two ends cut. The wire itself is excluded, so its coordinates hold still
            // during the walk.
            if (splitAlong && (IsHorizontal(o) || IsVertical(o))) {
                const int32_t steps = std::max(std::abs(o.coords[2] - o.coords[0]), std::abs(o.coords[3] - o.coords[1]));
                const int32_t sx = o.coords[2] > o.coords[0] ? 1 : o.coords[2] < o.coords[0] ? -1 : 0;
                const int32_t sy = o.coords[3] > o.coords[1] ? 1 : o.coords[3] < o.coords[1] ? -1 : 0;
                for (int32_t i = 0; i <= steps; ++i)
                    split |= SplitAtPoint(o.page, o.coords[0] + sx * i, o.coords[1] + sy * i, &o);
            } else {
                split |= SplitAtPoint(o.page, o.coords[0], o.coords[1], &o);
                split |= SplitAtPoint(o.page, o.coords[2], o.coords[3], &o);
            }
        }
        return split;
    }

    // Wires whose inside the point touches end there, and a new wire carries the rest.
    bool SplitAtPoint(int page, int32_t x, int32_t y, const CircuitObject* excluded)
    {
        bool split = false;
        auto splitList = [&](std::vector<CircuitObject*>* list, int along) {
            if (!list)
                return;
            // The list grows inside the loop, hence the index and the size read anew. A new piece
            // begins at the point itself, so it is not cut there again.
            for (size_t i = 0; i < list->size(); ++i) {
                CircuitObject* w = (*list)[i];
                if (w == excluded || gone_.count(w))
                    continue;
                const int32_t at = along == 0 ? x : y;
                const int32_t from = w->coords[along], to = w->coords[along + 2];
                // Strictly inside: a wire from 2 to 8 touched at 5 becomes 2-5 and 5-8, while a
                // touch at 2 or 8 leaves it whole.
                if (!(from < at && at < to))
                    continue;
                // The new piece joins the document at once: the junction counts of the
                // merge see it.
                doc_.objects.push_back(std::make_unique<CircuitObject>(*w));
                CircuitObject* rest = doc_.objects.back().get();
                rest->coords[along] = at;
                w->coords[along + 2] = at;
                list->push_back(rest);
                split = true;
            }
        };
        auto find = [](auto& map, int64_t key) { auto it = map.find(key); return it == map.end() ? nullptr : &it->second; };
        // A vertical wire is found by its column x and cut along y (coords 1 and 3); a horizontal
        // one by its row y and cut along x (coords 0 and 2).
        splitList(find(index_.columns, LineKey(page, x)), 1);
        splitList(find(index_.rows, LineKey(page, y)), 0);
        return split;
    }

    // Collinear wires of a row (column) that overlap, or meet end to end where nothing
    // else connects, become one.
    bool Merge(const CircuitObject* only)
    {
        bool merged = false;
        // The counts are taken once and not updated as wires join during the pass.
        const PointCounts counts = CountConnections(doc_, gone_);
        auto mergeLines = [&](auto& map, int along) {
            for (auto& [key, list] : map) {
                if (list.size() < 2)
                    continue;
                for (CircuitObject* a : list) {
                    // With only given, just that wire may absorb others; since the absorbing wire
                    // is the one kept, the caller's wire outlives the merge.
                    if (gone_.count(a) || (only && a != only))
                        continue;
                    for (CircuitObject* b : list) {
                        if (a == b || gone_.count(b) || a->page != b->page)
                            continue;
                        CircuitObject* first = a->coords[along] <= b->coords[along] ? a : b;
                        CircuitObject* second = first == a ? b : a;
                        const int32_t a2 = first->coords[along + 2], b1 = second->coords[along];
                        bool join = b1 < a2;
                        if (b1 == a2) {
                            const int32_t px = along == 0 ? b1 : first->coords[0];
                            const int32_t py = along == 0 ? first->coords[1] : b1;
                            auto it = counts.find({first->page, px, py});
                            // The two wires' own ends make 2. A third connection is a junction,
                            // and joining there would undo the cut a pin, wire end or node name
                            // has made.
                            join = it == counts.end() || it->second <= 2;
                        }
                        if (!join)
                            continue;
                        // The minimum and maximum also cover a wire lying within the other: 2-8
                        // and 3-5 stay 2-8. Only the extent is taken from b; a keeps its other
                        // fields, such as its style.
                        a->coords[along] = std::min(first->coords[along], second->coords[along]);
                        a->coords[along + 2] = std::max(a2, second->coords[along + 2]);
                        gone_.insert(b);
                        merged = true;
                    }
                }
            }
        };
        mergeLines(index_.rows, 0);
        mergeLines(index_.columns, 1);
        return merged;
    }

    CircuitDocument& doc_;
    WireIndex index_;
    // Wires given up during the run. They stay in the index lists, so each walk over those lists
    // has to test for them.
    std::set<const CircuitObject*> gone_;
};

// The nearest pair of an own point and another object's point within one step.
struct Nearest {
    int distance = 30000;
    Point32 own{}, other{};
    void Offer(Point32 p, Point32 q)
    {
        const int dx = std::abs(q.x - p.x), dy = std::abs(q.y - p.y);
        // Accepted distances run from 0 to 2, far below the starting 30000 that means none found.
        // The comparison is strict, so of equally near pairs the first offered wins.
        if (dx <= 1 && dy <= 1 && dx + dy < distance) {
            distance = dx + dy;
            own = p;
            other = q;
        }
    }
    bool Found() const { return distance < 30000; }
};

bool TakesPart(const CircuitObject& o, int page) { return o.page == page && (o.kind == OK_COMPONENT || IsWire(o)); }

}  // namespace

std::vector<Point32> GetObjectConnectionPoints(const CircuitObject& o)
{
    std::vector<Point32> points;
    if (IsWire(o)) {
        const int32_t dx = o.coords[2] - o.coords[0], dy = o.coords[3] - o.coords[1];
        if (dx != 0 && dy != 0)
            return {{o.coords[0], o.coords[1]}, {o.coords[2], o.coords[3]}};
        const int32_t steps = std::max(std::abs(dx), std::abs(dy));
        // The signs give the step: from (2,8) to (2,5) they are 0 and -1, yielding rows 8, 7, 6
        // and 5. A zero-length wire yields its one point.
        const int32_t sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
        for (int32_t i = 0; i <= steps; ++i)
            points.push_back({o.coords[0] + sx * i, o.coords[1] + sy * i});
        return points;
    }
    for (int pin = 0; o.def && pin < o.def->PinCount(); ++pin) {
        int32_t x = 0, y = 0;
        GetPinPosition(o, pin, x, y);
        points.push_back({x, y});
    }
    return points;
}

// Also true when the point already lies on a connection, with the point unchanged; callers that
// need to know about a move must compare.
bool SnapPointToConnection(const CircuitDocument& doc, int page, Point32& point)
{
    Nearest best;
    for (const auto& o : doc.objects)
        if (TakesPart(*o, page))
            for (Point32 q : GetObjectConnectionPoints(*o))
                best.Offer(point, q);
    if (!best.Found())
        return false;
    point = best.other;
    return true;
}

bool SnapObjectToConnection(const CircuitDocument& doc, CircuitObject& object)
{
    const std::vector<Point32> own = GetObjectConnectionPoints(object);
    Nearest best;
    for (const auto& o : doc.objects)
        if (o.get() != &object && TakesPart(*o, object.page))
            for (Point32 q : GetObjectConnectionPoints(*o))
                for (Point32 p : own)
                    best.Offer(p, q);
    // A pair that already touches has distance 0 and beats every other, so an object with one
    // point connected is not pulled away to another.
    if (!best.Found() || (best.own.x == best.other.x && best.own.y == best.other.y))
        return false;
    // The origin shifts by the gap between the pair: own (4,4) and other (5,4) add 1 to x and 0 to
    // y.
    object.coords[0] += best.other.x - best.own.x;
    object.coords[1] += best.other.y - best.own.y;
    return true;
}

bool SnapGridTextToConnection(const CircuitDocument& doc, GridText& text)
{
    Point32 p{text.x, text.y};
    if (!SnapPointToConnection(doc, text.page, p) || (p.x == text.x && p.y == text.y))
        return false;
    text.x = p.x;
    text.y = p.y;
    return true;
}

bool RewireDocument(CircuitDocument& doc, const CircuitObject* around, bool splitAlong)
{
    if (doc.objects.empty())
        return false;
    // A Rewirer serves a single run, as its index and its set of dropped wires must start empty.
    return Rewirer(doc).Run(around, splitAlong);
}

}  // namespace ob7
