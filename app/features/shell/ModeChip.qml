import QtQuick
import QtQuick.Controls
import Voma

// A book's storage place and, for a cloud book, its live sync state; a tap on a
// cloud book's chip opens its sync page (or the given action).
Rectangle {
    id: chip
    property string bookId
    property bool local: true
    property string label
    property real chipHeight: 0
    property var onTap: null
    signal syncPageWanted(string bookId)

    readonly property var iconGlyphs: ({
        cloud_sync: 0xF84F, cloud_off: 0xED3E, cloud_queue: 0xF855,
        cloud_upload: 0xEA75, cloud_done: 0xF84D, cloud: 0xEA76
    })
    implicitWidth: row.implicitWidth + 16
    implicitHeight: chipHeight > 0 ? chipHeight : row.implicitHeight + 12
    radius: 20
    color: VomaColors.dark ? Qt.rgba(0, 0, 0, 0.3) : Qt.rgba(0x9A / 255, 0x65 / 255, 0x28 / 255, 0.12)

    // Read again on the sync pulse only, not on every change of the state.
    ModeChipStatus {
        id: status
        bookId: chip.local ? "" : chip.bookId
        localeName: AppLocalizations.localeName
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Text {
            visible: !chip.local
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: String.fromCodePoint(chip.iconGlyphs[status.icon] || 0xEA76)
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 15
            color: VomaColors.accentInk
        }
        PillText {
            visible: chip.label !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            font.pixelSize: 12
            color: VomaColors.accentInk
        }
    }
    VomaToolTip {
        visible: hover.hovered
        text: chip.local ? chip.label : status.label
    }
    HoverHandler { id: hover }
    TapHandler {
        enabled: !chip.local
        onTapped: chip.onTap ? chip.onTap() : chip.syncPageWanted(chip.bookId)
    }
}
