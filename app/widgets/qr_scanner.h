#pragma once
// The live QR reader behind the scanner view. While resumed it takes one frame
// from its source at a time, decodes it off the UI thread and reports the text of
// every valid code; the next frame is taken 200 ms after a miss and 600 ms after
// a hit. The same code seen again is reported again: the page holds the scanner
// when it takes a result. Holding closes the source; resuming opens it afresh and
// clears a failure.
#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "widgets/frame_source.h"

namespace voma {

class VomaScannerController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool held READ held NOTIFY stateChanged)
  Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
  Q_PROPERTY(int generation READ generation NOTIFY stateChanged)

 public:
  static constexpr int kMissDelayMs = 200;
  static constexpr int kHitDelayMs = 600;

  explicit VomaScannerController(QObject* parent = nullptr);
  ~VomaScannerController() override;

  // The source frames come from; the controller owns it. Without one, the
  // computer's camera serves, or the "no camera" source when it has none.
  void setSource(std::unique_ptr<FrameSource> source);

  bool held() const { return held_; }
  bool failed() const { return failed_; }
  int generation() const { return generation_; }

  // Resume (start) and hold (stop); a call that asks for the state already in
  // place changes nothing.
  Q_INVOKABLE void start();
  Q_INVOKABLE void stop();
  // The scanner view's live picture (a VideoOutput), handed to the source.
  Q_INVOKABLE void attachPreview(QObject* videoOutput);
  // A pinch on the view zooms the camera: from its start, by the pinch's scale.
  Q_INVOKABLE void beginZoom();
  Q_INVOKABLE void zoomBy(double scale);
  // Decodes a picture file off the UI thread; imageRead follows with the text, or
  // an empty text when none was found.
  Q_INVOKABLE void readImage(const QString& path);

 signals:
  void stateChanged();
  void scanned(const QString& text);
  void imageRead(const QString& text);

 private:
  void hold(bool held);
  void schedule(int delayMs);
  void takeFrame();
  void frameDecoded();

  std::unique_ptr<FrameSource> source_;
  QPointer<QObject> preview_;
  bool held_ = false;
  bool failed_ = false;
  int generation_ = 0;
  int decodingGeneration_ = -1;
  QTimer next_;
  QFutureWatcher<std::optional<QString>> decoding_;
};

}  // namespace voma
