import QtQuick
import Voma

// An unfinished transfer of the current book: its progress while it resumes, or,
// in error mode, the choice to leave it for later or to continue now.
GateAlert {
    id: veil
    objectName: "transferVeil"
    property bool errorMode: false
    // Until transfers are part of the state nothing runs, and the text says so.
    readonly property string statusText: AppLocalizations.pick("Resuming the previous ledger task…",
                                                                "Возобновляем предыдущую задачу книги…",
                                                                "正在恢复上次账本任务，请稍候")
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
    // With no progress known the task's row is the spinning ring and its label,
    // wrapped to the alert's width.
    Row {
        visible: !veil.errorMode
        width: parent.width
        spacing: 16
        ProgressRing {
            id: ring
            anchors.verticalCenter: parent.verticalCenter
            width: 28
            height: 28
            strokeWidth: 2.5
            color: VomaColors.gold
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - ring.width - parent.spacing
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: veil.statusText
            font.family: VomaFonts.family
            font.pixelSize: 15
            font.weight: Font.Medium
            color: VomaColors.ink
        }
    }
}
