#pragma once
// The scaling engines: classical multidimensional scaling of the presets'
// feature vectors onto a square of 1024 map units, so that distances on the
// map follow the distances between the sounds as closely as two dimensions
// allow. Pairwise Euclidean distances, double centring of their squares, a
// symmetric eigen-decomposition, the two largest eigenpairs as x and y, and
// each axis stretched to 0-1023.
//
// CBasicScalerEngine holds that pipeline on n x n single-precision matrices
// with every step overridable; CMDSScalerEngine supplies the two steps that
// make it classical scaling. A bare CBasicScalerEngine places nothing.
//
// The pipeline costs n^2 memory and n^3 time, minutes and gigabytes for a
// few thousand presets. CMDSScalerEngine::run finds the same points in the
// space of the features instead: the distances are plain Euclidean ones, so
// the double-centred matrix is Xc Xc^T (Xc: the feature vectors less their
// mean), whose largest eigenpairs are those of the covariance Xc^T Xc of the
// few features: an eigenvector w of the covariance with eigenvalue l gives
// the points Xc w = sqrt(l) v, v the unit eigenvector of the same l in the
// pipeline. Linear in n, in double precision.

#include <Eigen/Dense>

#include <vector>

#include "soundmap/SoundFeatures.h"

namespace lumo::soundmap {

struct MapPoint {
  float x = 0.0f;
  float y = 0.0f;
};
using MapPoints = std::vector<MapPoint>;

class CBasicScalerEngine {
 public:
  using Matrix = Eigen::MatrixXf;
  using Values = Eigen::VectorXf;

  virtual ~CBasicScalerEngine() = default;

  // D(i, k): the Euclidean distance of vectors i and k over the length of
  // the first vector (shorter vectors count as padded with zeros).
  virtual void computeDistances(Matrix& distances, const FeatureList& features);
  // The base copies the distances.
  virtual void prepareMatrix(Matrix& prepared, const Matrix& distances);
  // Eigenvalues ascending, column k of `vectors` the unit eigenvector of value k.
  // A matrix holding values that are no finite numbers, or a failed
  // decomposition, yields zero eigenvalues (every point on the centre).
  virtual void decompose(Matrix& vectors, Values& values, const Matrix& prepared);
  // The base places nothing.
  virtual void computePoints(MapPoints& points, const Matrix& vectors, const Values& values) {}
  // Stretches each axis to 0-1023. An axis without spread, or coordinates
  // that are no finite numbers, land on the centre.
  virtual void normalizePoints(MapPoints& points);

  // Appends one point per feature vector, in their order, by the steps above.
  void runPipeline(MapPoints& points, const FeatureList& features);
  // The base runs the pipeline.
  virtual void run(MapPoints& points, const FeatureList& features) { runPipeline(points, features); }
};

class CMDSScalerEngine : public CBasicScalerEngine {
 public:
  ~CMDSScalerEngine() override = default;

  // Double centring: B = -0.5 (D² - row means - column means + grand mean).
  void prepareMatrix(Matrix& prepared, const Matrix& distances) override;
  // Point i = (sqrt(l1) V(i, largest), sqrt(l2) V(i, second largest)). An
  // eigenvalue below zero or within rounding error of zero counts as zero, so
  // that axis lands on the centre; with one preset the second axis is 0 too.
  void computePoints(MapPoints& points, const Matrix& vectors, const Values& values) override;

  // The same points from the features' covariance (see above), stretched by
  // normalizePoints. Features holding values that are no finite numbers put
  // every point on the centre, as a matrix of them does in the pipeline.
  void run(MapPoints& points, const FeatureList& features) override;
};

// Whether an eigenvalue of the double-centred matrix of n presets carries
// spread, next to the largest: one within the rounding error of the
// single-precision decomposition (or below zero) counts as none.
bool eigenvalueCarriesSpread(double value, double largest, std::size_t presets);

}  // namespace lumo::soundmap
