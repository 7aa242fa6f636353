#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTest>

#include "mainwindow/BrachyWndw.h"
#include "model/Module1.h"
#include "model/Physics.h"
#include "support/DemoCase.h"
#include "support/GuiTestSupport.h"
#include "support/RecordingFeedback.h"

// Texts in failure messages as texts.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace tesqa::testing {

// A curve of the given (x, y) points.
inline CurveRecord Curve(const std::vector<Point2D>& points, double a0 = 0.0) {
  CurveRecord c;
  c.Init();
  c.dataPts = points;
  c.numPoints = static_cast<int64_t>(points.size());
  c.a0 = a0;
  return c;
}

// n points (i, 1 + i / 100) for i = start, start + 1, ...
inline CurveRecord Ramp(int n, double a0 = 0.0, int start = 0) {
  std::vector<Point2D> points;
  for (int i = 0; i < n; ++i) points.push_back({double(start + i), 1.0 + (start + i) / 100.0});
  return Curve(points, a0);
}

// The binary record of the physics in use, as the program saves it.
inline std::string PhysicsBytes() {
  std::ostringstream out;
  Module1::gPhysics.WriteBinaryFile(out);
  return out.str();
}

// The main window on its Physics tab with the state of a fresh start.
class PhysicsTabTest : public LightSchemeTest {
 protected:
  void SetUp() override {
    LightSchemeTest::SetUp();
    Module1::InitGlobals();
    w_ = &BrachyWndw::Instance();
    if (!w_->isVisible()) w_->show();
    QApplication::setActiveWindow(w_);
    w_->activateWindow();
    Settle();
    w_->ClearFocus();
    Module1::gCalcMode = 1;
    w_->TabPanel1()->setCurrentIndex(1);
    w_->grBtnDirty = w_->frtBtnDirty = w_->geometryBtnDirty = false;
    w_->physicsListDirty = w_->linearCoefficientsDirty = w_->pointCoefficientsDirty = false;
    Reload();
  }
  void TearDown() override {
    QApplication::setPalette(LightPalette());
    Module1::InitGlobals();
    w_->ClearFocus();
    Reload();
  }

  // What loading a physics leads to: the table marked for a rebuild, the tab refreshed.
  void Reload() {
    w_->plaqueDirty = true;
    w_->grListDirty = true;
    w_->UpdateTab(Module1::gCalcMode);
    Settle();
  }

  void LoadDemo() {
    ASSERT_NO_FATAL_FAILURE(LoadDemoCase());
    Reload();
  }

  OnDemandListbox* List() const { return w_->PhysicsList(); }
  QString Cell(int row, int column) const {
    const QModelIndex cell = List()->model()->index(row, column);
    return cell.isValid() ? cell.data().toString() : QString("<none>");
  }
  QString Heading(int column) const {
    return List()->model()->headerData(column, Qt::Horizontal).toString();
  }
  QStringList Headings() const {
    QStringList h;
    for (int c = 0; c < List()->columnCount(); ++c) h << Heading(c);
    return h;
  }
  QStringList Row(int row) const {
    QStringList r;
    for (int c = 0; c < List()->columnCount(); ++c) r << Cell(row, c);
    return r;
  }
  std::vector<int> SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& i : List()->selectionModel()->selectedRows()) rows.push_back(i.row());
    return rows;
  }

  void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    Settle();
  }
  // Types into a field as the user does, then presses `key` (none: no commit).
  void Type(QLineEdit* field, const QString& text, Qt::Key key = Qt::Key_unknown) {
    field->setFocus();
    Settle();
    field->selectAll();
    QTest::keyClicks(field, text);
    if (key != Qt::Key_unknown) QTest::keyClick(field, key);
    Settle();
  }
  void PressReturn(QLineEdit* field, Qt::Key key = Qt::Key_Return) {
    field->setFocus();
    Settle();
    QTest::keyClick(field, key);
    Settle();
  }

  // The plot as painted at its current size.
  QImage Plot() const { return w_->Canvas2()->grab().toImage(); }

  RecordingFeedback feedback_;
  BrachyWndw* w_ = nullptr;
};

inline int CountPixels(const QImage& image, const QRect& area,
                       const std::function<bool(QColor)>& test) {
  const QRect rect = area.intersected(image.rect());
  int n = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      if (test(image.pixelColor(x, y))) ++n;
    }
  }
  return n;
}

inline std::function<bool(QColor)> Is(QColor wanted) {
  return [wanted](QColor c) { return c.rgb() == wanted.rgb(); };
}

// Within a small distance of `wanted` in each channel.
inline std::function<bool(QColor)> Near(QColor wanted, int tolerance = 40) {
  return [wanted, tolerance](QColor c) {
    return std::abs(c.red() - wanted.red()) <= tolerance &&
           std::abs(c.green() - wanted.green()) <= tolerance &&
           std::abs(c.blue() - wanted.blue()) <= tolerance;
  };
}

}  // namespace tesqa::testing
