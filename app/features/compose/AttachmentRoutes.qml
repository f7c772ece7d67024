pragma Singleton
import QtQuick

// Where any page opens an attachment of a list. It imports nothing of the
// application's own module: a singleton that does waits for the module's other
// singletons while they wait for it. The work is AttachmentOpener's, made on the
// first opening.
QtObject {
    property var opener: null
    property Component savedList: null

    // files: maps of {id, name, mime, size} or {name, mime, size, path}.
    function open(host, bookId, files, index) {
        if (!opener) {
            const component = Qt.createComponent("qrc:/Voma/features/compose/AttachmentOpener.qml")
            if (component.status !== Component.Ready) {
                console.warn("voma attach:", component.errorString())
                return null
            }
            opener = component.createObject(null)
        }
        return opener.open(host, bookId, files, index)
    }

    // Lists stored files read-only. The sheet hangs on the window, not on the
    // host: a timeline row is made anew at every change of the state, and an
    // open sheet must not go with it.
    function showSaved(host, bookId, files, label) {
        if (!host || !files || files.length === 0) return null
        if (!savedList) savedList = Qt.createComponent("qrc:/Voma/features/compose/SavedAttachList.qml")
        if (savedList.status !== Component.Ready) {
            console.warn("voma attach:", savedList.errorString())
            return null
        }
        let top = host
        while (top.parent) top = top.parent
        const sheet = savedList.createObject(top, { bookId: bookId, files: files, label: label || "" })
        sheet.open()
        return sheet
    }
}
