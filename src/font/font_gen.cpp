// Build-time tool: reads the Hershey Roman simplex font (rowmans.jhf) with
// libhersheyfont and writes the C++ table of its glyphs that plix compiles
// in. The library is GPL and runs only here, at build time; plix itself
// links nothing of it.
//
//   plix_font_gen ROWMANS_JHF OUTPUT_CPP
//
// The library gives x from the left edge of each glyph's cell and y up from
// the baseline, the units the table keeps.
#include <cstdio>
#include <string>

extern "C" {
#include <hersheyfont.h>
}

namespace {

constexpr int FIRST = 32, LAST = 126;  // printable ASCII, the font's characters
// The font's 96th glyph, beyond ASCII: Hershey's simplex degree sign, a
// circle at the top of the cap height.
constexpr unsigned DEGREE_GLYPH = 718;
constexpr int DEGREE_CODE = 0xB0;

bool fits_int8(int v) { return v >= -128 && v <= 127; }

// Every coordinate and count fits the table's types, or the font is not the
// one this table was made for.
bool glyph_fits(const hershey_glyph& g) {
    if (!fits_int8(g.width) || g.npaths > 255) return false;
    int paths = 0;
    for (const hershey_path* p = g.paths; p; p = p->next, ++paths) {
        if (p->nverts > 255) return false;
        for (int i = 0; i < p->nverts; ++i)
            if (!fits_int8(p->verts[i].x) || !fits_int8(p->verts[i].y)) return false;
    }
    return paths == g.npaths;
}

const hershey_glyph* glyph_numbered(const hershey_font& f, unsigned number) {
    for (const hershey_glyph& g : f.glyphs)
        if (g.glyphnum == number) return &g;
    return nullptr;
}

struct Bounds {
    int min_x = 127, max_x = -128, min_y = 127, max_y = -128;
    bool inked = false;
};

Bounds vertex_bounds(const hershey_glyph& g) {
    Bounds b;
    for (const hershey_path* p = g.paths; p; p = p->next)
        for (int i = 0; i < p->nverts; ++i) {
            const hershey_vertex& v = p->verts[i];
            b.min_x = v.x < b.min_x ? v.x : b.min_x;
            b.max_x = v.x > b.max_x ? v.x : b.max_x;
            b.min_y = v.y < b.min_y ? v.y : b.min_y;
            b.max_y = v.y > b.max_y ? v.y : b.max_y;
            b.inked = true;
        }
    return b;
}

// One glyph's vertices, one line of the vertex array, ending with the
// character's code.
void write_vertices(std::FILE* file, const hershey_glyph& g, int code) {
    std::fprintf(file, "   ");
    for (const hershey_path* p = g.paths; p; p = p->next)
        for (int i = 0; i < p->nverts; ++i)
            std::fprintf(file, " {%d, %d},", p->verts[i].x, p->verts[i].y);
    std::fprintf(file, "  // %d\n", code);
}

// One glyph's strokes, one line of the stroke array; `vertex` and `stroke`
// count what the arrays hold so far.
void write_strokes(std::FILE* file, const hershey_glyph& g, int code, int& vertex, int& stroke) {
    std::fprintf(file, "   ");
    for (const hershey_path* p = g.paths; p; p = p->next) {
        std::fprintf(file, " {VERTICES + %d, %d},", vertex, p->nverts);
        vertex += p->nverts;
        ++stroke;
    }
    std::fprintf(file, "  // %d\n", code);
}

// The Glyph entry of a glyph whose strokes begin at `first_stroke`.
void write_glyph(std::FILE* file, const hershey_glyph& g, int first_stroke) {
    Bounds b = vertex_bounds(g);
    std::fprintf(file, "{STROKES + %d, %d, %d, %d, %d}", first_stroke, g.npaths, g.width,
                 b.inked ? b.min_x : 0, b.inked ? g.width - b.max_x : 0);
}

// `glyphs` holds the printable ASCII glyphs in order and then the degree
// sign; the metrics come from the capital H.
bool write_table(std::FILE* file, const hershey_glyph* const glyphs[], int count,
                 const hershey_glyph& capital) {
    int codes[LAST - FIRST + 2];
    for (int i = 0; i < count; ++i) codes[i] = i < count - 1 ? FIRST + i : DEGREE_CODE;
    std::fprintf(file,
                 "// Generated at build time by plix_font_gen from the Hershey font rowmans.jhf\n"
                 "// (public domain): do not edit.\n"
                 "#include \"font/table.hpp\"\n\nnamespace plix {\n\nnamespace {\n\n"
                 "constexpr FontVertex VERTICES[] = {\n");
    for (int i = 0; i < count; ++i) write_vertices(file, *glyphs[i], codes[i]);
    std::fprintf(file, "};\n\nconstexpr FontStroke STROKES[] = {\n");
    int vertex = 0, stroke = 0, first_stroke[LAST - FIRST + 2];
    for (int i = 0; i < count; ++i) {
        first_stroke[i] = stroke;
        write_strokes(file, *glyphs[i], codes[i], vertex, stroke);
    }
    Bounds h = vertex_bounds(capital);
    std::fprintf(file, "};\n\n}  // namespace\n\nconst FontMetrics FONT_METRICS = {%d, %d};\n\n",
                 h.max_y, h.min_y);
    std::fprintf(file, "const Glyph FONT_ASCII[FONT_LAST - FONT_FIRST + 1] = {\n");
    for (int i = 0; i < count - 1; ++i) {
        std::fprintf(file, "    ");
        write_glyph(file, *glyphs[i], first_stroke[i]);
        std::fprintf(file, ",  // %d\n", FIRST + i);
    }
    std::fprintf(file, "};\n\nconst Glyph FONT_DEGREE = ");
    write_glyph(file, *glyphs[count - 1], first_stroke[count - 1]);
    std::fprintf(file, ";\n\n}  // namespace plix\n");
    return std::ferror(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: plix_font_gen ROWMANS_JHF OUTPUT_CPP\n");
        return 2;
    }
    hershey_font* font = hershey_jhf_font_load(argv[1]);
    if (!font) {
        std::perror(argv[1]);
        return 1;
    }
    // The printable ASCII glyphs in order, then the degree sign.
    const hershey_glyph* glyphs[LAST - FIRST + 2];
    int count = 0;
    for (int c = FIRST; c <= LAST; ++c) glyphs[count++] = hershey_font_glyph(font, c);
    glyphs[count++] = glyph_numbered(*font, DEGREE_GLYPH);
    for (int i = 0; i < count; ++i)
        if (!glyphs[i] || glyphs[i]->width == 0 || !glyph_fits(*glyphs[i])) {
            std::fprintf(stderr, "%s: not the Roman simplex font: glyph %d missing or too large\n",
                         argv[1], i < count - 1 ? FIRST + i : static_cast<int>(DEGREE_GLYPH));
            hershey_font_free(font);
            return 1;
        }
    // Written beside the output and renamed over it whole, so a failed run
    // leaves no half table for the next build to compile.
    std::string scratch = std::string(argv[2]) + ".tmp";
    std::FILE* file = std::fopen(scratch.c_str(), "w");
    bool ok = file && write_table(file, glyphs, count, *hershey_font_glyph(font, 'H'));
    ok = file && std::fclose(file) == 0 && ok;
    ok = ok && std::rename(scratch.c_str(), argv[2]) == 0;
    hershey_font_free(font);
    if (!ok) {
        std::perror(argv[2]);
        std::remove(scratch.c_str());
        return 1;
    }
    return 0;
}
