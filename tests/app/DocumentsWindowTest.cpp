#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMimeData>
#include <QPointer>
#include <QProxyStyle>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include "app/DocumentFixture.h"
#include "app/Documents.h"
#include "app/DocumentsGui.h"
#include "app/FileTypes.h"
#include "mainwindow/BrachyWndw.h"
#include "model/Module1.h"
#include "support/GuiTestSupport.h"

namespace {

namespace fs = std::filesystem;
using tesqa::testing::DemoExportXml;
using tesqa::testing::DemoPhysicsXml;
using tesqa::testing::ReadBytes;
using tesqa::testing::WriteBytes;

constexpr char kNotAFile[] = "The dropped object was not a file or folder";
constexpr char kNotRecognized[] = "The dropped object was not recognized";

QMimeData* FilesMime(const std::vector<fs::path>& items) {
  auto* mime = new QMimeData;
  QList<QUrl> urls;
  for (const fs::path& item : items) urls << QUrl::fromLocalFile(QString::fromStdString(item));
  mime->setUrls(urls);
  return mime;
}

// Drags `mime` onto `target` and drops it there, as the window system does.
// Returns whether the drag was taken.
bool DragAndDrop(QWidget* target, QMimeData* mime) {
  const QPoint at(target->width() / 2, target->height() / 2);
  QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  const bool taken = enter.isAccepted();
  if (taken) {
    QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QApplication::processEvents();  // what the drop does runs once it was answered
  }
  delete mime;
  return taken;
}

// Answers the real Open dialog when it shows: notes the folder it starts in, then
// chooses `choice`, or cancels when there is none.
class OpenDialogAnswer {
 public:
  explicit OpenDialogAnswer(fs::path choice = {}) : choice_(std::move(choice)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      timer_.stop();
      startFolder = dialog->directory().absolutePath().toStdString();
      if (choice_.empty()) {
        dialog->reject();
      } else {
        dialog->selectFile(QString::fromStdString(choice_.string()));
        QMetaObject::invokeMethod(dialog, "accept");
      }
    });
    timer_.start();
  }
  fs::path startFolder;

 private:
  fs::path choice_;
  QTimer timer_;
};

// Plays the user in the real Open dialog when it shows: goes to `folder`, waits
// until `item` is listed and the dialog has the keys, then does `act` on it. A
// dialog still open a while after that is cancelled, so that a road that fails
// never blocks the test; `folderLeftIn` then tells where the dialog was.
class OpenDialogUser {
 public:
  using Act = std::function<void(QWindow* dialog, QPoint item)>;
  OpenDialogUser(const fs::path& folder, const fs::path& item, Act act) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this, folder, item, act] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      if (!dialog_) {
        dialog_ = dialog;
        dialog->setDirectory(QString::fromStdString(folder.string()));
        waited_.start();
        return;
      }
      if (acted_.isValid()) {
        // A folder entered is read at once; any other dialog still open after the
        // longest wait stayed where it was.
        const bool entered = dialog->directory() != QDir(QString::fromStdString(folder.string()));
        if (!entered && acted_.elapsed() < tesqa::testing::kPatientMs) return;
        folderLeftIn = dialog->directory().absolutePath().toStdString();
        timer_.stop();
        dialog->reject();
        return;
      }
      QAbstractItemView* view = nullptr;
      for (const char* name : {"listView", "treeView"}) {  // the dialog's list, in either mode
        auto* v = dialog->findChild<QAbstractItemView*>(name);
        if (v && v->isVisible()) view = v;
      }
      const auto* files = view ? qobject_cast<QFileSystemModel*>(view->model()) : nullptr;
      const QModelIndex index =
          files ? files->index(QString::fromStdString(item.string())) : QModelIndex();
      const QRect rect = index.isValid() ? view->visualRect(index) : QRect();
      if (rect.isEmpty() || !dialog->isActiveWindow()) {
        if (waited_.elapsed() > tesqa::testing::kPatientMs) {  // never listed: give up
          timer_.stop();
          dialog->reject();
        }
        return;
      }
      act(dialog->windowHandle(), view->viewport()->mapTo(dialog, rect.center()));
      acted_.start();
    });
    timer_.start();
  }
  std::string folderLeftIn;

 private:
  QTimer timer_;
  QPointer<QFileDialog> dialog_;
  QElapsedTimer waited_;
  QElapsedTimer acted_;
};

