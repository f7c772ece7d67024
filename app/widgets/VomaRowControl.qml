import QtQuick
import Voma

// Hides a control's built-in side padding so that bare switches and checkboxes
// line up with those of the switch and checkbox rows. The control sticks out of
// this box by `inset` on both sides (on the trailing side alone with `endOnly`)
// and still takes taps there.
Item {
    id: control
    property real inset: 0
    property bool endOnly: false
    readonly property bool rightToLeft: Qt.application.layoutDirection === Qt.RightToLeft
    default property alias content: holder.data
    readonly property Item child: holder.children.length > 0 ? holder.children[0] : null

    implicitWidth: Math.max(0, (child ? child.implicitWidth : 0) - inset * (endOnly ? 1 : 2))
    implicitHeight: child ? child.implicitHeight : 0

    Item {
        id: holder
        // An end-only inset widens the child by `inset` past the trailing edge.
        x: control.endOnly ? (control.rightToLeft ? -control.inset : 0) : -control.inset
        width: control.endOnly ? control.width + control.inset : (control.child ? control.child.implicitWidth : 0)
        height: control.height
        onChildrenChanged: if (control.child) {
            control.child.width = Qt.binding(() => holder.width)
            control.child.anchors.verticalCenter = holder.verticalCenter
        }
    }
}
