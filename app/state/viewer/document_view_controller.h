#pragma once
// The state of one document on screen, and the program's end of the bridge to
// the viewer page: it prepares the document on the viewer's worker (closing
// never waits for it: the preparation is asked to stop and its result
// dropped), lets go of its workspace when it closes, tells the page
// its bytes, follows what the page reports and carries go-to and search
// requests. Every preparation carries a generation number: results, script
// completions and timeouts of an earlier one are dropped.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>

#include "state/viewer/bridge_message.h"
#include "state/viewer/document_preparation.h"
#include "state/viewer/viewer_work.h"

namespace voma {

class DocumentViewController : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString status READ statusName NOTIFY statusChanged)
  Q_PROPERTY(QString format READ formatName NOTIFY statusChanged)
  Q_PROPERTY(QUrl pageUrl READ pageUrl NOTIFY pageUrlChanged)
  Q_PROPERTY(QString workspaceDir READ workspaceDir NOTIFY statusChanged)
  Q_PROPERTY(bool rendered READ rendered NOTIFY statusChanged)
  Q_PROPERTY(QString failureCode READ failureCode NOTIFY statusChanged)
  Q_PROPERTY(QString failureText READ failureText NOTIFY statusChanged)
  Q_PROPERTY(QString plainText READ plainText NOTIFY statusChanged)
  Q_PROPERTY(QStringList outline READ outline NOTIFY statusChanged)
  Q_PROPERTY(int units READ units NOTIFY statusChanged)
  Q_PROPERTY(int index READ index NOTIFY indexChanged)
  Q_PROPERTY(int hits READ hits NOTIFY hitsChanged)
  Q_PROPERTY(int generation READ generation NOTIFY statusChanged)
  Q_PROPERTY(bool textOnly READ textOnly NOTIFY statusChanged)
  // The page drew only part of the document.
  Q_PROPERTY(bool truncated READ truncated NOTIFY statusChanged)

 public:
  enum class Status { idle, preparing, rendering, ready, failed };

  struct Setup {
    std::filesystem::path assets;                        // the viewer's asset folder
    std::function<std::filesystem::path()> workspaceRoot;  // asked on the worker
    std::chrono::milliseconds renderTimeout{20000};
    ViewerWork* work = nullptr;  // none: the application's shared one
  };

  explicit DocumentViewController(Setup setup, QObject* parent = nullptr);
  ~DocumentViewController() override;

  // Starts showing a document; whatever was shown or prepared before is dropped.
  Q_INVOKABLE void openFile(const QString& path);
  // For the documents opened from now on.
  void setRenderTimeout(std::chrono::milliseconds timeout) { setup_.renderTimeout = timeout; }
  void open(DocumentSource source);

  // A message text from the page.
  Q_INVOKABLE void receive(const QString& text);
  // The page finished the script of that generation.
  Q_INVOKABLE void scriptFinished(int generation);
  // The page's rendering process ended.
  Q_INVOKABLE void rendererGone();
  // The page could not be loaded.
  Q_INVOKABLE void pageLoadFailed();
  // The page cannot run in this window (no web engine, or it did not start): from
  // now on documents are ready with their text alone, and a page is never waited for.
  Q_INVOKABLE void showTextOnly();
  Q_INVOKABLE void goTo(int index);
  Q_INVOKABLE void search(const QString& query);

  Status status() const { return status_; }
  QString statusName() const;
  QString formatName() const;
  QUrl pageUrl() const;
  QString workspaceDir() const;
  bool rendered() const { return rendered_; }
  std::optional<DocumentFailure> failure() const { return failure_; }
  QString failureCode() const;
  QString failureText() const;
  QString plainText() const { return prepared_ ? prepared_->plainText : QString(); }
  QStringList outline() const { return outline_; }
  int units() const { return static_cast<int>(units_.value_or(0)); }
  int index() const { return index_; }
  int hits() const { return hits_; }
  int generation() const { return generation_; }
  bool textOnly() const { return textOnly_; }
  bool truncated() const { return truncated_; }
  std::chrono::milliseconds elapsed() const { return elapsed_; }

 signals:
  void statusChanged();
  // Only when the address differs: loading the same page again would restart it.
  void pageUrlChanged();
  void indexChanged();
  void hitsChanged();
  // Run this script in the page of the generation, then call scriptFinished.
  void pageScript(const QString& script, int generation);

 private:
  void reset();
  void letGoOfWorkspace();
  void prepared(Preparation preparation);
  void fail(DocumentFailure failure);
  void setStatus(Status status);
  void announceStatus();
  void reportReady(const RenderedReport& report);
  void enqueue(const BridgeMessage& message);
  void sendNext();
  bool pageIsLive() const { return status_ == Status::rendering || status_ == Status::ready; }

  Setup setup_;
  QPointer<ViewerWork> work_;
  std::stop_source preparing_;
  QTimer renderTimer_;
  QElapsedTimer stopwatch_;
  Status status_ = Status::idle;
  int generation_ = 0;
  std::optional<PreparedDocument> prepared_;
  std::optional<DocumentFailure> failure_;
  bool rendered_ = false;
  bool textOnly_ = false;
  bool truncated_ = false;
  // The page of this document said something: from then on its engine runs, and a
  // lost page is the document's failure rather than the engine's.
  bool pageSpoke_ = false;
  std::optional<std::int64_t> units_;
  QStringList outline_;
  std::chrono::milliseconds elapsed_{0};
  int index_ = 0;
  int hits_ = 0;
  struct PageScript {
    bool bytePush = false;
    QString text;
  };
  void dropBytePush();

  std::deque<PageScript> scripts_;
  bool awaitingScript_ = false;
  // The page lost a script: it is loading again and speaks up once it can receive.
  QUrl announcedUrl_;
};

}  // namespace voma
