import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Voma

// Asks why a document goes back, with files of its own; a blank reason is refused
// in place. `confirmed` hands the reason and the files' paths to the page.
Dialog {
    id: dialog
    objectName: "docRejectDialog"
    property var files: []
    // Answers whether the page took the reason; false keeps the dialog open.
    property var accept: null
    signal cancelled
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 48 : 420)
    padding: 24
    modal: true
    closePolicy: Popup.NoAutoClose
    title: AppLocalizations.pick("Reason", "Причина", "原因")
    background: Rectangle { radius: 28; color: VomaColors.card }
    onOpened: { reason.text = ""; files = []; reason.forceActiveFocus() }

    ColumnLayout {
        width: parent.width
        spacing: 12
        RowLayout {
            Layout.fillWidth: true
            TextArea {
                id: reason
                objectName: "docRejectReason"
                Layout.fillWidth: true
                Layout.minimumHeight: 56
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 15
                color: VomaColors.ink
            }
            QuietButton {
                id: attachButton
                text: String.fromCodePoint(60162) + (dialog.files.length > 0 ? " " + dialog.files.length : "")
                font.family: VomaFonts.outlineIcons
                VomaToolTip {
                    visible: attachButton.hovered
                    text: AppLocalizations.pick("Attachments", "Вложения", "附件")
                }
                onClicked: FileDialogGuard.open(picker)
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            QuietButton {
                objectName: "docRejectCancel"
                text: AppLocalizations.pick("Cancel", "Отмена", "取消")
                onClicked: { dialog.close(); dialog.cancelled() }
            }
            TreasureButton {
                objectName: "docRejectConfirm"
                text: AppLocalizations.pick("Confirm", "Подтвердить", "确认")
                onClicked: if (dialog.accept && dialog.accept(reason.text, dialog.files)) dialog.close()
            }
        }
    }
    FileDialog {
        id: picker
        onAccepted: dialog.files = dialog.files.concat([selectedFile.toString()])
    }
}
