#pragma once

// Plain geometry records; coordinates in mm unless a user says otherwise.

struct Point2D {
  double x = 0.0;
  double y = 0.0;

  void Init();
};

struct Point3D {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  void Init();
  void copy(const Point3D& source);
};

inline bool operator==(const Point2D& a, const Point2D& b) {
  return a.x == b.x && a.y == b.y;
}
inline bool operator==(const Point3D& a, const Point3D& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

struct Vector3D {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  void Init();
  // The receiver becomes a - b: the vector pointing from b to a.
  void makeFrom(const Point3D& a, const Point3D& b);
};

namespace Module1 {

double Dot(const Vector3D& a, const Vector3D& b);
double Magnitude(const Vector3D& v);
double InvSqrt(double x);
double DistanceSqrdBetween2D(const Point2D& a, const Point2D& b);

}  // namespace Module1
