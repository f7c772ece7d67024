import QtQuick
import Voma

// A change record's amount: before, an arrow and after when an edit changed it,
// else the one figure; nothing without an amount.
Row {
    id: line
    property string before: ""
    property string after: ""
    property color tint: VomaColors.ink
    spacing: 4
    visible: after.length > 0
    Text {
        objectName: "amountBefore"
        visible: line.before.length > 0
        anchors.verticalCenter: parent.verticalCenter
        text: line.before
        textFormat: Text.PlainText
        font.family: VomaFonts.family
        font.pixelSize: 15
        font.weight: Font.Medium
        color: line.tint
    }
    Text {
        visible: line.before.length > 0
        anchors.verticalCenter: parent.verticalCenter
        text: String.fromCodePoint(0xEA1C)
        textFormat: Text.PlainText
        font.family: VomaFonts.outlineIcons
        font.pixelSize: 14
        color: line.tint
    }
    Text {
        objectName: "amountAfter"
        anchors.verticalCenter: parent.verticalCenter
        text: line.after
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignRight
        font.family: VomaFonts.family
        font.pixelSize: 15
        font.weight: Font.Medium
        color: line.tint
    }
}
