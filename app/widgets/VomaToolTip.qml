import QtQuick
import QtQuick.Controls
import Voma

// A tooltip of its own (rather than the attached one) whose text is always shown
// as it is: a name or a note in it never turns into markup.
ToolTip {
    id: tip
    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        font: tip.font
        wrapMode: Text.Wrap
        color: tip.palette.toolTipText
    }
}
