/*
 * Makes sample files in memory, stores them on one expense and drives the app to that entry's
 * detail page, from where a viewer, the share choice or the save dialog opens. The files must be
 * on the entry before the state is attached. Their order is shared knowledge: the viewer is opened
 * by a file's position, so the list that stores them and the list that looks them up have to
 * agree. Document shots also wait until the page reports a result.
 */
#include "tools/attach_shots.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <map>

#include "features/shell/voma_scope.h"
#include "startup.h"
#include "state/app_state.h"
#include "state/ledger/book_ledger.h"
#include "tools/shot_steps.h"
#include "tests/event_pump.h"

namespace voma::shots {
namespace {

Bytes bytesOf(const QByteArray& data) { return Bytes(data.begin(), data.end()); }

QByteArray receiptPhoto() {
  QImage photo(900, 1400, QImage::Format_RGB32);
  photo.fill(QColor("#f4efe6"));
  QPainter paint(&photo);
  paint.setPen(QColor("#333333"));
  QFont font = paint.font();
  font.setPixelSize(48);
  paint.setFont(font);
  paint.drawText(QRect(0, 80, 900, 80), Qt::AlignCenter, QStringLiteral("CAFE LUMEN"));
  font.setPixelSize(36);
  paint.setFont(font);
  const char* lines[] = {"Flat white      4.50", "Croissant       3.20", "Water           1.80", "",
                         "TOTAL          9.50"};
  int y = 260;
  // Lines start 80 pixels apart, at 260, 340, 420, 500 and 580. The empty fourth one leaves the
  // gap above the total.
  for (const char* line : lines) {
    paint.drawText(QRect(120, y, 700, 60), Qt::AlignLeft, QString::fromLatin1(line));
    y += 80;
  }
  // The painter has to let go of the image before it is encoded.
  paint.end();
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  photo.save(&buffer, "JPEG", 90);
  return data;
}

QByteArray invoicePdf() {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  // The writer works at 1200 dots per inch by default, so the 600 units used as the left edge
  // below are half an inch.
  QPdfWriter writer(&buffer);
  writer.setTitle(QStringLiteral("Invoice"));
  QPainter paint(&writer);
  QFont font = paint.font();
  font.setPointSize(24);
  paint.setFont(font);
  paint.drawText(QRect(600, 600, 8000, 1000), Qt::AlignLeft, QStringLiteral("Invoice 2026-118"));
  font.setPointSize(12);
  paint.setFont(font);
  paint.drawText(QRect(600, 2000, 8000, 600), Qt::AlignLeft, QStringLiteral("Office chairs x 2 ........ 310.00"));
  paint.drawText(QRect(600, 2600, 8000, 600), Qt::AlignLeft, QStringLiteral("Delivery ................... 25.00"));
  // Ending the painter writes the closing part of the PDF. The bytes are complete only after this,
  // so it must come before the return.
  paint.end();
  return data;
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray fixtureBytes(const char* name) {
  QFile file(QStringLiteral(VOMA_VIEWER_FIXTURES "/") + QString::fromLatin1(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Until the document page shows its document, or a reason why not.
void waitForDocument(QQuickView& view) {
  const QDeadlineTimer limit(20000);
  while (!limit.hasExpired()) {
    // The page is looked up anew on every turn because it may not be shown yet when the wait
    // begins. After 20 seconds the wait ends without an error and the shot is taken as it stands.
    QQuickItem* page = shownItemNamed(view, "attachmentDocumentPage");
    const QObject* controller = page ? qvariant_cast<QObject*>(page->property("controller")) : nullptr;
    const QString status = controller ? controller->property("status").toString() : QString();
    if (status == QLatin1String("ready") || status == QLatin1String("failed")) return;
    // In text-only mode the rendering status is enough to stop waiting.
    if (status == QLatin1String("rendering") && page->property("textOnly").toBool()) return;
    // The status can only change while events are handled, so without this the loop would spin
    // until the limit.
    pumpEvents();
  }
}

// A folder of a few files for the save dialog to open in, the same on every machine.
QString sampleFolder() {
  // Being static, the folder lasts until the program exits, when it is removed, and later calls
  // return the same path.
  static QTemporaryDir folder;
  // The initializer of a static runs once, so the files are written on the first call only.
  static const bool made = [] {
    QDir(folder.path()).mkpath(QStringLiteral("Receipts"));
    for (const char* name : {"budget-2026.xlsx", "lease.pdf"}) {
      QFile file(folder.filePath(QString::fromLatin1(name)));
      if (file.open(QIODevice::WriteOnly)) file.write("sample");
    }
    return true;
  }();
  (void)made;
  return QUrl::fromLocalFile(folder.path()).toString();
}

// The entry that carries the files, made once per sample state.
std::string entryWithFiles(AppState& s) {
  static std::map<AppState*, std::string> made;
  if (auto found = made.find(&s); found != made.end()) return found->second;
  std::vector<TxFile> files;
  // Positions matter here: attachScreen opens the photo as 0, the PDF as 1, the bank export as 2,
  // the CSV as 3 and the docx as 4.
  const std::pair<const char*, std::pair<QByteArray, const char*>> sources[] = {
      {"receipt-cafe.jpg", {receiptPhoto(), "image/jpeg"}},
      {"invoice-2026-118.pdf", {invoicePdf(), "application/pdf"}},
      {"bank-export.ofx", {QByteArray("OFXHEADER:100\nDATA:OFXSGML\n"), "application/octet-stream"}},
      {"prices.csv", {fixtureBytes("prices.csv"), "text/csv"}},
      {"receipt.docx", {fixtureBytes("receipt.docx"),
                        "application/vnd.openxmlformats-officedocument.wordprocessingml.document"}},
  };
  for (const auto& [name, source] : sources) {
    const auto stored = QCoro::waitFor(s.ledger().saveTxFile(s.currentBookId, bytesOf(source.first), source.second, name));
    // A file that was not stored is left out, and those after it move up one position.
    if (stored) files.push_back(*stored);
  }
  std::string id;
  // There is no break, so the last matching expense in stored order wins.
  for (const Tx& tx : s.transactions) {
    if (tx.bookId == s.currentBookId && tx.type == TxType::expense && tx.toAccountId == std::nullopt) id = tx.id;
  }
  if (id.empty()) return id;
  // Starting from an edit that repeats the entry's own values means only the files differ.
  TxEdit edit = unchangedEditOf(*s.ledger().txById(id));
  edit.files = files;
  s.ledger().updateTx(edit);
  // Remembered only on success, so a call that found no expense searches again next time.
  made[&s] = id;
  return id;
}

}  // namespace

std::function<void(QQuickView&)> attachScreen(std::function<AppState*()> sampleState, const QString& which) {
  return [sampleState, which](QQuickView& view) {
    AppState* s = sampleState();
    const QString id = QString::fromStdString(entryWithFiles(*s));
    VomaScope::attach(s);
    showAppFrame(view);
    QObject* shell = named(view, "shell");
    if (!shell) return;
    // The ledger: the rail's item on a wide window, the tab bar's on a narrow one.
    if (view.width() >= 840) {
      shell->setProperty("selected", 1);
    } else {
      QMetaObject::invokeMethod(shell, "navMobile", Q_ARG(QVariant, 0));
    }
    settleShot(300);
    QObject* ledger = named(view, "ledgerPage");
    // QML functions take untyped parameters as QVariant, and invokeMethod matches argument types
    // exactly, so the id is wrapped.
    if (ledger) QMetaObject::invokeMethod(ledger, "openTx", Q_ARG(QVariant, id));
    settleShot(500);
    if (which == QLatin1String("detail")) return;
    QObject* detail = shownItemNamed(view, "txDetailPage");
    if (which == QLatin1String("save")) {
      // Opened once the window shows in its theme, as the user opens it: the dialog
      // takes the window's colours when it opens. The first file's row's scope sees
      // the page's own names, as its save button does.
      QTimer::singleShot(300, &view, [&view] {
        // The view is the timer's context object, so this is dropped if the view is destroyed
        // first and the captured reference is never used after that.
        evaluateIn(shownItemNamed(view, "txFileRow"),
                   "saveDialog.currentFolder = '" + sampleFolder() + "'; page.saveCopy(modelData)");
      });
      return;
    }
    const QStringList order{QStringLiteral("image"), QStringLiteral("pdf"), QStringLiteral("other"),
                            QStringLiteral("csv"), QStringLiteral("docx")};
    // Sharing starts from the photo's viewer, so it opens position 0, while "docx" for example
    // opens position 4.
    const QString opened = which == QLatin1String("share") ? QStringLiteral("image") : which;
    if (detail) QMetaObject::invokeMethod(detail, "openFile", Q_ARG(QVariant, static_cast<int>(order.indexOf(opened))));
    if (which == QLatin1String("csv") || which == QLatin1String("docx")) waitForDocument(view);
    if (which == QLatin1String("share")) {
      // The viewer needs time to open before it can be found and asked to share.
      settleShot(500);
      QObject* viewer = detail ? detail->findChild<QObject*>(QStringLiteral("attachmentViewer")) : nullptr;
      if (viewer) QMetaObject::invokeMethod(viewer, "share");
    }
  };
}

}  // namespace voma::shots
