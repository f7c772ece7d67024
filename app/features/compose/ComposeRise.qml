import QtQuick
import QtQuick.Controls
import Voma

// A new entry on a narrow window: the sheet rises from the bottom over the page
// (320 ms) and leaves downwards (260 ms), or upwards once an entry was sent.
Popup {
    id: rise
    objectName: "composeRise"
    property string accountId: ""
    property bool apply: false
    property var seedSession: null
    property string seedId: ""
    signal done(bool deleted)

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    background: null
    onClosed: destroy()
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.3) }
    enter: Transition {
        NumberAnimation { property: "y"; from: rise.height; to: 0; duration: VomaTheme.reducedMotion ? 0 : 320; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "y"; to: risen.sentOut ? -rise.height : rise.height; duration: VomaTheme.reducedMotion ? 0 : 260; easing.type: Easing.OutCubic }
    }
    contentItem: ComposePage {
        id: risen
        accountId: rise.accountId
        apply: rise.apply
        seedSession: rise.seedSession
        seedId: rise.seedId
        wide: false
        onFinished: deleted => rise.done(deleted)
    }
}
