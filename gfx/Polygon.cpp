// Anti-aliased polygon filling and stroking, rounded rectangles among them.
#include "gfx/Polygon.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Arcs are flattened so that no chord strays further than this from the true circle.
constexpr float kFlatteningTolerance = 0.05f;

// The endpoints are stored with y0 < y1 whichever way the polygon ran, and dir keeps that way for
// the winding count. Horizontal edges are never stored.
struct Edge {
  float x0, y0, x1, y1;
  int dir;  // +1 downwards, -1 upwards
};

struct Crossing {
  float x;
  int dir;
};

// This returns the number of chords whose sagitta stays within the tolerance. For example, radius
// 10 gives a step of about 0.2 rad, so 32 chords for a full circle.
int ArcSegments(float radius, float angle) {
  if (radius <= kFlatteningTolerance) return 1;
  const float step = 2.0f * std::acos(1.0f - kFlatteningTolerance / radius);
  return std::max(2, int(std::ceil(angle / step)));
}

// Appends the arc around (cx, cy) from angle a0 to a1 (radians, y pointing down).
void AppendArc(TArrayOfFloatPoint& out, float cx, float cy, float r, float a0, float a1) {
  // This appends n + 1 points, including both ends of the arc.
  const int n = ArcSegments(r, std::fabs(a1 - a0));
  for (int i = 0; i <= n; ++i) {
    const float a = a0 + (a1 - a0) * float(i) / float(n);
    out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
}

// This is the shoelace sum. With y pointing down, a positive value means clockwise on screen.
double SignedArea(const TArrayOfFloatPoint& p) {
  double area = 0;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
    area += double(p[j].X) * p[i].Y - double(p[i].X) * p[j].Y;
  return area / 2;
}

// Every contour of a stroke turns the same way, so that overlapping pieces add up under the
// non-zero rule instead of cancelling.
void OrientPositive(TArrayOfFloatPoint& p) {
  if (p.size() >= 3 && SignedArea(p) < 0) std::reverse(p.begin(), p.end());
}

TArrayOfFloatPoint Circle(TFloatPoint c, float r) {
  TArrayOfFloatPoint out;
  AppendArc(out, c.X, c.Y, r, 0.0f, 2.0f * std::numbers::pi_v<float>);
  // A radius at or below the tolerance leaves a single point, which PolygonCoverage skips.
  out.pop_back();  // the closing point repeats the first
  return out;
}

}  // namespace

