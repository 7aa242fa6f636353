#pragma once

#include <algorithm>
#include <cstdlib>
#include <map>

#include <QImage>

namespace tesqa::testing {

// The horizontal (or, for wrapped text, vertical) extent of what differs from the
// picture's most common colour: the ink of text, frames and indicators.
struct Ink {
  int first = -1;
  int last = -1;
  int Extent() const { return first < 0 ? 0 : last - first + 1; }
};

inline Ink InkOf(const QImage& picture, bool vertical) {
  const QImage img = picture.convertToFormat(QImage::Format_RGB32);
  std::map<QRgb, int> counts;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) ++counts[img.pixel(x, y)];
  }
  const QRgb background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                            return a.second < b.second;
                          })->first;
  const auto differs = [&](QRgb p) {
    return std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
               std::abs(qBlue(p) - qBlue(background)) >
           90;
  };
  Ink ink;
  const int along = vertical ? img.height() : img.width();
  const int across = vertical ? img.width() : img.height();
  for (int i = 0; i < along; ++i) {
    for (int j = 0; j < across; ++j) {
      if (differs(vertical ? img.pixel(j, i) : img.pixel(i, j))) {
        if (ink.first < 0) ink.first = i;
        ink.last = i;
        break;
      }
    }
  }
  return ink;
}

}  // namespace tesqa::testing
