#pragma once
// What the state core asks of the ledger views: the inbox badge and the to-do
// lists that follow every change, and their bookkeeping kept in the preferences.
// Until those views exist, `NoLedgerViews` answers: there is nothing to count.
class QSettings;

namespace voma {

class LedgerViews {
 public:
  virtual ~LedgerViews() = default;
  virtual void loadFromPreferences(QSettings& preferences) = 0;
  virtual void noteBadge(bool force) = 0;
  virtual void refreshTodo(bool force) = 0;
  virtual void refreshBadgeAfterSync() = 0;
};

class NoLedgerViews : public LedgerViews {
 public:
  void loadFromPreferences(QSettings&) override {}
  void noteBadge(bool) override {}
  void refreshTodo(bool) override {}
  void refreshBadgeAfterSync() override {}
};

}  // namespace voma
