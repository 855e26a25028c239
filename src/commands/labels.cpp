// TX: a label. TR: a ring of numbered labels, as RA and RS are rings of
// ticks.
//
// A label is laid out in font units, scaled to millimetres by its cap
// height, turned about its anchor and placed as a spoke's far end is: in
// extended precision, truncated to a pixel with nothing rounded before.
// Each segment of a glyph's polylines is then a stroke of LI's kind, so
// text takes the same pixels on any number of threads and by the plain
// loops.
#include "commands/labels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "commands/commands.hpp"
#include "font/font.hpp"
#include "raster/exact.hpp"

namespace plix {

namespace {

struct PlacedGlyph {
    const Glyph* glyph;
    std::int32_t pen;   // font units from the first cell's left edge
    std::int32_t index; // characters before it: each adds the spacing
};

struct Layout {
    std::vector<PlacedGlyph> glyphs;
    long double ink_from = 0, ink_to = 0;  // along the baseline, millimetres from the first cell
    std::string unknown;                   // the bytes of the first character the font lacks
};

// Millimetres along the baseline from the first cell's left edge to font
// unit u of a glyph.
long double along(const PlacedGlyph& g, long double u, const Placement& p) {
    return (static_cast<long double>(g.pen) + u) * p.scale + static_cast<long double>(g.index) * p.spacing;
}

// The glyphs in order, characters the font lacks as boxes, and the extent of
// their ink: alignment trims the blank sides of the first and last cells.
Layout lay_out(std::string_view text, const Placement& p) {
    Layout l;
    bool inked = false;
    std::int32_t pen = 0, index = 0;
    for (std::size_t at = 0; at < text.size(); ++index) {
        TextChar c = text_char(text.data() + at, text.size() - at);
        if (!c.glyph && l.unknown.empty()) l.unknown = std::string(text.substr(at, c.bytes));
        const Glyph* g = c.glyph ? c.glyph : &FONT_BOX;
        PlacedGlyph placed{g, pen, index};
        l.glyphs.push_back(placed);
        if (g->nstrokes > 0) {
            long double from = along(placed, g->left, p), to = along(placed, g->advance - g->right, p);
            l.ink_from = inked ? std::min(l.ink_from, from) : from;
            l.ink_to = inked ? std::max(l.ink_to, to) : to;
            inked = true;
        }
        pen += g->advance;
        at += c.bytes;
    }
    return l;
}

struct PixelEnd {
    std::int32_t x, y;
    bool operator!=(const PixelEnd& o) const { return x != o.x || y != o.y; }
};

// A vertex's pixel, from the label's millimetres turned about the anchor.
PixelEnd vertex_pixel(const FontVertex& v, const PlacedGlyph& g, long double shift,
                      const Placement& p, double rate) {
    long double a = along(g, v.x, p) - shift;
    long double b = (static_cast<long double>(v.y) - p.lift) * p.scale;
    return {mm_to_pixel(p.x + a * p.cos - b * p.sin, rate),
            mm_to_pixel(p.y + a * p.sin + b * p.cos, rate)};
}

// Every segment of every glyph's polylines as a stroke; one whose ends fall
// on the same pixel draws nothing, as an LI between them would.
void add_label_strokes(const Layout& l, const Placement& p, double rate, std::int32_t half,
                       std::vector<Stroke>& strokes) {
    long double shift = l.ink_from + p.align * (l.ink_to - l.ink_from);
    for (const PlacedGlyph& g : l.glyphs)
        for (int s = 0; s < g.glyph->nstrokes; ++s) {
            const FontStroke& stroke = g.glyph->strokes[s];
            PixelEnd from = vertex_pixel(stroke.vertices[0], g, shift, p, rate);
            for (int v = 1; v < stroke.count; ++v) {
                PixelEnd to = vertex_pixel(stroke.vertices[v], g, shift, p, rate);
                if (from != to) strokes.push_back(make_stroke(from.x, from.y, to.x, to.y, 0.0, 1.0, half));
                from = to;
            }
        }
}

}  // namespace

std::string add_label(std::string_view text, const Placement& p, double rate, std::int32_t half,
                      std::vector<Stroke>& strokes) {
    Layout l = lay_out(text, p);
    add_label_strokes(l, p, rate, half, strokes);
    return l.unknown;
}

JobKind stroke_colour(const DrawingRecord& rec) {
    return rec.col == 'W' ? JobKind::white_strokes : JobKind::black_strokes;
}

bool cap_scale(double cap_height, Console& con, const char* command, long double& scale) {
    if (!(cap_height > 0 && std::isfinite(cap_height))) {
        con_warn(con, std::string(command) + " ignored: the cap height must be above 0 and finite");
        return false;
    }
    scale = static_cast<long double>(cap_height) / FONT_METRICS.cap_height;
    return true;
}

namespace {

void print_text_line(Console& con, const char* name, std::string_view text) {
    con_text(con, name);
    con_drawing_text(con, text);
    con_text(con, " \n");
}

// TR's text: the first value, the step and optionally "radial", between
// blanks.
bool ring_values(std::string_view text, RingValues& v) {
    std::vector<std::string_view> words = words_of(text);
    if (words.size() < 2 || words.size() > 3 || !leading_values(words, v)) return false;
    v.radial = words.size() == 3;
    return !v.radial || words[2] == "radial";
}

}  // namespace

std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    for (std::size_t at = 0;;) {
        std::string_view word = next_word(text, at);
        if (word.empty()) return words;
        words.push_back(word);
    }
}

