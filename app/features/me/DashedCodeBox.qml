import QtQuick
import QtQuick.Shapes
import Voma

// The recovery code inside a dashed rounded outline.
Item {
    id: box
    property string code
    implicitHeight: codeText.implicitHeight + 36

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: VomaColors.hairline
            strokeWidth: 1.2
            fillColor: "transparent"
            strokeStyle: ShapePath.DashLine
            // In stroke widths: dashes of 5, gaps of 4.
            dashPattern: [5 / 1.2, 4 / 1.2]
            startX: 20.6; startY: 0.6
            PathLine { x: box.width - 0.6 - 20; y: 0.6 }
            PathArc { x: box.width - 0.6; y: 20.6; radiusX: 20; radiusY: 20 }
            PathLine { x: box.width - 0.6; y: box.height - 20.6 }
            PathArc { x: box.width - 20.6; y: box.height - 0.6; radiusX: 20; radiusY: 20 }
            PathLine { x: 20.6; y: box.height - 0.6 }
            PathArc { x: 0.6; y: box.height - 20.6; radiusX: 20; radiusY: 20 }
            PathLine { x: 0.6; y: 20.6 }
            PathArc { x: 20.6; y: 0.6; radiusX: 20; radiusY: 20 }
        }
    }
    Text {
        id: codeText
        objectName: "recoveryCodeText"
        anchors.centerIn: parent
        width: parent.width - 32
        horizontalAlignment: Text.AlignHCenter
        // One line whatever the width: a group split across lines is easily copied wrong.
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 11
        text: box.code
        textFormat: Text.PlainText
        font.family: VomaFonts.family
        font.pixelSize: 22
        font.weight: Font.Bold
        font.letterSpacing: 0.6
        color: VomaColors.ink
    }
}
