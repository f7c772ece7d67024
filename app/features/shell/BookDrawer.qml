import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// The books of this device, sliding in from the left over everything: a tap on
// a card opens that book; its settings, its sync page, "New ledger" and "Join a
// ledger" open their pages from where the user was, once the drawer has closed.
Popup {
    id: drawer
    objectName: "bookDrawer"
    // The view that opened the drawer: pages are opened from it.
    property Item host: null
    readonly property real windowWidth: parent ? parent.width : 0
    readonly property int elevation: FrameKit.drawerElevation(windowWidth)

    parent: Overlay.overlay
    modal: true
    dim: true
    padding: 0
    x: 0
    y: 0
    width: FrameKit.drawerWidth(windowWidth)
    height: parent ? parent.height : 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    enter: Transition {
        NumberAnimation {
            property: "x"; from: -drawer.width; to: 0
            duration: VomaTheme.reducedMotion ? 0 : 280; easing.type: Easing.OutCubic
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "x"; from: 0; to: -drawer.width
            duration: VomaTheme.reducedMotion ? 0 : 280; easing.type: Easing.InCubic
        }
    }

    BookShelf { id: shelf }
    // The other books' counts are read from their stored documents as the drawer opens.
    onAboutToShow: shelf.recountInboxes()

    // Every action opens the book first; what follows waits for the drawer to have closed.
    property var afterClose: null
    function act(bookId, then) {
        if (bookId) shelf.requestBook(bookId)
        afterClose = then || null
        close()
    }
    onClosed: {
        const then = afterClose
        afterClose = null
        if (then) then()
    }
    function openJoin() {
        if (!host) return
        PageNav.openPanelPage(host, Qt.createComponent("qrc:/Voma/features/invite/JoinBookPage.qml"),
                              { canGoBack: true }, true)
    }
    function openSettings(bookId) {
        if (!host) return
        PageNav.openPanelPage(host, Qt.createComponent("qrc:/Voma/features/book/BookSettingsPage.qml"),
                              { bookId: bookId, canGoBack: true })
    }
    function openSyncPage(bookId) {
        if (!host) return
        PageNav.openPanelPage(host, Qt.createComponent("qrc:/Voma/features/home/SyncFailPage.qml"),
                              { bookId: bookId, canGoBack: true })
    }

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    background: Rectangle {
        color: VomaColors.canvas
        Rectangle {
            // The raised edge of the wide layout's drawer.
            visible: drawer.elevation > 0
            anchors.left: parent.right
            width: drawer.elevation
            height: parent.height
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.18) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
    }

    contentItem: ColumnLayout {
        spacing: 0
        Accessible.role: Accessible.Dialog
        Accessible.name: title.text
        Text {
            id: title
            Layout.leftMargin: 20
            Layout.topMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            textFormat: Text.PlainText
            text: AppLocalizations.pick("Ledgers", "Книги", "账本")
            font.family: VomaFonts.family
            font.pixelSize: 22
            font.weight: Font.Bold
            color: VomaColors.ink
        }
        ListView {
            id: list
            objectName: "bookDrawerList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 8
            Layout.bottomMargin: 12
            clip: true
            spacing: 8
            model: shelf.books
            delegate: BookChoiceCard {
                required property var modelData
                objectName: "bookChoice-" + modelData.id
                width: ListView.view.width
                book: modelData
                appLockOn: shelf.appLockOn
                onChosen: drawer.act(modelData.id)
                onSettingsWanted: drawer.act(modelData.id, () => drawer.openSettings(modelData.id))
                onSyncWanted: drawer.act(modelData.id, () => drawer.openSyncPage(modelData.id))
            }
        }
        TreasureButton {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            objectName: "drawerNewBook"
            text: AppLocalizations.pick("New ledger", "Создать книгу", "创建账本")
            onClicked: drawer.act("", () => { if (host && host.openCreateBook) host.openCreateBook() })
        }
        Rectangle {
            id: join
            objectName: "drawerJoin"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            Layout.bottomMargin: 16
            implicitHeight: 46
            radius: 12
            color: "transparent"
            border.width: 1
            border.color: "#C8924A"
            readonly property string label: AppLocalizations.pick("Join a ledger", "Вступить в книгу", "加入账本")
            Text {
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: join.label
                font.family: VomaFonts.family
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: VomaColors.accentInk
            }
            TapHandler { onTapped: drawer.act("", () => drawer.openJoin()) }
        }
    }
}
