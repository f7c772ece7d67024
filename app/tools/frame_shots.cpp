/*
 * Sets up the drawer over the sample book, and two QML sources loaded directly into the view with
 * a painted photo as their input. The drawer path needs the whole application frame, so it
 * prepares the books first, attaches the state, lets the frame settle and then triggers the header
 * that opens the drawer. The photo is painted once and shared by the two other screens.
 */
#include "tools/frame_shots.h"

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickItem>
#include <QTemporaryDir>

#include "features/shell/voma_scope.h"
#include "startup.h"
#include "state/app_state.h"
#include "state/catalog/book_catalog.h"
#include "state/catalog/book_opening.h"
#include "tools/shot_steps.h"

namespace voma::shots {
namespace {

// A made-up landscape photo: sky, sun and hills.
QString samplePhoto() {
  // The folder is static so that the file outlives this call: QML loads it later by path, and the
  // next caller finds it already there.
  static QTemporaryDir folder;
  const QString path = folder.filePath("photo.jpg");
  if (QFileInfo::exists(path)) return path;
  QImage photo(3200, 2400, QImage::Format_RGB32);
  QPainter painter(&photo);
  QLinearGradient sky(0, 0, 0, 2400);
  sky.setColorAt(0, QColor(0x3B, 0x6E, 0xA8));
  sky.setColorAt(1, QColor(0xF2, 0xC1, 0x7D));
  painter.fillRect(photo.rect(), sky);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xFF, 0xE2, 0x8A));
  painter.drawEllipse(QPointF(2100, 900), 260, 260);
  painter.setBrush(QColor(0x2F, 0x5D, 0x3A));
  // The centres lie below the picture, so just the tops of the ellipses show: this one rises to
  // 2600 - 900 = 1700 of 2400 rows, the next to 1800.
  painter.drawEllipse(QPointF(900, 2600), 1500, 900);
  painter.setBrush(QColor(0x44, 0x7A, 0x4C));
  painter.drawEllipse(QPointF(2600, 2700), 1300, 900);
  painter.end();
  photo.save(path, "JPG", 90);
  return path;
}

}  // namespace

std::function<void(QQuickView&)> drawerScreen(std::function<AppState*()> sampleState) {
  return [sampleState](QQuickView& view) {
    AppState* state = sampleState();
    // A repeated run on the same state finds two books and adds no further one.
    if (state->books.size() < 2) {
      // Copied before the add, so that the request below names the book that was current at the
      // start.
      const std::string first = state->currentBookId;
      NewBookOptions trip;
      trip.name = QLocale().name().startsWith("zh")   ? "罗马之旅"
                  : QLocale().name().startsWith("ru") ? "Поездка в Рим"
                                                       : "Trip to Rome";
      trip.baseCurrency = "EUR";
      QCoro::waitFor(state->catalog().addBook(std::move(trip)));
      state->opening().requestBook(first);
      state->catalog().takeBookFeedback();  // the drawer is the subject, not the created-book notice
    }
    VomaScope::attach(state);
    showAppFrame(view);
    settleShot(300);
    // The opener has a different object name from a width of 840 up, and both are triggered
    // through the same "pick" method.
    const char* header = view.width() >= 840 ? "railBookBlock" : "bookHeader";
    if (QObject* opener = view.rootObject()->findChild<QObject*>(header)) QMetaObject::invokeMethod(opener, "pick");
  };
}

void coverCropScreen(QQuickView& view) {
  view.setInitialProperties({{"sourcePath", samplePhoto()}});
  view.setSource(QUrl(QStringLiteral("qrc:/Voma/widgets/BookCoverCropPage.qml")));
}

void frameKitScreen(QQuickView& view) {
  view.setInitialProperties({{"samplePicture", samplePhoto()}});
  view.setSource(QUrl(QStringLiteral("qrc:/Voma/widgets/FrameKitGallery.qml")));
}

}  // namespace voma::shots
