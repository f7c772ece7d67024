import QtQuick
import QtQuick.Layouts
import Voma

// The accounts of a plain transfer: from and to side by side, each with its
// balance and an "All" link that moves the whole balance, and the swap between.
Item {
    id: row
    property ComposeSheet sheet
    signal pickFrom
    signal pickTo
    width: parent ? parent.width : 0
    implicitHeight: content.implicitHeight + 28

    component Side: Column {
        id: side
        property string heading
        property string title
        property string balance
        property bool canFill: false
        property string prefix
        signal picked
        signal filled
        spacing: 4
        Item {
            width: parent.width
            implicitHeight: pressed1.implicitHeight
            Column {
                id: pressed1
                width: parent.width
                spacing: 4
                Text {
                    text: side.heading
                    textFormat: Text.PlainText
                    font.family: VomaFonts.family
                    font.pixelSize: 12
                    color: VomaColors.inkMuted
                }
                Text {
                    objectName: side.prefix + "Title"
                    width: parent.width
                    text: side.title
                    textFormat: Text.PlainText
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 10
                    font.family: VomaFonts.family
                    font.pixelSize: 14
                    color: VomaColors.ink
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: side.picked()
            }
        }
        Row {
            visible: side.balance.length > 0
            width: parent.width
            spacing: 6
            Text {
                width: Math.min(implicitWidth, parent.width - (fill.visible ? fill.width + 6 : 0))
                text: side.balance
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: VomaFonts.family
                font.pixelSize: 12
                color: VomaColors.inkMuted
            }
            Text {
                id: fill
                objectName: side.prefix + "All"
                visible: side.canFill
                text: AppLocalizations.pick("All", "Все", "全部")
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: VomaColors.gold
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -6
                    onClicked: side.filled()
                }
            }
        }
    }

    RowLayout {
        id: content
        x: 20
        y: 14
        width: parent.width - 40
        spacing: 0
        Text {
            textFormat: Text.PlainText
            Layout.alignment: Qt.AlignTop
            text: String.fromCodePoint(0xEB75)
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 18
            color: VomaColors.inkMuted
        }
        Text {
            Layout.leftMargin: 10
            Layout.rightMargin: 12
            Layout.alignment: Qt.AlignTop
            text: AppLocalizations.pick("Account", "Счёт", "账户")
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: 14
            color: VomaColors.inkMuted
        }
        Side {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            prefix: "from"
            heading: AppLocalizations.pick("From", "Откуда", "转出")
            title: row.sheet.accountTitle
            balance: row.sheet.fromBalanceText
            canFill: row.sheet.canFillFrom
            onPicked: row.pickFrom()
            onFilled: row.sheet.fillAll(false)
        }
        Text {
            textFormat: Text.PlainText
            objectName: "swapAccounts"
            leftPadding: 12
            rightPadding: 12
            topPadding: 8
            bottomPadding: 8
            text: String.fromCodePoint(0xEDB0)
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 16
            color: row.sheet.canSwap ? VomaColors.inkMuted : VomaColors.hairline
            MouseArea {
                anchors.fill: parent
                onClicked: row.sheet.swapAccounts()
            }
        }
        Side {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            prefix: "to"
            heading: AppLocalizations.pick("To", "Куда", "转入")
            title: row.sheet.toAccountTitle
            balance: row.sheet.toBalanceText
            canFill: row.sheet.canFillTo
            onPicked: row.pickTo()
            onFilled: row.sheet.fillAll(true)
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        x: 48
        width: parent.width - 68
        height: 1
        color: VomaColors.hairline
        opacity: 0.35
    }
}