// A desktop set to open items with one click, for the lifetime of this object.
class OneClickDesktop {
 public:
  OneClickDesktop() : original_(QApplication::style()->name()) {
    QApplication::setStyle(new Style(original_));
  }
  ~OneClickDesktop() { QApplication::setStyle(original_); }
  OneClickDesktop(const OneClickDesktop&) = delete;
  OneClickDesktop& operator=(const OneClickDesktop&) = delete;

 private:
  class Style : public QProxyStyle {
   public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
      if (hint == SH_ItemView_ActivateItemOnSingleClick) return 1;
      return QProxyStyle::styleHint(hint, option, widget, data);
    }
  };
  QString original_;
};

class DocumentsWindow : public tesqa::testing::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    window_ = &BrachyWndw::Instance();
    window_->AcceptFileDrop(FileTypes::All());
    Module1::InitGlobals();
    feedback_.messages.clear();
    bundle_ = folder_ / "I125.vphys6";
    WriteBytes(bundle_ / "Physics.xml", DemoPhysicsXml());
    export_ = folder_ / "plan.vqa6";
    WriteBytes(export_, DemoExportXml());
  }
  void TearDown() override {
    tesqa::gui::SetOpenDialog({});
    tesqa::gui::SetSaveDialog({});
  }

  tesqa::testing::RecordingFeedback feedback_;
  BrachyWndw* window_ = nullptr;
  fs::path bundle_;
  fs::path export_;
};

}  // namespace

