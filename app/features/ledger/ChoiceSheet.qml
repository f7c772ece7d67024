import QtQuick
import QtQuick.Controls
import Voma

// A sheet from the bottom with a drag handle that lists choices, a check after
// the current one; a tap closes it with that choice, dismissing it with none.
Popup {
    id: sheet
    property var choices: []   // texts, in order
    property int current: -1
    signal chosen(int index)

    parent: Overlay.overlay
    modal: true
    dim: true
    width: Math.min(parent ? parent.width : 480, 560)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle {
        color: VomaColors.card
        radius: 20
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 20
            color: parent.color
        }
    }
    contentItem: Column {
        topPadding: 10
        bottomPadding: 16
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36
            height: 4
            radius: 2
            color: VomaColors.hairline
        }
        Item { width: 1; height: 8 }
        Repeater {
            model: sheet.choices
            Item {
                id: choice
                required property int index
                required property string modelData
                objectName: "choice-" + index
                width: sheet.width
                height: 52
                Text {
                    textFormat: Text.PlainText
                    x: 24
                    anchors.verticalCenter: parent.verticalCenter
                    text: choice.modelData
                    font.family: VomaFonts.family
                    font.pixelSize: 16
                    color: VomaColors.ink
                }
                Text {
                    textFormat: Text.PlainText
                    visible: choice.index === sheet.current
                    anchors.right: parent.right
                    anchors.rightMargin: 24
                    anchors.verticalCenter: parent.verticalCenter
                    text: String.fromCodePoint(0xEA5E)
                    font.family: VomaFonts.outlineIcons
                    font.pixelSize: 20
                    color: VomaColors.accentInk
                }
                TapHandler {
                    onTapped: {
                        sheet.chosen(choice.index)
                        sheet.close()
                    }
                }
            }
        }
    }
}
