import QtQuick
import QtQuick.Controls
import Voma

// The one "Paste" button of the amount area, kept 8 pixels inside the window;
// any press elsewhere closes it.
Popup {
    id: menu
    objectName: "pasteMenu"
    property var action: null
    function show(at, run) {
        close()
        action = run
        const host = parent
        x = Math.min(Math.max(at.x, 8), Math.max(8, host.width - 96))
        y = Math.min(Math.max(at.y, 8), Math.max(8, host.height - 44))
        open()
    }
    parent: Overlay.overlay
    width: 88
    height: 36
    padding: 0
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    background: Rectangle {
        color: VomaColors.card
        radius: 12
        border.width: 1
        border.color: VomaColors.hairline
    }
    contentItem: Text {
        objectName: "pasteMenuButton"
        text: AppLocalizations.pick("Paste", "Вставить", "粘贴")
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: VomaFonts.family
        font.pixelSize: 13
        color: VomaColors.ink
        MouseArea {
            anchors.fill: parent
            onClicked: {
                const run = menu.action
                menu.close()
                if (run) run()
            }
        }
    }
}
