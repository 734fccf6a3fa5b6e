#pragma once
// Anti-aliased filling and stroking of polygons onto a TBitmap32: the rounded rectangles and
// outlines of the skinned buttons and labels. Shapes are filled with the non-zero winding
// rule; each pixel gets the share of its area the shape covers, exact across a scan line and
// sampled at kSubScanlines heights down it.
#include <vector>

#include "gfx/Bitmap32.h"

struct TFloatPoint {
  float X = 0, Y = 0;
};
struct TFloatRect {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
};
using TArrayOfFloatPoint = std::vector<TFloatPoint>;
using TPolyPolygon = std::vector<TArrayOfFloatPoint>;

constexpr int kSubScanlines = 16;

// Coverage (0..1) of every pixel of a width x height grid, row by row.
std::vector<float> PolygonCoverage(const TPolyPolygon& polygons, int width, int height);

// Fills the polygons in color; the colour's alpha is scaled by the coverage and blended in.
void FillPolyPolygon(TBitmap32& dst, const TPolyPolygon& polygons, TColor32 color);
void FillPolygon(TBitmap32& dst, const TArrayOfFloatPoint& polygon, TColor32 color);

// The outline of rect with rounded corners: the rectangle shrunk by radius on every side and
// grown back by radius with round joins. The radius is limited to half the shorter side.
TArrayOfFloatPoint RoundRectPolygon(const TFloatRect& rect, float radius);
// The same outline with only some corners rounded; the others keep their right angle.
struct TRoundedCorners {
  bool TopLeft = true, TopRight = true, BottomRight = true, BottomLeft = true;
};
TArrayOfFloatPoint RoundRectPolygon(const TFloatRect& rect, float radius, TRoundedCorners corners);

// The area a line of the given width covers along the points, with round joins and round ends;
// closed also joins the last point back to the first.
TPolyPolygon StrokeOutline(const TArrayOfFloatPoint& points, float width, bool closed);
void StrokePolyline(TBitmap32& dst, const TArrayOfFloatPoint& points, float width, TColor32 color, bool closed);
