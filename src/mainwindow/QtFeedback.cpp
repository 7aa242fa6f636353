#include "mainwindow/QtFeedback.h"

#include <syslog.h>

#include <iostream>

#include <QApplication>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QDesktopServices>
#include <QFile>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QMessageBox>
#include <QPointer>
#include <QShowEvent>
#include <QUrl>

#include "mainwindow/BrachyWndw.h"
#include "mainwindow/Placement.h"

namespace tesqa::gui {

namespace {

// A media player on a resource. The player belongs to the application object,
// so a sound held until the program ends goes with the application, not after it.
class QtSound final : public Sound {
 public:
  explicit QtSound(const QString& resource) : player_(new QMediaPlayer(qApp)) {
    player_->setAudioOutput(new QAudioOutput(player_));
    player_->setSource(QUrl("qrc" + resource));
  }
  ~QtSound() override { delete player_.data(); }
  QtSound(const QtSound&) = delete;
  QtSound& operator=(const QtSound&) = delete;

  bool IsPlaying() const override {
    return player_ && player_->playbackState() == QMediaPlayer::PlayingState;
  }
  void Play() override {
    // Qt's audio output crashes when it starts on a machine without an audio
    // device; without one the sound is left out, and said so once.
    if (QMediaDevices::audioOutputs().isEmpty()) {
      static bool logged = false;
      if (!logged) {
        logged = true;
        CurrentFeedback().SystemLog("No audio output: the sound is not played");
      }
      return;
    }
    if (player_) player_->play();
  }
  void Stop() override {
    if (player_) player_->stop();
  }

 private:
  QPointer<QMediaPlayer> player_;
};

// A message box over the window it belongs to, where the window system put that
// window.
class BoxOverItsWindow final : public QMessageBox {
 public:
  explicit BoxOverItsWindow(QWidget* over) : QMessageBox(over), over_(over) {}

 protected:
  void showEvent(QShowEvent* event) override {
    // Placed by the program's rule alone: Qt's dialog would first centre a box
    // never moved over where Qt believes its window stands.
    if (!event->spontaneous()) setAttribute(Qt::WA_Moved);
    QMessageBox::showEvent(event);
    if (!event->spontaneous()) OpenOverOnScreen(*this, over_);
  }

 private:
  QPointer<QWidget> over_;
};

}  // namespace

void QtFeedback::Message(const std::string& text) {
  BoxOverItsWindow box(WindowForABox(BrachyWndw::Existing()));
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

bool QtFeedback::ShowURL(const std::string& url) {
  return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

std::unique_ptr<Sound> QtFeedback::OpenSound(const std::string& name) {
  const QString resource = ":/" + QString::fromStdString(name);
  if (!QFile::exists(resource)) return nullptr;
  // Qt 6.4's GStreamer backend crashes when the player is made on a system without
  // the GStreamer plugin packages; the FFmpeg backend needs only what Qt
  // Multimedia brings. The choice is made when the first player is.
  if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
  return std::make_unique<QtSound>(resource);
}

}  // namespace tesqa::gui
