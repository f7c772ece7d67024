import QtQuick
import QtQuick.Layouts
import Voma

// A card to choose among several: a leading icon, a title, a line of description
// and a radio mark; the chosen one is outlined in gold.
Rectangle {
    id: card
    property string iconKey: ""
    property color iconColor: VomaColors.ink
    property string title
    property string description
    property bool selected: false
    signal tapped

    implicitHeight: row.implicitHeight + 28
    radius: 20
    color: selected ? VomaColors.accentFill : VomaColors.card
    border.width: selected ? 1.5 : 1
    border.color: selected ? VomaColors.gold : VomaColors.hairline
    Accessible.role: Accessible.RadioButton
    Accessible.name: title
    Accessible.checked: selected

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 14
        spacing: 14
        CategoryIcon {
            visible: card.iconKey.length > 0
            iconKey: card.iconKey
            color: card.iconColor
            size: 28
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                elide: Text.ElideRight
                text: card.title
                font.family: VomaFonts.family
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: VomaColors.ink
            }
            Text {
                Layout.fillWidth: true
                visible: text.length > 0
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: card.description
                font.family: VomaFonts.family
                font.pixelSize: 13
                color: VomaColors.inkMuted
            }
        }
        Rectangle {
            implicitWidth: 20
            implicitHeight: 20
            radius: 10
            color: "transparent"
            border.width: 2
            border.color: card.selected ? VomaColors.gold : VomaColors.inkMuted
            Rectangle {
                anchors.centerIn: parent
                width: 10
                height: 10
                radius: 5
                visible: card.selected
                color: VomaColors.gold
            }
        }
    }
    TapHandler { onTapped: card.tapped() }
}
