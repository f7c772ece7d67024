import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// The category editor: name, colour and icon. Save hands the edit to the model,
// which closes the dialog with its result; a refusal leaves it open.
Dialog {
    id: dialog
    objectName: "categoryEditor"
    property var resolve: null
    property alias type: editor.type
    property alias categoryId: editor.categoryId
    property alias parentId: editor.parentId
    property alias draft: editor.draft
    property string icon: editor.initialIcon
    // The chosen colour as an ARGB number, as categories keep it.
    property double argb: editor.initialColor
    readonly property bool canSave: field.text.trim().length > 0

    modal: true
    // Dimmed beneath, so that the dialog stands apart from a panel of the same colour.
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    height: Math.min(560, (parent ? parent.height : 560) - 48)
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    CategoryEditor {
        id: editor
        localeName: AppLocalizations.localeName
        onFinished: result => dialog.finish(result)
        onRefused: notice => VomaNotice.show(notice, "failure")
    }

    function settle() {
        const settled = editor.settleName(field.text)
        if (settled !== field.text) {
            field.text = settled
            field.cursorPosition = settled.length
        }
        return settled
    }
    function save() {
        if (settle().length > 0) editor.save(field.text, dialog.icon, dialog.argb)
    }
    function finish(value) {
        const settle = dialog.resolve
        dialog.resolve = null
        dialog.close()
        if (settle) settle(value)
    }
    onClosed: {
        // Cancelled or dismissed: no result.
        if (dialog.resolve) finish(undefined)
        dialog.destroy()
    }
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
        objectName: "categoryEditorTitle"
        leftPadding: 20
        rightPadding: 20
        topPadding: 20
        text: editor.title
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
            objectName: "categoryNameField"
            Layout.fillWidth: true
            focus: true
            text: editor.initialName
            hint: AppLocalizations.pick("Category name", "Название категории", "分类名称")
            EnterKey.type: Qt.EnterKeyDone
            onAccepted: if (dialog.canSave) dialog.save()
            onActiveFocusChanged: if (!activeFocus && dialog.visible) dialog.settle()
        }
        Heading { text: AppLocalizations.pick("Color", "Цвет", "颜色") }
        Flow {
            Layout.fillWidth: true
            spacing: 10
            Repeater {
                model: editor.palette
                Rectangle {
                    required property double modelData
                    required property int index
                    readonly property color swatch: VomaColors.fromArgb(modelData)
                    objectName: "categoryColor_" + index
                    width: 28
                    height: 28
                    radius: 14
                    color: swatch
                    border.width: dialog.argb === modelData ? 2 : 0
                    border.color: VomaColors.ink
                    Rectangle {
                        anchors.centerIn: parent
                        visible: parent.border.width > 0
                        width: 20
                        height: 20
                        radius: 10
                        color: parent.swatch
                        border.width: 2
                        border.color: VomaColors.card
                    }
                    TapHandler { onTapped: dialog.argb = parent.modelData }
                }
            }
        }
        Heading { text: AppLocalizations.pick("Icon", "Значок", "图标") }
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: icons.height
            clip: true
            Flow {
                id: icons
                width: parent.width
                spacing: 8
                Repeater {
                    model: editor.iconKeys
                    Rectangle {
                        required property string modelData
                        readonly property bool chosen: dialog.icon === modelData
                        objectName: "categoryIcon_" + modelData
                        width: 44
                        height: 44
                        radius: 12
                        color: chosen ? VomaColors.accentFill : "transparent"
                        border.width: chosen ? 1.5 : 0
                        border.color: "#9A6528"
                        CategoryIcon {
                            anchors.centerIn: parent
                            iconKey: parent.modelData
                            color: VomaColors.fromArgb(dialog.argb)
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
            objectName: "deleteCategory"
            Layout.leftMargin: 12
            Layout.bottomMargin: 16
            visible: editor.canDelete
            tone: VomaColors.errorInk
            text: AppLocalizations.pick("Delete category", "Удалить категорию", "删除分类")
            onClicked: editor.remove()
        }
        Item { Layout.fillWidth: true }
        QuietButton {
            objectName: "cancelCategory"
            Layout.bottomMargin: 16
            text: AppLocalizations.pick("Cancel", "Отмена", "取消")
            onClicked: dialog.close()
        }
        TreasureButton {
            objectName: "saveCategory"
            Layout.rightMargin: 20
            Layout.bottomMargin: 16
            enabled: dialog.canSave
            text: AppLocalizations.pick("Save", "Готово", "完成")
            onClicked: dialog.save()
        }
    }
    component Heading: Text {
        textFormat: Text.PlainText
        font.family: VomaFonts.family
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: VomaColors.inkMuted
    }
    Component.onCompleted: field.forceActiveFocus()
}
