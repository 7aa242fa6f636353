/*
 * Quaternion arithmetic for the 3D views' rotations. Mouse drags become small rotations about the
 * x and y axes, which are pre-multiplied onto the stored quaternion. X3_SetRotation turns that
 * quaternion back into an angle and axis for the drawing's Rotated call.
 */
#include "view3d/X3Core.h"

#include <algorithm>
#include <cmath>

#include "model/Errors.h"
#include "view3d/Drawing.h"

namespace X3Core {

namespace {

// pi / 180 to 15 significant digits, as the rotations have always been made.
constexpr double kDegreesToRadians = 0.017453292519943;
// 180 / pi, used to turn the acos result back into degrees.
constexpr double kRadiansToDegrees = 57.29577951308232;

}  // namespace

void X3Quaternion::Normalize() {
  const double n = std::sqrt(((X * X + Y * Y) + Z * Z) + W * W);
  // The negated test also catches NaN, which fails every comparison.
  if (!(n > 0.0)) return;
  W /= n;
  X /= n;
  Y /= n;
  Z /= n;
}

void X3Quaternion::Multiply(const X3Quaternion& o) {
  const X3Quaternion s = *this;
  const X3Quaternion t = o;  // `o` may be this very quaternion
  W = s.W * t.W - s.X * t.X - s.Y * t.Y - s.Z * t.Z;
  X = s.X * t.W + s.W * t.X + s.Y * t.Z - s.Z * t.Y;
  Y = s.W * t.Y - s.X * t.Z + s.Y * t.W + s.Z * t.X;
  Z = s.X * t.Y + s.W * t.Z - s.Y * t.X + s.Z * t.W;
}

void X3Quaternion::FromEulerRotation(double x, double y, double z, double angle) {
  // The quaternion uses half the angle: 90 degrees about x gives X = sin 45° ≈ 0.7071 and W =
  // 0.7071.
  const double half = (angle * kDegreesToRadians) / 2.0;
  const double s = std::sin(half);
  X = x * s;
  Y = y * s;
  Z = z * s;
  W = std::cos(half);
}

void X3Vector::Normalize() {
  const double n = std::sqrt((X * X + Y * Y) + Z * Z);
  if (!(n > 0.0)) return;
  X /= n;
  Y /= n;
  Z /= n;
}

void X3_RotateWithXY(X3Quaternion* q, double a, double b) {
  if (q == nullptr) throw tesqa::NilObjectError("X3_RotateWithXY: no quaternion");
  // r starts as the identity, so when both angles are zero the result is q itself, renormalised.
  X3Quaternion r;
  X3Quaternion t;
  if (a != 0.0) {
    t.FromEulerRotation(1.0, 0.0, 0.0, a);
    r.Multiply(t);
  }
  if (b != 0.0) {
    t.FromEulerRotation(0.0, 1.0, 0.0, b);
    r.Multiply(t);
  }
  r.Multiply(*q);
  r.Normalize();
  *q = r;
}

void X3_SetRotation(const X3Quaternion* q, tesqa::view3d::Drawing& gl) {
  if (q == nullptr) throw tesqa::NilObjectError("X3_SetRotation: no quaternion");
  X3Vector v(q->X, q->Y, q->Z);
  v.Normalize();
  // Rounding may leave W a hair outside [-1, 1]; acos would then give NaN.
  const double w = std::clamp(q->W, -1.0, 1.0);
  // Example: W = 0.7071 gives acos 45°, doubled to 90°. For the identity, the axis stays (0, 0, 0)
  // through Normalize and the angle is 0.
  const double angle = (std::acos(w) * 2.0) * kRadiansToDegrees;
  gl.Rotated(angle, v.X, v.Y, v.Z);
}

}  // namespace X3Core
