import QtQuick
import Voma

// A progress value that glides to each new target over 650 ms instead of jumping
// (at once when animations are disabled). `target` is a number, or null for none.
QtObject {
    id: root
    property var target: null
    property bool instant: false
    property real shown: 0
    readonly property bool hasValue: root.target !== null && root.target !== undefined

    property NumberAnimation glide: NumberAnimation {
        target: root
        property: "shown"
        duration: root.instant || VomaTheme.reducedMotion ? 0 : 650
        easing.type: Easing.InOutCubic
    }

    function glideTo() {
        glide.stop()
        glide.from = root.shown
        glide.to = root.hasValue ? Number(root.target) : 0
        glide.start()
    }
    onTargetChanged: glideTo()
    Component.onCompleted: glideTo()
}
