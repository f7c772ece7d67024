#pragma once
// The attachment viewer's pages: one per attachment of the list, each copied the
// first time it is shown into the viewer's own private "voma-preview-" folder
// (deleted with the viewer). Pictures are drawn and zoomed, PDFs paged, anything
// else shown by its kind with "Open in another app"; every page can be saved.
// The viewer never decrypts or downloads anything itself: a stored attachment's
// bytes come from the ledger, a picked one's from its local file.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <filesystem>
#include <optional>
#include <vector>

#include "domain/common/file_work_pool.h"
#include "domain/common/lifetime.h"
#include "domain/crypto/book_crypto.h"
#include "features/compose/compose_file.h"

namespace voma {

class AppState;

class AttachmentViewerModel : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(AttachmentViewerModel)
  Q_PROPERTY(QString bookId READ bookId WRITE setBookId NOTIFY inputsChanged)
  // Maps of {id, name, mime, size} for stored files, {name, mime, size, path} for picked ones.
  Q_PROPERTY(QVariantList files READ files WRITE setFiles NOTIFY inputsChanged)
  // Per page: name, kind ("image", "pdf", "sheet", "doc", "other"), icon (code point),
  // tint (colour name, empty for the muted ink), state ("idle", "loading", "ready",
  // "failed"), and url and path of the copy when ready.
  Q_PROPERTY(QVariantList pages READ pages NOTIFY pagesChanged)
  // Files are being shared: the viewer stays open until it ends.
  Q_PROPERTY(bool sharing READ sharing NOTIFY sharingChanged)
  // A test's stand-in takes the share sheet's place: nothing is asked of the user.
  Q_PROPERTY(bool shareStandIn READ shareStandIn CONSTANT)

 public:
  explicit AttachmentViewerModel(QObject* parent = nullptr);
  ~AttachmentViewerModel() override;

  QString bookId() const { return bookId_; }
  void setBookId(const QString& id);
  QVariantList files() const { return files_; }
  void setFiles(const QVariantList& files);
  QVariantList pages() const;

  // Whether the attachment is shown in this viewer: pictures, PDFs and files of no
  // kind we show elsewhere.
  Q_INVOKABLE bool opensInViewer(int index) const;
  // Whether the attachment is shown in the document viewer: office files, CSV and text.
  Q_INVOKABLE bool opensInDocumentViewer(int index) const;
  // Starts copying the page's file into the viewer's folder once.
  Q_INVOKABLE void prepare(int index);
  // Hands the attachment to another program; answers through openFinished.
  Q_INVOKABLE void openExternally(int index);
  // Writes a copy where the user chose: target is the save dialog's answer (a
  // typed name too), written only inside folder, the folder the dialog showed.
  // Answers through saveFinished.
  Q_INVOKABLE void saveCopy(int index, const QUrl& target, const QUrl& folder);
  // Shares the attachments (in ascending order) from their copies in the viewer's
  // folder under their safe names: way "email" to the e-mail composer, "folder"
  // into the folder given; with the stand-in, into its folder whatever the way.
  // Answers through shareFinished; a second share while one runs does nothing.
  Q_INVOKABLE void share(const QList<int>& indices, const QString& way, const QUrl& folder = {});
  bool sharing() const { return sharing_; }
  bool shareStandIn() const;
  Q_INVOKABLE static double maxScale(QSizeF picture, QSizeF viewport, double insetTop, double insetBottom);

  // Where the viewer's copies are; empty until the first page is prepared.
  std::filesystem::path workspace() const { return workspace_; }
  void setState(AppState* state) { state_ = state; }

 signals:
  void inputsChanged();
  void pagesChanged();
  void openFinished(bool ok);
  void saveFinished(bool ok);
  void sharingChanged();
  void shareFinished(bool ok);

 private:
  enum class PageState { idle, loading, ready, failed };
  struct Page {
    ComposeFile file;
    PageState state = PageState::idle;
    QString path;
  };
  QCoro::Task<std::optional<Bytes>> bytesOf(ComposeFile file);
  // The page's copy in the viewer's folder, made once however often it is asked
  // for; empty when it could not be made.
  QCoro::Task<QString> copyOf(int index);
  void rebuild();

  QPointer<AppState> state_;
  QString bookId_;
  QVariantList files_;
  std::vector<Page> pages_;
  std::filesystem::path workspace_;
  bool sharing_ = false;
  int generation_ = 0;  // bumped when the files change: pages being prepared for old ones are dropped
  FileWorkPool filePool_;
  Lifetime lifetime_;
};

}  // namespace voma
