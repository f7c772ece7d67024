/*
 * Drives one document from opening to display as a state machine, through signals and callbacks
 * instead of waiting. open drops the previous document, raises the generation and hands the
 * preparation to the worker; prepared then reports ready at once or waits for the page to draw.
 * The page's messages come in through receive, and scripts for it leave one at a time from a queue
 * that scriptFinished advances. After a failure the page's messages are ignored until another
 * document is shown.
 */
#include "state/viewer/document_view_controller.h"

#include "state/viewer/viewer_url_policy.h"

namespace voma {

// work_ is initialised from setup_, not from the moved-from parameter, so setup_ has to stay
// declared before it.
DocumentViewController::DocumentViewController(Setup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), work_(setup_.work ? setup_.work : &ViewerWork::shared()) {
  renderTimer_.setSingleShot(true);
  connect(&renderTimer_, &QTimer::timeout, this, [this] {
    // The status is checked again because a slot on the signals sent in prepared may have ended
    // the rendering before the timer was started there.
    if (status_ == Status::rendering && !rendered_) fail(rendererFailure(true));
  });
}

// Never waits: a preparation still running is asked to stop, and whatever it
// finds goes to nobody.
DocumentViewController::~DocumentViewController() {
  preparing_.request_stop();
  letGoOfWorkspace();
}

void DocumentViewController::openFile(const QString& path) { open(fileDocumentSource(path)); }

void DocumentViewController::open(DocumentSource source) {
  preparing_.request_stop();
  // Runs before the status is announced, so that pageUrl is already empty then and the old page's
  // address is withdrawn.
  reset();
  const int generation = ++generation_;
  stopwatch_.start();
  setStatus(Status::preparing);
  // work_ is a QPointer and turns null when the worker object is destroyed.
  if (!work_) return fail(unexpectedFailure("The viewer has ended"));
  // The job holds its own copies of the source and the setup and does not touch the controller.
  // The second callback returns true only if the controller took the result over; it returns false
  // when the controller is gone or has opened something else since.
  preparing_ = work_->run(
      [source = std::move(source), setup = setup_](std::stop_token stop) {
        return prepareDocument(source, setup.assets, setup.workspaceRoot, stop);
      },
      [self = QPointer(this), generation](Preparation& preparation) {
        if (!self || generation != self->generation_) return false;
        self->prepared(std::move(preparation));
        return true;
      });
}

// prepared_ keeps its value here, so a caller has to clear it or be going away itself, or the same
// directory would be released twice.
void DocumentViewController::letGoOfWorkspace() {
  if (work_ && prepared_ && prepared_->workspace) work_->release(prepared_->workspace->directory);
}

// textOnly_ is left alone on purpose: once set, it holds for later documents too.
void DocumentViewController::reset() {
  renderTimer_.stop();
  letGoOfWorkspace();
  prepared_.reset();
  failure_.reset();
  rendered_ = false;
  pageSpoke_ = false;
  truncated_ = false;
  units_.reset();
  outline_.clear();
  scripts_.clear();
  awaitingScript_ = false;
  if (index_ != 0) {
    index_ = 0;
    emit indexChanged();
  }
  if (hits_ != 0) {
    hits_ = 0;
    emit hitsChanged();
  }
}

void DocumentViewController::prepared(Preparation preparation) {
  if (auto* failure = std::get_if<DocumentFailure>(&preparation)) {
    fail(std::move(*failure));
    return;
  }
  prepared_ = std::move(std::get<PreparedDocument>(preparation));
  if (!prepared_->workspace) {
    // A PDF needs no page: the caller shows it with its own PDF viewer.
    rendered_ = true;
    reportReady({});
    return;
  }
  // rendered_ stays false here, as no page drew the document.
  if (textOnly_) {
    reportReady({});
    return;
  }
  setStatus(Status::rendering);
  renderTimer_.start(setup_.renderTimeout);
}

// prepared_ is kept, so the plain text and the workspace of a document that failed while rendering
// last until the next open or the destructor.
void DocumentViewController::fail(DocumentFailure failure) {
  renderTimer_.stop();
  scripts_.clear();
  failure_ = std::move(failure);
  // Set directly because setStatus says nothing when the status is unchanged, and a new failure
  // has to be announced even then. reportReady does the same for a page that reports "rendered"
  // again.
  status_ = Status::failed;
  announceStatus();
}

void DocumentViewController::setStatus(Status status) {
  if (status == status_) return;
  status_ = status;
  announceStatus();
}

void DocumentViewController::announceStatus() {
  emit statusChanged();
  const QUrl url = pageUrl();
  if (url == announcedUrl_) return;
  // Stored before the signal, so a slot that leads back here does not announce the same address
  // twice.
  announcedUrl_ = url;
  emit pageUrlChanged();
}

void DocumentViewController::reportReady(const RenderedReport& report) {
  elapsed_ = std::chrono::milliseconds(stopwatch_.elapsed());
  units_ = report.units;
  truncated_ = report.truncated.value_or(false);
  outline_.clear();
  for (const std::string& entry : report.outline) outline_.push_back(QString::fromStdString(entry));
  status_ = Status::ready;
  announceStatus();
}

void DocumentViewController::receive(const QString& text) {
  // Messages of a page that is gone or failed, or of none yet, change nothing.
  if (!pageIsLive() || textOnly_) return;
  const std::optional<BridgeMessage> message = BridgeMessage::decode(text.toStdString());
  if (!message) return;
  // Set by any message that decodes, even one of an unknown type, since it proves that the page's
  // code runs.
  pageSpoke_ = true;
  const std::string& type = message->type;
  if (type == "needBytes") {
    // A page asks once per load: a push still queued for an earlier load is stale.
    dropBytePush();
    // By the chunk size in the header, 600000 bytes travel as chunks of 262144, 262144 and 75712,
    // so five scripts with the begin and the end.
    for (const BridgeMessage& push : bytePushMessages(prepared_->workspace->bytes)) enqueue(push);
  } else if (type == "rendered") {
    renderTimer_.stop();
    rendered_ = true;
    reportReady(renderedReport(message->payload));
  } else if (type == "located") {
    const int index = static_cast<int>(integerMember(message->payload, "index"));
    if (index == index_) return;
    index_ = index;
    emit indexChanged();
  } else if (type == "searchResult") {
    const int hits = static_cast<int>(integerMember(message->payload, "hits"));
    if (hits == hits_) return;
    hits_ = hits;
    emit hitsChanged();
  } else if (type == "error") {
    fail(rendererFailure(false, pageErrorDetail(message->payload)));
  }
}

// A page lost before it said anything suggests that the engine does not work here, so the
// controller falls back to text; one lost later fails this document alone.
void DocumentViewController::rendererGone() {
  if (!pageIsLive() || textOnly_) return;
  if (pageSpoke_) {
    fail(rendererFailure(false));
  } else {
    showTextOnly();
  }
}

void DocumentViewController::pageLoadFailed() {
  if (pageIsLive() && !pageSpoke_) showTextOnly();
}

void DocumentViewController::showTextOnly() {
  if (textOnly_) return;
  textOnly_ = true;
  // While a document is being prepared, only the flag is set and prepared acts on it later. While
  // one is rendering, the wait ends and it becomes ready now.
  if (status_ != Status::rendering) {
    announceStatus();
    return;
  }
  renderTimer_.stop();
  scripts_.clear();
  awaitingScript_ = false;
  reportReady({});
}

// Only sends the request: index_ changes when the page answers with "located".
void DocumentViewController::goTo(int index) {
  if (pageIsLive() && !textOnly_) enqueue({"goto", nlohmann::json{{"index", index}}});
}

void DocumentViewController::search(const QString& query) {
  if (pageIsLive() && !textOnly_) enqueue({"search", nlohmann::json{{"query", query.toStdString()}}});
}

void DocumentViewController::enqueue(const BridgeMessage& message) {
  const bool bytePush = message.type.starts_with("bytes");
  scripts_.push_back({bytePush, QString::fromStdString(pageReceiveScript(message))});
  sendNext();
}

// One script at a time: the next goes once the page finished the one before.
void DocumentViewController::sendNext() {
  if (awaitingScript_ || scripts_.empty()) return;
  // Set before the signal, since a slot may call scriptFinished at once. The script stays at the
  // front of the queue until then.
  awaitingScript_ = true;
  emit pageScript(scripts_.front().text, generation_);
}

void DocumentViewController::scriptFinished(int generation) {
  if (generation != generation_ || !awaitingScript_) return;
  awaitingScript_ = false;
  // The queue can be empty here, because fail clears it while a script is still running.
  if (!scripts_.empty()) scripts_.pop_front();
  sendNext();
}

void DocumentViewController::dropBytePush() {
  // The script on its way to the page is finished (or lost) by the page itself.
  const bool keepFront = awaitingScript_ && !scripts_.empty();
  std::optional<PageScript> front;
  if (keepFront) {
    front = std::move(scripts_.front());
    scripts_.pop_front();
  }
  std::erase_if(scripts_, [](const PageScript& script) { return script.bytePush; });
  if (front) scripts_.push_front(std::move(*front));
}

QString DocumentViewController::statusName() const {
  switch (status_) {
    case Status::idle: return QStringLiteral("idle");
    case Status::preparing: return QStringLiteral("preparing");
    case Status::rendering: return QStringLiteral("rendering");
    case Status::ready: return QStringLiteral("ready");
    case Status::failed: return QStringLiteral("failed");
  }
  return {};
}

QString DocumentViewController::formatName() const {
  return prepared_ ? QString::fromUtf8(formatInfo(prepared_->format).name.data(),
                                       static_cast<qsizetype>(formatInfo(prepared_->format).name.size()))
                   : QString();
}

// Empty while preparing and for a PDF, as neither has a workspace.
QUrl DocumentViewController::pageUrl() const { return prepared_ && prepared_->workspace ? viewerPageUrl(workspaceDir()) : QUrl(); }

QString DocumentViewController::workspaceDir() const {
  return prepared_ && prepared_->workspace ? QString::fromStdString(prepared_->workspace->directory.string()) : QString();
}

QString DocumentViewController::failureCode() const { return failure_ ? QString::fromStdString(failure_->code()) : QString(); }

QString DocumentViewController::failureText() const { return failure_ ? QString::fromStdString(failure_->text()) : QString(); }

}  // namespace voma
