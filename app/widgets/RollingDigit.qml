import QtQuick
import Voma

// One digit that rolls forward like an odometer (8 → 9 → 0 → 1) when it changes.
Item {
    id: root
    property int digit: 0
    property font font
    property color color: VomaColors.ink
    // The roll: its whole part modulo 10 is the digit at the top of the cell, its
    // fraction how far the next digit has rolled in.
    property real roll: digit

    readonly property int base: Math.floor(root.roll)

    implicitWidth: metrics.advanceWidth
    implicitHeight: metrics.height
    clip: true

    Component.onCompleted: root.roll = root.digit  // start still, without a binding
    onDigitChanged: {
        const target = ProgressRules.rollTarget(root.roll, root.digit)
        rolling.stop()
        if (VomaTheme.reducedMotion) {
            root.roll = target
        } else {
            rolling.to = target
            rolling.start()
        }
    }

    TextMetrics {
        id: metrics
        font: root.font
        text: "0"
    }
    NumberAnimation {
        id: rolling
        target: root
        property: "roll"
        duration: 600
        easing.type: Easing.InOutCubic
    }
    Text {
        textFormat: Text.PlainText
        y: -(root.roll - root.base) * root.height
        text: String(root.base % 10)
        font: root.font
        color: root.color
    }
    Text {
        textFormat: Text.PlainText
        y: (1 - (root.roll - root.base)) * root.height
        text: String((root.base + 1) % 10)
        font: root.font
        color: root.color
    }
}
