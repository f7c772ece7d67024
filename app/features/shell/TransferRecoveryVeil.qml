import QtQuick
import Voma

// An unfinished transfer of the current book: its progress while it resumes, or,
// in error mode, the choice to leave it for later or to continue now.
GateAlert {
    id: veil
    objectName: "transferVeil"
    property bool errorMode: false
    // Re-read whenever the state notifies (the overlay is re-read then too).
    readonly property var view: {
        VomaScope.overlay
        return VomaScope.transferVeilIn(AppLocalizations.localeName)
    }
    Column {
        width: parent.width
        spacing: 20
        visible: veil.errorMode
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: AppLocalizations.pick("The ledger task is still unfinished. Progress is saved on this device. Retry now or continue later from Ledger data.",
                                        "Задача книги не завершена. Прогресс сохранён на устройстве. Повторите сейчас или продолжите позже на странице данных книги.",
                                        "上次账本任务暂未完成。进度已保存在本机，可重试，或稍后到账本数据页继续。")
            font.family: VomaFonts.family
            font.pixelSize: 15
            color: VomaColors.ink
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            TreasureButton {
                text: AppLocalizations.pick("Save", "Готово", "完成")
                flat: true
                contentItem: Text {
                    text: parent.text
                    textFormat: Text.PlainText
                    font: parent.font
                    color: VomaColors.deepGold
                    verticalAlignment: Text.AlignVCenter
                }
                background: Item { implicitHeight: 40 }
                onClicked: VomaScope.dismissBookTransferRecoveryError()
            }
            TreasureButton {
                text: AppLocalizations.pick("Continue task", "Продолжить", "继续任务")
                onClicked: VomaScope.resumeBookTransfer()
            }
        }
    }
    // The running task: its label, and its progress once known. A new phase
    // (its key) starts the progress from zero.
    Loader {
        visible: !veil.errorMode
        width: parent.width
        active: !veil.errorMode
        sourceComponent: progressRow
        property string phaseKey: veil.view.key
        onPhaseKeyChanged: if (active) { active = false; active = true }
    }
    Component {
        id: progressRow
        TaskProgress {
            objectName: "transferProgress"
            width: parent ? parent.width : 0
            wrapLabel: true
            label: veil.view.label
            hasProgress: veil.view.hasProgress
            done: veil.view.done
            total: veil.view.total
            showCounter: true
            percentLabel: {
                switch (veil.view.percentText) {
                case "switchLocal": return percent => AppLocalizations.switchLocalProgress(percent)
                case "cloudCheck": return percent => AppLocalizations.uploadCloudCheckProgress(percent)
                case "uploadBook": return percent => AppLocalizations.uploadBookProgress(percent)
                default: return null
                }
            }
        }
    }
}
