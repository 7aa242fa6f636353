/*
 * Tests that page setup, from its button or its File menu item, turns an accepted dialog's layout
 * into settings text in Module1::gPrintSettings and hands that layout to the next print, while a
 * cancelled dialog leaves the text alone and neither case touches the settings file. It also
 * checks that the settings text survives a trip through a QPrinter. Finally it checks that at
 * launch a saved file is loaded into Module1::gPS when valid, or replaced by the printer defaults
 * when not, and that the file is rewritten at close. Fake dialogs are installed with
 * ScopedPageSetupDialog and ScopedPrintDialog, which restore the previous dialog when they go out
 * of scope.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <QAction>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include "app/DocumentFixture.h"
#include "app/ShellFixture.h"
#include "mainwindow/ModuleGui.h"
#include "printing/PrintingFixture.h"

namespace tesqa::testing {
namespace {

// US Letter across, with margins of 10, 15, 20 and 25 mm.
const std::string kLetterAcross =
    "TesQAPrintSettings 1\n"
    "orientation=landscape\n"
    "paper=Letter\n"
    "paper-width=215.9\n"
    "paper-height=279.4\n"
    "margin-left=10\n"
    "margin-top=15\n"
    "margin-right=20\n"
    "margin-bottom=25\n"
    "printer=\n";

// Puts the printer into exactly the layout kLetterAcross describes, so tests can compare the
// resulting text against that string.
void ChooseLetterAcross(QPrinter& printer) {
  printer.setPageSize(QPageSize(QPageSize::Letter));
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setPageMargins(QMarginsF(10, 15, 20, 25), QPageLayout::Millimeter);
}

std::filesystem::path PrinterSettingsFile() {
  return tesqa::gui::PreferencesFolder() / tesqa::kPrinterSettingsFileName;
}

using PageSetup = PrintingTest;

TEST_F(PageSetup, AcceptedItIsTheSettingsOfTheNextPrintCancelledNothingChanges) {
  // Each pass closes the window, removes the preferences and resets gPS at its end, so the second
  // road starts like a new launch.
  for (bool menu : {false, true}) {
    SCOPED_TRACE(menu ? "menu" : "button");
    BrachyWndw& w = OpenWindow();
    const auto pageSetup = [&] {
      if (menu) {
        w.FilePageSetup()->trigger();
      } else {
        QTest::mouseClick(w.PageSetupBtn(), Qt::LeftButton);
      }
    };
    // A marker value: if it is still there afterwards, the dialog wrote no settings text.
    Module1::gPrintSettings = "as loaded";
    // Read before any dialog runs, so the last check can show that page setup left the file on
    // disk as it was.
    const std::string saved = ReadBytes(PrinterSettingsFile());

    {
      ScopedPageSetupDialog cancel([](QPrinter& printer, QWidget*) {
        // Returning false is the cancel; gPrintSettings must stay "as loaded" even though the fake
        // touched the printer.
        printer.setPageOrientation(QPageLayout::Landscape);  // a real dialog changes nothing
        printer.setPageOrientation(QPageLayout::Portrait);
        return false;
      });
      pageSetup();
      EXPECT_EQ(Module1::gPrintSettings, "as loaded");
    }
    {
      QWidget* parent = nullptr;
      ScopedPageSetupDialog accept([&parent](QPrinter& printer, QWidget* over) {
        parent = over;
        ChooseLetterAcross(printer);
        return true;
      });
      pageSetup();
      // The dialog must be opened over the main window.
      EXPECT_EQ(parent, &w);
      EXPECT_EQ(Module1::gPrintSettings, kLetterAcross);
    }
    std::optional<QPageLayout> printedWith;
    // Records the layout the print starts with, then returns no paint device, as a cancelled print
    // dialog would, so nothing is painted.
    ScopedPrintDialog print([&printedWith](QPrinter& printer, QWidget*) -> QPaintDevice* {
      printedWith = printer.pageLayout();
      return nullptr;
    });
    QTest::mouseClick(w.PrintBtn(), Qt::LeftButton);
    ASSERT_TRUE(printedWith.has_value());
    EXPECT_EQ(printedWith->orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printedWith->pageSize().id(), QPageSize::Letter);
    EXPECT_TRUE(feedback.messages.empty());
    EXPECT_EQ(ReadBytes(PrinterSettingsFile()), saved) << "page setup writes nothing";
    CloseMainWindow();
    RemovePreferences();
    Module1::gPS.reset();
  }
}

TEST_F(PageSetup, TheSettingsTextComesBackThroughThePrinter) {
  const std::string a4Upright =
      "TesQAPrintSettings 1\norientation=portrait\npaper=A4\npaper-width=210\n"
      "paper-height=297\nmargin-left=0\nmargin-top=0\nmargin-right=0\nmargin-bottom=0\n"
      "printer=\n";
  const std::string custom =
      "TesQAPrintSettings 1\norientation=portrait\npaper=Custom.100x150mm\npaper-width=100\n"
      "paper-height=150\nmargin-left=12.5\nmargin-top=7.25\nmargin-right=3\nmargin-bottom=40\n"
      "printer=\n";
  for (const std::string& text : {kLetterAcross, a4Upright, custom}) {
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    // A PDF printer, which Qt provides without any installed printer; the custom paper and
    // fractional margins check that non-standard sizes and decimals also come back unchanged.
    ASSERT_TRUE(tesqa::gui::ApplyPrintSettingsText(printer, text));
    EXPECT_EQ(tesqa::gui::PrintSettingsText(printer), text);
  }
  QPrinter printer;
  ChooseLetterAcross(printer);
  // Text without the header is refused, and the printer keeps the layout it had.
  EXPECT_FALSE(tesqa::gui::ApplyPrintSettingsText(printer, "page=A4"));
  EXPECT_EQ(tesqa::gui::PrintSettingsText(printer), kLetterAcross) << "unchanged";
}

TEST_F(PageSetup, ASavedPageSetupComesBackAtLaunchAndABadOneLeavesTheDefaults) {
  // The text a fresh QPrinter gives; every case with a bad file expects this after launch.
  const std::string defaults = tesqa::gui::PrintSettingsText(QPrinter());
  // If the defaults themselves did not parse, the cases expecting them would prove nothing.
  ASSERT_TRUE(tesqa::ParsePrintSettings(defaults).has_value());
  struct Case {
    const char* what;
    std::string file;
    const std::string* expected;  // the page setup after launch
  };
  // In the last case the left margin of 300 is wider than the 279.4 mm landscape page.
  const Case cases[] = {
      {"ours", kLetterAcross, &kLetterAcross},
      {"empty", "", &defaults},
      {"another program's", "page=A4;orientation=1", &defaults},
      {"binary", std::string("\0\x01\x02\xff\xfe", 5), &defaults},
      {"cut short", kLetterAcross.substr(0, 60), &defaults},
      {"a later version", "TesQAPrintSettings 2" + kLetterAcross.substr(20), &defaults},
      {"margins wider than the paper",
       std::string(kLetterAcross)
           .replace(kLetterAcross.find("margin-left=10"), 14, "margin-left=300"),
       &defaults},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // RemovePreferences at the end of the previous case may have removed the folder, so it is
    // created before writing.
    std::filesystem::create_directories(tesqa::gui::PreferencesFolder());
    WriteBytes(PrinterSettingsFile(), c.file);
    // Cleared so that opening the window loads the file afresh.
    Module1::gPS.reset();
    BrachyWndw& w = OpenWindow();
    EXPECT_TRUE(w.isVisible());
    // gPrintSettings holds the raw file bytes even when they are rejected.
    EXPECT_EQ(Module1::gPrintSettings, c.file) << "read as it is";
    ASSERT_TRUE(Module1::gPS);
    EXPECT_EQ(tesqa::gui::PrintSettingsText(*Module1::gPS), *c.expected);

    CloseMainWindow();
    EXPECT_EQ(ReadBytes(PrinterSettingsFile()), *c.expected) << "written anew at close";
    RemovePreferences();
  }
}

}  // namespace
}  // namespace tesqa::testing
