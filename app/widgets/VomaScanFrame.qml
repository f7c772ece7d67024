import QtQuick
import QtQuick.Shapes
import Voma

// The viewfinder over a scanner: everything but a centred square (24 px above
// the middle) darkened, the square outlined in white. It takes no taps.
Item {
    id: frame
    readonly property real side: 0.72 * Math.min(width, height)
    readonly property real squareLeft: (width - side) / 2
    readonly property real squareTop: (height - side) / 2 - 24
    readonly property real corner: 0.16 * side
    readonly property string square: {
        const l = squareLeft, t = squareTop, r = squareLeft + side, b = squareTop + side, c = corner
        return "M" + (l + c) + "," + t + " L" + (r - c) + "," + t + " Q" + r + "," + t + " " + r + "," + (t + c)
            + " L" + r + "," + (b - c) + " Q" + r + "," + b + " " + (r - c) + "," + b
            + " L" + (l + c) + "," + b + " Q" + l + "," + b + " " + l + "," + (b - c)
            + " L" + l + "," + (t + c) + " Q" + l + "," + t + " " + (l + c) + "," + t + " Z"
    }
    enabled: false

    Shape {
        anchors.fill: parent
        ShapePath {
            fillColor: "#99000000"
            fillRule: ShapePath.OddEvenFill
            strokeWidth: -1
            PathSvg { path: "M0,0 L" + frame.width + ",0 L" + frame.width + "," + frame.height + " L0," + frame.height + " Z " + frame.square }
        }
        ShapePath {
            fillColor: "transparent"
            strokeColor: "white"
            strokeWidth: 3
            PathSvg { path: frame.square }
        }
    }
}
