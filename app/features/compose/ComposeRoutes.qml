pragma Singleton
import QtQuick

// Where any page opens the entry sheet: a new entry (optionally on one account, or
// a document application) or an existing entry. The shell's launcher serves it;
// each call gives a promise settled when the sheet closes (true: the edited entry
// was deleted).
QtObject {
    property Item launcher: null

    function openCompose(accountId, apply) {
        return launcher ? launcher.openCompose(accountId, apply) : Promise.resolve(undefined)
    }
    function openEditTx(id) {
        return launcher ? launcher.openEditTx(id) : Promise.resolve(undefined)
    }
    // The entry sheet on a draft of an AI session (its model and the draft's id).
    function openSeed(session, draftId) {
        return launcher ? launcher.openSeed(session, draftId) : Promise.resolve(undefined)
    }
    // The AI session, instead of the entry sheet, while AI bookkeeping is on.
    function openAiSession() {
        return launcher ? launcher.openAiSession() : Promise.resolve(undefined)
    }
    function pickAmount(accent, currency, units) {
        return launcher ? launcher.pickAmount(accent, currency, units) : Promise.resolve(undefined)
    }
}
