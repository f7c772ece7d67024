// QR codes: reading pictures and frames, drawing payloads, and the scanner's
// hold, resume and frame pacing over a sequence of pictures.
#include <gtest/gtest.h>

#include <QImageReader>
#include <QPainter>
#include <QQuickItem>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <deque>

#include "features/shell/tests/real_window_fixture.h"
#include "widgets/qr_codec.h"
#include "widgets/qr_scanner.h"

namespace voma {
namespace {

using QrCodec = tests::RealWindowFixture<>;

// The code drawn small in the middle of a large photo-like picture.
QImage codeOnPicture(const QString& text, QSize picture, int codeSide) {
  // Each new picture is 32-bit RGB without alpha, so the beige fill is opaque and the code's white
  // margin stands out against a surround that is not white.
  QImage out(picture, QImage::Format_RGB32);
  out.fill(QColor(0xC8, 0xC0, 0xB0));
  QPainter painter(&out);
  // Centres the code: a 1400 px code in a 4000 x 3000 picture starts at (1300, 800).
  painter.drawImage(QRect((picture.width() - codeSide) / 2, (picture.height() - codeSide) / 2, codeSide, codeSide),
                    drawQr(text, codeSide));
  return out;
}

// Mixes ASCII, a dash, Chinese and Cyrillic, so a wrong text encoding on either the drawing or the
// reading side breaks the comparison.
const QString kTicket = QStringLiteral("voma-ticket:v1:7Qm2kXb3 — 家庭账本 · Семья");

TEST_F(QrCodec, ADrawnPayloadReadsBackExactly) {
  // The 600-character payload needs many more modules in the same 240 px than the single letter
  // does, so both coarse and fine codes are read.
  for (const QString& payload : {kTicket, QStringLiteral("x"), QString(600, QLatin1Char('A'))}) {
    const QImage code = drawQr(payload, 240);
    ASSERT_EQ(code.size(), QSize(240, 240));
    EXPECT_EQ(decodeQr(code).value_or("<none>"), payload) << payload.size();
  }
}

TEST_F(QrCodec, DrawingKeepsAWhiteMarginAndGivesNothingOrWhiteForEmptyOrOversize) {
  const QImage code = drawQr(kTicket, 180);
  for (int i = 0; i < 180; ++i) {
    // With a side of 180 the margin is 8 px: rows and columns 0 to 7 and 172 to 179. The points
    // walk its outer and inner lines, and pixel (8, 8) is then the first that may be black.
    for (const QPoint p : {QPoint(i, 0), QPoint(i, 7), QPoint(0, i), QPoint(7, i), QPoint(i, 172), QPoint(179, i)})
      ASSERT_EQ(code.pixel(p), qRgb(255, 255, 255)) << p.x() << "," << p.y();
  }
  EXPECT_EQ(code.pixel(8, 8), qRgb(0, 0, 0)) << "the finder pattern starts inside the margin";
  EXPECT_TRUE(drawQr("", 180).isNull());
  // Even the largest QR code cannot hold 8000 letters. Unlike the empty text, which gives a null
  // image, this still gives a picture of the asked size, so a caller can tell the two apart.
  const QImage oversize = drawQr(QString(8000, QLatin1Char('z')), 180);
  ASSERT_EQ(oversize.size(), QSize(180, 180));
  for (int y = 0; y < 180; y += 7)
    for (int x = 0; x < 180; x += 7) ASSERT_EQ(oversize.pixel(x, y), qRgb(255, 255, 255));
}

// The code as a page shows it, on a grey window: what the window draws reads back
// as the text; a text too long for any code is a white square; an empty text
// takes no room and draws nothing.
TEST_F(QrCodec, TheShownCodeReadsBackAndAnOversizeTextIsAWhiteSquare) {
  const QRgb grey = qRgb(0x80, 0x80, 0x80);
  struct Case {
    QString payload;
    bool readsBack;
    double side;
    QRgb square;  // the colour of the code's square when it does not read back
  };
  const Case cases[] = {{kTicket, true, 240, 0},
                        {QString(8000, QLatin1Char('z')), false, 240, qRgb(255, 255, 255)},
                        {"", false, 0, grey}};
  for (const Case& c : cases) {
    QQuickView view;
    view.setColor(grey);
    // Must come before setData, which resolves "import Voma" through the engine's import paths.
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nimport Voma\nItem { width: 280; height: 280; property alias payload: code.payload\n"
                      "  PayloadQr { id: code; objectName: \"code\"; x: 20; y: 20; size: 240 } }",
                      QUrl());
    auto* root = qobject_cast<QQuickItem*>(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    // Set through the root's alias instead of being pasted into the QML source, so no payload
    // needs escaping.
    root->setProperty("payload", c.payload);
    view.setContent(QUrl(), &component, root);
    view.resize(280, 280);
    view.show();
    settle(100);
    auto* code = root->findChild<QQuickItem*>("code");
    ASSERT_TRUE(code);
    EXPECT_EQ(code->width(), c.side) << c.payload.size();
    const QImage shown = view.grabWindow();
    if (c.readsBack) {
      // The whole window is decoded, including the 20 px grey border around the code.
      EXPECT_EQ(decodeQr(shown).value_or("<none>"), kTicket);
      continue;
    }
    EXPECT_FALSE(decodeQr(shown)) << c.payload.size();
    // The square covers pixels 20 to 259 on both axes. Sampling runs from 22 to 256, which keeps
    // clear of edge pixels that may blend with the grey.
    for (int y = 22; y < 258; y += 6)
      for (int x = 22; x < 258; x += 6) ASSERT_EQ(shown.pixel(x, y), c.square) << c.payload.size() << " at " << x << "," << y;
  }
}

TEST_F(QrCodec, ALargePictureFileIsReadAtTheCap) {
  QTemporaryDir dir;
  const QString path = dir.filePath("photo.jpg");
  // The code takes 35 percent of the picture's width and keeps that share at whatever size the
  // file is read. JPEG also softens the module edges a little.
  ASSERT_TRUE(codeOnPicture(kTicket, {4000, 3000}, 1400).save(path, "JPG", 95));
  EXPECT_EQ(readQrImage(path).value_or("<none>"), kTicket);
}

TEST_F(QrCodec, BlankTextsNoCodeAndNoPictureGiveNone) {
  QTemporaryDir dir;
  const QString blanks = dir.filePath("blanks.png");
  // Saving succeeds, so whitespace does draw a real code. The missing result below therefore comes
  // from the text being blank once trimmed, not from an absent picture.
  ASSERT_TRUE(drawQr(QStringLiteral("   \t  "), 240).save(blanks));
  EXPECT_FALSE(readQrImage(blanks));
  QImage plain(400, 300, QImage::Format_RGB32);
  plain.fill(Qt::white);
  EXPECT_FALSE(decodeQr(plain));
  EXPECT_FALSE(readQrImage(dir.filePath("missing.png")));
  // The name promises a PNG but the content is plain text, so this fails on the content, where the
  // missing file above fails on opening.
  const QString text = dir.filePath("text.png");
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("no picture");
  file.close();
  EXPECT_FALSE(readQrImage(text));
  EXPECT_EQ(decodeQr(drawQr(QStringLiteral("  padded  "), 240)).value_or(""), "padded") << "trimmed";
}

TEST_F(QrCodec, AFrameIsSearchedInItsCentredSquareOnly) {
  // A wide frame: the code in the middle is found, one at the far edge is not.
  EXPECT_EQ(decodeQrFrame(codeOnPicture(kTicket, {1280, 720}, 400)).value_or("<none>"), kTicket);
  // A centred square as tall as this frame spans x 280 to 999. The code drawn at x 0 to 299
  // reaches only 20 px into it, while the 400 px code above lies wholly inside at x 440 to 839.
  QImage edge(1280, 720, QImage::Format_RGB32);
  edge.fill(Qt::white);
  // The temporary painter ends with this statement, so the picture is finished before it is
  // decoded.
  QPainter(&edge).drawImage(QRect(0, 160, 300, 300), drawQr(kTicket, 300));
  EXPECT_FALSE(decodeQrFrame(edge));
}

// Frames handed out one after another; an empty queue gives nothing.
class PictureSequence : public FrameSource {
 public:
  explicit PictureSequence(std::deque<QImage> frames) : frames_(std::move(frames)) {}
  void open() override { ++opened; }
  void close() override { ++closed; }
  QImage takeFrame() override {
    // Counted before the queue is looked at, so asking an empty queue also counts and a test can
    // see whether polling goes on.
    ++taken;
    if (frames_.empty()) return {};
    QImage next = frames_.front();
    frames_.pop_front();
    return next;
  }
  void setPreview(QObject* videoOutput) override { preview = videoOutput; }
  // Lets a test raise the source's failure signal at a moment it chooses.
  void fail() { emit failed(); }
  QObject* preview = nullptr;
  int opened = 0;
  int closed = 0;
  int taken = 0;

 private:
  std::deque<QImage> frames_;
};

class Scanner : public tests::RealWindowFixture<> {
 protected:
  // The controller takes ownership. The returned pointer is for reading counters and raising
  // failures, and is good only while the controller keeps this source.
  PictureSequence* use(std::deque<QImage> frames) {
    auto source = std::make_unique<PictureSequence>(std::move(frames));
    PictureSequence* raw = source.get();
    controller.setSource(std::move(source));
    return raw;
  }
  VomaScannerController controller;
};

TEST_F(Scanner, EveryValidCodeIsReportedAndTheSameCodeAgain) {
  const QImage code = codeOnPicture(kTicket, {640, 480}, 300);
  QImage blank(640, 480, QImage::Format_RGB32);
  blank.fill(Qt::gray);
  // The blank frame comes first and must pass without a report; the two equal codes show that a
  // repeat is not swallowed.
  PictureSequence* source = use({blank, code, code});
  EXPECT_EQ(source->opened, 1);
  QSignalSpy scanned(&controller, &VomaScannerController::scanned);
  ASSERT_TRUE(scanned.wait(3000));
  // A hit waits 600 ms before the next frame.
  EXPECT_FALSE(scanned.wait(450));
  // About 150 ms of the pause are left by now; the longer limit allows for a slow machine.
  ASSERT_TRUE(scanned.wait(1500));
  ASSERT_EQ(scanned.size(), 2);
  EXPECT_EQ(scanned.at(0).at(0).toString(), kTicket);
  EXPECT_EQ(scanned.at(1).at(0).toString(), kTicket);
}

TEST_F(Scanner, HoldAndResumeActOnlyOnAChangeAndResumeClearsAFailure) {
  PictureSequence* source = use({});
  QSignalSpy changes(&controller, &VomaScannerController::stateChanged);
  controller.start();
  EXPECT_EQ(changes.size(), 0) << "resuming a running scanner reopens nothing";
  EXPECT_EQ(source->opened, 1);
  // The second stop finds the scanner already held, so the source is closed once, not twice.
  controller.stop();
  controller.stop();
  EXPECT_TRUE(controller.held());
  EXPECT_EQ(source->closed, 1);
  controller.start();
  EXPECT_EQ(source->opened, 2);
  EXPECT_EQ(controller.generation(), 1);
  source->fail();
  EXPECT_TRUE(controller.failed());
  // The queue is empty, but empty reads count too, so an unchanged number proves that polling
  // itself stopped.
  const int takenAtFailure = source->taken;
  tests::RealWindowFixture<>::settle(500);
  EXPECT_EQ(source->taken, takenAtFailure) << "a failed camera is not read";
  controller.stop();
  controller.start();
  EXPECT_FALSE(controller.failed()) << "stop then start retries the camera";
  // The three openings are the one when the source was set, the one on resuming, and this retry.
  EXPECT_EQ(source->opened, 3);
}

TEST_F(Scanner, AHeldScannerReportsNothing) {
  // A readable code is waiting in the queue, so the silence comes from the hold and not from a
  // lack of pictures.
  use({codeOnPicture(kTicket, {640, 480}, 300)});
  controller.stop();
  QSignalSpy scanned(&controller, &VomaScannerController::scanned);
  EXPECT_FALSE(scanned.wait(700));
}

TEST_F(Scanner, APictureFileIsReadOffTheUiThread) {
  QTemporaryDir dir;
  const QString path = dir.filePath("code.png");
  ASSERT_TRUE(codeOnPicture(kTicket, {1200, 900}, 500).save(path));
  QSignalSpy read(&controller, &VomaScannerController::imageRead);
  controller.readImage(path);
  // The spy's wait counts only signals that arrive while it runs, so a result sent from inside
  // readImage would fail here.
  ASSERT_TRUE(read.wait(5000));
  EXPECT_EQ(read.at(0).at(0).toString(), kTicket);
  controller.readImage(dir.filePath("missing.png"));
  ASSERT_TRUE(read.wait(5000));
  // A file that cannot be read still gets its signal, with an empty text, so whoever asked is not
  // left waiting.
  EXPECT_EQ(read.at(1).at(0).toString(), "");
}

// The scanner view as a page shows it: the camera's picture while it runs, black
// while held, the failure text when the camera could not be opened.
TEST_F(Scanner, TheViewShowsThePictureHoldsBlackAndTellsAFailure) {
  PictureSequence* source = use({});
  QQuickView view;
  // Given before setSource, so the controller is already there when the view's bindings are first
  // evaluated. The controller belongs to the fixture and outlives this local view.
  view.setInitialProperties({{"controller", QVariant::fromValue(&controller)}});
  view.setSource(QUrl(QStringLiteral("qrc:/Voma/widgets/VomaScanner.qml")));
  ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
  view.show();
  settle(100);
  auto* preview = qobject_cast<QQuickItem*>(source->preview);
  ASSERT_TRUE(preview) << "the camera's picture is handed its view";
  auto* failure = view.rootObject()->findChild<QQuickItem*>("scannerFailure");
  ASSERT_TRUE(failure);
  EXPECT_TRUE(preview->isVisible());
  EXPECT_FALSE(failure->isVisible());

  // No settling is needed between these steps: the signal and the bindings that depend on it run
  // within the call.
  source->fail();
  EXPECT_FALSE(preview->isVisible());
  EXPECT_TRUE(failure->isVisible());
  EXPECT_EQ(failure->property("text").toString(), "The camera could not be opened");
  controller.stop();
  EXPECT_FALSE(failure->isVisible()) << "held: a plain black box";
  EXPECT_FALSE(preview->isVisible());
  controller.start();
  EXPECT_TRUE(preview->isVisible()) << "resumed: the camera again";
}

}  // namespace
}  // namespace voma
