import QtQuick
import QtQuick.Layouts
import Voma

// The accounts of one merchant or customer: a header with the merchant, the
// group's sum and an open mark; open, the accounts below it. In manage mode the
// header's grip moves the whole group.
Rectangle {
    id: card
    property var group
    property int row
    property bool open: false
    property bool managing: false
    property bool seesBalance: true
    property string baseCurrency: "CNY"
    property color cardColor: VomaColors.card
    property real rowHeight: 60
    signal toggled
    signal openedAccount(string id)
    signal editedAccount(string id)
    signal rowDropped(int from, real offset)
    signal groupDropped(int from, real offset)
    objectName: "merchantGroup_" + group.key
    height: header.height + (open ? rows.height + 1.5 : 0)
    radius: VomaTheme.radius
    color: cardColor
    z: grip.dragging ? 2 : 0
    border.width: grip.dragging ? 1 : 0
    border.color: VomaColors.gold

    Item {
        id: header
        objectName: "groupHeader"
        width: parent.width
        height: 60
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 12
            spacing: 12
            CategoryIcon {
                iconKey: card.group.icon
                color: VomaColors.fromArgb(card.group.color)
                size: 28
            }
            Text {
                objectName: "groupTitle"
                Layout.fillWidth: true
                text: card.group.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: VomaFonts.family
                font.pixelSize: 16
                color: VomaColors.ink
            }
            Row {
                objectName: "groupSum"
                visible: card.seesBalance && card.group.hasSum
                spacing: 4
                Text {
                    visible: card.group.approximate === true
                    anchors.baseline: sum.baseline
                    text: "≈ " + card.baseCurrency
                    textFormat: Text.PlainText
                    font.family: VomaFonts.family
                    font.pixelSize: 11
                    color: VomaColors.inkMuted
                }
                Text {
                    id: sum
                    text: Money.formatPlainMoney(card.group.sum || 0, AppLocalizations.localeName, 2)
                    textFormat: Text.PlainText
                    font.family: VomaFonts.family
                    font.pixelSize: 16
                    font.weight: Font.Medium
                    color: VomaColors.ink
                }
            }
            Text {
                text: String.fromCodePoint(card.open ? 0xEA62 : 0xEA5F)
                textFormat: Text.PlainText
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 20
                color: VomaColors.inkMuted
            }
            Item {
                visible: card.managing
                implicitWidth: 24
                implicitHeight: 24
            }
        }
        TapHandler { onTapped: card.toggled() }
        VomaDragHandle {
            id: grip
            objectName: "groupGrip"
            visible: card.managing
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            index: card.row
            onDropped: (from, offset) => card.groupDropped(from, offset)
        }
    }
    Rectangle {
        visible: card.open
        y: header.height
        x: 16
        width: parent.width - 32
        height: 1.5
        color: VomaColors.hairline
    }
    Column {
        id: rows
        visible: card.open
        y: header.height + 1.5
        width: parent.width
        Repeater {
            model: card.open ? card.group.rows : []
            AccountRow {
                required property var modelData
                required property int index
                width: rows.width
                height: card.rowHeight
                account: modelData
                row: index
                count: card.group.rows.length
                iconSize: 22
                strongRule: false
                managing: card.managing
                seesBalance: card.seesBalance
                baseCurrency: card.baseCurrency
                cardColor: card.cardColor
                onOpened: card.openedAccount(modelData.id)
                onEdited: card.editedAccount(modelData.id)
                onDropped: (from, offset) => card.rowDropped(from, offset)
            }
        }
    }
}
