#pragma once

#include <iostream>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

namespace tesqa::testing {

// Lets the window system show and lay out what was asked of it.
inline void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Closes the live window of kind W as its close button does, and lets it go.
template <class W>
void CloseLiveWindow() {
  if (W* w = W::Existing()) w->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Settle();
}

// How many windows of kind W exist, shown or not.
template <class W>
int WindowCount() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<W*>(w)) ++n;
  }
  return n;
}

// Saves what the window shows now into the working folder; true when saved.
inline bool SaveScreenshot(QWidget& window, const QString& file) {
  const QImage image = window.grab().toImage();
  const QString path = QDir::current().absoluteFilePath(file);
  if (image.isNull() || !image.save(path)) return false;
  std::cout << "screenshot: " << path.toStdString() << '\n';
  return true;
}

}  // namespace tesqa::testing
