pragma Singleton
import QtQuick
import Voma

// Where any page opens an attachment of a list: pictures, PDFs and unknown files
// in the viewer (paging through the whole list), office files in the program the
// system associates with them, until the program shows them itself.
QtObject {
    id: routes
    // Made on the first opening: compiling the viewer while this singleton is being
    // made would load the page singletons it uses in the middle of that.
    property Component viewer: null
    property Component opener: Component {
        AttachmentViewerModel {
            onOpenFinished: ok => {
                if (!ok) VomaNotice.show(AppLocalizations.pick("Could not open this file", "Не удалось открыть файл", "无法打开此文件"), "failure")
                destroy()
            }
        }
    }

    // files: maps of {id, name, mime, size} or {name, mime, size, path}.
    function open(host, bookId, files, index) {
        if (!files || index < 0 || index >= files.length) return null
        const probe = opener.createObject(host, { bookId: bookId, files: files })
        if (!probe.opensInViewer(index)) {
            probe.openExternally(index)
            return null
        }
        probe.destroy()
        if (!viewer) viewer = Qt.createComponent("qrc:/Voma/features/compose/AttachmentViewer.qml")
        if (viewer.status === Component.Error) console.warn("voma attach:", viewer.errorString())
        const page = viewer.createObject(host, { bookId: bookId, files: files, startIndex: index })
        page.open()
        return page
    }
}