// The drop is answered before it opens or says anything: a box shown inside the
// drop would hold the program the drag came from until it closed.
TEST_F(DocumentsWindow, ADropIsAnsweredBeforeItOpensOrSaysAnything) {
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_, tesqa::testing::kPatientMs));
  QWindow* handle = window_->windowHandle();
  const QPoint at(window_->width() / 2, window_->height() / 2);
  const struct {
    const char* what;
    QMimeData* mime;
    std::vector<std::string> said;
  } drops[] = {
      {"text",
       [] {
         auto* text = new QMimeData;
         text->setText("6711");
         return text;
       }(),
       {kNotAFile}},
      {"an export", FilesMime({export_}), {"Be sure to load a radionuclide physics file"}},
  };
  for (const auto& d : drops) {
    SCOPED_TRACE(d.what);
    feedback_.messages.clear();
    const std::string model = Module1::gPlaque.model;
    QDragEnterEvent enter(at, Qt::CopyAction, d.mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, d.mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QDropEvent drop(at, Qt::CopyAction, d.mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(feedback_.messages, std::vector<std::string>{});
    EXPECT_EQ(Module1::gPlaque.model, model);
    QApplication::processEvents();
    EXPECT_EQ(feedback_.messages, d.said);
    delete d.mime;
  }
  EXPECT_EQ(Module1::gPlaque.model, "COMS 16mm");
}

TEST_F(DocumentsWindow, DropsOnTheWindowAndThePhysicsTable) {
  // The Physics table, or a table bound as the window binds it.
  OnDemandListbox standIn;
  auto* list = qobject_cast<OnDemandListbox*>(window_->ControlByName("PhysicsList"));
  if (!list) {
    list = &standIn;
    list->resize(300, 200);
    list->onDropObject = [this, list](const DragItem& item, int action) {
      window_->PhysicsList_DropObject(list, item, action);
    };
  }
  const std::vector<QWidget*> targets = {window_, list->viewport()};
  for (QWidget* target : targets) {
    const std::string where = target == window_ ? "window" : "physics table";
    Module1::InitGlobals();
    feedback_.messages.clear();

    // A drag of text: taken, and reported at the drop.
    auto* text = new QMimeData;
    text->setText("6711");
    EXPECT_TRUE(DragAndDrop(target, text)) << where;
    EXPECT_EQ(feedback_.messages, std::vector<std::string>{kNotAFile}) << where;

    // A file of another type: taken, then not recognized; only the first item counts.
    feedback_.messages.clear();
    WriteBytes(folder_ / "notes.txt", "hello");
    EXPECT_TRUE(DragAndDrop(target, FilesMime({folder_ / "notes.txt", bundle_}))) << where;
    EXPECT_EQ(feedback_.messages, std::vector<std::string>{kNotRecognized}) << where;
    EXPECT_EQ(Module1::gPhysics.uniqueID, "????") << where;

    // The export before any physics: loaded, Sources mode, then the warning.
    feedback_.messages.clear();
    EXPECT_TRUE(DragAndDrop(target, FilesMime({export_})));
    EXPECT_EQ(Module1::gPlaque.model, "COMS 16mm") << where;
    EXPECT_EQ(Module1::gCalcMode, 0) << where;
    EXPECT_EQ(feedback_.messages,
              std::vector<std::string>{"Be sure to load a radionuclide physics file"})
        << where;

    // The bundle: physics loaded, Physics mode, the export kept.
    feedback_.messages.clear();
    EXPECT_TRUE(DragAndDrop(target, FilesMime({bundle_})));
    EXPECT_EQ(Module1::gPhysics.uniqueID, "6711") << where;
    EXPECT_EQ(Module1::gCalcMode, 1) << where;
    EXPECT_EQ(Module1::gPlaque.model, "COMS 16mm") << where;
    EXPECT_TRUE(feedback_.messages.empty()) << where;
  }
}

TEST_F(DocumentsWindow, TheOpenCommandGoesThroughTheDialog) {
  std::vector<fs::path> answers = {fs::path(), folder_ / "Empty.vphys6", bundle_, export_};
  fs::create_directories(folder_ / "Empty.vphys6");
  size_t asked = 0;
  tesqa::gui::SetOpenDialog([&](QWidget* parent) {
    EXPECT_EQ(parent, window_);
    return answers.at(asked++);
  });

  window_->DoOpen();  // cancelled
  EXPECT_TRUE(feedback_.messages.empty());
  window_->DoOpen();  // a bundle without Physics.xml
  EXPECT_EQ(Module1::gPhysics.uniqueID, "????");
  EXPECT_EQ(Module1::gCalcMode, 0);
  EXPECT_EQ(feedback_.messages,
            std::vector<std::string>{"\"Empty.vphys6\" is no physics bundle: a bundle is a "
                                     "folder holding \"Physics.xml\""});
  feedback_.messages.clear();

  window_->DoOpen();
  EXPECT_EQ(Module1::gPhysics.uniqueID, "6711");
  EXPECT_EQ(Module1::gCalcMode, 1);
  window_->DoOpen();
  EXPECT_EQ(Module1::gPlaque.model, "COMS 16mm");
  EXPECT_EQ(Module1::gCalcMode, 0);
  EXPECT_EQ(asked, 4u);
  EXPECT_TRUE(feedback_.messages.empty());
}

// The dialog starts where the user last took a document from in this run:
// a drop, an earlier choice in the dialog, or a document the system passed.
TEST_F(DocumentsWindow, TheOpenDialogStartsInTheFolderOfTheLastDocument) {
  const fs::path dropped = folder_ / "dropped";
  const fs::path chosen = folder_ / "chosen";
  const fs::path passed = folder_ / "passed";
  WriteBytes(dropped / "I125.vphys6" / "Physics.xml", DemoPhysicsXml());
  WriteBytes(chosen / "plan.vqa6", DemoExportXml());
  WriteBytes(passed / "notes.txt", "hello");

  Module1::HandleDroppedFile(dropped / "I125.vphys6");
  ASSERT_EQ(Module1::gPhysics.uniqueID, "6711");
  {
    OpenDialogAnswer answer(chosen / "plan.vqa6");
    window_->DoOpen();
    EXPECT_EQ(answer.startFolder, dropped);
  }
  EXPECT_EQ(Module1::gPlaque.model, "COMS 16mm");
  {
    OpenDialogAnswer cancel;
    window_->DoOpen();
    EXPECT_EQ(cancel.startFolder, chosen);
  }
  Module1::HandleSystemFile(passed / "notes.txt");  // not opened, but the user's folder
  {
    OpenDialogAnswer cancel;
    window_->DoOpen();
    EXPECT_EQ(cancel.startFolder, passed);
  }
}

TEST_F(DocumentsWindow, SavePhysicsAsProposesANameAndWritesTheChosenFile) {
  window_->OpenFile(bundle_);
  const Physics loaded = Module1::gPhysics;
  std::vector<std::string> proposed;
  fs::path answer;
  tesqa::gui::SetSaveDialog([&](QWidget*, const FolderItem& file) {
    proposed.push_back(file.filename());
    return answer;
  });

  EXPECT_FALSE(window_->SavePhysicsAs(2));
  EXPECT_TRUE(proposed.empty()) << "no dialog for an unknown mode";

  EXPECT_FALSE(window_->SavePhysicsAs(0));  // cancelled
  answer = folder_ / "saved.tesqa";
  EXPECT_TRUE(window_->SavePhysicsAs(0));
  answer = folder_ / "saved.xml";
  EXPECT_TRUE(window_->SavePhysicsAs(1));
  EXPECT_EQ(proposed,
            (std::vector<std::string>{"TesQAPhysics_6711.tesqa", "TesQAPhysics_6711.tesqa",
                                      "TesQAPhysics_6711.xml"}));
  EXPECT_EQ(ReadBytes(folder_ / "saved.tesqa").substr(0, 8), std::string("\x01\0\0\0\0\0\0\0", 8));

  Module1::InitGlobals();
  window_->OpenFile(folder_ / "saved.tesqa");
  EXPECT_EQ(Module1::gPhysics, loaded);
  Module1::InitGlobals();
  window_->OpenFile(folder_ / "saved.xml");
  EXPECT_EQ(Module1::gPhysics.uniqueID, "6711");

  // A file that cannot be written is reported, and the result says so.
  answer = folder_ / "saved.tesqa" / "inside.xml";
  EXPECT_FALSE(window_->SavePhysicsAs(1));
  ASSERT_EQ(feedback_.messages.size(), 1u);
  EXPECT_EQ(feedback_.messages[0].rfind("error: ", 0), 0u);
}

TEST_F(DocumentsWindow, PreferencesInTheConfigurationFolder) {
  const fs::path folder = tesqa::gui::PreferencesFolder();
  ASSERT_FALSE(folder.empty());
  ASSERT_NE(folder.string().find("qttest"), std::string::npos) << "never the user's own files";
  std::error_code ec;
  fs::remove_all(folder, ec);  // the test's own home: the folder is made when needed

  // First launch: both files written from the defaults.
  EXPECT_FALSE(window_->LoadPreferences());
  EXPECT_EQ(feedback_.messages, std::vector<std::string>{"Preferences file created"});
  EXPECT_EQ(ReadBytes(folder / "TesQAPrefs").size(), 539u);
  EXPECT_TRUE(fs::exists(folder / "TesQAPrinterSettings.txt"));

  // The physics context and the page setup come back at the next launch.
  window_->OpenFile(bundle_);
  Module1::gPassTolerance = 12.0;
  EXPECT_TRUE(window_->SavePreferences());
  Module1::InitGlobals();
  feedback_.messages.clear();
  EXPECT_TRUE(window_->LoadPreferences());
  EXPECT_EQ(Module1::gPhysics.uniqueID, "6711");
  EXPECT_EQ(Module1::gPassTolerance, 12.0);
  EXPECT_EQ(Module1::gCalcMode, 1);
  EXPECT_EQ(Module1::gPrintSettings.rfind("TesQAPrintSettings 1\n", 0), 0u);
  EXPECT_TRUE(feedback_.messages.empty());

  // A folder where the printer settings belong is reported; the physics
  // preferences are read all the same.
  fs::remove(folder / "TesQAPrinterSettings.txt");
  fs::create_directory(folder / "TesQAPrinterSettings.txt");
  Module1::InitGlobals();
  EXPECT_TRUE(window_->LoadPreferences());
  EXPECT_EQ(Module1::gPhysics.uniqueID, "6711");
  EXPECT_EQ(Module1::gPassTolerance, 12.0);
  ASSERT_EQ(feedback_.messages.size(), 1u);
  EXPECT_EQ(feedback_.messages[0].rfind("error: the printer settings could not be read", 0), 0u)
      << feedback_.messages[0];
  fs::remove(folder / "TesQAPrinterSettings.txt");

  // A truncated file is reported, the defaults stay, and it is moved aside
  // before the preferences are written again.
  feedback_.messages.clear();
  const std::string cut = ReadBytes(folder / "TesQAPrefs").substr(0, 50);
  WriteBytes(folder / "TesQAPrefs", cut);
  Module1::InitGlobals();
  EXPECT_FALSE(window_->LoadPreferences());
  EXPECT_EQ(Module1::gPhysics.uniqueID, "????");
  ASSERT_EQ(feedback_.messages.size(), 1u);
  EXPECT_EQ(feedback_.messages[0].rfind("error: the preferences ", 0), 0u);
  EXPECT_NE(feedback_.messages[0].find("TesQAPrefs.damaged"), std::string::npos);
  EXPECT_TRUE(window_->SavePreferences());
  EXPECT_EQ(ReadBytes(folder / "TesQAPrefs.damaged"), cut);
  EXPECT_EQ(ReadBytes(folder / "TesQAPrefs").size(), 539u);
}

TEST_F(DocumentsWindow, TheOpenDialogTakesFilesAndBundleFolders) {
  fs::create_directories(folder_ / "Downloads");
  struct Case {
    fs::path selected;
    fs::path chosen;
  };
  const Case cases[] = {
      {bundle_, bundle_},
      {export_, export_},
      {folder_ / "Downloads", fs::path()},  // entered, not chosen
  };
  for (const Case& c : cases) {
    tesqa::gui::DocumentOpenDialog dialog(window_);
    dialog.setDirectory(QString::fromStdString(folder_.path()));
    dialog.selectFile(QString::fromStdString(c.selected));
    QMetaObject::invokeMethod(&dialog, "accept");
    EXPECT_EQ(dialog.Chosen(), c.chosen) << c.selected;
  }
}

// A physics bundle is a document in File > Open: a double click, Return, or one
// click where the desktop opens items with one click opens it, never enters it. A
// plain folder is entered as before.
TEST_F(DocumentsWindow, FileOpenOpensABundleByEveryRoadAndEntersAFolder) {
  fs::create_directories(folder_ / "Downloads");
  const auto click = [](QWindow* dialog, QPoint at) {
    QTest::mouseClick(dialog, Qt::LeftButton, {}, at);
  };
  struct Road {
    const char* name;
    bool oneClickDesktop;
    OpenDialogUser::Act act;
  };
  const Road roads[] = {
      {"two clicks", false,
       [](QWindow* dialog, QPoint at) { QTest::mouseDClick(dialog, Qt::LeftButton, {}, at); }},
      {"Return on it", false,
       [click](QWindow* dialog, QPoint at) {
         click(dialog, at);
         QTest::keyClick(dialog, Qt::Key_Return);
       }},
      {"one click, where one click opens", true, click},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    std::optional<OneClickDesktop> desktop;
    if (road.oneClickDesktop) desktop.emplace();
    for (const bool bundle : {true, false}) {
      SCOPED_TRACE(bundle ? "a bundle" : "a folder");
      Module1::InitGlobals();
      const fs::path item = bundle ? bundle_ : folder_ / "Downloads";
      OpenDialogUser user(folder_.path(), item, road.act);
      window_->FileOpen_Action();
      if (bundle) {
        EXPECT_EQ(Module1::gPhysics.uniqueID, "6711") << "the bundle was not opened";
        EXPECT_EQ(user.folderLeftIn, "") << "the dialog stayed open";
      } else {
        EXPECT_EQ(Module1::gPhysics.uniqueID, "????");
        EXPECT_EQ(fs::path(user.folderLeftIn), item) << "the folder was not entered";
      }
      EXPECT_TRUE(feedback_.messages.empty()) << feedback_.messages.front();
      feedback_.messages.clear();
    }
  }
}
