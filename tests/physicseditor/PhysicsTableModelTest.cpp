#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "mainwindow/BrachyWndw.h"
#include "model/Module1.h"
#include "physicseditor/PhysicsTabFixture.h"
#include "support/SourceTree.h"

namespace {

using tesqa::testing::Samples;
using tesqa::testing::Settle;

class PhysicsTableModel : public tesqa::testing::PhysicsTabTest {
 protected:
  void ClickCell(int row, int column) {
    List()->scrollTo(List()->model()->index(row, column));
    const QRect cell = List()->visualRect(List()->model()->index(row, column));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, cell.center());
    Settle();
  }
};

// The table's model keeps the rules of Qt's item models through what the user does
// on the Physics tab: Qt's own tester checks the model after each of its signals
// and ends the run at the first breach.
TEST_F(PhysicsTableModel, KeepsTheItemModelRulesThroughDropsSwitchesAndEdits) {
  LoadDemo();
  QAbstractItemModelTester tester(List()->model(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  int resets = 0;
  QObject::connect(List()->model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });

  // A physics dropped on the table: the g(r) table built again.
  ASSERT_TRUE(tesqa::testing::DropFiles(List(), {Samples() / "I125-6711.vphys6"}));
  EXPECT_EQ(resets, 1);
  ASSERT_EQ(List()->rowCount(), 16);
  ASSERT_EQ(List()->columnCount(), 4);
  EXPECT_EQ(Row(0), QStringList({"1.00", "1.055", "1.00", "1.055"}));

  // The user's switch to F(r,theta): other columns, other rows.
  Click(w_->PhysicsFrtBtn());
  ASSERT_EQ(Module1::gTG43ListMode, 1);
  EXPECT_EQ(resets, 2);
  ASSERT_EQ(List()->columnCount(), 12);
  EXPECT_EQ(Heading(1), "r=0.5cm");

  // A cell edited there: the point written, the cell showing its column's format.
  ClickCell(1, 5);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_TRUE(editor != nullptr && List()->isAncestorOf(editor));
  editor->selectAll();
  QTest::keyClicks(editor, "0.77");
  QTest::keyClick(editor, Qt::Key_Return);
  Settle();
  EXPECT_EQ(Module1::gPhysics.anisotropy[2].dataPts[1].y, 0.77);
  EXPECT_EQ(Cell(1, 5), "0.770");

  // And back to g(r), with the typed cell's text gone with its rows.
  Click(w_->PhysicsGrBtn());
  ASSERT_EQ(Module1::gTG43ListMode, 0);
  ASSERT_EQ(List()->columnCount(), 4);
  EXPECT_EQ(List()->rowCount(), 16);
  EXPECT_EQ(Row(0), QStringList({"1.00", "1.055", "1.00", "1.055"}));
}

}  // namespace
