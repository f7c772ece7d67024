pragma Singleton
import QtQuick

// What any page may ask of the shell wherever it sits (a pushed page is not
// inside the shell): the entry sheet, new or for editing an entry.
QtObject {
    property var shell: null

    function openCompose(accountId) {
        if (shell)
            shell.openCompose(accountId || "")
    }
    // A promise of true when the entry was deleted from the sheet.
    function openEditTx(txId) {
        return shell ? shell.openEditTx(txId) : Promise.resolve(false)
    }
}
