import QtQuick
import Voma

// An office file or CSV of an attachment list in the document viewer. The
// attachment is copied into a private folder of its own first; the copy goes
// when this page closes.
DocumentViewerPage {
    id: attachmentPage
    objectName: "attachmentDocumentPage"
    property string bookId: ""
    property var files: []
    property int index: 0
    readonly property var copy: copies.pages[index] || ({})

    title: copy.name || ""
    filePath: copy.state === "ready" ? copy.path : ""

    AttachmentViewerModel {
        id: copies
        bookId: attachmentPage.bookId
        files: attachmentPage.files
    }
    onCopyChanged: {
        if (copy.state !== "failed") return
        VomaNotice.show(AppLocalizations.pick("Could not open this file", "Не удалось открыть файл", "无法打开此文件"), "failure")
        PageNav.closePage(attachmentPage)
    }
    Component.onCompleted: copies.prepare(index)
}
