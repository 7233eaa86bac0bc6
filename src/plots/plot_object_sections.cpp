/*
 * Copies graphic objects field by field into the records that make up the document's sections, and
 * back again. AObjectOf and GraphicObjectOf mirror each other, so a field added to one must be
 * added to the other or it is lost on a round trip. ObjectSectionLines goes from the list to kept
 * lines, and AppendKeptObject reads such lines back into a list.
 */
#include "plots/plot_object_sections.h"

namespace ob7 {

AObjectRecord AObjectOf(const GraphicObject& o) {
    AObjectRecord r;
    r.typeWord = static_cast<uint16_t>(o.typeWord);
    r.style.weight = o.lineWidth;
    r.style.pattern = o.linePattern;
    r.style.colour = o.penColour;
    r.style.fillColour = o.fillColour;
    r.style.fillPattern = o.fillPattern;
    r.text = o.text;
    r.x1 = o.x1, r.y1 = o.y1, r.x2 = o.x2, r.y2 = o.y2;
    r.anchor = o.anchor;
    r.analysis = o.analysis;
    r.graph = o.graph, r.graphKey = o.graphKey;
    r.graph2 = o.graph2, r.graphKey2 = o.graphKey2;
    r.font = o.font;
    for (const PolygonVertex& v : o.vertices) r.vertices.push_back({v.x, v.xState, v.y, v.yState});
    r.layer = o.layer;
    return r;
}

GraphicObject GraphicObjectOf(const AObjectRecord& r) {
    GraphicObject o;
    o.typeWord = r.typeWord;
    o.lineWidth = r.style.weight;
    o.linePattern = r.style.pattern;
    o.penColour = r.style.colour;
    o.fillColour = r.style.fillColour;
    o.fillPattern = r.style.fillPattern;
    o.text = r.text;
    o.x1 = r.x1, o.y1 = r.y1, o.x2 = r.x2, o.y2 = r.y2;
    o.anchor = r.anchor;
    o.analysis = r.analysis;
    o.graph = r.graph, o.graphKey = r.graphKey;
    o.graph2 = r.graph2, o.graphKey2 = r.graphKey2;
    o.font = r.font;
    for (const AObjectVertex& v : r.vertices) o.vertices.push_back({v.x, v.xState, v.y, v.yState});
    o.layer = r.layer;
    return o;
}

std::vector<std::vector<std::string>> ObjectSectionLines(GraphicObjectList& objects) {
    std::vector<std::vector<std::string>> out;
    // Objects whose kind has an empty label, or whose analysis is outside 1 to 3, are left out, so
    // positions in the result need not match positions in the list.
    for (const GraphicObject& o : objects.Objects())
        if (*GraphicKindLabel(o.Kind()) && o.analysis >= 1 && o.analysis <= 3)
            out.push_back(AObjectKeptLines(AObjectOf(o)));
    return out;
}

void AppendKeptObject(GraphicObjectList& objects, const std::vector<std::string>& lines, int analysis) {
    AObjectReadContext context;
    context.analysis = analysis;
    AObjectRecord record;
    // Lines that cannot be read add nothing and leave the list as it was.
    if (!ReadAObject(lines, context, record)) return;
    // Appending at the back keeps the saved order, and with it which object covers which.
    GraphicObject& o = objects.Objects().emplace_back(GraphicObjectOf(record));
    // The file keeps the fonts of labelled objects only; the others have the window's,
    // as when they were drawn.
    const int kind = o.Kind();
    if (kind != kGraphicMeasureV && kind != kGraphicTag && kind != kGraphicMeasureH && kind != kGraphicText)
        o.font = objects.defaultFont;
}

}  // namespace ob7
