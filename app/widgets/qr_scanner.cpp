/*
 * Runs a loop of timer, frame, background decode and result. The timer fires once per arming, and
 * either a missing frame or a finished decode arms it again. Held and failed both stop the loop. A
 * generation number, raised at each resume, ties a decode to the camera session its frame came
 * from.
 */
#include "widgets/qr_scanner.h"

#include <QtConcurrent/QtConcurrentRun>

#include "widgets/camera_frame_source.h"
#include "widgets/qr_codec.h"

namespace voma {

VomaScannerController::VomaScannerController(QObject* parent) : QObject(parent) {
  next_.setSingleShot(true);
  connect(&next_, &QTimer::timeout, this, &VomaScannerController::takeFrame);
  connect(&decoding_, &QFutureWatcherBase::finished, this, &VomaScannerController::frameDecoded);
  // Opening waits for the event loop, so that a source set right after creation is the one opened.
  QTimer::singleShot(0, this, [this] {
    if (!source_) setSource(makeDesktopFrameSource());
  });
}

VomaScannerController::~VomaScannerController() {
  // Disconnecting before the wait keeps a finished decode from calling into a half-destroyed
  // object.
  next_.stop();
  decoding_.disconnect(this);
  decoding_.waitForFinished();
  if (source_) source_->close();
}

void VomaScannerController::setSource(std::unique_ptr<FrameSource> source) {
  if (source_) source_->close();
  source_ = std::move(source);
  if (!source_) return;
  source_->setPreview(preview_.data());
  connect(source_.get(), &FrameSource::failed, this, [this] {
    // While held, the source is closed on purpose, so its failure is not reported.
    if (held_ || failed_) return;
    failed_ = true;
    next_.stop();
    emit stateChanged();
  });
  // A source set while held is only stored; resuming opens it.
  if (!held_) {
    source_->open();
    schedule(kMissDelayMs);
  }
}

void VomaScannerController::attachPreview(QObject* videoOutput) {
  preview_ = videoOutput;
  if (source_) source_->setPreview(videoOutput);
}

void VomaScannerController::beginZoom() {
  if (source_ && !held_) source_->beginZoom();
}

void VomaScannerController::zoomBy(double scale) {
  if (source_ && !held_) source_->zoomBy(scale);
}

void VomaScannerController::start() { hold(false); }
void VomaScannerController::stop() { hold(true); }

void VomaScannerController::hold(bool held) {
  if (held_ == held) return;
  held_ = held;
  if (held) {
    next_.stop();
    if (source_) source_->close();
  } else {
    failed_ = false;
    // Raised before the source reopens, so a result still pending from the earlier session no
    // longer matches.
    ++generation_;
    if (source_) source_->open();
    schedule(kMissDelayMs);
  }
  emit stateChanged();
}

void VomaScannerController::schedule(int delayMs) {
  if (held_ || failed_) return;
  next_.start(delayMs);
}

void VomaScannerController::takeFrame() {
  if (held_ || failed_ || !source_ || decoding_.isRunning()) return;
  const QImage frame = source_->takeFrame();
  // No picture yet, for instance while the camera warms up: try again after the miss delay.
  if (frame.isNull()) return schedule(kMissDelayMs);
  decodingGeneration_ = generation_;
  // The frame is captured by value, so the worker touches no member of the controller.
  decoding_.setFuture(QtConcurrent::run([frame] { return decodeQrFrame(frame); }));
}

void VomaScannerController::frameDecoded() {
  // A frame of a camera view that was held (or reopened) meanwhile is dropped.
  if (decodingGeneration_ != generation_ || held_ || failed_) return;
  const std::optional<QString> text = decoding_.result();
  // Reported before the next frame is scheduled: when a directly connected handler calls stop,
  // schedule sees the hold and leaves the timer off.
  if (text) emit scanned(*text);
  schedule(text ? kHitDelayMs : kMissDelayMs);
}

void VomaScannerController::readImage(const QString& path) {
  // Each call gets its own watcher, so file reads can overlap and do not disturb the live decode.
  // Their results arrive in the order they finish, not the order they were asked for.
  auto* watcher = new QFutureWatcher<std::optional<QString>>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
    watcher->deleteLater();
    emit imageRead(watcher->result().value_or(QString()));
  });
  watcher->setFuture(QtConcurrent::run([path] { return readQrImage(path); }));
}

}  // namespace voma
