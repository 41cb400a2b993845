// The six board colours stay apart for players with a colour vision deficiency: under simulated
// protanopia, deuteranopia and tritanopia (Machado, Oliveira and Fernandes 2009, severity 1.0,
// applied to linear RGB), every pair of the colours as the materials give them stays at least
// ΔE2000 10 apart. The colours are the spheres' material colours, which the lighting scales
// alike for every colour.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/view/looks.h"
#include "scene/assets.h"

namespace spindle::testing {
namespace {

using Rgb = std::array<double, 3>;
using Matrix = std::array<Rgb, 3>;

struct Lab {
  double L, a, b;
};

double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// Linear sRGB (D65) to CIELAB (D65 white).
Lab LabOf(Rgb rgb) {
  for (double& c : rgb) c = std::clamp(c, 0.0, 1.0);
  const double x = 0.4124564 * rgb[0] + 0.3575761 * rgb[1] + 0.1804375 * rgb[2];
  const double y = 0.2126729 * rgb[0] + 0.7151522 * rgb[1] + 0.0721750 * rgb[2];
  const double z = 0.0193339 * rgb[0] + 0.1191920 * rgb[1] + 0.9503041 * rgb[2];
  const auto f = [](double t) {
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
  };
  const double fx = f(x / 0.95047), fy = f(y), fz = f(z / 1.08883);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// CIEDE2000 (Sharma, Wu and Dalal 2005), with kL = kC = kH = 1.
double DeltaE2000(const Lab& p, const Lab& q) {
  constexpr double kPi = 3.14159265358979323846;
  const auto rad = [](double deg) { return deg * kPi / 180.0; };
  const auto deg = [](double r) { return r * 180.0 / kPi; };
  const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b), cMean = (c1 + c2) / 2.0;
  const double c7 = std::pow(cMean, 7.0);
  const double g = 0.5 * (1.0 - std::sqrt(c7 / (c7 + std::pow(25.0, 7.0))));
  const double a1 = (1.0 + g) * p.a, a2 = (1.0 + g) * q.a;
  const double cp1 = std::hypot(a1, p.b), cp2 = std::hypot(a2, q.b);
  const auto hue = [&](double b, double a) {
    if (b == 0.0 && a == 0.0) return 0.0;
    const double h = deg(std::atan2(b, a));
    return h < 0.0 ? h + 360.0 : h;
  };
  const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
  double dh = 0.0;
  if (cp1 * cp2 != 0.0) {
    dh = h2 - h1;
    if (dh > 180.0) dh -= 360.0;
    if (dh < -180.0) dh += 360.0;
  }
  const double dL = q.L - p.L, dC = cp2 - cp1;
  const double dH = 2.0 * std::sqrt(cp1 * cp2) * std::sin(rad(dh / 2.0));
  const double lMean = (p.L + q.L) / 2.0, cpMean = (cp1 + cp2) / 2.0;
  double hMean = h1 + h2;
  if (cp1 * cp2 != 0.0) {
    if (std::abs(h1 - h2) <= 180.0)
      hMean = (h1 + h2) / 2.0;
    else
      hMean = h1 + h2 < 360.0 ? (h1 + h2 + 360.0) / 2.0 : (h1 + h2 - 360.0) / 2.0;
  }
  const double t = 1.0 - 0.17 * std::cos(rad(hMean - 30.0)) + 0.24 * std::cos(rad(2.0 * hMean)) +
                   0.32 * std::cos(rad(3.0 * hMean + 6.0)) - 0.20 * std::cos(rad(4.0 * hMean - 63.0));
  const double dTheta = 30.0 * std::exp(-std::pow((hMean - 275.0) / 25.0, 2.0));
  const double cp7 = std::pow(cpMean, 7.0);
  const double rc = 2.0 * std::sqrt(cp7 / (cp7 + std::pow(25.0, 7.0)));
  const double sl =
      1.0 + 0.015 * (lMean - 50.0) * (lMean - 50.0) / std::sqrt(20.0 + (lMean - 50.0) * (lMean - 50.0));
  const double sc = 1.0 + 0.045 * cpMean, sh = 1.0 + 0.015 * cpMean * t;
  const double rt = -std::sin(rad(2.0 * dTheta)) * rc;
  return std::sqrt((dL / sl) * (dL / sl) + (dC / sc) * (dC / sc) + (dH / sh) * (dH / sh) +
                   rt * (dC / sc) * (dH / sh));
}

struct Vision {
  const char* name;
  Matrix m;
};
// Machado et al. 2009, severity 1.0: linear RGB to linear RGB.
constexpr std::array<Vision, 3> kDeficiencies = {{
    {"protanopia",
     {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia",
     {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia",
     {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}},
}};

// The colour as seen with `vision` (sRGB components in, CIELAB out).
Lab Seen(const Matrix& vision, const glm::vec4& srgb) {
  const Rgb linear = {Linear(srgb.r), Linear(srgb.g), Linear(srgb.b)};
  Rgb seen{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) seen[i] += vision[i][j] * linear[j];
  return LabOf(seen);
}

TEST(ColourDifferenceTest, DeltaE2000MatchesThePublishedTestPairs) {
  // Pairs from Sharma, Wu and Dalal's table of test data.
  struct Case {
    Lab p, q;
    double expected;
  };
  const Case cases[] = {
      {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
      {{50.0, -1.3802, -84.2814}, {50.0, 0.0, -82.7485}, 1.0000},
      {{50.0, 2.5, 0.0}, {50.0, 0.0, -2.5}, 4.3065},
      {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
      {{50.0, 2.5, 0.0}, {50.0, 3.1736, 0.5854}, 1.0000},
      {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
      {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(DeltaE2000(c.p, c.q), c.expected, 1e-4);
    EXPECT_NEAR(DeltaE2000(c.q, c.p), c.expected, 1e-4) << "either way round";
  }
}

TEST(ColourVisionTest, TheSixColoursStayApartUnderEveryColourVisionDeficiency) {
  const auto assets = scene::MakeSceneAssets();
  ASSERT_EQ(assets->materials.size(), static_cast<size_t>(kColorCount));
  double smallest = 1e9;
  std::string where;
  for (const Vision& v : kDeficiencies) {
    // A matrix that keeps white white: its rows each add up to one.
    for (const Rgb& row : v.m) ASSERT_NEAR(row[0] + row[1] + row[2], 1.0, 1e-5) << v.name;
    for (int i = 0; i < kColorCount; ++i)
      for (int j = i + 1; j < kColorCount; ++j) {
        const double d = DeltaE2000(Seen(v.m, assets->materials[static_cast<size_t>(i)]->color),
                                    Seen(v.m, assets->materials[static_cast<size_t>(j)]->color));
        const std::string pair = std::string(kColorTags[static_cast<size_t>(i)]) + " and " +
                                 kColorTags[static_cast<size_t>(j)] + " under " + v.name;
        EXPECT_GE(d, 10.0) << pair;
        if (d < smallest) {
          smallest = d;
          where = pair;
        }
      }
  }
  std::printf("the closest pair: %s, ΔE2000 %.2f\n", where.c_str(), smallest);
}

}  // namespace
}  // namespace spindle::testing
