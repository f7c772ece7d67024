import QtQuick
import QtQuick.Shapes
import Voma

// A ring showing value (0…1), or spinning when the value is unknown.
Item {
    id: root
    property var value: null
    property real strokeWidth: 3.5
    property color color: VomaColors.deepGold
    property color trackColor: VomaColors.hairline
    readonly property bool determinate: root.value !== null && root.value !== undefined
    readonly property real radius: (Math.min(width, height) - strokeWidth) / 2

    implicitWidth: 28
    implicitHeight: 28

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: root.trackColor
            strokeWidth: root.strokeWidth
            fillColor: "transparent"
            PathAngleArc {
                centerX: root.width / 2
                centerY: root.height / 2
                radiusX: root.radius
                radiusY: root.radius
                startAngle: 0
                sweepAngle: 360
            }
        }
    }
    Shape {
        id: arc
        anchors.fill: parent
        ShapePath {
            strokeColor: root.color
            strokeWidth: root.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: root.width / 2
                centerY: root.height / 2
                radiusX: root.radius
                radiusY: root.radius
                startAngle: -90
                sweepAngle: root.determinate ? 360 * Math.max(0, Math.min(1, Number(root.value))) : 90
            }
        }
        RotationAnimator on rotation {
            running: !root.determinate && root.visible && !VomaTheme.reducedMotion
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
        }
    }
}
