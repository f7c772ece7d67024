import QtQuick
import Voma

// The three-way theme switch: light, dark and system, the current one under a
// sliding highlight; a tap on a segment hands its mode to `chosen`.
Rectangle {
    id: capsule
    property string mode: "system"
    signal chosen(string mode)
    readonly property var modes: ["light", "dark", "system"]
    readonly property var glyphs: [0xEB30, 0xEAF8, 0xEA89]

    width: 108 + 6
    height: 28 + 6
    radius: 20
    color: VomaColors.accentFill
    Rectangle {
        x: 3 + Math.max(0, capsule.modes.indexOf(capsule.mode)) * 36
        y: 3
        width: 36
        height: 28
        radius: 12
        color: "#C8924A"
        Behavior on x { NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }
    }
    Row {
        x: 3
        y: 3
        Repeater {
            model: capsule.modes
            Item {
                required property string modelData
                required property int index
                objectName: "theme_" + modelData
                width: 36
                height: 28
                Text {
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: String.fromCodePoint(capsule.glyphs[parent.index])
                    font.family: VomaFonts.outlineIcons
                    font.pixelSize: 16
                    color: capsule.mode === parent.modelData ? "#1A1408" : VomaColors.inkMuted
                    Behavior on color { ColorAnimation { duration: 280; easing.type: Easing.OutCubic } }
                }
                HoverHandler { id: hover }
                VomaToolTip {
                    visible: hover.hovered
                    text: parent.modelData === "light" ? AppLocalizations.pick("Light", "Светлая", "浅色")
                        : parent.modelData === "dark" ? AppLocalizations.pick("Dark", "Тёмная", "暗夜")
                        : AppLocalizations.pick("System default", "Как в системе", "跟随系统")
                }
                TapHandler { onTapped: capsule.chosen(parent.modelData) }
            }
        }
    }
}
