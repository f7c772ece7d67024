import QtQuick
import Voma

// The grip of a reorderable row: pressing and moving it drags the row at
// `index` at once, without a long press. `offset` is how far the row has been
// moved; `dropped` tells where it was let go.
Item {
    id: handle
    objectName: "dragHandle"
    property int index: -1
    readonly property bool dragging: drag.active
    readonly property real offset: drag.active ? drag.translation.y : 0
    signal dropped(int index, real offset)

    implicitWidth: 24
    implicitHeight: 24
    Text {
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: String.fromCodePoint(0xEC01)
        font.family: VomaFonts.outlineIcons
        font.pixelSize: 20
        color: VomaColors.inkMuted
    }
    DragHandler {
        id: drag
        target: null
        xAxis.enabled: false
        yAxis.enabled: true
        // Taken at once: the grip is the one place that starts a drag.
        dragThreshold: 0
        property real lastOffset: 0
        onTranslationChanged: lastOffset = translation.y
        onActiveChanged: if (!active) handle.dropped(handle.index, lastOffset)
    }
}
