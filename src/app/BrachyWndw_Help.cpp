/*
 * Shows the shared help window when the main window's help button is pressed; the button passed in
 * is not used.
 */
#include "app/BrachyHelpWndw.h"
#include "mainwindow/BrachyWndw.h"

void BrachyWndw::HelpBtn_Action(QPushButton*) {
  BrachyHelpWndw::Instance().Show();
}
