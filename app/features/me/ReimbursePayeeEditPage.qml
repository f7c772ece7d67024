import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Voma

// Adds a reimbursement payee, or edits one (`payeeId`): institution, name,
// account, an optional payment-code picture and a note. Saving stores it under
// the same id, so an edited payee keeps its place; nothing is stored before.
Rectangle {
    id: page
    objectName: "payeeEditPage"
    property bool canGoBack: true
    property string payeeId
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas

    ReimbursePayeeEditor {
        id: editor
        objectName: "payeeEditor"
        localeName: AppLocalizations.localeName
        onFinished: PageNav.closePage(page)
        onFailed: text => VomaNotice.show(text, "failure")
    }
    Component.onCompleted: editor.payeeId = page.payeeId

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: editor.isNew ? AppLocalizations.pick("Add reimbursement account", "Добавить счёт для возмещения", "添加报销账户")
                            : AppLocalizations.pick("Reimbursement accounts", "Счета для возмещения", "报销账户")
        QuietButton {
            objectName: "savePayee"
            tone: VomaColors.accentInk
            enabled: !editor.saving
            text: AppLocalizations.pick("Save", "Готово", "完成")
            onClicked: editor.save()
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        contentHeight: form.implicitHeight + 48
        clip: true
        ColumnLayout {
            id: form
            x: (flick.width - width) / 2
            y: 8
            width: Math.min(flick.width - 32, 640)
            spacing: 14
            VomaTextField {
                id: institution
                objectName: "payeeInstitutionField"
                Layout.fillWidth: true
                label: AppLocalizations.pick("Receiving institution", "Организация-получатель", "收款机构")
                text: editor.institution
                onTextEdited: editor.institution = text
                onAccepted: name.forceActiveFocus()
            }
            VomaTextField {
                id: name
                objectName: "payeeNameField"
                Layout.fillWidth: true
                label: AppLocalizations.pick("Payee name", "Имя получателя", "收款姓名")
                text: editor.name
                onTextEdited: editor.name = text
                onAccepted: account.forceActiveFocus()
            }
            VomaTextField {
                id: account
                objectName: "payeeAccountField"
                Layout.fillWidth: true
                label: AppLocalizations.pick("Receiving account", "Счёт получателя", "收款账户")
                text: editor.account
                onTextEdited: editor.account = text
                onAccepted: note.forceActiveFocus()
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    textFormat: Text.PlainText
                    text: AppLocalizations.pick("Payment code", "Код оплаты", "收款码")
                    font.family: VomaFonts.family
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: VomaColors.ink
                }
                Text {
                    textFormat: Text.PlainText
                    text: AppLocalizations.pick("Optional, such as a QR code", "Необязательно, например QR-код", "可选，如二维码")
                    font.family: VomaFonts.family
                    font.pixelSize: 13
                    color: VomaColors.inkMuted
                }
                Item {
                    objectName: "payeeImage"
                    visible: editor.imageUrl.length > 0
                    Layout.topMargin: 8
                    Layout.preferredWidth: 160
                    Layout.preferredHeight: 160
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: VomaColors.accentFill
                        clip: true
                        Image {
                            anchors.fill: parent
                            source: editor.imageUrl
                            fillMode: Image.PreserveAspectFit
                        }
                    }
                    VomaListIconButton {
                        objectName: "removePayeeImage"
                        anchors.top: parent.top
                        anchors.right: parent.right
                        icon: 0xEB55
                        tooltip: AppLocalizations.pick("Remove", "Убрать", "移除")
                        onPressed: editor.removeImage()
                    }
                }
                QuietButton {
                    objectName: "pickPayeeImage"
                    Layout.alignment: Qt.AlignLeft
                    tone: VomaColors.accentInk
                    text: AppLocalizations.pick("Payment code", "Код оплаты", "收款码")
                    background: Rectangle {
                        implicitHeight: 40
                        radius: VomaTheme.radius
                        color: "transparent"
                        border.width: editor.imageUrl.length > 0 ? 0 : 1
                        border.color: VomaColors.hairline
                    }
                    onClicked: FileDialogGuard.open(picker)
                }
            }
            VomaTextField {
                id: note
                objectName: "payeeNoteField"
                Layout.fillWidth: true
                label: AppLocalizations.pick("Note", "Заметка", "备注")
                text: editor.note
                onTextEdited: editor.note = text
            }
            QuietButton {
                objectName: "deletePayee"
                visible: !editor.isNew
                Layout.topMargin: 24
                Layout.alignment: Qt.AlignHCenter
                tone: "#C43C3C"
                enabled: !editor.saving
                text: AppLocalizations.pick("Delete", "Удалить", "删除")
                onClicked: editor.remove()
            }
        }
    }

    FileDialog {
        id: picker
        title: AppLocalizations.pick("Payment code", "Код оплаты", "收款码")
        nameFilters: ["Images (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"]
        onAccepted: editor.pickImage(FrameKit.localPath(selectedFile))
    }
}
