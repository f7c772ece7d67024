import QtQuick
import Voma

// How a row looks while it is dragged: on a transparent surface with rounded
// corners, lifted by an elevation that eases from 0 to 3 with its shadow.
Item {
    id: proxy
    property bool lifted: false
    // 0 … 1: how far the row has been lifted.
    property real lift: lifted ? 1 : 0
    Behavior on lift {
        enabled: !VomaTheme.reducedMotion
        NumberAnimation { duration: 200; easing.type: Easing.InOutCubic }
    }
    readonly property real elevation: 3 * lift
    default property alias content: surface.data

    implicitWidth: surface.childrenRect.width
    implicitHeight: surface.childrenRect.height

    Rectangle {
        objectName: "reorderShadow"
        anchors.fill: surface
        anchors.topMargin: proxy.elevation
        anchors.bottomMargin: -proxy.elevation
        radius: 20
        color: "#33000000"
        opacity: proxy.lift
        visible: proxy.elevation > 0
    }
    Rectangle {
        id: surface
        anchors.fill: parent
        radius: 20
        color: "transparent"
        clip: true
    }
}
