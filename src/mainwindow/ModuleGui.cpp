#include "mainwindow/ModuleGui.h"

#include <new>

#include <QPrinter>
#include <QString>

#include "model/Feedback.h"

namespace Module1 {

std::unique_ptr<QPrinter> gPS;

bool ValidatePrinterSetup() {
  if (!gPS) {
    try {
      gPS = std::make_unique<QPrinter>();
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  return gPS != nullptr;
}

bool RejectsKey(char32_t code, bool allowMinus) {
  if (code >= 28 && code <= 31) return false;
  if (code == 8 || code == 9) return false;
  if (code >= '0' && code <= '9') return false;
  if (code == '-' && allowMinus) return false;
  if (code == '.') return false;
  return true;
}

namespace {
char32_t FirstCode(const QString& key) {
  const QList<uint> codes = key.toUcs4();
  return codes.isEmpty() ? 0 : codes.front();
}
}  // namespace

bool AllNumeric(const QString& key) {
  if (!RejectsKey(FirstCode(key), true)) return false;
  tesqa::CurrentFeedback().Beep();
  return true;
}

bool PosNumeric(const QString& key) {
  return RejectsKey(FirstCode(key), false);
}

}  // namespace Module1
