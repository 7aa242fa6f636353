#include "mainwindow/BrachyWndw.h"

// Methods of the main window for page setup and printing.
// Empty until their subsystem fills them in.

void BrachyWndw::DoPrint() {}
void BrachyWndw::DoPageSetup() {}
void BrachyWndw::Canvas1_Paint(Canvas*, QPainter&, const QList<QRect>&) {}
