// Classical scaling of feature vectors onto the 1024-unit map, against a
// double-precision reference, and the cases the single-precision pipeline
// has to survive: few presets, identical sounds, degenerate spreads.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Eigenvalues>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "plugin/model/ParameterIds.h"
#include "soundmap/LibrarySoundMapSupport.h"
#include "soundmap/ScalerEngine.h"
#include "tests/soundmap/MapSpan.h"
#include "tests/support/GeneratedLibrary.h"
#include "tests/support/TestDataFolder.h"

namespace lumo::soundmap {
namespace {

using lumo::testing::GeneratedLibrary;

MapPoints scale(const FeatureList& features) {
  MapPoints points;
  CMDSScalerEngine().run(points, features);
  return points;
}

// Classical scaling by the full decomposition of the n x n double-centred
// matrix, in double precision, with the engine's rule for eigenvalues that
// carry no spread and its stretch to the map.
MapPoints reference(const FeatureList& features) {
  const auto n = Eigen::Index(features.size());
  Eigen::MatrixXd d2(n, n);
  for (Eigen::Index i = 0; i < n; ++i)
    for (Eigen::Index k = 0; k < n; ++k) {
      double sum = 0.0;
      for (std::size_t e = 0; e < features[0].size(); ++e) {
        const double diff = double(features[std::size_t(i)][e]) - double(features[std::size_t(k)][e]);
        sum += diff * diff;
      }
      d2(i, k) = sum;
    }
  const Eigen::MatrixXd centring = Eigen::MatrixXd::Identity(n, n) - Eigen::MatrixXd::Constant(n, n, 1.0 / double(n));
  const Eigen::MatrixXd b = -0.5 * centring * d2 * centring;
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(b);
  const double largest = solver.eigenvalues()(n - 1);
  MapPoints points(static_cast<std::size_t>(n));
  for (int axis = 0; axis < std::min<int>(2, int(n)); ++axis) {
    const double value = solver.eigenvalues()(n - 1 - axis);
    if (!eigenvalueCarriesSpread(value, largest, std::size_t(n))) continue;
    const Eigen::VectorXd v = solver.eigenvectors().col(n - 1 - axis) * std::sqrt(value);
    for (Eigen::Index i = 0; i < n; ++i) (axis == 0 ? points[std::size_t(i)].x : points[std::size_t(i)].y) = float(v(i));
  }
  CBasicScalerEngine().normalizePoints(points);
  return points;
}

FeatureList randomFeatures(int n, int length, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(0.0f, 70.0f);
  FeatureList features(static_cast<std::size_t>(n), FeatureVector(static_cast<std::size_t>(length)));
  for (auto& f : features)
    for (auto& e : f) e = value(random);
  return features;
}

// The largest distance on one axis between two point lists, allowing the
// axis to be mirrored (the sign of an eigenvector is arbitrary).
float axisError(const MapPoints& a, const MapPoints& b, float MapPoint::*axis) {
  float same = 0.0f, mirrored = 0.0f;
  for (std::size_t i = 0; i < a.size(); ++i) {
    same = std::max(same, std::fabs(a[i].*axis - b[i].*axis));
    mirrored = std::max(mirrored, std::fabs(a[i].*axis - (1023.0f - b[i].*axis)));
  }
  return std::min(same, mirrored);
}

TEST(ScalerEngineTest, MatchesADoublePrecisionReferenceUpToSign) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    const FeatureList features = randomFeatures(40, 191, seed);
    const MapPoints points = scale(features);
    const MapPoints expected = reference(features);
    ASSERT_EQ(points.size(), features.size());
    EXPECT_LT(axisError(points, expected, &MapPoint::x), 0.5f) << seed;
    EXPECT_LT(axisError(points, expected, &MapPoint::y), 0.5f) << seed;
  }
}

// The feature vectors a map build reads from the library `write` lays out.
FeatureList featuresOf(const std::function<void(GeneratedLibrary&)>& write) {
  lumo::testing::TestDataFolder data;
  GeneratedLibrary library;
  write(library);
  LibrarySoundMapSupport support;
  PresetMapEntries entries;
  FeatureList features;
  buildPresetFeatures(entries, support, features);
  return features;
}

// One bank of pads that differ in cutoff, emphasis and decay only.
void writeOneFamily(GeneratedLibrary& library, int presets, bool identical) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> jitter(-0.1f, 0.1f);
  library.addBank(0, "Pads", {"Pads"});
  for (int p = 0; p < presets; ++p) {
    const float d = identical ? 0.0f : 1.0f;
    library.addPreset(0, 0, p, "Pad" + std::to_string(p),
                      library.sound({{lumo::plugin::CUT_OFF, 0.5f + d * jitter(random)},
                                     {lumo::plugin::EMPHASIS, 0.3f + d * jitter(random)},
                                     {lumo::plugin::TEMPS_DECAY_VCA, 0.6f + d * jitter(random)}}));
  }
}

