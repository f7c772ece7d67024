import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Voma

// The notices of a window, above every page, panel and dialog: 16 from the left
// and right edges, 8 below the top, oldest on top. Put one in each window.
Item {
    id: root
    // Beside the window's popup overlay and above it, once there is a window: a
    // modal dialog filters every press inside the overlay, so a notice there
    // could be seen but never tapped while the entry sheet is open.
    readonly property var hostWindow: Window.window
    readonly property Item overlay: hostWindow ? Overlay.overlay : null
    onOverlayChanged: if (overlay && overlay.parent) parent = overlay.parent
    z: overlay ? overlay.z + 1 : 1000000
    x: 16
    y: 8
    width: (parent ? parent.width : 0) - 32
    height: cards.height
    clip: true
    visible: VomaNotice.count > 0

    Column {
        id: cards
        width: parent.width
        Repeater {
            model: VomaNotice
            delegate: NoticeCard {
                width: cards.width
                onRemoveRequested: id => VomaNotice.remove(id)
                onActionPressed: id => VomaNotice.act(id)
            }
        }
    }
}
