// Times QR reading: a 4000 × 3000 photo file with a code in it (decoded at 768
// pixels, then searched), and one 1280 × 720 camera frame with and without a
// code. A frame must decode well inside the scanner's 200 ms between frames.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "widgets/qr_codec.h"

namespace {

using Steady = std::chrono::steady_clock;
// An odd count, so the median is a time that was really measured.
constexpr int kRuns = 9;
constexpr double kFrameIntervalMillis = 200.0;

QImage codeOn(QSize picture, int side) {
  QImage out(picture, QImage::Format_RGB32);
  out.fill(QColor(0xC8, 0xC0, 0xB0));
  QPainter painter(&out);
  // Centres the code: a side of 1400 in 4000 x 3000 starts at x = 1300, y = 800. The side must not
  // exceed the picture's shorter edge, or the code is cut off.
  painter.drawImage(QRect((picture.width() - side) / 2, (picture.height() - side) / 2, side, side),
                    voma::drawQr(QStringLiteral("voma-ticket:v1:7Qm2kXb3Jd9w 家庭账本"), side));
  return out;
}

// run returns whether the outcome was the expected one. A false is reported on stderr, but its
// time still enters the median.
double medianMillis(const std::function<bool()>& run) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = Steady::now();
    if (!run()) std::fprintf(stderr, "voma qr bench: no code found\n");
    times.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  // With nine runs this is index 4, the fifth fastest, so a single slow run does not shift the
  // result.
  return times[times.size() / 2];
}

void report(const char* what, double millis, double target) {
  std::printf("%-44s %8.1f ms  (target < %.0f ms) %s\n", what, millis, target, millis < target ? "ok" : "SLOW");
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QTemporaryDir dir;
  const QString photo = dir.filePath("photo.jpg");
  codeOn({4000, 3000}, 1400).save(photo, "JPG", 92);
  const QImage frame = codeOn({1280, 720}, 420);
  QImage empty(1280, 720, QImage::Format_RGB32);
  empty.fill(QColor(0x80, 0x78, 0x70));

  // The lambda reads from the path, so each run includes loading and decompressing the JPEG.
  report("readImage, 4000 x 3000 photo file", medianMillis([&] { return voma::readQrImage(photo).has_value(); }),
         1000);
  // Half the interval between frames, 100 ms, is the limit for a frame.
  report("camera frame 1280 x 720 with a code", medianMillis([&] { return voma::decodeQrFrame(frame).has_value(); }),
         kFrameIntervalMillis / 2);
  // Negated because finding nothing is the expected outcome on the plain frame.
  report("camera frame 1280 x 720 without a code",
         medianMillis([&] { return !voma::decodeQrFrame(empty).has_value(); }), kFrameIntervalMillis / 2);
  return 0;
}
