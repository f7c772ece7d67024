#pragma once
// A stand-in sync client for joining books: it keeps the keys a join remembers,
// answers whether the first pull is still awaited, offers the invitations a test
// sets (per cloud address, after a pause a test may set), and fails the rounds of
// the books a test names.
#include <QCoro/QCoroTimer>

#include <chrono>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "state/cloud_sync.h"

namespace voma::tests {

class JoinCloud : public OfflineCloudSync {
 public:
  QCoro::Task<void> rememberJoin(std::string bookId, std::map<std::string, std::string> deks) override {
    if (failRemember) throw std::runtime_error("the secure store is gone");
    remembered[bookId] = std::move(deks);
    co_return;
  }
  QCoro::Task<bool> awaitingJoinPull(std::string) override { co_return stillAwaiting; }
  // As the secure store answers after `rememberJoin`: joined, first pull still to come.
  QCoro::Task<std::optional<SyncBookFacts>> bookFacts(std::string bookId) override {
    if (!remembered.contains(bookId)) co_return std::nullopt;
    SyncBookFacts facts;
    facts.joined = true;
    facts.awaitingJoin = !pulled.contains(bookId);
    co_return facts;
  }
  QCoro::Task<void> finishJoinPull(std::string bookId) override {
    pulled.insert(bookId);
    co_return;
  }
  QCoro::Task<std::vector<ClaimedBook>> pendingInvites(std::string url, std::string) override {
    ++polls;
    if (pollPause.count() > 0) co_await QCoro::sleepFor(pollPause);
    const auto at = offeredAt.find(url);
    co_return at != offeredAt.end() ? at->second : offered;
  }
  QCoro::Task<SyncReport> syncBook(SyncBookArgs args) override {
    ++rounds;
    SyncReport answer = report;
    if (failingBooks.contains(args.book.id)) answer.status = "connect";
    if (answer.status) answer.failedKeys = args.queueKeys;
    co_return answer;
  }

  bool failRemember = false;
  bool stillAwaiting = false;
  int rounds = 0;
  int polls = 0;
  SyncReport report;
  std::set<std::string> failingBooks;
  std::vector<ClaimedBook> offered;
  std::map<std::string, std::vector<ClaimedBook>> offeredAt;
  std::chrono::milliseconds pollPause{0};
  std::map<std::string, std::map<std::string, std::string>> remembered;
  std::set<std::string> pulled;
};

}  // namespace voma::tests
