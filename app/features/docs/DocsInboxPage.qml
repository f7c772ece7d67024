import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// The approval documents of the open book that concern this member: the "Inbox"
// tab (waiting for me, then in progress) and the "Closed" tab, the tab bar at the
// bottom. A row opens the review pager over every document of its tab.
Rectangle {
    id: page
    objectName: "docsInboxPage"
    property bool canGoBack: true
    property int tab: 0
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card

    DocsInboxModel {
        id: inbox
        objectName: "docsInboxModel"
        localeName: AppLocalizations.localeName
    }
    function openDoc(docId) {
        PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/docs/DocReviewPage.qml"),
                              { canGoBack: true, docId: docId, ids: inbox.idsOfTab(page.tab) })
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: AppLocalizations.pick("Inbox", "Входящие", "待办")
        QuietButton {
            objectName: "docsNewRequest"
            visible: inbox.canApply
            text: AppLocalizations.pick("New request", "Новая заявка", "新申请")
            onClicked: ComposeRoutes.openCompose(undefined, true)
        }
    }

    ListView {
        id: list
        objectName: page.tab === 0 ? "docsInboxList" : "docsClosedList"
        anchors.fill: parent
        anchors.topMargin: bar.height
        anchors.bottomMargin: tabs.height
        clip: true
        spacing: 8
        topMargin: 8
        bottomMargin: 16
        model: page.tab === 0 ? inbox.inbox : inbox.closed
        readonly property real columnWidth: Math.min(width - 32, 720)
        section.property: "section"
        section.delegate: Item {
            required property string section
            width: list.width
            height: section === "" ? 0 : sectionText.implicitHeight + 16
            Text {
                id: sectionText
                visible: parent.section !== ""
                x: (list.width - list.columnWidth) / 2 + 4
                y: 10
                textFormat: Text.PlainText
                text: parent.section
                font.family: VomaFonts.family
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: VomaColors.inkMuted
            }
        }
        delegate: Item {
            id: rowSlot
            required property var model
            x: (list.width - list.columnWidth) / 2
            width: list.columnWidth
            height: model.isHint ? hint.implicitHeight : card.implicitHeight
            DocCard { id: card; visible: !rowSlot.model.isHint; width: parent.width; row: rowSlot.model }
            HintCard { id: hint; visible: rowSlot.model.isHint; width: parent.width; row: rowSlot.model }
        }
    }

    Text {
        objectName: "docsEmpty"
        visible: list.count === 0
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: page.tab === 0 ? AppLocalizations.pick("Nothing waiting", "Ничего не ждёт", "暂无待办")
                             : AppLocalizations.pick("Nothing closed yet", "Закрытых пока нет", "暂无已结束")
        font.family: VomaFonts.family
        font.pixelSize: 15
        color: VomaColors.inkMuted
    }

    Rectangle {
        id: tabs
        anchors.bottom: parent.bottom
        width: parent.width
        height: 52
        color: page.cardColor
        Rectangle { width: parent.width; height: 1; color: VomaColors.hairline }
        RowLayout {
            anchors.fill: parent
            spacing: 0
            Repeater {
                model: [inbox.inboxTitle, AppLocalizations.pick("Closed", "Закрытые", "已结束")]
                delegate: Item {
                    required property int index
                    required property string modelData
                    objectName: "docsTab" + index
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Text {
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: parent.modelData
                        font.family: VomaFonts.family
                        font.pixelSize: 15
                        font.weight: page.tab === parent.index ? Font.DemiBold : Font.Normal
                        color: page.tab === parent.index ? VomaColors.accentInk : VomaColors.inkMuted
                    }
                    Rectangle {
                        visible: page.tab === parent.index
                        anchors.top: parent.top
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 48
                        height: 2
                        color: VomaColors.accentInk
                    }
                    TapHandler { onTapped: page.tab = parent.index }
                }
            }
        }
    }

    component DocCard: Rectangle {
            id: docCard
            property var row: ({})
            objectName: "docRow_" + row.docId
            implicitHeight: column.implicitHeight + 24
            radius: VomaTheme.radius
            color: page.cardColor
            readonly property color amountColor: DocStatusTone.amountColor(row.kind, VomaColors.dark)
            RowLayout {
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 12
                MemberFace {
                    Layout.alignment: Qt.AlignTop
                    size: 40
                    person: row.hasApplicant ? { color: row.applicantColor, icon: row.applicantIcon } : null
                }
                ColumnLayout {
                    id: column
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: row.title
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: VomaFonts.family
                        font.pixelSize: 15
                        font.weight: Font.Medium
                        color: VomaColors.ink
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        DocStatusTag { status: row.status }
                        Text {
                            visible: row.fileCount > 0
                            textFormat: Text.PlainText
                            text: String.fromCodePoint(60162)
                            font.family: VomaFonts.outlineIcons
                            font.pixelSize: 14
                            color: VomaColors.inkMuted
                        }
                        Text {
                            visible: row.fileCount > 0
                            textFormat: Text.PlainText
                            text: row.fileCount
                            font.family: VomaFonts.family
                            font.pixelSize: 12
                            font.weight: Font.Bold
                            color: VomaColors.inkMuted
                        }
                        Item { Layout.fillWidth: true }
                        Row {
                            objectName: "docRowAmount"
                            Layout.maximumWidth: column.width * 0.68
                            spacing: 4
                            Text {
                                anchors.baseline: amount.baseline
                                textFormat: Text.PlainText
                                text: row.code
                                font.family: VomaFonts.family
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                font.letterSpacing: 0.3
                                color: amountColor
                            }
                            Text {
                                id: amount
                                textFormat: Text.PlainText
                                text: row.amountText
                                font.family: VomaFonts.family
                                font.pixelSize: 17
                                font.weight: Font.Medium
                                fontSizeMode: Text.HorizontalFit
                                color: amountColor
                            }
                        }
                    }
                    Text {
                        visible: row.reason !== ""
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: row.reason
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font.family: VomaFonts.family
                        font.pixelSize: 13
                        color: VomaColors.inkMuted
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: row.timeText
                        font.family: VomaFonts.family
                        font.pixelSize: 12
                        color: VomaColors.inkMuted
                    }
                }
            }
            TapHandler { onTapped: page.openDoc(row.docId) }
    }

    component HintCard: Rectangle {
            property var row: ({})
            objectName: "docHintRow"
            implicitHeight: 64
            radius: VomaTheme.radius
            color: page.cardColor
            RowLayout {
                anchors.fill: parent
                anchors.margins: 12
                spacing: 12
                Rectangle {
                    width: 40
                    height: 40
                    radius: 20
                    color: Qt.rgba(VomaColors.inkMuted.r, VomaColors.inkMuted.g, VomaColors.inkMuted.b, 0.12)
                    Text {
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: String.fromCodePoint(0xEAC4)
                        font.family: VomaFonts.outlineIcons
                        font.pixelSize: 20
                        color: VomaColors.inkMuted
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        textFormat: Text.PlainText
                        text: row.title
                        font.family: VomaFonts.family
                        font.pixelSize: 15
                        color: VomaColors.ink
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: AppLocalizations.pick("Syncing", "Синхронизация", "同步中")
                        font.family: VomaFonts.family
                        font.pixelSize: 13
                        color: VomaColors.inkMuted
                    }
                }
                ProgressRing { width: 18; height: 18 }
            }
    }
}
