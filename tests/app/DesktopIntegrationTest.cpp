#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include "model/Physics.h"
#include "support/SourceTree.h"

// The desktop entry and the MIME types as a desktop installs them: the definitions
// go into a MIME folder of their own beside the system's base definitions,
// update-mime-database builds it, and Qt's MIME database answers from it.

namespace {

const char* const kPhysicsXml = "application/x-tesqacheck-physics+xml";
const char* const kOwnXml = "application/x-tesqacheck-tesqa+xml";

QString Packaging(const char* file) {
  return QString::fromStdString(
      (tesqa::testing::SourceTree() / "packaging" / "linux" / file).string());
}

void WriteText(const QString& path, const std::string& text) {
  std::ofstream(path.toStdString(), std::ios::binary) << text;
}

class DesktopIntegration : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The system's base definitions (application/xml and the rest) come along, so
    // the database built here is a whole one; the user's own stay out.
    const QString base = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                "mime/packages/freedesktop.org.xml");
    ASSERT_FALSE(base.isEmpty()) << "shared-mime-info is not installed";
    dir_ = new QTemporaryDir();
    ASSERT_TRUE(dir_->isValid());
    const QString packages = dir_->filePath("share/mime/packages");
    ASSERT_TRUE(QDir().mkpath(packages));
    ASSERT_TRUE(QFile::copy(base, packages + "/freedesktop.org.xml"));
    // Installed under this name by packaging/linux/CMakeLists.txt.
    ASSERT_TRUE(QFile::copy(Packaging("tesqacheck-mime.xml"), packages + "/tesqacheck.xml"));
    QProcess update;
    // No fsync of every file it writes: the folder is thrown away.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PKGSYSTEM_ENABLE_FSYNC", "0");
    update.setProcessEnvironment(env);
    update.start("update-mime-database", {dir_->filePath("share/mime")});
    ASSERT_TRUE(update.waitForFinished(60000)) << "update-mime-database did not run";
    ASSERT_EQ(update.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(update.exitCode(), 0) << update.readAllStandardError().toStdString();
    ASSERT_TRUE(QDir().mkpath(dir_->filePath("home")));
    // Before the first use of the database: it reads these folders only.
    qputenv("XDG_DATA_HOME", dir_->filePath("home").toLocal8Bit());
    qputenv("XDG_DATA_DIRS", dir_->filePath("share").toLocal8Bit());
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // The type a file manager that reads the content gives the file.
  static std::string TypeOf(const QString& path) {
    return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent).name().toStdString();
  }
  // The type a file manager gives the file by its name first.
  static std::string NamedTypeOf(const QString& path) {
    return QMimeDatabase().mimeTypeForFile(path).name().toStdString();
  }
  static QString File(const QString& name) { return dir_->filePath(name); }

  static inline QTemporaryDir* dir_ = nullptr;
};

TEST_F(DesktopIntegration, TheDatabaseTellsThePhysicsXmlFromOtherXmlByItsRootElement) {
  const QString demo = QString::fromStdString(
      (tesqa::testing::Samples() / "I125-6711.vphys6" / "Physics.xml").string());
  EXPECT_EQ(TypeOf(demo), kPhysicsXml);

  // The program's own physics XML, as it saves it.
  Physics physics;
  physics.Init();
  std::ostringstream own;
  physics.SaveXML(own);
  WriteText(File("6711.xml"), own.str());
  EXPECT_EQ(TypeOf(File("6711.xml")), kOwnXml);

  // Any other XML stays the system's XML, whatever its name or its words.
  WriteText(File("Physics.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<note>\n  <to>TesPhysics</to>\n</note>\n");
  EXPECT_EQ(TypeOf(File("Physics.xml")), "application/xml");
  WriteText(File("export.xml"),
            "<?xml version=\"1.0\"?>\n<TesQAExport><properties/></TesQAExport>\n");
  EXPECT_EQ(TypeOf(File("export.xml")), "application/xml");

  const QMimeDatabase db;
  for (const char* type : {kPhysicsXml, kOwnXml}) {
    EXPECT_TRUE(db.mimeTypeForName(type).inherits("application/xml")) << type;
  }
  // The root names as shared-mime-info lists them for readers of the document element.
  QFile namespaces(dir_->filePath("share/mime/XMLnamespaces"));
  ASSERT_TRUE(namespaces.open(QIODevice::ReadOnly));
  const QString list = QString::fromUtf8(namespaces.readAll());
  EXPECT_TRUE(list.contains(QString(" TesPhysics ") + kPhysicsXml)) << list.toStdString();
  EXPECT_TRUE(list.contains(QString(" TesQA ") + kOwnXml)) << list.toStdString();
}

TEST_F(DesktopIntegration, TheDocumentTypesAreKnownByTheirExtensions) {
  WriteText(File("plan.vqa6"), "<?xml version=\"1.0\"?>\n<TesQAExport/>\n");
  WriteText(File("source.tesqa"), std::string("\x01\0\0\0\0\0\0\0", 8));
  EXPECT_EQ(NamedTypeOf(File("plan.vqa6")), "application/x-tesqacheck-vqa6");
  EXPECT_EQ(NamedTypeOf(File("source.tesqa")), "application/x-tesqacheck-tesqa");
  EXPECT_EQ(QMimeDatabase()
                .mimeTypeForFile("I125-6711.vphys6", QMimeDatabase::MatchExtension)
                .name()
                .toStdString(),
            "application/x-tesqacheck-vphys6");
}

// A bundle is a folder, and a desktop types a folder as a folder whatever its
// name: the entry is never offered for a bundle, which is opened with File > Open
// or a drop (the README says so).
TEST_F(DesktopIntegration, ARealBundleIsTypedAsAFolder) {
  const QString bundle =
      QString::fromStdString((tesqa::testing::Samples() / "I125-6711.vphys6").string());
  ASSERT_TRUE(QFileInfo(bundle).isDir());
  EXPECT_EQ(TypeOf(bundle), "inode/directory");
  EXPECT_EQ(NamedTypeOf(bundle), "inode/directory");
  ASSERT_TRUE(QDir().mkpath(File("Made.vphys6")));
  EXPECT_EQ(NamedTypeOf(File("Made.vphys6")), "inode/directory");
}

// The entry offers the program for its own documents only: every type it lists is
// one of the program's, and none is XML at large.
TEST_F(DesktopIntegration, TheDesktopEntryListsOnlyTheProgramsOwnTypes) {
  QFile entry(Packaging("tesqacheck.desktop"));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
  QStringList types;
  while (!entry.atEnd()) {
    const QString line = QString::fromUtf8(entry.readLine()).trimmed();
    if (line.startsWith("MimeType=")) types = line.mid(9).split(';', Qt::SkipEmptyParts);
  }
  EXPECT_EQ(types, QStringList({"application/x-tesqacheck-vqa6", "application/x-tesqacheck-vphys6",
                                "application/x-tesqacheck-tesqa", kPhysicsXml, kOwnXml}));
  const QMimeDatabase db;
  for (const QString& type : types) {
    EXPECT_TRUE(type.startsWith("application/x-tesqacheck-")) << type.toStdString();
    EXPECT_TRUE(db.mimeTypeForName(type).isValid()) << type.toStdString() << " is not defined";
  }
}

}  // namespace
