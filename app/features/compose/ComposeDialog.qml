import QtQuick
import QtQuick.Controls
import Voma

// The entry sheet on a wide window: a fixed 840 x 640 dialog that a tap beside
// it does not close, dragged by its top strip and kept mostly inside the window.
Popup {
    id: dialog
    objectName: "composeDialog"
    property string txId: ""
    property string accountId: ""
    property bool apply: false
    property var seedSession: null
    property string seedId: ""
    property point offset: Qt.point(0, 0)
    signal done(bool deleted)

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    width: 840
    height: 640
    x: (parent ? (parent.width - width) / 2 : 0) + offset.x
    y: (parent ? (parent.height - height) / 2 : 0) + offset.y
    background: null
    onClosed: destroy()
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: VomaTheme.reducedMotion ? 0 : 160 }
    }

    contentItem: Item {
        Rectangle {
            id: frame
            anchors.fill: parent
            radius: 20
            color: VomaColors.canvas
            border.width: 1
            border.color: VomaColors.hairline
            ComposePage {
                id: page
                anchors.fill: parent
                anchors.margins: 1
                color: "transparent"
                txId: dialog.txId
                accountId: dialog.accountId
                apply: dialog.apply
                seedSession: dialog.seedSession
                seedId: dialog.seedId
                wide: true
                onFinished: deleted => dialog.done(deleted)
            }
        }
        // The drag strip over the top bar; taps pass through to the page.
        DragHandler {
            target: null
            xAxis.enabled: true
            yAxis.enabled: true
            grabPermissions: PointerHandler.CanTakeOverFromAnything
            property point startOffset
            onActiveChanged: if (active) startOffset = dialog.offset
            onTranslationChanged: {
                if (!active || centroid.pressPosition.y > 56) return
                const win = dialog.parent
                dialog.offset = ComposeFrame.clamp(Qt.point(startOffset.x + translation.x, startOffset.y + translation.y),
                                                   win.width, win.height)
            }
        }
    }
}
