#pragma once
// The join, ledger data and owner device screens for the shots program, over the
// sample book: the join page with no cloud, waiting on one, loading and asking to
// retry; the ledger data page of a local and of a cloud book (devices, their
// limit), its delete countdown, the offline choice, the missing-attachments
// question with its records, a move's progress and the forced switch; the owner
// device page's warning and its name dialog refusing a blank name.
#include <QQuickView>
#include <functional>

namespace voma {
class AppState;
}

namespace voma::shots {

enum class JoinScreen {
  joinEmpty,
  joinWaiting,
  joinProgress,
  joinRetry,
  dataLocal,
  dataCloud,
  dataLimit,
  dataDelete,
  dataOffline,
  dataGaps,
  dataAffected,
  dataBusy,
  dataForced,
  ownerWarning,
  ownerName,
};

std::function<void(QQuickView&)> joinScreen(std::function<AppState*()> sampleState, JoinScreen screen);

}  // namespace voma::shots
