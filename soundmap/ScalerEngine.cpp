#include "soundmap/ScalerEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <Eigen/Eigenvalues>

namespace lumo::soundmap {
namespace {

// Feature vectors are centred and multiplied into the covariance this many
// at a time, so the work space stays small however many presets there are.
constexpr std::size_t kRowsPerBlock = 1024;

// Element e of a vector as the distances read it: vectors shorter than the
// first count as padded with zeros.
double featureElement(const FeatureVector& vector, std::size_t e) { return e < vector.size() ? double(vector[e]) : 0.0; }

// The elements (of the first `length`) in which the presets differ, and the
// mean of every element; false when a value is no finite number.
bool describeColumns(const FeatureList& features, std::size_t length, std::vector<std::size_t>& varying,
                     std::vector<double>& mean) {
  const FeatureVector& front = features.front();
  mean.assign(length, 0.0);
  std::vector<bool> differs(length, false);
  for (const FeatureVector& vector : features) {
    for (std::size_t e = 0; e < length; ++e) {
      const double value = featureElement(vector, e);
      if (!std::isfinite(value)) return false;
      mean[e] += value;
      if (value != featureElement(front, e)) differs[e] = true;
    }
  }
  for (std::size_t e = 0; e < length; ++e) {
    mean[e] /= double(features.size());
    if (differs[e]) varying.push_back(e);
  }
  return true;
}

// Rows [first, first + block.rows()) of the centred features, in the varying elements.
void centredBlock(const FeatureList& features, std::size_t first, const std::vector<std::size_t>& varying,
                  const std::vector<double>& mean, Eigen::MatrixXd& block) {
  for (Eigen::Index r = 0; r < block.rows(); ++r) {
    const FeatureVector& vector = features[first + std::size_t(r)];
    for (std::size_t c = 0; c < varying.size(); ++c)
      block(r, Eigen::Index(c)) = featureElement(vector, varying[c]) - mean[varying[c]];
  }
}

}  // namespace

bool eigenvalueCarriesSpread(double value, double largest, std::size_t presets) {
  const double negligible =
      std::max(largest, 0.0) * double(presets) * 4.0 * double(std::numeric_limits<float>::epsilon());
  return value > negligible;
}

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

void CBasicScalerEngine::runPipeline(MapPoints& points, const FeatureList& features) {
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
  const float largest = values(n - 1);
  auto spread = [&](float value) {
    return eigenvalueCarriesSpread(value, largest, std::size_t(n)) ? std::sqrt(value) : 0.0f;
  };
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

void CMDSScalerEngine::run(MapPoints& points, const FeatureList& features) {
  const std::size_t n = features.size();
  if (n == 0) return;
  MapPoints placed(n);  // all at (0, 0) until an axis carries spread

  std::vector<std::size_t> varying;
  std::vector<double> mean;
  if (describeColumns(features, features.front().size(), varying, mean) && !varying.empty()) {
    // Elements in which all presets agree add nothing to any distance and
    // are left out of the covariance.
    const auto m = Eigen::Index(varying.size());
    Eigen::MatrixXd covariance = Eigen::MatrixXd::Zero(m, m);
    Eigen::MatrixXd block;
    for (std::size_t first = 0; first < n; first += kRowsPerBlock) {
      block.resize(Eigen::Index(std::min(kRowsPerBlock, n - first)), m);
      centredBlock(features, first, varying, mean, block);
      covariance.selfadjointView<Eigen::Lower>().rankUpdate(block.transpose());
    }
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver;
    if (covariance.allFinite()) solver.compute(covariance, Eigen::ComputeEigenvectors);
    if (covariance.allFinite() && solver.info() == Eigen::Success) {
      // Eigenvalues ascending: the largest gives x, the second largest y.
      const Eigen::VectorXd& values = solver.eigenvalues();
      const double largest = values(m - 1);
      const bool xSpread = eigenvalueCarriesSpread(largest, largest, n);
      const bool ySpread = m >= 2 && eigenvalueCarriesSpread(values(m - 2), largest, n);
      const Eigen::VectorXd xAxis = solver.eigenvectors().col(m - 1);
      const Eigen::VectorXd yAxis = m >= 2 ? Eigen::VectorXd(solver.eigenvectors().col(m - 2)) : xAxis;
      for (std::size_t first = 0; first < n; first += kRowsPerBlock) {
        block.resize(Eigen::Index(std::min(kRowsPerBlock, n - first)), m);
        centredBlock(features, first, varying, mean, block);
        const Eigen::VectorXd x = block * xAxis;
        const Eigen::VectorXd y = block * yAxis;
        for (Eigen::Index r = 0; r < block.rows(); ++r) {
          MapPoint& p = placed[first + std::size_t(r)];
          p.x = xSpread ? float(x(r)) : 0.0f;
          p.y = ySpread ? float(y(r)) : 0.0f;
        }
      }
    }
  }
  normalizePoints(placed);
  points.insert(points.end(), placed.begin(), placed.end());
}

}  // namespace lumo::soundmap
