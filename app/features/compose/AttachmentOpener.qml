import QtQuick
import Voma

// Opens an attachment of a list: pictures, PDFs and unknown files in the viewer
// (paging through the whole list), office files and CSV in the document viewer,
// other text in the program the system associates with it. Made by
// AttachmentRoutes on the first opening.
QtObject {
    // Made on the first opening, so that nothing of the viewer loads before it is wanted.
    property Component viewer: null
    property Component documentPage: null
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
        if (probe.opensInDocumentViewer(index)) {
            probe.destroy()
            return openDocument(host, bookId, files, index)
        }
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

    function openDocument(host, bookId, files, index) {
        if (!documentPage) documentPage = Qt.createComponent("qrc:/Voma/features/compose/AttachmentDocumentPage.qml")
        if (documentPage.status === Component.Error) console.warn("voma attach:", documentPage.errorString())
        PageNav.openPanelPage(host, documentPage, { bookId: bookId, files: files, index: index, canGoBack: true })
        return null
    }
}
