import QtQuick
import QtQuick.Controls
import Voma

// A tooltip of its own (rather than the attached one) whose text is always shown
// as it is: a name or a note in it never turns into markup. It is drawn in the
// theme's colours, ink on a dark theme's card and the reverse on a light one.
ToolTip {
    id: tip
    padding: 6
    leftPadding: 10
    rightPadding: 10
    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        font.family: VomaFonts.family
        font.pixelSize: 13
        wrapMode: Text.Wrap
        color: VomaColors.canvas
    }
    background: Rectangle {
        radius: 6
        color: VomaColors.ink
        opacity: 0.92
    }
}
