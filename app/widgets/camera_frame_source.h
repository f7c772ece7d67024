#pragma once
// The scanner's frames from a camera of this computer (QtMultimedia): the first
// back-facing camera, else the first one, opened near 1280 × 720. Every open
// starts the camera afresh and every close releases it; a camera that reports an
// error makes the source fail. A preview item (a VideoOutput) may be given to
// show what the camera sees; a pinch zooms within the camera's zoom range.
#include <QCamera>
#include <QImage>
#include <QMediaCaptureSession>
#include <QPointer>
#include <QVideoSink>
#include <memory>

#include "widgets/frame_source.h"

namespace voma {

class CameraFrameSource : public FrameSource {
  Q_OBJECT

 public:
  explicit CameraFrameSource(QObject* parent = nullptr);
  ~CameraFrameSource() override;

  void open() override;
  void close() override;
  QImage takeFrame() override;
  void setPreview(QObject* videoOutput) override;
  void beginZoom() override;
  void zoomBy(double scale) override;

 private:
  void watch(QVideoSink* sink);

  std::unique_ptr<QCamera> camera_;
  QMediaCaptureSession session_;
  QVideoSink ownSink_;
  QPointer<QObject> preview_;
  QMetaObject::Connection frames_;
  QVideoFrame newest_;
  float zoomAtPinch_ = 1;
};

// A camera source when this computer has a camera, else the "no camera" one.
std::unique_ptr<FrameSource> makeDesktopFrameSource();

}  // namespace voma