// The engine places presets from the features' covariance; the full
// decomposition of the n x n matrix, in double precision and in the single
// precision of the engine's own pipeline, must give the same points (each
// axis possibly mirrored), on libraries as the map's walk reads them.
TEST(ScalerEngineTest, PlacesLibrariesWhereTheFullDecompositionDoes) {
  struct Case {
    const char* what;
    std::function<void(GeneratedLibrary&)> write;
  };
  const Case cases[] = {
      {"three families", [](GeneratedLibrary& l) { l.addThreeFamilies(300); }},
      {"random sounds", [](GeneratedLibrary& l) { l.addRandomPresets(150); }},
      {"one family", [](GeneratedLibrary& l) { writeOneFamily(l, 120, false); }},
      {"identical presets", [](GeneratedLibrary& l) { writeOneFamily(l, 20, true); }},
      {"two presets", [](GeneratedLibrary& l) { writeOneFamily(l, 2, false); }},
  };
  for (const Case& c : cases) {
    const FeatureList features = featuresOf(c.write);
    const MapPoints points = scale(features);
    const MapPoints full = reference(features);
    MapPoints pipeline;
    CMDSScalerEngine().runPipeline(pipeline, features);
    ASSERT_EQ(points.size(), features.size()) << c.what;
    for (auto axis : {&MapPoint::x, &MapPoint::y}) {
      // A few steps of float rounding at 1023 (one step is 6e-5).
      EXPECT_LT(axisError(points, full, axis), 2e-3f) << c.what;
      // The single-precision pipeline rounds n x n sums of squares.
      EXPECT_LT(axisError(points, pipeline, axis), 0.05f) << c.what;
    }
  }
  // What the degenerate libraries come to: alike sounds on the centre, two
  // sounds on the ends of the x axis.
  for (const MapPoint& p : scale(featuresOf([](GeneratedLibrary& l) { writeOneFamily(l, 20, true); }))) {
    EXPECT_EQ(p.x, kMapCentre);
    EXPECT_EQ(p.y, kMapCentre);
  }
  const MapPoints two = scale(featuresOf([](GeneratedLibrary& l) { writeOneFamily(l, 2, false); }));
  EXPECT_EQ(std::min(two[0].x, two[1].x), 0.0f);
  EXPECT_EQ(std::max(two[0].x, two[1].x), kMapLargestCoordinate);
  EXPECT_EQ(two[0].y, kMapCentre);
  EXPECT_EQ(two[1].y, kMapCentre);
}

TEST(ScalerEngineTest, PointsSpanTheMapOnBothAxes) {
  const MapPoints points = scale(randomFeatures(12, 20, 9));
  const lumo::testing::MapSpan span = lumo::testing::spanOf(points);
  EXPECT_EQ(span.lowX, 0.0f);
  EXPECT_EQ(span.lowY, 0.0f);
  EXPECT_FLOAT_EQ(span.highX, 1023.0f);
  EXPECT_FLOAT_EQ(span.highY, 1023.0f);
}

TEST(ScalerEngineTest, FewOrAlikePresetsLandOnTheMap) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float huge = std::numeric_limits<float>::max();
  struct Case {
    const char* what;
    FeatureList features;
    MapPoints expected;  // x or y of 511.5 is the centre; -1 means "0 or 1023"
  };
  const Case cases[] = {
      {"no preset", {}, {}},
      {"one preset", {{1.0f, 2.0f}}, {{511.5f, 511.5f}}},
      {"two presets", {{0.0f, 0.0f}, {3.0f, 4.0f}}, {{-1, 511.5f}, {-1, 511.5f}}},
      {"identical presets", {{5.0f, 1.0f}, {5.0f, 1.0f}, {5.0f, 1.0f}}, {{511.5f, 511.5f}, {511.5f, 511.5f}, {511.5f, 511.5f}}},
      {"three on a line", {{0.0f}, {1.0f}, {2.0f}}, {{-1, 511.5f}, {511.5f, 511.5f}, {-1, 511.5f}}},
      {"not a number", {{nan, 0.0f}, {1.0f, 0.0f}, {2.0f, 1.0f}}, {{511.5f, 511.5f}, {511.5f, 511.5f}, {511.5f, 511.5f}}},
      {"overflowing", {{huge, 0.0f}, {-huge, 0.0f}, {0.0f, 1.0f}}, {{511.5f, 511.5f}, {511.5f, 511.5f}, {511.5f, 511.5f}}},
  };
  for (const Case& c : cases) {
    const MapPoints points = scale(c.features);
    ASSERT_EQ(points.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < points.size(); ++i) {
      for (auto axis : {&MapPoint::x, &MapPoint::y}) {
        const float got = points[i].*axis;
        const float want = c.expected[i].*axis;
        if (want < 0)
          EXPECT_TRUE(got == 0.0f || std::fabs(got - 1023.0f) < 1e-3f) << c.what << " point " << i << ": " << got;
        else
          EXPECT_NEAR(got, want, 1e-3f) << c.what << " point " << i;
      }
    }
  }
}

TEST(ScalerEngineTest, IdenticalVectorsAmongOthersCoincide) {
  FeatureList features = randomFeatures(30, 50, 4);
  features[7] = features[3];
  features[20] = features[3];
  const MapPoints points = scale(features);
  for (std::size_t i : {7u, 20u}) {
    EXPECT_NEAR(points[i].x, points[3].x, 0.05f);
    EXPECT_NEAR(points[i].y, points[3].y, 0.05f);
  }
}

TEST(ScalerEngineTest, TheBareEngineAppendsNothing) {
  MapPoints points;
  CBasicScalerEngine().run(points, randomFeatures(5, 3, 1));
  EXPECT_TRUE(points.empty());
}

}  // namespace
}  // namespace lumo::soundmap
