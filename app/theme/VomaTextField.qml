import QtQuick
import QtQuick.Controls.Basic
import Voma

// A text field in the application's look: filled with the soft accent, rounded,
// a label that floats into a gap in the top edge, a gold outline when focused and
// a red one on error.
TextField {
    id: field
    property string label: ""
    property bool error: false
    readonly property bool floating: field.activeFocus || field.text.length > 0
    property real labelFloat: floating ? 1 : 0
    Behavior on labelFloat {
        enabled: !VomaTheme.reducedMotion
        NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
    }

    leftPadding: 16
    rightPadding: 16
    topPadding: 14
    bottomPadding: 14
    font.family: VomaFonts.family
    font.pixelSize: 15
    color: VomaColors.ink
    placeholderTextColor: VomaColors.inkMuted
    placeholderText: field.floating || field.label.length === 0 ? field.hint : ""
    property string hint: ""
    selectByMouse: true

    background: Item {
        implicitWidth: 240
        implicitHeight: 48
        Rectangle {
            anchors.fill: parent
            radius: VomaTheme.radius
            color: VomaColors.accentFill
        }
        Canvas {
            id: outline
            anchors.fill: parent
            readonly property real stroke: field.error ? (field.activeFocus ? 1.2 : 1.0) : (field.activeFocus ? 1.2 : 0)
            readonly property color strokeColor: field.error ? VomaColors.error : VomaColors.gold
            readonly property var shape: VomaTheme.fieldOutline(width, height, stroke, field.label ? 16 : -1,
                                                                 floatingLabel.width, field.labelFloat,
                                                                 field.effectiveHorizontalAlignment === TextInput.AlignRight)
            onShapeChanged: requestPaint()
            onStrokeColorChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                if (shape.paint === "nothing") return
                if (shape.paint === "gap") {
                    // Leave the label's gap out of the stroke.
                    ctx.beginPath()
                    ctx.rect(-2, -2, width + 4, height + 4)
                    ctx.rect(shape.x + shape.width, shape.y, -shape.width, shape.height)
                    ctx.clip()
                }
                ctx.lineWidth = stroke
                ctx.strokeStyle = strokeColor
                ctx.beginPath()
                ctx.roundedRect(stroke / 2, stroke / 2, width - stroke, height - stroke,
                                VomaTheme.radius, VomaTheme.radius)
                ctx.stroke()
            }
        }
        Text {
            id: floatingLabel
            visible: field.label.length > 0
            text: field.label
            textFormat: Text.PlainText
            x: 16
            y: field.labelFloat * (-height / 2) + (1 - field.labelFloat) * (parent.height - height) / 2
            font.family: VomaFonts.family
            font.pixelSize: 14 - field.labelFloat
            color: field.labelFloat > 0.5 ? VomaColors.deepGold : VomaColors.inkMuted
        }
    }
}
