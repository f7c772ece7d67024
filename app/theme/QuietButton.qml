import QtQuick
import QtQuick.Controls.Basic
import Voma

// The quiet button: text in the theme's ink (or a given tone) on no fill; a press
// or hover shows a faint wash of the same tone. Its colours follow the theme.
Button {
    id: button
    property color tone: VomaColors.ink
    leftPadding: 12
    rightPadding: 12
    topPadding: 10
    bottomPadding: 10
    font.family: VomaFonts.family
    font.pixelSize: 15

    contentItem: Text {
        text: button.text
        textFormat: Text.PlainText
        font: button.font
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: button.tone
        opacity: button.enabled ? 1 : 0.5
    }
    background: Rectangle {
        implicitHeight: 40
        radius: VomaTheme.radius
        color: Qt.rgba(button.tone.r, button.tone.g, button.tone.b, button.down ? 0.14 : button.hovered ? 0.07 : 0)
    }
}
