import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Voma

// The notices of a window, above every page, panel and dialog: 16 from the left
// and right edges, 8 below the top, oldest on top. Put one in each window.
Item {
    id: root
    // Move into the window's overlay, above popups and panels, once there is a window.
    readonly property var hostWindow: Window.window
    onHostWindowChanged: if (hostWindow && Overlay.overlay) parent = Overlay.overlay
    z: 1000000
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
