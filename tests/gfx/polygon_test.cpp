#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "gfx/Polygon.h"

namespace {

// The slow reference: point samples on a fine grid, each tested against every edge with the
// non-zero winding rule.
std::vector<float> ReferenceCoverage(const TPolyPolygon& polys, int w, int h, int grid) {
  struct Line {
    double x0, y0, x1, y1;
  };
  std::vector<Line> lines;
  for (const auto& p : polys)
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) lines.push_back({p[j].X, p[j].Y, p[i].X, p[i].Y});
  std::vector<float> out(std::size_t(w) * h);
  std::vector<int> winding(std::size_t(w) * grid);
  for (int y = 0; y < h; ++y)
    for (int sy = 0; sy < grid; ++sy) {
      // Each edge crossing this sample line flips the winding of every sample to its left.
      const double py = y + (sy + 0.5) / grid;
      std::fill(winding.begin(), winding.end(), 0);
      for (const Line& l : lines) {
        if ((l.y0 <= py) == (l.y1 <= py)) continue;
        const double cx = l.x0 + (py - l.y0) * (l.x1 - l.x0) / (l.y1 - l.y0);
        const int dir = l.y1 > l.y0 ? 1 : -1;
        for (std::size_t k = 0; k < winding.size() && (double(k) + 0.5) / grid < cx; ++k) winding[k] += dir;
      }
      for (std::size_t k = 0; k < winding.size(); ++k)
        if (winding[k] != 0) out[std::size_t(y) * w + k / grid] += 1.0f / float(grid * grid);
    }
  return out;
}

void ExpectNearReference(const TPolyPolygon& polys, int w, int h, const std::string& what) {
  const std::vector<float> fast = PolygonCoverage(polys, w, h);
  const std::vector<float> ref = ReferenceCoverage(polys, w, h, 24);
  double worst = 0, total = 0;
  for (std::size_t i = 0; i < fast.size(); ++i) {
    const double d = std::fabs(fast[i] - ref[i]);
    worst = std::max(worst, d);
    total += d;
  }
  // Both sample the height at a finite number of lines: a nearly horizontal edge can be off by
  // about one sub-line in either.
  EXPECT_LT(worst, 0.11) << what;
  EXPECT_LT(total / double(fast.size()), 0.01) << what;
}

}  // namespace

TEST(AntiAliasing, RoundedRectanglesMatchTheSupersampledReference) {
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<float> pos(0.0f, 6.0f), size(4.0f, 30.0f), radius(0.0f, 16.0f);
  for (int i = 0; i < 12; ++i) {
    const float l = pos(rng), t = pos(rng);
    const TFloatRect r{l, t, l + size(rng), t + size(rng)};
    const float rad = radius(rng);
    ExpectNearReference({RoundRectPolygon(r, rad)}, 40, 40, "round rect " + std::to_string(i));
  }
}

TEST(AntiAliasing, StrokedOutlineMatchesTheReference) {
  // The button border: a rounded outline stroked at a fractional width; its overlapping pieces
  // must not add up to more than full coverage.
  const TArrayOfFloatPoint outline = RoundRectPolygon({0.2f, 0.2f, 36.8f, 20.8f}, 10);
  ExpectNearReference(StrokeOutline(outline, 1.35f, true), 38, 22, "outline");
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> p(1.0f, 30.0f);
  TArrayOfFloatPoint zigzag;
  for (int i = 0; i < 6; ++i) zigzag.push_back({p(rng), p(rng)});
  ExpectNearReference(StrokeOutline(zigzag, 2.5f, false), 32, 32, "zigzag");
}

TEST(AntiAliasing, AreaOfAPillIsExact) {
  // 217 x 45 with radius 22: the BtInst shape. Area = w*h - (4 - pi) r^2 (up to the chords).
  const std::vector<float> c = PolygonCoverage({RoundRectPolygon({0, 0, 217, 45}, 22)}, 217, 45);
  double area = 0;
  for (float v : c) area += v;
  const double expect = 217.0 * 45 - (4 - std::numbers::pi) * 22 * 22;
  // The arcs are chords no further than 0.05 px from the circle: they lose about 2/3 of that
  // along the arc length (2 pi r), some 4.6 px here.
  EXPECT_NEAR(area, expect - 4.6, 1.0);
  EXPECT_FLOAT_EQ(c[22 * 217 + 108], 1.0f);  // centre
  EXPECT_FLOAT_EQ(c[0], 0.0f);               // corner outside the arc
  EXPECT_GT(c[22 * 217 + 0], 0.9f);          // left end of the middle row
}

TEST(AntiAliasing, FillBlendsByCoverage) {
  TBitmap32 b(4, 1);
  b.Clear(0xFF000000);
  // A rectangle covering pixel 1 fully and half of pixel 2.
  FillPolygon(b, {{1, -1}, {2.5f, -1}, {2.5f, 2}, {1, 2}}, 0xFFFFFFFF);
  EXPECT_EQ(b.Pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(b.Pixel(1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(b.Pixel(2, 0), 0xFF808080u);
  EXPECT_EQ(b.Pixel(3, 0), 0xFF000000u);
}
