/*
 * Runs a camera through a capture session and keeps only the newest video frame, which the reader
 * collects by polling takeFrame. Opening first closes any earlier run, then picks a device and
 * format, routes the frames to the preview's sink or the source's own, and starts the camera.
 */
#include "widgets/camera_frame_source.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <QVideoFrame>
#include <algorithm>
#include <cstdlib>
#include <limits>

namespace voma {
namespace {

QCameraDevice pickCamera() {
  const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
  for (const QCameraDevice& camera : cameras)
    if (camera.position() == QCameraDevice::BackFace) return camera;
  // On an empty list this yields a null device, which open checks for.
  return cameras.value(0);
}

// The format nearest to 1280 × 720, enough to read a QR code from a step away.
QCameraFormat pickFormat(const QCameraDevice& camera) {
  QCameraFormat best;
  long nearest = std::numeric_limits<long>::max();
  for (const QCameraFormat& format : camera.videoFormats()) {
    const QSize size = format.resolution();
    // Nearness compares pixel counts, not shapes: 640 × 480 is 614400 pixels away from the goal
    // and 1920 × 1080 is 1152000 away, so the smaller one wins. On a tie the earlier format stays.
    const long distance = std::labs(static_cast<long>(size.width()) * size.height() - 1280L * 720L);
    if (distance < nearest) {
      nearest = distance;
      best = format;
    }
  }
  return best;
}

}  // namespace

CameraFrameSource::CameraFrameSource(QObject* parent) : FrameSource(parent) {}

CameraFrameSource::~CameraFrameSource() { close(); }

void CameraFrameSource::setPreview(QObject* videoOutput) {
  preview_ = videoOutput;
  if (camera_) open();  // the camera is shown on the new preview from now on
}

void CameraFrameSource::watch(QVideoSink* sink) {
  // The old connection goes first, so frames never arrive from two sinks at once.
  disconnect(frames_);
  if (!sink) return;
  frames_ = connect(sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) { newest_ = frame; });
}

void CameraFrameSource::open() {
  close();
  const QCameraDevice device = pickCamera();
  if (device.isNull()) return;  // no camera: nothing is ever seen
  camera_ = std::make_unique<QCamera>(device);
  // A device that lists no formats gives a null one, and the camera then keeps its default.
  if (const QCameraFormat format = pickFormat(device); !format.isNull()) camera_->setCameraFormat(format);
  connect(camera_.get(), &QCamera::errorOccurred, this, [this](QCamera::Error error) {
    if (error != QCamera::NoError) emit failed();
  });
  session_.setCamera(camera_.get());
  QVideoSink* sink = &ownSink_;
  if (preview_) {
    session_.setVideoOutput(preview_.data());
    // Asked for only after the output is set, since the session then answers with that output's
    // sink.
    sink = session_.videoSink();
  } else {
    session_.setVideoSink(&ownSink_);
  }
  watch(sink);
  camera_->start();
}

void CameraFrameSource::close() {
  disconnect(frames_);
  newest_ = QVideoFrame();
  if (!camera_) return;
  camera_->stop();
  // The session holds a plain pointer to the camera, so it must let go before the camera is
  // destroyed.
  session_.setCamera(nullptr);
  camera_.reset();
}

void CameraFrameSource::beginZoom() {
  if (camera_) zoomAtPinch_ = camera_->zoomFactor();
}

void CameraFrameSource::zoomBy(double scale) {
  if (!camera_) return;
  // The scale counts from the zoom at the start of the pinch: begun at 2, scales of 1.1 and then
  // 1.5 ask for 2.2 and then 3, not 3.3.
  const float wanted = zoomAtPinch_ * static_cast<float>(scale);
  camera_->setZoomFactor(std::clamp(wanted, camera_->minimumZoomFactor(), camera_->maximumZoomFactor()));
}

QImage CameraFrameSource::takeFrame() {
  if (!newest_.isValid()) return {};
  QVideoFrame frame = newest_;
  // Each frame is handed out once; until another arrives, the next call returns a null image.
  newest_ = QVideoFrame();
  return frame.toImage();
}

std::unique_ptr<FrameSource> makeDesktopFrameSource() {
  if (QMediaDevices::videoInputs().isEmpty()) return std::make_unique<NoCameraSource>();
  return std::make_unique<CameraFrameSource>();
}

}  // namespace voma
