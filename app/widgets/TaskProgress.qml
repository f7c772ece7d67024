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
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        height: 28
        strokeWidth: 2.5
        color: VomaColors.gold
        value: root.known ? smooth.shown / root.total : null
    }
    Column {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        ProgressText {
            text: root.percent >= 0 && root.percentLabel ? root.percentLabel(root.percent) : root.label
            font: Qt.font({ family: VomaFonts.family, pixelSize: 15, weight: Font.Medium })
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
