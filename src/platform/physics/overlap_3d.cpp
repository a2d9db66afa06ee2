/*
 * Tells whether two world-space volumes, spheres or oriented boxes, share at least a point.
 * Overlap picks the test by the two shapes and swaps its arguments where needed, so that SphereBox
 * gets the sphere first. Touching counts as overlap, and the sphere tests compare squared
 * distances to spare the root.
 */
#include "platform/physics/detail/overlap_3d.h"

#include <cmath>

namespace qm::detail {
namespace {

bool SphereSphere(const Volume3D& a, const Volume3D& b) {
  const float r = a.radius + b.radius;
  return (a.center - b.center).SqrLength() <= r * r;
}

bool SphereBox(const Volume3D& s, const Volume3D& box) {
  // The box point closest to the sphere's centre.
  const Vec3 d = s.center - box.center;
  Vec3 closest = box.center;
  const float half[3] = {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z};
  for (int i = 0; i < 3; ++i) {
    // The centre's offset along this box axis, held to the box: with half size 1, an offset of 3
    // becomes 1 and one of 0.4 stays, so a centre inside gives distance 0.
    float t = Vec3::Dot(d, box.axes[i]);
    if (t > half[i]) t = half[i];
    if (t < -half[i]) t = -half[i];
    closest += box.axes[i] * t;
  }
  return (closest - s.center).SqrLength() <= s.radius * s.radius;
}

// Separating axis test over the 15 candidate axes of two oriented boxes.
bool BoxBox(const Volume3D& a, const Volume3D& b) {
  const float ea[3] = {a.halfExtents.x, a.halfExtents.y, a.halfExtents.z};
  const float eb[3] = {b.halfExtents.x, b.halfExtents.y, b.halfExtents.z};
  float r[3][3], absR[3][3];
  // Parallel edges give a zero cross product; the epsilon keeps that case sound.
  constexpr float kEpsilon = 1e-6f;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      r[i][j] = Vec3::Dot(a.axes[i], b.axes[j]);
      absR[i][j] = std::fabs(r[i][j]) + kEpsilon;
    }
  }
  const Vec3 d = b.center - a.center;
  const float t[3] = {Vec3::Dot(d, a.axes[0]), Vec3::Dot(d, a.axes[1]), Vec3::Dot(d, a.axes[2])};
  // Along a's face axes the boxes are apart when the centre distance exceeds both reaches, such as
  // 3 against 1 + 1.
  for (int i = 0; i < 3; ++i) {
    const float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
    if (std::fabs(t[i]) > ea[i] + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
    const float tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::fabs(tj) > ra + eb[j]) return false;
  }
  // Cross products of one edge from each box catch boxes that pass edge to edge, which no face
  // axis separates.
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
      const float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
      const float tl = t[i2] * r[i1][j] - t[i1] * r[i2][j];
      if (std::fabs(tl) > ra + rb) return false;
    }
  }
  return true;
}

}  // namespace

bool Overlap(const Volume3D& a, const Volume3D& b) {
  if (a.sphere && b.sphere) return SphereSphere(a, b);
  if (a.sphere) return SphereBox(a, b);
  if (b.sphere) return SphereBox(b, a);
  return BoxBox(a, b);
}

}  // namespace qm::detail
