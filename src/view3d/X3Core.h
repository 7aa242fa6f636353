#pragma once

// View rotations of the 3D views.
namespace X3Core {

// A rotation quaternion; W is the real part. A new one is the identity.
struct X3Quaternion {
  double X = 0.0;
  double Y = 0.0;
  double Z = 0.0;
  double W = 1.0;
};

}  // namespace X3Core
