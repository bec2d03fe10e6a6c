#include "soundmap/ScalerEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <Eigen/Eigenvalues>

namespace lumo::soundmap {

void CBasicScalerEngine::computeDistances(Matrix& distances, const FeatureList& features) {
  const Eigen::Index n = distances.rows();
  const std::size_t length = features.empty() ? 0 : features.front().size();
  for (Eigen::Index i = 0; i < n; ++i) {
    distances(i, i) = 0.0f;
    const FeatureVector& a = features[std::size_t(i)];
    for (Eigen::Index k = 0; k < i; ++k) {
      const FeatureVector& b = features[std::size_t(k)];
      float sum = 0.0f;
      for (std::size_t e = 0; e < length; ++e) {
        const float fa = e < a.size() ? a[e] : 0.0f;
        const float fb = e < b.size() ? b[e] : 0.0f;
        sum += (fa - fb) * (fa - fb);
      }
      distances(i, k) = distances(k, i) = std::sqrt(sum);
    }
  }
}

void CBasicScalerEngine::prepareMatrix(Matrix& prepared, const Matrix& distances) { prepared = distances; }

void CBasicScalerEngine::decompose(Matrix& vectors, Values& values, const Matrix& prepared) {
  const Eigen::Index n = prepared.rows();
  if (prepared.allFinite()) {
    Eigen::SelfAdjointEigenSolver<Matrix> solver(prepared, Eigen::ComputeEigenvectors);
    if (solver.info() == Eigen::Success) {
      vectors = solver.eigenvectors();
      values = solver.eigenvalues();
      return;
    }
  }
  // Nothing to decompose: no direction carries any spread.
  vectors = Matrix::Identity(n, n);
  values = Values::Zero(n);
}

void CBasicScalerEngine::normalizePoints(MapPoints& points) {
  auto stretch = [&points](float MapPoint::*axis) {
    float lowest = std::numeric_limits<float>::infinity();
    float highest = -std::numeric_limits<float>::infinity();
    for (const MapPoint& p : points) {
      const float v = p.*axis;
      if (!std::isfinite(v)) continue;
      lowest = std::min(lowest, v);
      highest = std::max(highest, v);
    }
    const float span = highest - lowest;
    const bool spread = std::isfinite(span) && span > 0.0f;
    const float scale = spread ? kMapLargestCoordinate / span : 0.0f;
    for (MapPoint& p : points) {
      float& v = p.*axis;
      if (!spread || !std::isfinite(v))
        v = kMapCentre;
      else
        v = std::clamp((v - lowest) * scale, 0.0f, kMapLargestCoordinate);
    }
  };
  stretch(&MapPoint::x);
  stretch(&MapPoint::y);
}

void CBasicScalerEngine::run(MapPoints& points, const FeatureList& features) {
  const auto n = Eigen::Index(features.size());
  if (n == 0) return;
  Matrix distances(n, n);
  computeDistances(distances, features);
  Matrix prepared(n, n);
  prepareMatrix(prepared, distances);
  Matrix vectors;
  Values values;
  decompose(vectors, values, prepared);
  MapPoints placed;
  computePoints(placed, vectors, values);
  normalizePoints(placed);
  points.insert(points.end(), placed.begin(), placed.end());
}

void CMDSScalerEngine::prepareMatrix(Matrix& prepared, const Matrix& distances) {
  const Eigen::Index n = distances.rows();
  prepared = distances.cwiseProduct(distances);
  const Values rowSums = prepared.rowwise().sum();
  const float total = rowSums.sum();
  const float c = 1.0f / float(n);
  const float g = total / (float(n) * float(n));
  for (Eigen::Index j = 0; j < n; ++j)
    for (Eigen::Index i = 0; i < n; ++i)
      prepared(i, j) = -0.5f * (prepared(i, j) - c * rowSums(i) - c * rowSums(j) + g);
}

void CMDSScalerEngine::computePoints(MapPoints& points, const Matrix& vectors, const Values& values) {
  const Eigen::Index n = values.size();
  if (n == 0 || vectors.rows() != n || vectors.cols() != n) return;
  // An eigenvalue within the rounding error of the decomposition carries no
  // spread, only noise that the stretch to 1023 units would blow up: it
  // counts as zero (and so do eigenvalues below zero).
  const float largest = std::max(values(n - 1), 0.0f);
  const float negligible = largest * float(n) * 4.0f * std::numeric_limits<float>::epsilon();
  auto spread = [negligible](float value) { return value > negligible ? std::sqrt(value) : 0.0f; };
  const float s1 = spread(values(n - 1));
  const float s2 = n >= 2 ? spread(values(n - 2)) : 0.0f;
  points.reserve(points.size() + std::size_t(n));
  for (Eigen::Index i = 0; i < n; ++i) {
    MapPoint p;
    p.x = s1 * vectors(i, n - 1);
    p.y = n >= 2 ? s2 * vectors(i, n - 2) : 0.0f;
    points.push_back(p);
  }
}

}  // namespace lumo::soundmap
