import QtQuick
import QtQuick.Controls
import Voma

// The avatars to pick from, four to a row; the one whose icon and colour both
// match the profile is marked. A tap picks it and closes the sheet.
Popup {
    id: sheet
    objectName: "avatarSheet"
    property var avatars: []
    signal picked(string icon, color color)

    modal: true
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    width: Math.min(420, (parent ? parent.width : 420) - 24)
    x: ((parent ? parent.width : width) - width) / 2
    y: (parent ? parent.height : height) - height
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: sheet.destroy()
    background: Rectangle {
        radius: 20
        color: VomaColors.card
    }
    contentItem: Column {
        spacing: 12
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36
            height: 4
            radius: 2
            color: VomaColors.hairline
        }
        Text {
            text: AppLocalizations.pick("Avatar", "Аватар", "选择头像")
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: VomaColors.ink
        }
        Grid {
            id: grid
            columns: 4
            spacing: 10
            readonly property real cell: (sheet.availableWidth - 3 * spacing) / 4
            Repeater {
                model: sheet.avatars
                Rectangle {
                    required property var modelData
                    required property int index
                    objectName: "avatar_" + index
                    readonly property bool selected: modelData.selected
                    width: grid.cell
                    height: Math.min(grid.cell, 64)
                    radius: height / 2
                    color: Qt.rgba(modelData.color.r, modelData.color.g, modelData.color.b, selected ? 0.28 : 0.12)
                    border.width: selected ? 2 : 0
                    border.color: "#C8924A"
                    Behavior on color { ColorAnimation { duration: 200 } }
                    CategoryIcon {
                        anchors.centerIn: parent
                        iconKey: parent.modelData.icon
                        color: parent.modelData.color
                        size: 26
                    }
                    TapHandler {
                        // Grabbed from the press on, so that the row beneath the closing
                        // sheet does not take the release as a tap of its own.
                        gesturePolicy: TapHandler.ReleaseWithinBounds
                        // Closed first: the pick rebuilds the list this cell belongs to.
                        onTapped: {
                            const icon = parent.modelData.icon
                            const color = parent.modelData.color
                            sheet.close()
                            sheet.picked(icon, color)
                        }
                    }
                }
            }
        }
    }
}
