import QtQuick
import QtQuick.Controls
import Voma

// The one-line name dialog. With a clamp the name is trimmed and clamped when the
// field loses focus and again on saving, so the user sees what will be kept.
Dialog {
    id: dialog
    objectName: "namePrompt"
    property string hint: ""
    property string initial: ""
    property var clamp: null
    property var resolve: null

    modal: true
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function settle() {
        const settled = PromptRules.settle(field.text, dialog.clamp)
        if (settled !== field.text) {
            field.text = settled
            field.cursorPosition = settled.length
        }
        return settled
    }
    function submit() {
        finish(dialog.clamp ? settle() : field.text)
    }
    function finish(value) {
        const settle = dialog.resolve
        dialog.resolve = null
        dialog.close()
        if (settle)
            settle(value)
    }
    onClosed: {
        // Dismissed without saving: no name, whatever was typed.
        if (dialog.resolve)
            finish(undefined)
        dialog.destroy()
    }
    // The app lock covers everything: the dialog goes rather than stay above it.
    Connections {
        target: VomaScope
        function onChanged() { if (!ShellRules.inputOpen(VomaScope.overlay)) dialog.close() }
    }

    background: Rectangle {
        radius: 28
        color: VomaColors.card
    }
    header: Text {
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        text: dialog.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: VomaFonts.family
        font.pixelSize: 20
        font.weight: Font.DemiBold
        color: VomaColors.ink
    }
    contentItem: PinPromptWidth {
        VomaTextField {
            id: field
            objectName: "namePromptField"
            width: parent.width
            focus: true
            text: dialog.initial
            hint: dialog.hint
            EnterKey.type: Qt.EnterKeyDone
            onAccepted: dialog.submit()
            onActiveFocusChanged: if (!activeFocus && dialog.clamp && dialog.resolve) dialog.settle()
        }
    }
    footer: Item {
        implicitHeight: save.implicitHeight + 24
        TreasureButton {
            id: save
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.top: parent.top
            text: AppLocalizations.pick("Save", "Готово", "完成")
            onClicked: dialog.submit()
        }
    }
    Component.onCompleted: field.forceActiveFocus()
}
