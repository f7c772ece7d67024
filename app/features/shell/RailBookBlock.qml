import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// The top of the side rail: with labels, the open book's name (a tap opens the
// book drawer), its storage chip once known and the inbox button; folded, the
// book's cover with its name as tooltip, and a sync chip for a cloud book.
ColumnLayout {
    id: block
    objectName: "railBookBlock"
    // Notices arrive beside the book's name and buttons, never over them.
    readonly property bool noticesKeepClear: true
    property bool labelsShown: true
    property bool widthOpen: true
    property Item host: null
    spacing: 6

    BookShelf { id: shelf }
    readonly property var book: shelf.current
    readonly property string storageLabel: book.local !== false
        ? AppLocalizations.pick("On device", "На устройстве", "本地")
        : AppLocalizations.pick("Private cloud", "Частное облако", "私有云")

    function pick() { drawer.open() }
    BookDrawer { id: drawer; host: block.host }

    Rectangle {
        visible: block.labelsShown
        Layout.fillWidth: true
        implicitHeight: 36
        radius: 20
        color: nameTap.pressed ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent"
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            spacing: 0
            Text {
                objectName: "railBookName"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: block.book.name || VomaScope.bookName
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: VomaFonts.family
                font.pixelSize: 16
                font.weight: Font.Bold
                color: VomaColors.ink
            }
            VomaListChevron { Layout.preferredWidth: 20 }
        }
        TapHandler { id: nameTap; onTapped: block.pick() }
    }
    RowLayout {
        visible: block.labelsShown
        spacing: 0
        ModeChip {
            visible: block.book.modeKnown === true
            chipHeight: 36
            bookId: block.book.id || ""
            local: block.book.local !== false
            label: block.storageLabel
            onSyncPageWanted: id => drawer.openSyncPage(id)
        }
        MattersButton {
            Layout.leftMargin: 6
            railForm: true
            shown: shelf.mattersShown
            count: shelf.mattersCount
            onOpened: PageNav.openPanelPage(block, Qt.createComponent("qrc:/Voma/features/docs/DocsInboxPage.qml"),
                                            { canGoBack: true })
        }
    }
    BookCover {
        id: railCover
        objectName: "railBookCover"
        visible: !block.labelsShown
        Layout.alignment: block.widthOpen ? Qt.AlignLeft : Qt.AlignHCenter
        coverWidth: 28
        bookName: block.book.name || VomaScope.bookName
        coverPath: block.book.coverPath || ""
        tappable: true
        onTapped: block.pick()
        VomaToolTip {
            visible: coverHover.hovered
            text: railCover.bookName
        }
        HoverHandler { id: coverHover }
    }
    ModeChip {
        visible: !block.labelsShown && block.book.modeKnown === true && block.book.local === false
        Layout.alignment: Qt.AlignHCenter
        bookId: block.book.id || ""
        local: false
        label: ""
        onSyncPageWanted: id => drawer.openSyncPage(id)
    }
}
