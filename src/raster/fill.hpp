// Filled figures: discs, annuli and sectors, and polygons.
//
// A filled figure takes each pixel whose test point lies inside it, and no
// other; the test of one pixel never depends on another, so the figure is
// the same drawn whole, stripe by stripe or by the plain loop.
//
// A disc's test point is the middle of the pixel, where a circle's samples
// land: a position v truncates to pixel trunc(v), so (x + 0.5, y + 0.5).
// Pixel (x, y) lies inside when, in pixels and extended precision,
//     d2 = ((x + 0.5) - cx)^2 + ((y + 0.5) - cy)^2,   inner2 <= d2 < outer2,
// and, for a sector, the direction (vx, vy) = ((x + 0.5) - cx, (y + 0.5) - cy)
// lies from the start angle (included) to the end angle (left out). The
// bounds are half open, so a disc of outer radius r and an annulus of inner
// radius r tile, as two sectors meeting at an angle do.
//
// A polygon's test point is the pixel itself, where a stroke's samples land
// (a stroke adds 0.49 before truncating), and its vertices are the pixels
// an LI between them takes, so an LI along an edge straddles the fill's
// boundary. Pixel (x, y) lies inside when its winding number is not zero
// (or is odd), counting edge a -> b
//     +1 when ya <= y < yb and c > 0,   -1 when yb <= y < ya and c < 0,
//     c = (xb - xa) * (y - ya) - (x - xa) * (yb - ya)   (extended precision).
// A pixel on an edge (c = 0) goes with the pixels to its right, so two
// polygons sharing an edge tile.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/canvas.hpp"

namespace plix {

struct Disc {
    long double cx, cy;          // centre, pixels
    long double outer2, inner2;  // squared radii, pixels; inner2 0 for a whole disc
    bool sector;                 // else every direction
    bool wide;                   // a sector of more than half a turn
    long double u0x, u0y;        // direction of the start angle
    long double u1x, u1y;        // ... and of the end angle
    Colour colour;
};

struct PixelPoint {
    std::int32_t x, y;
};

struct Polygon {
    std::vector<PixelPoint> vertices;  // in order; the last joins the first
    bool even_odd;                     // else nonzero winding
    Colour colour;
};

// Whether a pixel lies inside: the rules above, pixel by pixel.
bool disc_takes(const Disc& d, std::int32_t x, std::int32_t y);
bool polygon_takes(const Polygon& p, std::int32_t x, std::int32_t y);

// The pixels each figure can take: its box, a pixel wider each way.
Area disc_reach(const Disc& d);
Area polygon_reach(const Polygon& p);

// The figure where it falls in `area`, row by row: in each row the pixels
// where its test can change are found by search, and the runs between them
// are set whole.
void fill_disc_in(const Disc& d, Canvas& c, Area area);
void fill_polygon_in(const Polygon& p, Canvas& c, Area area);

// Every pixel of the figure's reach on the canvas tested one after
// another: the reference the fills above are checked against.
void fill_disc_plain(const Disc& d, Canvas& c);
void fill_polygon_plain(const Polygon& p, Canvas& c);

}  // namespace plix
