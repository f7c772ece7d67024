import QtQuick
import Voma

// The progress of a long task: a ring, the text (a percentage text when a label
// builder is given) and optionally "done / total". A task never shows 100 %
// before it is finished.
Row {
    id: root
    property string label: ""
    property bool hasProgress: false
    property real done: 0
    property real total: 0
    // A function from a whole percentage to the text to show, or null.
    property var percentLabel: null
    property bool showCounter: false
    property bool finished: false
    // Wrap a label too wide for the room beside the ring (the control's width
    // must then be set from outside). Such a label is plain text: its digits do
    // not roll.
    property bool wrapLabel: false

    readonly property bool known: ProgressRules.known(root.hasProgress, root.total)
    readonly property real shownValue: smooth.shown
    readonly property int percent: ProgressRules.percent(root.known, smooth.shown, root.total, root.finished)

    spacing: 16

    SmoothProgressValue {
        id: smooth
        target: ProgressRules.target(root.known, root.done, root.total)
        instant: root.finished
    }

    ProgressRing {
        id: ring
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        height: 28
        strokeWidth: 2.5
        color: VomaColors.gold
        value: root.known ? smooth.shown / root.total : null
    }
    Column {
        id: texts
        readonly property font labelFont: Qt.font({ family: VomaFonts.family, pixelSize: 15, weight: Font.Medium })
        readonly property bool percentShown: root.percent >= 0 && root.percentLabel
        readonly property string shownText: percentShown ? root.percentLabel(root.percent) : root.label
        readonly property real room: root.width - ring.width - root.spacing
        // Judged by the widest the text gets (at 100 %), so that it does not jump
        // between one line and two while the percentage grows.
        readonly property bool wrapped: root.wrapLabel && widest.advanceWidth > room
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        TextMetrics {
            id: widest
            font: texts.labelFont
            text: texts.percentShown ? root.percentLabel(100) : root.label
        }
        ProgressText {
            visible: !texts.wrapped
            text: texts.shownText
            font: texts.labelFont
            color: VomaColors.ink
        }
        Text {
            objectName: "wrappedLabel"
            visible: texts.wrapped
            width: Math.max(0, texts.room)
            text: texts.shownText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: texts.labelFont
            color: VomaColors.ink
        }
        Text {
            visible: root.known && root.showCounter
            text: ProgressRules.counterDone(smooth.shown, root.total) + " / " + root.total
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: 12
            color: VomaColors.ink
        }
    }
}
