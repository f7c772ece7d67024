/*
 * Asks for one more device under the person that meOf gives for the open book, and turns the
 * answer into a signal. add starts a coroutine, and working_ spans it. An empty word means success
 * and emits done; any other word becomes a message through ownerDeviceRefusalText and goes out
 * with refused.
 */
#include "features/invite/owner_device_add.h"

#include <QPointer>

#include "features/invite/invite_texts.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/devices/extra_device.h"
#include "state/members/book_members.h"
#include "state/pending.h"
#include "state/devices/owner_device_desk.h"

namespace voma {

// Words without a text of their own, connect among them, fall through to the grant sentence with
// the word as its code.
QString ownerDeviceRefusalText(const AppLocalizations& texts, const std::string& word) {
  if (word == "full") return deviceLimitText(texts);
  if (word == "has_entries") {
    return texts.pick("This member already has entries, so this device cannot become an owner device.",
                      "У этого участника уже есть записи, поэтому устройство не может стать устройством владельца.",
                      "该成员已有记账记录，此设备不能成为所有者设备。");
  }
  if (word == "duplicate" || word == "invalid") return deviceAlreadyInBookText(texts);
  return grantNotSentText(texts, word);
}

void OwnerDeviceAdd::add(const QString& cardText, const QString& name) {
  QPointer<AppState> state(VomaScope::state());
  const QString trimmed = name.trimmed();
  if (!state || working_ || trimmed.isEmpty()) return;
  working_ = true;
  emit changed();
  const ExtraDevice request{state->members().meOf(state->currentBookId).id, cardText.toStdString(), true,
                            bookId_.toStdString(), trimmed.toStdString(), std::nullopt};
  QPointer<OwnerDeviceAdd> self(this);
  Pending::start([self, state, request]() -> QCoro::Task<> {
    // Starts as a failure word, since an empty one would report success if the state were gone
    // before the send.
    CloudWord word = std::string("connect");
    try {
      if (state) word = co_await state->ownerDeviceDesk().addExtraDevice(request);
    } catch (const std::exception&) {
      word = std::string("connect");
    }
    if (!self) co_return;
    // Cleared before either result signal, so a handler of refused can start another add at once.
    self->working_ = false;
    emit self->changed();
    if (!word) {
      emit self->done();
      co_return;
    }
    emit self->refused(ownerDeviceRefusalText(lookupAppLocalizations(self->localeName_), *word));
  });
}

}  // namespace voma
