/*
 * Wraps QtKeychain's one-shot jobs as coroutines for reading, writing and deleting entries. Each
 * operation builds its own job, starts it from the event loop, waits for its finished signal and
 * only then looks at the error. A missing entry is an ordinary outcome for reads and deletes;
 * other errors are thrown as SecureStoreError.
 */
#include "domain/keychain_secure_store.h"

#include <QTimer>
#include <memory>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace voma {

namespace {

// The coroutine may resume while the job is still emitting finished, so deletion has to wait for
// the event loop.
struct DeleteLater {
  void operator()(QObject* object) const { object->deleteLater(); }
};

template <class JobType>
std::unique_ptr<JobType, DeleteLater> makeJob(const QString& service, const QString& key) {
  std::unique_ptr<JobType, DeleteLater> job(new JobType(service));
  // The error and text are read after finished, so the job must not delete itself; the returned
  // pointer owns it.
  job->setAutoDelete(false);
  job->setInsecureFallback(false);
  job->setKey(key);
  return job;
}

// Starts the job from the event loop, so that its end cannot pass before we wait for it.
QCoro::Task<void> run(QKeychain::Job* job) {
  QTimer::singleShot(0, job, &QKeychain::Job::start);
  co_await qCoro(job, &QKeychain::Job::finished);
}

[[noreturn]] void fail(const char* operation, const QKeychain::Job& job) {
  throw SecureStoreError(std::string("secure store ") + operation + " failed: " + job.errorString().toStdString());
}

}  // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : service_(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
  auto job = makeJob<QKeychain::ReadPasswordJob>(service_, key);
  co_await run(job.get());
  if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
  if (job->error() != QKeychain::NoError) fail("read", *job);
  co_return job->textData();
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value) {
  auto job = makeJob<QKeychain::WritePasswordJob>(service_, key);
  job->setTextData(value);
  co_await run(job.get());
  if (job->error() != QKeychain::NoError) fail("write", *job);
}

QCoro::Task<void> KeychainSecureStore::remove(QString key) {
  auto job = makeJob<QKeychain::DeletePasswordJob>(service_, key);
  co_await run(job.get());
  // Removing an absent key succeeds, so a delete can be repeated.
  if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) fail("delete", *job);
}

}  // namespace voma
