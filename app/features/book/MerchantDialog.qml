import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// Adds a merchant or customer, or edits one: its name and icon. Save and delete
// go to the page's model; whatever the state turns down keeps the dialog open.
Dialog {
    id: dialog
    objectName: "merchantDialog"
    property MerchantsModel model: null
    property string merchantId: ""
    property string initialName: ""
    property string initialIcon: "shop"
    property string icon: initialIcon
    // Told after a merchant was added, so that the page shows it.
    signal added
    readonly property bool editing: merchantId.length > 0

    modal: true
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    title: dialog.editing ? AppLocalizations.pick("Edit merchant or customer", "Изменить контрагента или клиента", "修改商客")
                          : AppLocalizations.pick("Add a merchant or customer", "Добавить контрагента или клиента", "添加商客")

    function save() {
        const name = field.text.trim()
        if (name.length === 0) return
        if (editing ? model.update(merchantId, name, icon) : model.add(name, icon)) {
            if (!editing) added()
            close()
        }
    }
    function remove() {
        if (model.remove(merchantId)) close()
    }
    onClosed: dialog.destroy()
    // The app lock covers everything: the dialog goes rather than stay above it.
    Connections {
        target: VomaScope
        function onChanged() { if (!ShellRules.inputOpen(VomaScope.overlay)) dialog.close() }
    }

    background: Rectangle {
        radius: 20
        color: VomaColors.card
    }
    header: Text {
        objectName: "merchantDialogTitle"
        leftPadding: 20
        rightPadding: 20
        topPadding: 20
        text: dialog.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: VomaFonts.family
        font.pixelSize: 20
        font.weight: Font.DemiBold
        color: VomaColors.ink
    }
    contentItem: ColumnLayout {
        spacing: 12
        VomaTextField {
            id: field
            objectName: "merchantNameField"
            Layout.fillWidth: true
            focus: true
            text: dialog.initialName
            hint: AppLocalizations.pick("Merchant or customer name", "Название контрагента или клиента", "商客名称")
            EnterKey.type: Qt.EnterKeyDone
            onAccepted: dialog.save()
        }
        Text {
            text: AppLocalizations.pick("Icon", "Значок", "图标")
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: VomaColors.inkMuted
        }
        Flickable {
            Layout.fillWidth: true
            // The window less the bars, the keyboard and the dialog's own room, within bounds.
            Layout.preferredHeight: Math.min(icons.height, Math.max(96, Math.min(360,
                (dialog.parent ? dialog.parent.height : 600) - Qt.inputMethod.keyboardRectangle.height - 180)))
            contentHeight: icons.height
            clip: true
            Flow {
                id: icons
                width: parent.width
                spacing: 8
                Repeater {
                    model: dialog.model ? dialog.model.iconsFor(dialog.initialIcon) : []
                    Rectangle {
                        required property string modelData
                        readonly property bool chosen: dialog.icon === modelData
                        objectName: "merchantIcon_" + modelData
                        width: 44
                        height: 44
                        radius: 12
                        color: chosen ? VomaColors.accentFill : "transparent"
                        border.width: 1
                        border.color: chosen ? "#9A6528" : VomaColors.hairline
                        CategoryIcon {
                            anchors.centerIn: parent
                            iconKey: parent.modelData
                            color: "#C8924A"
                            size: 22
                        }
                        TapHandler { onTapped: dialog.icon = parent.modelData }
                    }
                }
            }
        }
    }
    footer: RowLayout {
        spacing: 8
        QuietButton {
            objectName: "deleteMerchant"
            Layout.leftMargin: 12
            Layout.bottomMargin: 16
            visible: dialog.editing
            tone: VomaColors.errorInk
            text: AppLocalizations.pick("Delete merchant or customer", "Удалить контрагента или клиента", "删除商客")
            onClicked: dialog.remove()
        }
        Item { Layout.fillWidth: true }
        QuietButton {
            objectName: "cancelMerchant"
            Layout.bottomMargin: 16
            text: AppLocalizations.pick("Cancel", "Отмена", "取消")
            onClicked: dialog.close()
        }
        TreasureButton {
            objectName: "saveMerchant"
            Layout.rightMargin: 20
            Layout.bottomMargin: 16
            text: AppLocalizations.pick("Save", "Готово", "完成")
            onClicked: dialog.save()
        }
    }
    Component.onCompleted: field.forceActiveFocus()
}
