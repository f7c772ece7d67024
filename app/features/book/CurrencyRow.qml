import QtQuick
import QtQuick.Layouts
import Voma

// One row of the currency picker: a group header, the gap before a group, or a
// currency on its group's card (rounded at the group's ends).
Item {
    id: row
    required property var modelData
    property bool canEditRates: false
    signal picked(string code)
    signal rateWanted(string code)
    readonly property string kind: modelData.kind
    objectName: kind === "tile" ? "currency-" + modelData.code : ""
    implicitHeight: kind === "gap" ? 16 : kind === "header" ? 34 : 56

    Text {
        visible: row.kind === "header"
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        textFormat: Text.PlainText
        text: row.modelData.title || ""
        font.family: VomaFonts.family
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: VomaColors.inkMuted
    }
    Rectangle {
        id: tile
        visible: row.kind === "tile"
        anchors.fill: parent
        readonly property color fill: row.modelData.selected ? VomaColors.accentFill : VomaColors.card
        color: "transparent"
        // The group's card: rounded at its first and last rows only.
        Rectangle {
            anchors.fill: parent
            radius: row.modelData.first || row.modelData.last ? 20 : 0
            color: tile.fill
        }
        Rectangle {
            visible: !row.modelData.first
            width: parent.width
            height: parent.height / 2
            color: tile.fill
        }
        Rectangle {
            visible: !row.modelData.last
            y: parent.height / 2
            width: parent.width
            height: parent.height / 2
            color: tile.fill
        }
        MouseArea {
            anchors.fill: parent
            onClicked: row.picked(row.modelData.code)
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 12
            CurrencyIcon {
                currency: row.modelData.code || ""
                size: 26
            }
            Text {
                objectName: "currencyName"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                elide: Text.ElideRight
                text: row.modelData.name || ""
                font.family: VomaFonts.family
                font.pixelSize: 15
                font.weight: row.modelData.selected ? Font.DemiBold : Font.Normal
                color: row.modelData.selected ? "#9A6528" : row.modelData.pickable ? VomaColors.ink : VomaColors.inkMuted
            }
            Text {
                objectName: "currencyRate"
                visible: (row.modelData.rate || "").length > 0
                textFormat: Text.PlainText
                text: row.modelData.rate || ""
                font.family: VomaFonts.family
                font.pixelSize: 13
                color: row.modelData.manual ? VomaColors.accentInk : VomaColors.inkMuted
                MouseArea {
                    objectName: "currencyRateButton"
                    anchors.fill: parent
                    anchors.margins: -8
                    enabled: row.canEditRates
                    onClicked: row.rateWanted(row.modelData.code)
                }
            }
            Text {
                textFormat: Text.PlainText
                text: row.modelData.code || ""
                font.family: VomaFonts.family
                font.pixelSize: 12
                color: VomaColors.inkMuted
            }
        }
        Rectangle {
            visible: !row.modelData.last
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            height: 1
            color: VomaColors.hairline
        }
    }
}
