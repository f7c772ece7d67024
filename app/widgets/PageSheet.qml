import QtQuick
import QtQuick.Controls
import Voma

// Pages over something that is itself a popup (a sheet or a dialog): a page stack
// of their own at the window's end. Closing the first page closes the sheet and
// hands its result to `finished` (nothing when the page was left by its back).
Popup {
    id: sheet
    property Component firstPage
    property var firstProperties: ({})
    signal finished(var result)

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
        function close(result) {
            sheet.finished(result)
            sheet.close()
        }
        PageStack {
            anchors.fill: parent
            panel: holder
            Component.onCompleted: pushPage(sheet.firstPage, Object.assign({ canGoBack: true }, sheet.firstProperties))
        }
    }
}
