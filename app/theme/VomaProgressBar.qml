import QtQuick
import QtQuick.Controls.Basic
import Voma

// The progress bar in the theme's colours: a gold bar on a hairline track, and
// for work of unknown length a gold stretch sliding along it. The control
// style's own bar is blue in both themes.
ProgressBar {
    id: bar
    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 4
        radius: 2
        color: VomaColors.hairline
    }
    contentItem: Item {
        implicitWidth: 200
        implicitHeight: 4
        clip: true
        Rectangle {
            visible: !bar.indeterminate
            width: bar.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: VomaColors.deepGold
        }
        Rectangle {
            id: runner
            visible: bar.indeterminate
            width: parent.width / 3
            height: parent.height
            radius: 2
            color: VomaColors.deepGold
            NumberAnimation on x {
                running: bar.indeterminate && bar.visible && !VomaTheme.reducedMotion
                from: -runner.width
                to: bar.availableWidth
                duration: 1200
                loops: Animation.Infinite
            }
        }
    }
}
