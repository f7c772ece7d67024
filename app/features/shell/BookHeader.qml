import QtQuick
import QtQuick.Layouts
import Voma

// The top of the narrow home page: the open book's name (a tap opens the book
// drawer), its storage chip once known, and the inbox button at the right end.
Item {
    id: header
    objectName: "bookHeader"
    property Item host: null
    implicitHeight: row.implicitHeight

    BookShelf { id: shelf }
    readonly property var book: shelf.current

    function pick() { drawer.open() }
    BookDrawer { id: drawer; host: header.host }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 6
        // As wide as the name needs, never more; narrower (the name cut) only when
        // the row has no room left for it.
        Rectangle {
            Layout.fillWidth: true
            Layout.maximumWidth: implicitWidth
            implicitWidth: nameRow.implicitWidth + 8
            implicitHeight: nameRow.implicitHeight + 16
            radius: 12
            color: nameTap.pressed ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent"
            RowLayout {
                id: nameRow
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                spacing: 0
                Text {
                    objectName: "bookHeaderName"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: header.book.name || VomaScope.bookName
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: VomaFonts.family
                    font.pixelSize: 22
                    font.weight: Font.Bold
                    color: VomaColors.ink
                }
                VomaListChevron { Layout.preferredWidth: 20 }
            }
            TapHandler { id: nameTap; onTapped: header.pick() }
        }
        ModeChip {
            visible: header.book.modeKnown === true
            bookId: header.book.id || ""
            local: header.book.local !== false
            label: header.book.local !== false ? AppLocalizations.pick("On device", "На устройстве", "本地")
                                               : AppLocalizations.pick("Private cloud", "Частное облако", "私有云")
            onSyncPageWanted: id => drawer.openSyncPage(id)
        }
        Item { Layout.fillWidth: true }
        MattersButton {
            shown: shelf.mattersShown
            count: shelf.mattersCount
            onOpened: PageNav.openPanelPage(header, Qt.createComponent("qrc:/Voma/features/docs/DocsInboxPage.qml"),
                                            { canGoBack: true })
        }
    }
}
