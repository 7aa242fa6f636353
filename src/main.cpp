#include <QApplication>

#include "mainwindow/BrachyWndw.h"
#include "mainwindow/Guard.h"
#include "mainwindow/QtFeedback.h"
#include "model/Feedback.h"
#include "model/Module1.h"

int main(int argc, char** argv) {
  tesqa::gui::GuardedApplication app(argc, argv);
  QApplication::setApplicationName("TesQACheck");
  QApplication::setApplicationVersion("1.0.0");
  tesqa::gui::QtFeedback feedback;
  tesqa::SetFeedback(&feedback);

  Module1::InitGlobals();
  BrachyWndw::Instance().show();
  const int result = QApplication::exec();
  tesqa::SetFeedback(nullptr);
  return result;
}
