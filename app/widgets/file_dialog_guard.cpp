/*
 * Tests whether a file dialog can load by compiling small QML components, without creating a
 * dialog. open() runs the test on its first call that has a dialog and an engine, keeps the
 * answer, and then either opens the dialog or shows a notice.
 */
#include "widgets/file_dialog_guard.h"

#include <QDebug>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>

#include "l10n/localizations_qml.h"
#include "widgets/notice_stack.h"

namespace voma {
namespace {

// The dialog Qt draws itself; it exists once QtQuick.Dialogs has been imported.
const QString kQuickFileDialog = QStringLiteral(":/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/FileDialog.qml");

QString compileProblem(QQmlComponent& component) {
  return component.isError() ? component.errorString().trimmed() : QString();
}

}  // namespace

QString FileDialogGuard::problemIn(QQmlEngine& engine) {
  QQmlComponent dialogs(&engine);
  dialogs.setData("import QtQuick\nimport QtQuick.Dialogs\nFileDialog {}\n", QUrl(QStringLiteral("qrc:/voma-file-dialog-check.qml")));
  if (QString problem = compileProblem(dialogs); !problem.isEmpty()) return problem;
  // Another Qt may keep its own dialog elsewhere; then only the import above is checked.
  if (!QFile::exists(kQuickFileDialog)) return {};
  // Comes after the import check because that import is what makes the dialog's resource exist.
  // The constant starts with ":/", so the prefix turns it into a "qrc:/" URL.
  QQmlComponent drawn(&engine, QUrl(QStringLiteral("qrc") + kQuickFileDialog));
  return compileProblem(drawn);
}

bool FileDialogGuard::open(QObject* dialog) {
  QQmlEngine* engine = qmlEngine(this);
  if (!dialog || !engine) return false;
  // An unset optional means not checked yet, while an empty text means checked and fine; a failure
  // is therefore logged once but noticed at every attempt.
  if (!problem_) {
    problem_ = problemIn(*engine);
    if (!problem_->isEmpty()) qWarning().noquote() << "voma qml: the file dialog cannot load:" << *problem_;
  }
  if (problem_->isEmpty()) return QMetaObject::invokeMethod(dialog, "open");
  const int notices = qmlTypeId("Voma", 1, 0, "VomaNotice");
  const int texts = qmlTypeId("Voma", 1, 0, "AppLocalizations");
  auto* stack = engine->singletonInstance<NoticeStack*>(notices);
  auto* localizations = engine->singletonInstance<LocalizationsQml*>(texts);
  if (stack && localizations) {
    stack->show(localizations->pick("Can't open the file picker", "Не удалось открыть выбор файла", "无法打开文件选择"),
                QStringLiteral("failure"), 3000);
  }
  return false;
}

}  // namespace voma
