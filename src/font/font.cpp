// Characters of a label's text to glyphs.
#include "font/font.hpp"

#include "font/table.hpp"

namespace plix {

namespace {

// As wide as a digit's ink and as tall as the lower case, drawn as one
// closed stroke.
constexpr FontVertex BOX_VERTICES[] = {{4, 0}, {16, 0}, {16, 14}, {4, 14}, {4, 0}};
constexpr FontStroke BOX_STROKES[] = {{BOX_VERTICES, 5}};

constexpr unsigned char DEGREE_LEAD = 0xC2, DEGREE_TRAIL = 0xB0;  // U+00B0 in UTF-8

bool continues_utf8(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

const Glyph FONT_BOX = {BOX_STROKES, 1, 20, 4, 4};

TextChar text_char(const char* text, std::size_t size) {
    unsigned char first = static_cast<unsigned char>(text[0]);
    if (first < 0x80) {
        if (first >= FONT_FIRST && first <= FONT_LAST) return {&FONT_ASCII[first - FONT_FIRST], 1};
        return {nullptr, 1};
    }
    if (first == DEGREE_LEAD && size > 1 && static_cast<unsigned char>(text[1]) == DEGREE_TRAIL)
        return {&FONT_DEGREE, 2};
    std::size_t bytes = 1;
    while (bytes < 4 && bytes < size && continues_utf8(static_cast<unsigned char>(text[bytes])))
        ++bytes;
    return {nullptr, bytes};
}

}  // namespace plix
