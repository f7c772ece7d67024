import QtQuick
import QtQuick.Controls
import Voma

// The inbox button with its count; absent when there is nothing to count, this
// member may apply for no document and none of the book's documents is its own.
Item {
    id: button
    objectName: "mattersButton"
    property bool railForm: false
    property int count: 0
    property bool shown: false
    signal opened

    visible: shown
    implicitWidth: shown ? (railForm ? 36 : glyph.implicitWidth + 12) : 0
    implicitHeight: shown ? 36 : 0
    Text {
        id: glyph
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: String.fromCodePoint(0xEB6A)
        font.family: VomaFonts.outlineIcons
        font.pixelSize: 22
        color: VomaColors.ink
    }
    VomaCountBadge {
        alone: false
        icon: glyph
        count: button.count
    }
    VomaToolTip {
        visible: hover.hovered
        text: button.count > 0 ? AppLocalizations.pick("Inbox (%1)", "Входящие (%1)", "待办 (%1)").arg(button.count)
                               : AppLocalizations.pick("Inbox", "Входящие", "待办")
    }
    HoverHandler { id: hover }
    TapHandler { onTapped: button.opened() }
}
