/*
 * Shows what the application does with files handed to it from outside, by putting sample files
 * into the real intake queue of a running frame. The screens share one preparation, which attaches
 * the state, shows the frame, pauses the intake and queues the files; each then opens its dialog
 * or raises its notice on top. If the intake or a dialog cannot be found, the screen stays as far
 * as it got.
 */
#include "tools/incoming_shots.h"

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QTemporaryDir>

#include "features/shell/pending_shares.h"
#include "features/shell/share_intake.h"
#include "features/shell/voma_scope.h"
#include "startup.h"
#include "state/app_state.h"
#include "tools/shot_steps.h"

namespace voma::shots {
namespace {

// Files as the host's inbox would hold them: a receipt photo, a PDF and a sheet.
std::vector<std::string> sampleDrop() {
  // Static, because the queue is given paths and the files must still exist after this function
  // returns.
  static QTemporaryDir folder;
  std::vector<std::string> paths;
  const QString photo = folder.filePath("receipt.jpg");
  if (!QFileInfo::exists(photo)) {
    QImage image(600, 800, QImage::Format_RGB32);
    image.fill(QColor(0xF4, 0xEF, 0xE6));
    QPainter painter(&image);
    painter.setPen(QColor(0x55, 0x55, 0x55));
    // The right end steps through 540, 450 and 360 and then repeats, like uneven lines of text.
    // The last line is at 80 + 13 * 48 = 704, inside the height of 800.
    for (int line = 0; line < 14; ++line) painter.drawLine(60, 80 + line * 48, 540 - (line % 3) * 90, 80 + line * 48);
    painter.end();
    image.save(photo, "JPEG");
  }
  paths.push_back(photo.toStdString());
  for (const char* name : {"Taxi invoice March.pdf", "Team lunch.xlsx", "Hotel bill.pdf"}) {
    const QString path = folder.filePath(QString::fromUtf8(name));
    QFile file(path);
    // The content is plain text whatever the extension says, so these files serve for their names
    // and not for a preview.
    if (file.open(QIODevice::WriteOnly)) file.write("sample");
    paths.push_back(path.toStdString());
  }
  return paths;
}

// The sample book's window with the files queued for it, served no further.
ShareIntake* queuedApp(QQuickView& view, AppState* state) {
  VomaScope::attach(state);
  showAppFrame(view);
  settleShot(300);
  ShareIntake* intake = ShareIntake::active();
  // The intake is looked up after the frame has been shown and has settled. Callers must check for
  // null before they go on to a dialog.
  if (!intake || !intake->queue()) return nullptr;
  // Paused before the files arrive; otherwise the intake could start serving them and cover the
  // screen with its own questions.
  intake->setPaused(true);
  QCoro::waitFor(intake->queue()->receive(sampleDrop(), state->currentBookId, false));
  settleShot(300);
  return intake;
}

}  // namespace

std::function<void(QQuickView&)> pendingBadgeScreen(std::function<AppState*()> sampleState) {
  return [sampleState](QQuickView& view) { queuedApp(view, sampleState()); };
}

std::function<void(QQuickView&)> pendingDialogScreen(std::function<AppState*()> sampleState) {
  return [sampleState](QQuickView& view) {
    if (!queuedApp(view, sampleState())) return;
    QObject* dialog = view.rootObject()->findChild<QObject*>(QStringLiteral("pendingShareDialog"));
    if (!dialog) return;
    QMetaObject::invokeMethod(dialog, "openWith");
    settleShot(300);
    auto* shares = dialog->findChild<PendingShares*>();
    if (!shares) return;
    // The list is taken once, so toggling does not shift the indexes in use. With fewer than three
    // paths the loop stops at the last one.
    const QStringList paths = shares->paths();
    for (int i = 0; i < std::min<qsizetype>(3, paths.size()); ++i) shares->toggle(paths[i]);
    settleShot(300);
  };
}

std::function<void(QQuickView&)> keptNoticeScreen(std::function<AppState*()> sampleState) {
  return [sampleState](QQuickView& view) {
    ShareIntake* intake = queuedApp(view, sampleState());
    if (!intake) return;
    // The signal is emitted from here directly, so the notice appears without the event that would
    // normally lead to it.
    emit intake->notice(QStringLiteral("retained"));
    settleShot(800);
  };
}

std::function<void(QQuickView&)> emptyBatchScreen(std::function<AppState*()> sampleState) {
  return [sampleState](QQuickView& view) {
    if (!queuedApp(view, sampleState())) return;
    QObject* dialog = view.rootObject()->findChild<QObject*>(QStringLiteral("shareEmptyBatchDialog"));
    if (!dialog) return;
    QMetaObject::invokeMethod(dialog, "ask", Q_ARG(QVariant, QStringLiteral("tooLarge")));
    settleShot(300);
  };
}

std::function<void(QQuickView&)> chooseLedgerScreen(std::function<AppState*()> sampleState) {
  return [sampleState](QQuickView& view) {
    AppState* state = sampleState();
    if (!queuedApp(view, state)) return;
    QObject* dialog = view.rootObject()->findChild<QObject*>(QStringLiteral("shareBookDialog"));
    if (!dialog) return;
    QStringList ids;
    // The dialog is offered the ids of all books in the state, in their order there.
    for (const Book& book : state->books) ids.push_back(QString::fromStdString(book.id));
    QMetaObject::invokeMethod(dialog, "ask", Q_ARG(QVariant, ids));
    settleShot(300);
  };
}

}  // namespace voma::shots
