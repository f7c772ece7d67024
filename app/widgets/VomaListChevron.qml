import QtQuick
import Voma

// The trailing chevron of navigation rows: a 24 px glyph that overflows its
// 8 px box, so a row reserves only 8 px for it.
Item {
    property color color: VomaColors.inkMuted
    implicitWidth: 8
    implicitHeight: 24
    Text {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: String.fromCodePoint(0xEA61)
        font.family: VomaFonts.outlineIcons
        font.pixelSize: 24
        color: parent.color
    }
}
