import QtQuick
import Voma

// A question whose confirm button waits: for `countdown` seconds it is disabled
// and reads its label with the seconds left, then it reads the label alone.
VomaConfirmDialog {
    id: question
    property int countdown: 0
    property int left: countdown
    confirmText: AppLocalizations.pick("Confirm", "Подтвердить", "确认")
    Timer {
        interval: 1000
        repeat: true
        running: question.opened && question.left > 0
        onTriggered: question.left -= 1
    }
    Component.onCompleted: {
        const label = confirmText
        confirmText = Qt.binding(() => question.left > 0 ? label + " " + question.left : label)
        confirmButton.enabled = Qt.binding(() => question.left <= 0)
    }
}
