import QtQuick
import Voma

// A row of an account form that opens a picker: its title, the value chosen
// (with the currency's mark when it has a picture) and a chevron. A muted row
// shows its value but does not open anything.
Rectangle {
    id: formRow
    property string title
    property string value
    property real valueWidth: 140
    property string mark: ""
    property bool muted: false
    property color cardColor: VomaColors.card
    signal tapped
    height: 52
    radius: VomaTheme.radius
    color: cardColor
    Text {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - formRow.valueWidth - 80
        text: formRow.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: VomaFonts.family
        font.pixelSize: 15
        color: formRow.muted ? VomaColors.inkMuted : VomaColors.ink
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        CurrencyIcon {
            visible: formRow.mark.length > 0 && pictured
            anchors.verticalCenter: parent.verticalCenter
            currency: formRow.mark
            size: 16
        }
        Text {
            objectName: "rowValue"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, formRow.valueWidth)
            text: formRow.value
            textFormat: Text.PlainText
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignRight
            font.family: VomaFonts.family
            font.pixelSize: 13
            color: VomaColors.inkMuted
        }
        VomaListChevron {
            anchors.verticalCenter: parent.verticalCenter
            opacity: formRow.muted ? 0.5 : 1
        }
    }
    TapHandler {
        enabled: !formRow.muted
        onTapped: formRow.tapped()
    }
}
