#pragma once
// Where the scanner's pictures come from: a camera, or in tests a sequence of
// pictures. A source is opened when the scanner resumes and closed (releasing the
// camera) when it is held; it hands out its newest frame when asked.
#include <QImage>
#include <QObject>
#include <QString>

namespace voma {

class FrameSource : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  virtual void open() = 0;
  virtual void close() = 0;
  // The newest frame not handed out yet, or a null image.
  virtual QImage takeFrame() = 0;
  // The view that shows what the source sees (a VideoOutput item); sources
  // without a live picture ignore it.
  virtual void setPreview(QObject* videoOutput) { (void)videoOutput; }
  // A pinch: begins, then scales the zoom it began at, within what the source can do.
  virtual void beginZoom() {}
  virtual void zoomBy(double scale) { (void)scale; }

 signals:
  // Opening the camera failed; the scanner shows its failure text.
  void failed();
};

// A desktop without a camera: nothing is ever seen, the view stays black.
class NoCameraSource : public FrameSource {
  Q_OBJECT

 public:
  using FrameSource::FrameSource;
  void open() override {}
  void close() override {}
  QImage takeFrame() override { return {}; }
};

}  // namespace voma
