#pragma once

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include <QApplication>

namespace tesqa::gui {

// The one system-log entry for an exception that escaped a GUI entry point:
// "UnhandledException error: Code: N  Message: ...  Reason: ...  Stack: ...".
std::string UnhandledExceptionEntry(std::exception_ptr error);

// Writes that entry through the feedback seam; the program goes on.
void ReportUnhandled(std::exception_ptr error);

// Runs one GUI entry point (slot, event override, action, drop). Whatever it
// throws is logged once and swallowed; a handler with a result then gives the
// value-initialised result.
template <class F>
std::invoke_result_t<F> Guarded(F&& f) {
  using R = std::invoke_result_t<F>;
  try {
    return std::forward<F>(f)();
  } catch (...) {
    ReportUnhandled(std::current_exception());
    if constexpr (!std::is_void_v<R>) return R{};
  }
}

// The application object's backstop: an exception that escapes any event
// delivery is logged the same way instead of ending the program.
class GuardedApplication : public QApplication {
 public:
  GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace tesqa::gui