// The result is width * height coverages in row-major order, each 0..1, under the non-zero winding
// rule. Each pixel row is sampled on kSubScanlines lines, and each sample line adds share to the
// pixels it covers.
std::vector<float> PolygonCoverage(const TPolyPolygon& polygons, int width, int height) {
  std::vector<float> coverage(std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0)), 0.0f);
  if (width <= 0 || height <= 0) return coverage;
  std::vector<Edge> edges;
  float top = float(height), bottom = 0;
  for (const TArrayOfFloatPoint& poly : polygons) {
    if (poly.size() < 3) continue;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
      const TFloatPoint a = poly[j], b = poly[i];
      if (a.Y == b.Y) continue;
      edges.push_back(a.Y < b.Y ? Edge{a.X, a.Y, b.X, b.Y, 1} : Edge{b.X, b.Y, a.X, a.Y, -1});
      top = std::min(top, std::min(a.Y, b.Y));
      bottom = std::max(bottom, std::max(a.Y, b.Y));
    }
  }
  if (edges.empty()) return coverage;
  // Sorting by top lets the scan below stop at the first edge starting below the sample line.
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });

  const int yFirst = std::max(0, int(std::floor(top)));
  const int yLast = std::min(height, int(std::ceil(bottom)));
  const float share = 1.0f / kSubScanlines;
  // Per row: the partial pixels at span ends, and a running difference for the pixels between.
  std::vector<float> acc(std::size_t(width) + 2);
  std::vector<float> run(std::size_t(width) + 2);
  std::vector<Crossing> crossings;
  for (int y = yFirst; y < yLast; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    std::fill(run.begin(), run.end(), 0.0f);
    for (int s = 0; s < kSubScanlines; ++s) {
      const float sy = float(y) + (float(s) + 0.5f) * share;
      crossings.clear();
      for (const Edge& e : edges) {
        // Edges are half-open, [y0, y1), so a shared vertex is counted once.
        if (e.y0 > sy) break;
        if (sy >= e.y1) continue;
        crossings.push_back({e.x0 + (sy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
      }
      std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
      int winding = 0;
      // Each span runs between a crossing and the next one, and is filled while the winding after
      // the first crossing is non-zero.
      for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
        winding += crossings[i].dir;
        if (winding == 0) continue;
        const float xa = std::clamp(crossings[i].x, 0.0f, float(width));
        const float xb = std::clamp(crossings[i + 1].x, 0.0f, float(width));
        if (xb <= xa) continue;
        // For example, xa=2.25 and xb=5.5 add 0.75*share to acc[2], start a full run at 3 that
        // ends before 5, and add 0.5*share to acc[5].
        const int ia = int(xa), ib = int(xb);
        if (ia == ib) {
          acc[std::size_t(ia)] += (xb - xa) * share;
          continue;
        }
        acc[std::size_t(ia)] += (float(ia + 1) - xa) * share;
        run[std::size_t(ia + 1)] += share;
        run[std::size_t(ib)] -= share;
        // When xb reaches the right edge, ib equals width and only the run entry is touched. The
        // two spare slots keep that entry in range.
        if (ib < width) acc[std::size_t(ib)] += (xb - float(ib)) * share;
      }
    }
    float full = 0;
    float* out = coverage.data() + std::size_t(y) * std::size_t(width);
    for (int x = 0; x < width; ++x) {
      full += run[std::size_t(x)];
      // Overlapping spans can add up past 1, hence the clamp.
      out[x] = std::min(1.0f, std::max(0.0f, full + acc[std::size_t(x)]));
    }
  }
  return coverage;
}

void FillPolyPolygon(TBitmap32& dst, const TPolyPolygon& polygons, TColor32 color) {
  const std::vector<float> coverage = PolygonCoverage(polygons, dst.Width(), dst.Height());
  const float alpha = float(AlphaOf(color));
  TColor32* px = dst.Bits();
  for (std::size_t i = 0; i < coverage.size(); ++i) {
    if (coverage[i] <= 0.0f) continue;
    // The colour's alpha is scaled by coverage, and pixels where it rounds to zero are left alone.
    const auto a = std::uint8_t(std::lround(alpha * coverage[i]));
    if (a != 0) px[i] = BlendPixel(WithAlpha(color, a), px[i], cmBlend);
  }
  // dst.Changed() is called once for the whole fill, after every pixel is written.
  dst.Changed();
}

void FillPolygon(TBitmap32& dst, const TArrayOfFloatPoint& polygon, TColor32 color) {
  FillPolyPolygon(dst, TPolyPolygon{polygon}, color);
}

TArrayOfFloatPoint RoundRectPolygon(const TFloatRect& rect, float radius) {
  return RoundRectPolygon(rect, radius, TRoundedCorners{});
}

// The corners are visited top-right, bottom-right, bottom-left, then top-left; an arc from -pi/2
// to 0 runs from the top edge to the right edge with y down.
TArrayOfFloatPoint RoundRectPolygon(const TFloatRect& rect, float radius, TRoundedCorners corners) {
  const float w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
  if (w <= 0 || h <= 0) return {};
  // The radius is clamped to half the shorter side, so opposite arcs can meet but never cross.
  const float r = std::clamp(radius, 0.0f, std::min(w, h) / 2);
  if (r <= 0) return {{rect.Left, rect.Top}, {rect.Right, rect.Top}, {rect.Right, rect.Bottom}, {rect.Left, rect.Bottom}};
  const float pi = std::numbers::pi_v<float>;
  const float l = rect.Left + r, t = rect.Top + r, rr = rect.Right - r, b = rect.Bottom - r;
  TArrayOfFloatPoint out;
  // A square corner contributes just the rectangle's corner point.
  auto corner = [&](bool round, float cx, float cy, float a0, float a1, float x, float y) {
    if (round) AppendArc(out, cx, cy, r, a0, a1);
    else out.push_back({x, y});
  };
  corner(corners.TopRight, rr, t, -pi / 2, 0, rect.Right, rect.Top);
  corner(corners.BottomRight, rr, b, 0, pi / 2, rect.Right, rect.Bottom);
  corner(corners.BottomLeft, l, b, pi / 2, pi, rect.Left, rect.Bottom);
  corner(corners.TopLeft, l, t, pi, 3 * pi / 2, rect.Left, rect.Top);
  return out;
}

// Every piece is a separate contour that FillPolyPolygon unions under non-zero winding.
TPolyPolygon StrokeOutline(const TArrayOfFloatPoint& points, float width, bool closed) {
  TPolyPolygon out;
  if (points.empty() || width <= 0) return out;
  const float half = width / 2;
  const std::size_t n = points.size();
  // An open line of n points has n - 1 segments, and a closed one adds the segment back to the
  // start. A single point yields only a disc.
  const std::size_t segments = closed ? n : n - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    const TFloatPoint a = points[i], b = points[(i + 1) % n];
    const float dx = b.X - a.X, dy = b.Y - a.Y, len = std::hypot(dx, dy);
    // A zero-length segment has no direction for its normal. The point's disc still covers it.
    if (len <= 0) continue;
    // The unit normal (-dy, dx) is scaled to half the width, so the quad is exactly width wide.
    const float nx = -dy / len * half, ny = dx / len * half;
    TArrayOfFloatPoint quad = {{a.X + nx, a.Y + ny}, {b.X + nx, b.Y + ny}, {b.X - nx, b.Y - ny}, {a.X - nx, a.Y - ny}};
    OrientPositive(quad);
    out.push_back(std::move(quad));
  }
  // Round joins and ends: a disc at every point.
  for (const TFloatPoint& p : points) {
    TArrayOfFloatPoint disc = Circle(p, half);
    OrientPositive(disc);
    out.push_back(std::move(disc));
  }
  return out;
}

void StrokePolyline(TBitmap32& dst, const TArrayOfFloatPoint& points, float width, TColor32 color, bool closed) {
  FillPolyPolygon(dst, StrokeOutline(points, width, closed), color);
}
