import QtQuick
import QtQuick.Layouts
import Voma

// One pin of the composer: a pill with its label; once pinned, a small cross
// after the label unpins it. An inert chip ignores taps.
Rectangle {
    id: chip
    property string label
    property bool pinned: false
    property bool inert: false
    signal tapped
    signal cleared

    implicitWidth: row.implicitWidth + 24
    height: 32
    radius: 16
    color: "transparent"
    border.width: 1
    border.color: chip.pinned ? VomaColors.gold : VomaColors.hairline
    opacity: chip.inert ? 0.45 : 1
    Accessible.role: Accessible.Button
    Accessible.name: chip.label
    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Text {
            text: chip.label
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: VomaColors.ink
            TapHandler {
                enabled: !chip.inert
                onTapped: chip.tapped()
            }
        }
        Text {
            objectName: "chipClear"
            visible: chip.pinned
            textFormat: Text.PlainText
            text: String.fromCodePoint(0xEB55)
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 14
            color: VomaColors.inkMuted
            TapHandler { onTapped: chip.cleared() }
        }
    }
}
