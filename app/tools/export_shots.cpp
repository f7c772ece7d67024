/*
 * Builds a function for one export shot; when run, it attaches the sample state, opens the export
 * page through the shell's navigator and drives that page's exporter into the wanted state. The
 * order matters: the frame settles before the page is opened, and the page settles before its
 * exporter is looked up. Some shots just hand values to the exporter, while the finished and
 * failed ones run a real export into the temp folder and clean up afterwards.
 */
#include "tools/export_shots.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QQuickItem>
#include <QUrl>

#include "features/export/book_export.h"
#include "features/shell/voma_scope.h"
#include "l10n/export_labels.h"
#include "startup.h"
#include "state/app_state.h"
#include "tools/shot_steps.h"

namespace voma::shots {
namespace {

// Searches depth first through the visual children, which findChild does not follow since it goes
// by QObject parents. The first match wins, and a null item gives null.
QQuickItem* itemNamed(QQuickItem* item, const QString& name) {
  if (!item) return nullptr;
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems()) {
    if (QQuickItem* found = itemNamed(child, name)) return found;
  }
  return nullptr;
}

// Answers the save dialog with that file once the run opens it, then closes the
// dialog; the dialog itself would not take a path it cannot write to.
void saveAs(QQuickItem* page, BookExport* exporter, const QString& path) {
  QObject* dialog = page->findChild<QObject*>(QStringLiteral("exportSaveDialog"));
  if (!dialog) return;
  // Opening the dialog is part of the asynchronous run, so it is polled for up to 20 seconds. When
  // that time runs out the path is still handed over.
  const QDeadlineTimer until(20000);
  while (!dialog->property("visible").toBool() && !until.hasExpired()) settleShot(50);
  exporter->saveTo(path);
  QMetaObject::invokeMethod(dialog, "reject");
}

}  // namespace

std::function<void(QQuickView&)> exportScreen(std::function<AppState*()> sampleState, ExportShot shot) {
  return [sampleState, shot](QQuickView& view) {
    AppState* state = sampleState();
    VomaScope::attach(state);
    showAppFrame(view);
    settleShot(300);
    evaluateIn(named(view, "shell"),
               QStringLiteral("PageNav.openPanelPage(navigator, "
                              "Qt.createComponent('qrc:/Voma/features/export/BookExportPage.qml'), "
                              "{ canGoBack: true, bookId: '%1' })")
                   .arg(QString::fromStdString(state->currentBookId)));
    settleShot(600);
    QQuickItem* page = itemNamed(view.contentItem(), QStringLiteral("bookExportPage"));
    auto* exporter = page ? page->findChild<BookExport*>(QStringLiteral("bookExport")) : nullptr;
    if (!exporter) return;
    const QString language = QLocale().name().left(2);
    switch (shot) {
      case ExportShot::page: return;
      case ExportShot::progress:
        exporter->setImages(true);
        // The text and the fraction are passed separately: 3/8 would be 0.375, while the progress
        // is given as 0.42.
        exporter->previewStage(exportLabelsFor(language).exportPreparingFiles + QStringLiteral(" 3/8"), 0.42);
        return;
      case ExportShot::done:
      case ExportShot::failed: {
        exporter->setPreset(0);
        const QString folder = QDir::temp().filePath(QStringLiteral("voma-export-shot"));
        QDir().mkpath(folder);
        // The failed write aims at a folder of that name, which no file can replace.
        const QString target = folder + (shot == ExportShot::done ? QStringLiteral("/export.xlsx")
                                                                  : QStringLiteral("/taken.xlsx"));
        if (shot == ExportShot::failed) QDir().mkpath(target);
        exporter->startExport();
        saveAs(page, exporter, target);
        const QDeadlineTimer until(20000);
        while (exporter->running() && !until.hasExpired()) settleShot(50);
        // Both removals run for either shot. The first deletes a written workbook and fails on a
        // folder; the second removes the empty folder and finds nothing after a workbook.
        QFile::remove(target);
        QDir().rmdir(target);
        return;
      }
      case ExportShot::pick: {
        // The current selection is edited and handed back before the pick page opens, so the page
        // starts with one item missing. With no groups or an empty first group, the selection goes
        // back unchanged.
        ExportIdSet picked = exporter->effectiveSelection(BookExport::Filter::expense);
        const auto groups = exporter->groupsOf(BookExport::Filter::expense);
        if (!groups.empty() && !groups[0].items.empty()) picked.erase(groups[0].items[0].id);
        exporter->choose(BookExport::Filter::expense, picked);
        evaluateIn(page, QStringLiteral("openPick(0)"));
        settleShot(600);
        return;
      }
      case ExportShot::rangePicker:
        // Both days lie in the month of the exporter's first day: if that is 1 March, the span is
        // 6 to 17 March.
        evaluateIn(page, QStringLiteral("rangePicker.openWith("
                                        "new Date(exporter.firstDay.getFullYear(), exporter.firstDay.getMonth(), 6), "
                                        "new Date(exporter.firstDay.getFullYear(), exporter.firstDay.getMonth(), 17))"));
        settleShot(600);
        return;
    }
  };
}

}  // namespace voma::shots
