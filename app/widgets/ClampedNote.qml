import QtQuick
import Voma

// A note in at most two lines; when it does not fit it is cut and ends in "…",
// "More" and an arrow, and a tap shows the whole note, which can be selected.
Item {
    id: note
    property string text: ""
    property font font: Qt.font({ family: VomaFonts.family, pixelSize: 14 })
    property int alignment: Text.AlignLeft
    property bool expanded: false

    readonly property int noteSize: note.font.pixelSize > 0 ? note.font.pixelSize : 14
    readonly property font labelFont: Qt.font({ family: note.font.family, pixelSize: noteSize - 1, weight: Font.Medium })
    readonly property font arrowFont: Qt.font({ family: VomaFonts.outlineIcons, pixelSize: noteSize + 1 })
    readonly property string label: AppLocalizations.pick("More", "Ещё", "展开")
    readonly property string arrow: String.fromCodePoint(0xEA5F)
    readonly property var shape: note.expanded || note.width <= 0
                                 ? ({ cut: false })
                                 : PromptRules.clampNote(note.text, note.font, note.width, note.label,
                                                         note.labelFont, note.arrow, note.arrowFont)
    readonly property bool cut: shape.cut === true

    implicitHeight: note.cut ? clipped.implicitHeight : whole.implicitHeight

    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    TextEdit {
        id: whole
        visible: !note.cut
        width: parent.width
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        horizontalAlignment: note.alignment
        text: note.text
        font: note.font
        color: VomaColors.ink
        selectionColor: VomaColors.accentFill
        selectedTextColor: VomaColors.ink
    }
    Text {
        id: clipped
        objectName: "clampedNoteShort"
        visible: note.cut
        width: parent.width
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        maximumLineCount: 2
        textFormat: Text.RichText
        horizontalAlignment: note.alignment
        font: note.font
        color: VomaColors.ink
        text: note.cut
              ? note.escaped(note.shape.head) + "…"
                + "<span style=\"color:#9A6528; font-weight:500; font-size:" + note.labelFont.pixelSize + "px\">"
                + note.escaped(note.label) + "</span>"
                + "<span style=\"font-family:'" + VomaFonts.outlineIcons + "'; font-size:" + note.arrowFont.pixelSize
                + "px; color:#9A6528\">" + note.arrow + "</span>"
              : ""
        TapHandler { onTapped: note.expanded = true }
    }
}
