#pragma once
// The shell's intake of files dropped on the window until the host's share
// channel and its persistent queue take over: dropped files wait here, in
// memory, in batches (a batch kept for later belongs to its book) and are offered
// to the open entry sheet of their book; what the sheet took leaves the batch.
// With no sheet open, a drop asks the shell for one. The user's own files are
// never deleted: release has no staged copies to remove.
#include <QList>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>
#include <vector>

#include "features/compose/shared_file.h"

namespace voma {

class DroppedFiles : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(int waiting READ waiting NOTIFY waitingChanged)

 public:
  explicit DroppedFiles(QObject* parent = nullptr);
  ~DroppedFiles() override;

  // Local files only; folders and unreadable files are left out.
  Q_INVOKABLE void drop(const QList<QUrl>& urls);
  void add(std::vector<SharedFile> items, std::optional<std::string> bookId = std::nullopt);
  // Hands the waiting batches of the sheet's book to the open sheet.
  void offer();
  int waiting() const;

 signals:
  void waitingChanged();
  // Files wait and no entry sheet is open to take them.
  void editorWanted();

 private:
  struct Batch {
    std::optional<std::string> bookId;
    std::vector<SharedFile> items;
  };
  std::vector<Batch> batches_;
};

}  // namespace voma
