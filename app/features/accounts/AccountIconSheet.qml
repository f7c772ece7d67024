import QtQuick
import QtQuick.Controls
import Voma

// The icons an account may wear, as a sheet from the bottom: the current one is
// marked; a tap closes the sheet with that icon.
Popup {
    id: sheet
    objectName: "accountIconSheet"
    property var icons: []
    property string current
    property color color: VomaColors.gold
    signal chosen(string icon)
    parent: Overlay.overlay
    modal: true
    width: parent ? parent.width : 400
    height: Math.min(parent ? parent.height * 0.7 : 400, grid.implicitHeight + 56)
    y: parent ? parent.height - height : 0
    padding: 0
    onClosed: destroy()
    background: Rectangle {
        color: VomaColors.card
        radius: 20
    }
    contentItem: Flickable {
        contentHeight: grid.implicitHeight + 40
        clip: true
        Rectangle {
            x: (parent.width - width) / 2
            y: 10
            width: 36
            height: 4
            radius: 2
            color: VomaColors.hairline
        }
        Flow {
            id: grid
            x: 16
            y: 28
            width: parent.width - 32
            spacing: 8
            Repeater {
                model: sheet.icons
                Rectangle {
                    required property string modelData
                    objectName: "iconTile_" + modelData
                    width: 44
                    height: 44
                    radius: 12
                    color: modelData === sheet.current ? VomaColors.accentFill : "transparent"
                    border.width: 1
                    border.color: modelData === sheet.current ? "#9A6528" : VomaColors.hairline
                    CategoryIcon {
                        anchors.centerIn: parent
                        iconKey: parent.modelData
                        color: sheet.color
                        size: 22
                    }
                    TapHandler {
                        onTapped: {
                            sheet.chosen(parent.modelData)
                            sheet.close()
                        }
                    }
                }
            }
        }
    }
}
