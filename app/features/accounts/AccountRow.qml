import QtQuick
import QtQuick.Layouts
import Voma

// One account in a card: its icon, name and balance. Outside manage mode a tap
// opens its entries; in manage mode its name opens the editor (a hidden account's
// name carries the hidden mark) and its grip drags it.
Item {
    id: item
    property var account
    property int row
    property int count
    property real iconSize: 28
    property bool strongRule: true
    property bool managing: false
    property bool seesBalance: true
    property string baseCurrency: "CNY"
    property color cardColor: VomaColors.card
    signal opened
    signal edited
    signal dropped(int from, real offset)
    objectName: "accountRow_" + account.id
    z: handle.dragging ? 2 : 0

    VomaReorderProxy {
        width: parent.width
        height: item.height
        lifted: handle.dragging
        transform: Translate { y: handle.offset }
        Rectangle {
            width: item.width
            height: item.height
            radius: VomaTheme.radius
            color: handle.dragging ? item.cardColor : "transparent"
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 12
                spacing: 12
                CategoryIcon {
                    iconKey: item.account.icon
                    color: VomaColors.fromArgb(item.account.color)
                    size: item.iconSize
                }
                Row {
                    Layout.fillWidth: true
                    spacing: 6
                    Text {
                        objectName: "accountName"
                        width: Math.min(implicitWidth, parent.width - (hiddenMark.visible ? 22 : 0))
                        anchors.verticalCenter: parent.verticalCenter
                        text: item.account.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: VomaFonts.family
                        font.pixelSize: item.strongRule ? 16 : 14
                        color: item.strongRule ? VomaColors.ink : VomaColors.inkMuted
                        TapHandler {
                            enabled: item.managing
                            onTapped: item.edited()
                        }
                    }
                    Text {
                        id: hiddenMark
                        objectName: "hiddenMark"
                        visible: item.managing && item.account.hidden
                        anchors.verticalCenter: parent.verticalCenter
                        text: String.fromCodePoint(0xECF0)
                        textFormat: Text.PlainText
                        font.family: VomaFonts.outlineIcons
                        font.pixelSize: 16
                        color: VomaColors.inkMuted
                    }
                }
                AccountBalanceText {
                    objectName: "accountBalance"
                    visible: item.seesBalance
                    cents: item.account.cents
                    currency: item.account.currency
                    baseCurrency: item.baseCurrency
                    approxBaseCents: item.account.approx
                    font: Qt.font({ family: VomaFonts.family, pixelSize: item.strongRule ? 16 : 14,
                                    weight: Font.Medium })
                    color: item.strongRule ? VomaColors.ink : VomaColors.inkMuted
                }
                Item {
                    visible: item.managing
                    implicitWidth: 24
                    implicitHeight: 24
                }
            }
        }
    }
    TapHandler {
        enabled: !item.managing
        onTapped: item.opened()
    }
    VomaDragHandle {
        id: handle
        objectName: "dragHandle_" + item.account.id
        visible: item.managing
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        index: item.row
        onDropped: (from, offset) => item.dropped(from, offset)
    }
    Rectangle {
        visible: item.row < item.count - 1 && !handle.dragging
        anchors.bottom: parent.bottom
        x: 16
        width: parent.width - 32
        height: item.strongRule ? 1.5 : 0.5
        color: VomaColors.hairline
    }
}
