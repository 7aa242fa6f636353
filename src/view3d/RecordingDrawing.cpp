/*
 * Records each drawing call as a DrawingCall that holds the method's name and its arguments
 * widened to double. Entries are appended to calls in the order the calls arrive, so a frame's
 * calls can be compared without OpenGL.
 */
#include "view3d/RecordingDrawing.h"

#include <utility>

namespace tesqa::view3d {

// args is taken by value and moved into the entry; calls without arguments get the empty default.
void RecordingDrawing::Note(const char* name, std::vector<double> args) {
  calls.push_back({name, std::move(args)});
}

void RecordingDrawing::Viewport(int x, int y, int width, int height) {
  // Integers and enum codes become doubles; every 32-bit value converts exactly, so the recorded
  // numbers compare equal to what was passed.
  Note("Viewport", {double(x), double(y), double(width), double(height)});
}
void RecordingDrawing::MatrixMode(uint32_t mode) {
  Note("MatrixMode", {double(mode)});
}
void RecordingDrawing::LoadIdentity() {
  Note("LoadIdentity");
}
void RecordingDrawing::Perspective(double fovy, double aspect, double zNear, double zFar) {
  Note("Perspective", {fovy, aspect, zNear, zFar});
}
void RecordingDrawing::PushMatrix() {
  Note("PushMatrix");
}
void RecordingDrawing::PopMatrix() {
  Note("PopMatrix");
}
void RecordingDrawing::Translatef(float x, float y, float z) {
  // Float arguments widen to double exactly: 0.1f is kept as 0.100000001490116..., not 0.1, so
  // expected values must be computed as floats.
  Note("Translatef", {x, y, z});
}
void RecordingDrawing::Rotated(double angle, double x, double y, double z) {
  Note("Rotated", {angle, x, y, z});
}
void RecordingDrawing::Enable(uint32_t capability) {
  Note("Enable", {double(capability)});
}
void RecordingDrawing::BlendFunc(uint32_t source, uint32_t destination) {
  Note("BlendFunc", {double(source), double(destination)});
}
void RecordingDrawing::ClearColor(float r, float g, float b, float a) {
  Note("ClearColor", {r, g, b, a});
}
void RecordingDrawing::Clear(uint32_t mask) {
  Note("Clear", {double(mask)});
}
void RecordingDrawing::Color4d(double r, double g, double b, double a) {
  Note("Color4d", {r, g, b, a});
}
void RecordingDrawing::LineWidth(float width) {
  Note("LineWidth", {width});
}
void RecordingDrawing::PointSize(float size) {
  Note("PointSize", {size});
}
void RecordingDrawing::Begin(uint32_t mode) {
  Note("Begin", {double(mode)});
}
void RecordingDrawing::Vertex3d(double x, double y, double z) {
  Note("Vertex3d", {x, y, z});
}
void RecordingDrawing::End() {
  Note("End");
}

}  // namespace tesqa::view3d
