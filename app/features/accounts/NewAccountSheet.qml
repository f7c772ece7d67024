import QtQuick
import QtQuick.Controls
import Voma

// The new-account pages over a sheet that is itself a popup (the entry sheet):
// a page stack of their own at the window's end, closed with its first page.
Popup {
    id: sheet
    objectName: "newAccountSheet"
    parent: Overlay.overlay
    modal: true
    width: parent ? Math.min(parent.width, 480) : 480
    height: parent ? parent.height : 600
    x: parent ? parent.width - width : 0
    padding: 0
    closePolicy: Popup.CloseOnEscape
    onClosed: destroy()
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.3) }
    background: Rectangle { color: VomaColors.card }
    contentItem: Item {
        id: holder
        // The stack asks its panel to close once its first page closes.
        function close(result) { sheet.close() }
        PageStack {
            id: stack
            anchors.fill: parent
            panel: holder
            Component.onCompleted: pushPage(typePage, { canGoBack: true })
        }
    }
    Component {
        id: typePage
        AccountTypePage {}
    }
}
