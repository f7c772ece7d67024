/*
 * Runs each keychain operation as one QtKeychain job awaited in a coroutine, and keeps a list of
 * written names beside the entries. write, remove and removeAll load that list into index_ once,
 * while read and readText do not touch it. The process-wide store that callers share is held here
 * as well. After a wait, code that goes on to use members first checks its watch on lifetime_,
 * because the store may have been destroyed meanwhile.
 */
#include "domain/crypto/keychain_secret_store.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

#include "domain/common/json.h"

namespace voma {
namespace {

constexpr const char* kIndexEntry = "voma_secret_index";

// Deletion waits for the event loop, since a coroutine can resume inside the job's own finished
// signal, where a direct delete would destroy the sender.
struct DeleteLater {
  void operator()(QObject* object) const { object->deleteLater(); }
};

template <class J>
std::unique_ptr<J, DeleteLater> makeJob(const QString& service, const std::string& key) {
  std::unique_ptr<J, DeleteLater> job(new J(service));
  // The unique_ptr owns the job, whose error and text are read after it has finished; a
  // self-deleting job would be freed twice.
  job->setAutoDelete(false);
  job->setInsecureFallback(false);
  job->setKey(QString::fromStdString(key));
  return job;
}

QCoro::Task<void> run(QKeychain::Job* job) {
  job->start();
  co_await qCoro(job, &QKeychain::Job::finished);
}

std::shared_ptr<SecretStore>& currentStore() {
  static std::shared_ptr<SecretStore> store;
  return store;
}

}  // namespace

std::shared_ptr<SecretStore> vomaSecretStore() {
  auto& store = currentStore();
  if (!store) store = std::make_shared<KeychainSecretStore>();
  return store;
}

void setVomaSecretStore(std::shared_ptr<SecretStore> store) { currentStore() = std::move(store); }

KeychainSecretStore::KeychainSecretStore(QString service) : service_(std::move(service)) {}

KeychainSecretStore::~KeychainSecretStore() { lifetime_.end(); }

QCoro::Task<std::optional<std::string>> KeychainSecretStore::readEntry_(std::string key) {
  auto job = makeJob<QKeychain::ReadPasswordJob>(service_, key);
  co_await run(job.get());
  if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
  if (job->error() != QKeychain::NoError) throw SecretStoreError();
  co_return job->textData().toStdString();
}

QCoro::Task<void> KeychainSecretStore::writeEntry_(std::string key, std::string value) {
  auto job = makeJob<QKeychain::WritePasswordJob>(service_, key);
  job->setTextData(QString::fromStdString(value));
  co_await run(job.get());
  if (job->error() != QKeychain::NoError) throw SecretStoreError();
}

QCoro::Task<void> KeychainSecretStore::deleteEntry_(std::string key) {
  auto job = makeJob<QKeychain::DeletePasswordJob>(service_, key);
  co_await run(job.get());
  if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) throw SecretStoreError();
}

QCoro::Task<void> KeychainSecretStore::loadIndex_() {
  if (indexLoaded_) co_return;
  const LifeWatch alive = lifetime_.watch();
  const auto text = co_await readEntry_(kIndexEntry);
  alive.check();
  if (text) {
    const Json names = Json::parse(*text, nullptr, false);
    if (names.is_array()) {
      for (const Json& name : names) {
        if (name.is_string()) index_.insert(name.get<std::string>());
      }
    }
  }
  // Reached only when the read did not throw, so a locked keychain is asked again next time; a
  // missing or unparsable list counts as empty.
  indexLoaded_ = true;
}

QCoro::Task<void> KeychainSecretStore::saveIndex_() {
  Json names = Json::array();
  for (const std::string& name : index_) names.push_back(name);
  co_await writeEntry_(kIndexEntry, names.dump());
}

QCoro::Task<std::optional<std::string>> KeychainSecretStore::read(std::string key) {
  co_return co_await readEntry_(std::move(key));
}

// The keychain's text is shared, not copied, until it is taken as UTF-8.
QCoro::Task<std::optional<SecretText>> KeychainSecretStore::readText(std::string key) {
  auto job = makeJob<QKeychain::ReadPasswordJob>(service_, key);
  co_await run(job.get());
  if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
  if (job->error() != QKeychain::NoError) throw SecretStoreError();
  const QString text = job->textData();
  // The size counts UTF-16 units, so "é" gives 1 though its UTF-8 text has 2 bytes.
  co_return SecretText{static_cast<std::size_t>(text.size()), [text] { return text.toStdString(); }};
}

QCoro::Task<void> KeychainSecretStore::write(std::string key, std::string value) {
  const LifeWatch alive = lifetime_.watch();
  co_await loadIndex_();
  alive.check();
  // The name goes into the index first, so no entry of ours is ever unlisted.
  if (index_.insert(key).second) co_await saveIndex_();
  alive.check();
  co_await writeEntry_(std::move(key), std::move(value));
}

QCoro::Task<void> KeychainSecretStore::remove(std::string key) {
  const LifeWatch alive = lifetime_.watch();
  // The entry goes before its name, so a failed delete leaves the name listed for removeAll.
  co_await deleteEntry_(key);
  alive.check();
  co_await loadIndex_();
  alive.check();
  if (index_.erase(key) > 0) co_await saveIndex_();
}

QCoro::Task<void> KeychainSecretStore::removeAll() {
  const LifeWatch alive = lifetime_.watch();
  co_await loadIndex_();
  alive.check();
  // A copy is walked because index_ shrinks in the loop and other calls may change it during a
  // wait.
  const std::set<std::string> names = index_;
  for (const std::string& name : names) {
    co_await deleteEntry_(name);
    alive.check();
    index_.erase(name);
  }
  // The stored list goes last: if deleting b of a, b, c throws, it still names all three, and a
  // run after a restart passes over the missing a because deleteEntry_ accepts that.
  co_await deleteEntry_(kIndexEntry);
}

}  // namespace voma
