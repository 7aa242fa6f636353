#pragma once

namespace tesqa::view3d {
class Drawing;
}

// View rotations of the 3D views. Angles are in degrees.
namespace X3Core {

// A rotation quaternion; W is the real part. A new one is the identity. A view
// rotation is kept at unit length: whatever changes it ends with Normalize.
struct X3Quaternion {
  double X = 0.0;
  double Y = 0.0;
  double Z = 0.0;
  double W = 1.0;

  // Unit length; a zero length, or one that is not a number, is left alone.
  void Normalize();
  // this := this * other (Hamilton product, receiver on the left), not normalised.
  // Every component is computed from the old values, so a quaternion may be
  // multiplied by itself.
  void Multiply(const X3Quaternion& other);
  // The rotation of `angle` degrees about (x, y, z), the axis taken as given.
  void FromEulerRotation(double x, double y, double z, double angle);
};

struct X3Vector {
  double X = 0.0;
  double Y = 0.0;
  double Z = 0.0;

  X3Vector(double x, double y, double z) : X(x), Y(y), Z(z) {}
  void Normalize();
};

// q := Rx(a) * Ry(b) * q, normalised: a turn about the view's own x and y axes,
// applied after the earlier ones. A zero angle adds no factor. Throws
// tesqa::NilObjectError for no quaternion, before anything changes.
void X3_RotateWithXY(X3Quaternion* q, double a, double b);

// Multiplies the current matrix of `gl` by the rotation of q. q is only read.
// Throws tesqa::NilObjectError for no quaternion, before anything is drawn.
void X3_SetRotation(const X3Quaternion* q, tesqa::view3d::Drawing& gl);

}  // namespace X3Core
