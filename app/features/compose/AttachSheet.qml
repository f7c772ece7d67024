import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Voma

// The attachments of an entry being edited: one row per file (its thumbnail, name,
// save and remove buttons; a tap opens it), the hint "Up to 9" once full and the
// row that picks more. Additions and removals go to the entry at once; "Save"
// closes. Read-only it lists stored files with open and save only.
Popup {
    id: attachSheet
    objectName: "attachSheet"
    property string bookId: ""
    property var files: []
    property bool editable: true
    property bool busy: false
    property string title: ""
    signal addRequested(var urls)
    signal removeRequested(int index)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 32 : 420)
    height: Math.min(560, implicitHeight)
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // The page beneath dims: undimmed, the sheet passed for one more of its cards.
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    background: Rectangle { radius: 20; color: VomaColors.card }

    AttachmentViewerModel {
        id: copies
        bookId: attachSheet.bookId
        files: attachSheet.files
        onSaveFinished: ok => {
            if (ok) VomaNotice.show(AppLocalizations.pick("Saved", "Сохранено", "已保存"), "success")
            else VomaNotice.show(AppLocalizations.pick("Couldn't save this file", "Не удалось сохранить файл", "无法保存此文件"), "failure")
        }
    }
    property int savingIndex: -1
    function saveCopy(index) {
        savingIndex = index
        saveDialog.selectedFile = saveDialog.currentFolder + "/" + encodeURIComponent(files[index].name || "file")
        FileDialogGuard.open(saveDialog)
    }
    FileDialog {
        id: saveDialog
        title: AppLocalizations.pick("Save", "Сохранить", "保存")
        fileMode: FileDialog.SaveFile
        acceptLabel: AppLocalizations.pick("Save", "Сохранить", "保存")
        onAccepted: copies.saveCopy(attachSheet.savingIndex, selectedFile, currentFolder)
    }
    FileDialog {
        id: pickDialog
        fileMode: FileDialog.OpenFiles
        nameFilters: [AppLocalizations.pick("Images, PDF, Word, spreadsheets, and text", "Изображения, PDF, Word, таблицы и текст",
                                            "图片、PDF、Word、表格和文本")
                      + " (*.jpg *.jpeg *.png *.heic *.heif *.webp *.gif *.pdf *.doc *.docx *.xls *.xlsx *.csv *.tsv *.txt)"]
        onAccepted: attachSheet.addRequested(selectedFiles)
    }
    function pickFiles() {
        if (files.length >= 9) {
            VomaNotice.show(AppLocalizations.pick("Up to 9", "Не больше 9", "最多 9 个"), "failure")
            return
        }
        FileDialogGuard.open(pickDialog)
    }

    contentItem: ColumnLayout {
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 8
            Layout.preferredHeight: 56
            Text {
                Layout.fillWidth: true
                text: attachSheet.title || AppLocalizations.pick("Attachments", "Вложения", "附件")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: VomaFonts.family
                font.pixelSize: 17
                font.weight: Font.Medium
                color: VomaColors.ink
            }
            Button {
                objectName: "attachSheetSave"
                visible: attachSheet.editable
                enabled: !attachSheet.busy
                flat: true
                text: AppLocalizations.pick("Save", "Сохранить", "保存")
                font.family: VomaFonts.family
                onClicked: attachSheet.close()
            }
        }
        VomaProgressBar {
            Layout.fillWidth: true
            visible: attachSheet.busy
            indeterminate: true
        }
        ListView {
            id: rows
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 360)
            clip: true
            model: attachSheet.files
            delegate: Item {
                id: fileRow
                objectName: "attachSheetRow"
                required property var modelData
                required property int index
                width: rows.width
                height: 60
                Rectangle {
                    visible: fileRow.index > 0
                    anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 20 }
                    height: 1
                    color: VomaColors.hairline
                }
                TapHandler {
                    onTapped: point => {
                        if (point.position.x < buttons.x) AttachmentRoutes.open(attachSheet.parent, attachSheet.bookId, attachSheet.files, fileRow.index)
                    }
                }
                AttachFace {
                    id: face
                    anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
                    side: 44
                    bookId: attachSheet.bookId
                    file: fileRow.modelData
                }
                Text {
                    anchors { left: face.right; right: buttons.left; leftMargin: 12; rightMargin: 8; verticalCenter: parent.verticalCenter }
                    text: fileRow.modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    font.family: VomaFonts.family
                    font.pixelSize: 15
                    color: VomaColors.ink
                }
                Row {
                    id: buttons
                    anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                    VomaListIconButton {
                        objectName: "attachSheetSaveCopy"
                        icon: 0xEA96
                        tooltip: AppLocalizations.pick("Save", "Сохранить", "保存")
                        onPressed: attachSheet.saveCopy(fileRow.index)
                    }
                    VomaListIconButton {
                        objectName: "attachSheetRemove"
                        visible: attachSheet.editable
                        enabled: !attachSheet.busy
                        icon: 0xEB41
                        tooltip: AppLocalizations.pick("Remove", "Убрать", "移除")
                        onPressed: attachSheet.removeRequested(fileRow.index)
                    }
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            visible: attachSheet.editable && attachSheet.files.length > 0
            color: VomaColors.hairline
        }
        Text {
            Layout.leftMargin: 20
            Layout.topMargin: 8
            visible: attachSheet.editable && attachSheet.files.length >= 9
            text: AppLocalizations.pick("Up to 9", "Не больше 9", "最多 9 个")
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: 12
            color: VomaColors.inkMuted
        }
        ItemDelegate {
            objectName: "attachSheetChoose"
            Layout.fillWidth: true
            Layout.bottomMargin: 8
            visible: attachSheet.editable
            enabled: attachSheet.files.length < 9 && !attachSheet.busy
            leftPadding: 20
            // The style's own background is light in both themes.
            background: Rectangle { color: parent.down ? VomaColors.hairline : "transparent" }
            contentItem: RowLayout {
                spacing: 16
                Text {
                    text: String.fromCodePoint(0xEB02)
                    textFormat: Text.PlainText
                    font.family: VomaFonts.outlineIcons
                    font.pixelSize: 22
                    color: VomaColors.ink
                }
                Text {
                    Layout.fillWidth: true
                    text: AppLocalizations.pick("Choose attachment", "Выбрать вложение", "选择附件")
                    textFormat: Text.PlainText
                    font.family: VomaFonts.family
                    font.pixelSize: 15
                    color: VomaColors.ink
                }
            }
            onClicked: attachSheet.pickFiles()
        }
    }
}
