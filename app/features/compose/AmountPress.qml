import QtQuick

// A figure, currency label or readout of the amount area: a tap focuses it; a
// press held 400 ms without moving more than 18 pixels, or a right click, asks
// for the paste menu at the pointer.
MouseArea {
    id: press
    signal tapped
    signal pasteAsked(point at)
    acceptedButtons: Qt.LeftButton | Qt.RightButton
    preventStealing: true

    property point downAt
    property bool tracking: false
    property bool fired: false
    property bool rightClick: false

    function cancel() {
        hold.stop()
        tracking = false
    }
    Timer {
        id: hold
        interval: 400
        onTriggered: {
            press.fired = true
            if (press.tracking) press.pasteAsked(press.mapToItem(null, press.downAt.x, press.downAt.y))
        }
    }
    onPressed: mouse => {
        if (mouse.button === Qt.RightButton) {
            cancel()
            rightClick = true
            pasteAsked(mapToItem(null, mouse.x, mouse.y))
            return
        }
        rightClick = false
        fired = false
        downAt = Qt.point(mouse.x, mouse.y)
        tracking = true
        hold.restart()
    }
    onPositionChanged: mouse => {
        if (tracking && Math.hypot(mouse.x - downAt.x, mouse.y - downAt.y) > 18) cancel()
    }
    onReleased: {
        if (rightClick) {
            rightClick = false
            return
        }
        const tap = tracking && hold.running && !fired
        cancel()
        if (tap) tapped()
    }
    onCanceled: {
        rightClick = false
        cancel()
    }
    Component.onDestruction: hold.stop()
}
