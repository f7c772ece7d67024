import QtQuick
import QtQuick.Controls
import Voma

// Every change record of one subject, newest first: its title and amount, one
// readable line per change, and who made it when. An entry's card heads the
// list and opens the entry; other subjects are headed by their name.
Rectangle {
    id: page
    objectName: "opRecordDetailPage"
    property bool canGoBack: true
    property string bookId: ""
    property string scope: ""
    property string subjectId: ""
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas

    OpRecordDetailModel {
        id: detail
        objectName: "opRecordDetailModel"
        localeName: AppLocalizations.localeName
        bookId: page.bookId
        scope: page.scope
        subjectId: page.subjectId
    }
    function toneColor(tone) {
        return tone.length > 0 ? VomaColors.txAmountColor(tone, VomaColors.dark) : VomaColors.ink
    }
    function openTx() {
        PageNav.openPanelPage(page, txDetail, { txId: detail.txCard.txId })
    }
    Component {
        id: txDetail
        TxDetailPage {
            id: shown
            onBackRequested: PageNav.closePage(shown)
        }
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: AppLocalizations.pick("Record details", "Подробности", "记录详情")
    }
    Flickable {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: content.height + 24
        clip: true
        Column {
            id: content
            x: 16
            width: parent.width - 32
            Rectangle {
                objectName: "opTxCard"
                visible: detail.txCard.txId !== undefined
                width: parent.width
                height: visible ? cardRow.implicitHeight + 24 : 0
                radius: VomaTheme.radius
                color: VomaColors.card
                Item {
                    id: cardRow
                    x: 16
                    y: 12
                    width: parent.width - 32
                    implicitHeight: Math.max(cardTexts.implicitHeight, cardAmount.implicitHeight)
                    Column {
                        id: cardTexts
                        anchors.left: parent.left
                        anchors.right: cardAmount.left
                        anchors.rightMargin: 8
                        spacing: 4
                        Text {
                            width: parent.width
                            text: detail.txCard.type || ""
                            textFormat: Text.PlainText
                            font.family: VomaFonts.family
                            font.pixelSize: 16
                            font.weight: Font.Medium
                            color: VomaColors.ink
                        }
                        Text {
                            objectName: "opTxCardLine"
                            width: parent.width
                            text: detail.txCard.line || ""
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.family: VomaFonts.family
                            font.pixelSize: 13
                            color: VomaColors.inkMuted
                        }
                    }
                    Text {
                        id: cardAmount
                        objectName: "opTxCardAmount"
                        anchors.right: cardChevron.left
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        text: detail.txCard.amount || ""
                        textFormat: Text.PlainText
                        font.family: VomaFonts.family
                        font.pixelSize: 17
                        font.weight: Font.DemiBold
                        color: page.toneColor(detail.txCard.tone || "")
                    }
                    VomaListChevron {
                        id: cardChevron
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                TapHandler { onTapped: page.openTx() }
            }
            Item {
                visible: detail.txCard.txId !== undefined
                width: 1
                height: visible ? 12 : 0
            }
            Text {
                objectName: "opSubjectTitle"
                visible: detail.subjectTitle.length > 0
                width: parent.width
                bottomPadding: 12
                text: detail.subjectTitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: VomaFonts.family
                font.pixelSize: 18
                font.weight: Font.Medium
                color: VomaColors.ink
            }
            Repeater {
                model: detail.records
                Column {
                    id: record
                    required property var modelData
                    required property int index
                    objectName: "opRecord_" + index
                    width: content.width
                    topPadding: 12
                    spacing: 8
                    Item {
                        width: parent.width
                        height: Math.max(recordTitle.implicitHeight, recordAmount.implicitHeight)
                        Text {
                            id: recordTitle
                            objectName: "opRecordTitle"
                            anchors.left: parent.left
                            anchors.right: recordAmount.left
                            anchors.rightMargin: 8
                            text: record.modelData.title
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.family: VomaFonts.family
                            font.pixelSize: 15
                            font.weight: Font.Medium
                            color: VomaColors.ink
                        }
                        OpAmountLine {
                            id: recordAmount
                            anchors.right: parent.right
                            before: record.modelData.before
                            after: record.modelData.after
                            tint: page.toneColor(record.modelData.tone)
                        }
                    }
                    Repeater {
                        model: record.modelData.lines
                        Text {
                            required property string modelData
                            objectName: "opChangeLine"
                            width: record.width
                            text: modelData
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.family: VomaFonts.family
                            font.pixelSize: 14
                            color: VomaColors.ink
                        }
                    }
                    Text {
                        objectName: "opRecordDetail"
                        width: parent.width
                        text: record.modelData.detail
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: VomaFonts.family
                        font.pixelSize: 13
                        color: VomaColors.inkMuted
                    }
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: VomaColors.hairline
                    }
                }
            }
        }
    }
}
