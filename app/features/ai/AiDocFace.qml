import QtQuick
import QtQuick.Layouts
import Voma

// A document the user sent or holds: a small tile in the colour of its kind
// (red for a PDF, green for a sheet, blue for a Word file) and its name.
RowLayout {
    id: face
    property string name
    readonly property string lower: name.toLowerCase()
    readonly property color tint: lower.endsWith(".pdf") ? "#d9534f"
                                : /\.(xlsx|xls|csv|tsv)$/.test(lower) ? "#3c9a5f"
                                : /\.(docx|doc)$/.test(lower) ? "#3b73c4" : VomaColors.inkMuted
    spacing: 8
    Rectangle {
        Layout.preferredWidth: 28
        Layout.preferredHeight: 28
        radius: 7
        color: Qt.rgba(face.tint.r, face.tint.g, face.tint.b, 0.15)
        Text {
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: String.fromCodePoint(0xEAA2)
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 16
            color: face.tint
        }
    }
    Text {
        Layout.maximumWidth: 200
        text: face.name
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        font.family: VomaFonts.family
        font.pixelSize: 13
        color: VomaColors.ink
    }
}
