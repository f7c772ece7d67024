import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Voma

// The notices of a window, above every page, panel and dialog: 16 from the left
// and right edges, 8 below the top, oldest on top. Put one in each window.
// A page's top bar holds its actions (Save, close, back), and a notice that
// says why a save failed would cover the very Save the user presses next: a
// notice arrives below any top bar it would cover instead.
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
    y: cardsTop
    property real cardsTop: 8
    Connections {
        target: VomaNotice
        function onCountChanged() { if (VomaNotice.count > 0) root.cardsTop = root.clearTop() }
    }
    // The first height, from 8 down, that no shown top bar reaches into; a
    // notice card is about this tall.
    readonly property real cardRoom: 64
    function clearTop() {
        const bars = []
        collectBars(parent, bars)
        bars.sort((a, b) => a.y - b.y)
        let top = 8
        for (const bar of bars) {
            if (bar.y < top + cardRoom && bar.y + bar.height > top) top = bar.y + bar.height + 8
        }
        return top
    }
    function collectBars(item, bars) {
        if (!item || !item.visible || item === root) return
        if (item.holdsPageActions === true) {
            bars.push(item.mapToItem(parent, 0, 0, item.width, item.height))
            return
        }
        for (let i = 0; i < item.children.length; ++i) collectBars(item.children[i], bars)
    }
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