bool decimal_value(std::string_view word, long double& value, int& decimals) {
    std::size_t at = word.size() > 0 && (word[0] == '+' || word[0] == '-') ? 1 : 0;
    int digits = 0, point = -1, last_nonzero = -1;
    for (std::size_t i = at; i < word.size(); ++i) {
        if (word[i] == '.' && point < 0) {
            point = static_cast<int>(i);
        } else if (word[i] >= '0' && word[i] <= '9') {
            ++digits;
            if (word[i] != '0') last_nonzero = static_cast<int>(i);
        } else {
            return false;
        }
    }
    if (digits == 0) return false;
    decimals = point >= 0 && last_nonzero > point ? last_nonzero - point : 0;
    value = std::strtold(std::string(word).c_str(), nullptr);
    return true;
}

bool leading_values(const std::vector<std::string_view>& words, RingValues& v) {
    int first_decimals = 0, step_decimals = 0;
    if (words.size() < 2 || !decimal_value(words[0], v.first, first_decimals) ||
        !decimal_value(words[1], v.step, step_decimals))
        return false;
    v.decimals = std::max(first_decimals, step_decimals);
    return true;
}

namespace {

// The k-th value as a label, or false when it needs more than MOST_LABEL
// characters. A value that rounds to zero shows no sign.
bool ring_label(const RingValues& v, std::int32_t k, std::string& label) {
    long double value = v.first + static_cast<long double>(k) * v.step;
    char text[MOST_LABEL + 2];
    int n = std::snprintf(text, sizeof text, "%.*Lf", v.decimals, value);
    if (n < 0 || static_cast<std::size_t>(n) > MOST_LABEL) return false;
    label = text;
    if (label[0] == '-' && label.find_first_not_of("-0.") == std::string::npos) label.erase(0, 1);
    return true;
}

}  // namespace

bool number_labels(const RingValues& v, std::int32_t count, Console& con, const char* command,
                   std::vector<std::string>& labels) {
    labels.assign(static_cast<std::size_t>(count), std::string());
    for (std::int32_t k = 0; k < count; ++k)
        if (!ring_label(v, k, labels[k])) {
            con_warn(con, std::string(command) + " ignored: a value needs more than " +
                              std::to_string(MOST_LABEL) + " characters");
            return false;
        }
    con_text(con, "  labels=");
    for (std::int32_t k = 0; k < count; ++k) {
        if (k > 0) con_text(con, " ");
        con_text(con, labels[k]);
    }
    con_text(con, " \n");
    return true;
}

void handle_tx(const DrawingRecord& rec, DrawState& st, Console& con) {
    if (!canvas_ready(st, con, "TX")) return;
    const Point* anchor = point_at(st, con, rec.i2);
    if (!anchor) return;
    Placement p{};
    if (!cap_scale(rec.r1, con, "TX", p.scale)) return;
    if (rec.text.empty()) {
        con_warn(con, "TX ignored: no text from column 62 on");
        return;
    }
    long double rad = radians(rec.r2);
    p.x = anchor->x;
    p.y = anchor->y;
    p.cos = cosl(rad);
    p.sin = sinl(rad);
    p.spacing = rec.r4;
    p.align = rec.r3;
    p.lift = 0;
    print_text_line(con, "  text=", rec.text);
    FigureJob job;
    job.kind = stroke_colour(rec);
    std::string unknown = add_label(rec.text, p, st.rate, half_width(rec.i4), job.strokes);
    if (!unknown.empty())
        con_warn(con, "TX: characters the font lacks are drawn as boxes (the first: \"" +
                          shown_bytes(unknown) + "\")");
    draw_or_warn(st, con, "TX", std::move(job));
}

void handle_tr(const DrawingRecord& rec, DrawState& st, Console& con) {
    if (!canvas_ready(st, con, "TR")) return;
    const Point* centre = point_at(st, con, rec.i2);
    if (!centre) return;
    if (rec.i3 < 1) {
        con_warn(con, "TR ignored: the number of labels i3 must be at least 1");
        return;
    }
    Placement p{};
    if (!cap_scale(rec.r4, con, "TR", p.scale)) return;
    RingValues values;
    if (!ring_values(rec.text, values)) {
        con_warn(con, "TR ignored: its text must be the first value and the step, then optionally radial");
        return;
    }
    std::vector<std::string> labels;
    if (!number_labels(values, rec.i3, con, "TR", labels)) return;
    p.spacing = 0;
    p.align = 0.5L;
    p.lift = static_cast<long double>(FONT_METRICS.cap_height) / 2;  // centred on half the cap height
    std::int32_t half = half_width(rec.i4);
    FigureJob job;
    job.kind = stroke_colour(rec);
    // Each angle is the one before plus the step (step_angle): labels at
    // the angles of a ring of ticks stand on its spokes exactly.
    double a = rec.r2;
    for (std::int32_t k = 0; k < rec.i3; ++k) {
        long double rad = radians(a);
        long double c = cosl(rad), s = sinl(rad);
        p.x = c * rec.r1 + centre->x;
        p.y = s * rec.r1 + centre->y;
        // Radial labels: the baseline runs clockwise along the tangent and
        // the tops point away from the centre.
        p.cos = values.radial ? s : 1;
        p.sin = values.radial ? -c : 0;
        add_label(labels[k], p, st.rate, half, job.strokes);  // digits, signs and points: all in the font
        a = step_angle(a, rec.r3);
    }
    draw_or_warn(st, con, "TR", std::move(job));
}

}  // namespace plix
