// The scanner on a computer without a camera, as test machines are: the camera
// source opens nothing, never fails and hands out no frames, and the scanner's
// view stays a plain black box without the failure text.
#include <gtest/gtest.h>

#include <QMediaDevices>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <functional>

#include "features/shell/tests/real_window_fixture.h"
#include "widgets/camera_frame_source.h"
#include "widgets/qr_scanner.h"

namespace voma {
namespace {

class NoCamera : public tests::RealWindowFixture<> {
 protected:
  // A skip raised in SetUp keeps the test body from running, so a computer with a camera reports
  // these tests as skipped, not failed.
  void SetUp() override {
    if (!QMediaDevices::videoInputs().isEmpty()) GTEST_SKIP() << "this computer has a camera";
  }
};

TEST_F(NoCamera, TheCameraSourceOpensNothingAndNeverFails) {
  // The temporary owner lives until the end of the statement, so the raw pointer is still valid
  // for the cast, which gives null for any other kind of source.
  EXPECT_TRUE(dynamic_cast<NoCameraSource*>(makeDesktopFrameSource().get()));
  CameraFrameSource source;
  QSignalSpy failed(&source, &FrameSource::failed);
  // The second round opens the source again after a close, so state left over from the first would
  // show.
  for (int round = 0; round < 2; ++round) {
    source.open();
    source.beginZoom();
    source.zoomBy(2.5);
    settle(100);
    EXPECT_TRUE(source.takeFrame().isNull()) << "round " << round;
    source.close();
  }
  // The last round has closed the source already; one more close must not raise a failure either.
  source.close();
  EXPECT_EQ(failed.count(), 0);
}

TEST_F(NoCamera, TheScannerStaysBlackAndRunningThroughHoldAndResume) {
  // The nullptr makes an empty function, so the first case calls no setSource and the controller
  // keeps the source it picks itself.
  const std::pair<const char*, std::function<std::unique_ptr<FrameSource>()>> sources[] = {
      {"the desktop's choice", nullptr},
      {"the camera source", [] { return std::make_unique<CameraFrameSource>(); }},
  };
  for (const auto& [name, make] : sources) {
    SCOPED_TRACE(name);
    // Declared before the view, so it is destroyed after it: the QML scene holds a pointer to this
    // controller.
    VomaScannerController controller;
    if (make) controller.setSource(make());
    QSignalSpy scanned(&controller, &VomaScannerController::scanned);
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setInitialProperties({{"controller", QVariant::fromValue(&controller)}});
    view.setSource(QUrl(QStringLiteral("qrc:/Voma/widgets/VomaScanner.qml")));
    ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
    view.resize(320, 240);
    view.show();
    auto* failure = view.rootObject()->findChild<QQuickItem*>("scannerFailure");
    ASSERT_TRUE(failure);
    for (int round = 0; round < 2; ++round) {
      // The event loop has to run for a while, as a failure may be reported only later through a
      // signal.
      settle(500);
      EXPECT_FALSE(controller.held());
      EXPECT_FALSE(controller.failed()) << "no camera is not a broken camera";
      EXPECT_FALSE(failure->isVisible());
      const QImage shown = view.grabWindow();
      // The centre and a point near each of two opposite corners of the 320 by 240 view.
      for (const QPoint at : {QPoint(5, 5), QPoint(160, 120), QPoint(314, 234)})
        EXPECT_EQ(shown.pixel(at), qRgb(0, 0, 0)) << at.x() << "," << at.y();
      controller.stop();
      controller.start();
    }
    // The loop has run stop and start twice, and the second round has shown that the scanner is
    // neither held nor failed after the first restart.
    EXPECT_EQ(controller.generation(), 2);
    EXPECT_EQ(scanned.count(), 0);
  }
}

}  // namespace
}  // namespace voma
