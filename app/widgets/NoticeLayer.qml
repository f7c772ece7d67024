import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Voma

// The notices of a window, above every page, panel and dialog: 8 below the top,
// oldest on top. Put one in each window. Across the top they keep clear of the
// actions of the bars beneath them (back, close, Save: items marked
// `noticesKeepClear`), in the widest stretch those leave, so that the Save of a
// page whose save just failed takes the next tap; below the bar they would cover
// the page's first rows instead. With no such stretch wide enough they lie 16
// from the left and right edges.
Item {
    id: root
    // Beside the window's popup overlay and above it, once there is a window: a
    // modal dialog filters every press inside the overlay, so a notice there
    // could be seen but never tapped while the entry sheet is open.
    readonly property var hostWindow: Window.window
    readonly property Item overlay: hostWindow ? Overlay.overlay : null
    onOverlayChanged: if (overlay && overlay.parent) parent = overlay.parent
    z: overlay ? overlay.z + 1 : 1000000
    // Placed when a notice arrives and when the window's width changes, not as
    // pages come and go beneath: a card that moved while shown could slide under
    // a finger already on its way elsewhere.
    property var span: ({ x: 16, width: 0 })
    function place() {
        if (parent) span = FrameKit.noticeSpan(parent, y + cardRoom)
    }
    // A card of two lines reaches this far down; the bars' actions above that matter.
    readonly property real cardRoom: 72
    property int shownCount: 0
    Connections {
        target: VomaNotice
        function onCountChanged() {
            if (VomaNotice.count > root.shownCount) root.place()
            root.shownCount = VomaNotice.count
        }
    }
    Connections {
        target: root.parent
        function onWidthChanged() { root.place() }
    }
    onParentChanged: place()
    x: span.x
    y: 8
    width: span.width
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
