import QtQuick
import Voma

// Opens an attachment of a list: pictures, PDFs and unknown files in the viewer
// (paging through the whole list), office files, CSV and text in the document
// viewer, anything else in the program the system associates with it. Made by
// AttachmentRoutes on the first opening.
QtObject {
    // Made on the first opening, so that nothing of the viewer loads before it is wanted.
    property Component viewer: null
    property Component documentPage: null
    // Hands a file to another program, then goes.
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
        const route = AttachmentRouting.routeOf(files[index])
        if (route === "document") return openDocument(host, bookId, files, index)
        if (route === "elsewhere") {
            opener.createObject(host, { bookId: bookId, files: files }).openExternally(index)
            return null
        }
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
