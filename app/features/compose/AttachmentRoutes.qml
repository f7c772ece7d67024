pragma Singleton
import QtQuick

// Where any page opens an attachment of a list. It imports nothing of the
// application's own module: a singleton that does waits for the module's other
// singletons while they wait for it. The work is AttachmentOpener's, made on the
// first opening.
QtObject {
    property var opener: null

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
}
