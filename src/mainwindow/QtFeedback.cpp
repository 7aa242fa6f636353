#include "mainwindow/QtFeedback.h"

#include <syslog.h>

#include <iostream>

#include <QApplication>
#include <QMessageBox>

namespace tesqa::gui {

void QtFeedback::Message(const std::string& text) {
  QMessageBox box(QApplication::activeWindow());
  box.setIcon(QMessageBox::NoIcon);
  box.setWindowTitle(QApplication::applicationName());
  box.setText(QString::fromStdString(text));
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void QtFeedback::Beep() {
  QApplication::beep();
}

void QtFeedback::SystemLog(const std::string& entry) {
  syslog(LOG_USER | LOG_ERR, "%s", entry.c_str());
  std::cerr << entry << '\n';
}

}  // namespace tesqa::gui
