import QtQuick
import QtQuick.Controls
import Voma

// The home board: the waiting entry while documents wait, then every home card in
// the stored order with the open book's figures. A cloud book syncs when pulled down.
Rectangle {
    id: page
    property bool showHeader: false
    property string bookName: VomaScope.bookName
    // The view pages opened from the header (the book drawer's) open from.
    property Item host: null
    color: VomaColors.canvas

    HomeBoard {
        id: board
        localeName: AppLocalizations.localeName
    }

    // A receivable or payable row: that account's ledger, pushed as a full page.
    function openAccount(accountId) {
        const navigator = PageNav.navigatorOf(page)
        if (navigator && accountId)
            navigator.pushPage(accountLedger, { accountId: accountId, canGoBack: true })
    }
    Component {
        id: accountLedger
        LedgerPage {}
    }

    BookHeader {
        id: header
        visible: page.showHeader
        host: page.host
        x: VomaTheme.pageOnly().left
        y: 12
        width: parent.width - 2 * x
        height: visible ? implicitHeight : 0
    }

    Text {
        textFormat: Text.PlainText
        objectName: "homeEmpty"
        visible: board.cards.length === 0 && board.pending === 0
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: AppLocalizations.pick("Add cards to customize this ledger home",
                                    "Добавьте карточки, чтобы настроить главную книги",
                                    "添加卡片，定制这个账本的首页")
        font.family: VomaFonts.family
        font.pixelSize: 15
        color: VomaColors.inkMuted
    }

    ListView {
        id: list
        objectName: "homeCards"
        anchors.fill: parent
        anchors.topMargin: header.visible ? header.y + header.height + 8 : 0
        visible: !(board.cards.length === 0 && board.pending === 0)
        clip: true
        spacing: 12
        topMargin: 16
        bottomMargin: 24
        boundsBehavior: board.cloudBook ? Flickable.DragOverBounds : Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        readonly property real columnWidth: Math.min(width - 32, 720)
        header: Item {
            width: list.width
            height: board.pending > 0 ? waiting.height + 12 : 0
            WaitingEntry { id: waiting; visible: board.pending > 0; x: (list.width - list.columnWidth) / 2; width: list.columnWidth }
        }
        model: board.cards
        delegate: Item {
            required property var modelData
            width: list.width
            height: cardView.implicitHeight
            DashCardView {
                id: cardView
                x: (list.width - list.columnWidth) / 2
                width: list.columnWidth
                card: modelData
                canSeeBalance: board.canSeeBalance
                onAccountOpened: accountId => page.openAccount(accountId)
            }
        }
        // Pulled down past the top on a cloud book: one sync of the open book.
        onDragEnded: if (board.cloudBook && contentY < originY - topMargin - 72) board.syncNow()
    }

    ProgressRing {
        objectName: "refreshSpinner"
        visible: board.syncing
        anchors.horizontalCenter: parent.horizontalCenter
        y: list.anchors.topMargin + 8
        width: 28
        height: 28
    }

    component WaitingEntry: Rectangle {
        objectName: "waitingEntry"
        implicitHeight: 56
        radius: VomaTheme.radius
        color: VomaColors.card
        Row {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: String.fromCodePoint(0xEAC4)
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 22
                color: "#9A6528"
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: AppLocalizations.pick("Waiting for me", "Ждёт меня", "待我处理")
                font.family: VomaFonts.family
                font.pixelSize: 15
                color: VomaColors.ink
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                height: 20
                width: Math.max(20, count.implicitWidth + 10)
                radius: 10
                color: VomaColors.error
                Text {
                    textFormat: Text.PlainText
                    id: count
                    anchors.centerIn: parent
                    text: board.pending >= 100 ? "99+" : board.pending
                    font.family: VomaFonts.family
                    font.pixelSize: 12
                    color: "white"
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            visible: board.waitingHints === 0
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: String.fromCodePoint(0xEA61)
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 20
            color: VomaColors.inkMuted
        }
        ProgressRing {
            visible: board.waitingHints > 0
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
        }
        TapHandler {
            onTapped: PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/docs/DocsInboxPage.qml"),
                                            { canGoBack: true })
        }
    }
}
