import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// Edits the approval steps of one route of the open book: steps are added, swiped
// away after a question and reordered by their grip; dunning and cashier stay last.
// Save warns about steps added without members, then saves; a refused save keeps
// the dialog open, Cancel or a tap outside drops every change.
Dialog {
    id: dialog
    objectName: "stepEditor"
    property alias kind: editor.kind

    modal: true
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    height: Math.min(560, (parent ? parent.height : 560) - 48)
    padding: 20
    topPadding: 8
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    StepEditor {
        id: editor
        objectName: "stepEditorModel"
        localeName: AppLocalizations.localeName
        onFinished: dialog.close()
        onRefused: notice => VomaNotice.show(notice, "failure")
    }
    onClosed: dialog.destroy()
    Connections {
        target: VomaScope
        function onChanged() { if (!ShellRules.inputOpen(VomaScope.overlay)) dialog.close() }
    }

    function pickStep() {
        if (editor.addsAtOnce) editor.add(0)
        else choice.open()
    }
    function finish() {
        if (!editor.hasUnset) {
            editor.save()
            return
        }
        const question = unsetWarning.createObject(dialog.parent)
        let confirmed = false
        question.accepted.connect(() => confirmed = true)
        question.closed.connect(() => {
            if (confirmed && dialog.visible) editor.save()
            question.destroy()
        })
        question.open()
    }
    function askDelete(step, row) {
        const question = deleteQuestion.createObject(dialog.parent, { label: step.label })
        let confirmed = false
        question.accepted.connect(() => confirmed = true)
        question.closed.connect(() => {
            if (confirmed) editor.remove(step.id)
            else row.restore()
            question.destroy()
        })
        question.open()
    }
    // Where a step dropped at centreY lands, counted without the dragged step.
    function dropIndex(from, centreY) {
        let before = 0
        for (let i = 0; i < steps.children.length; ++i) {
            const item = steps.children[i]
            if (item.stepIndex === undefined || item.fixed || item.stepIndex === from) continue
            if (item.y + item.height / 2 < centreY) ++before
        }
        return before
    }

    background: Rectangle {
        radius: 20
        color: VomaColors.card
    }
    header: RowLayout {
        spacing: 8
        Text {
            objectName: "stepEditorTitle"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.topMargin: 20
            text: editor.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: VomaFonts.family
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: VomaColors.ink
        }
        VomaListIconButton {
            objectName: "addStep"
            Layout.rightMargin: 8
            Layout.topMargin: 12
            icon: 0xEB0B
            tooltip: AppLocalizations.pick("Add step", "Добавить этап", "添加环节")
            onPressed: dialog.pickStep()
        }
    }
    contentItem: ColumnLayout {
        spacing: 12
        Text {
            Layout.fillWidth: true
            text: editor.hint
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: VomaFonts.family
            font.pixelSize: 12
            color: VomaColors.inkMuted
        }
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: steps.height
            clip: true
            interactive: contentHeight > height
            Column {
                id: steps
                width: parent.width
                Text {
                    objectName: "noSteps"
                    visible: editor.rows.length === 0
                    width: parent.width
                    topPadding: 24
                    bottomPadding: 24
                    text: AppLocalizations.pick("No steps. It posts as soon as it is submitted.",
                                                "Нет этапов. После отправки сразу проводится.", "没有环节，提交后直接入账")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: VomaFonts.family
                    font.pixelSize: 14
                    color: VomaColors.inkMuted
                }
                Repeater {
                    model: editor.rows
                    delegate: Item {
                        id: slot
                        required property var modelData
                        readonly property int stepIndex: modelData.index
                        readonly property bool fixed: modelData.fixed
                        objectName: "step_" + modelData.id
                        width: steps.width
                        height: 64
                        z: handle.dragging ? 2 : 0
                        VomaReorderProxy {
                            width: parent.width
                            height: parent.height
                            lifted: handle.dragging
                            transform: Translate { y: handle.offset }
                            SwipeRow {
                                id: row
                                objectName: "swipe-" + slot.modelData.id
                                width: slot.width
                                height: slot.height
                                radius: 12
                                canSwipe: slot.modelData.canRemove
                                onSwiped: dialog.askDelete(slot.modelData, row)
                                onTapped: dialog.pickPeople(slot.modelData)
                                RowLayout {
                                    anchors.fill: parent
                                    anchors.leftMargin: 8
                                    anchors.rightMargin: 8
                                    spacing: 12
                                    StepBadge { number: slot.modelData.number }
                                    Column {
                                        Layout.fillWidth: true
                                        spacing: 2
                                        Text {
                                            width: parent.width
                                            text: slot.modelData.label
                                            textFormat: Text.PlainText
                                            elide: Text.ElideRight
                                            font.family: VomaFonts.family
                                            font.pixelSize: 15
                                            color: VomaColors.ink
                                        }
                                        Text {
                                            objectName: "stepPeople"
                                            width: parent.width
                                            text: slot.modelData.people
                                            textFormat: Text.PlainText
                                            elide: Text.ElideRight
                                            font.family: VomaFonts.family
                                            font.pixelSize: 13
                                            color: VomaColors.inkMuted
                                        }
                                    }
                                    VomaDragHandle {
                                        id: handle
                                        visible: !slot.fixed
                                        index: slot.stepIndex
                                        onDropped: (from, offset) => {
                                            const to = dialog.dropIndex(from, slot.y + slot.height / 2 + offset)
                                            if (to !== from) editor.move(from, to)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    footer: RowLayout {
        spacing: 12
        Item { Layout.fillWidth: true }
        QuietButton {
            objectName: "cancelSteps"
            Layout.bottomMargin: 16
            text: AppLocalizations.pick("Cancel", "Отмена", "取消")
            onClicked: dialog.close()
        }
        TreasureButton {
            objectName: "saveSteps"
            Layout.rightMargin: 20
            Layout.bottomMargin: 16
            text: AppLocalizations.pick("Save", "Готово", "完成")
            onClicked: dialog.finish()
        }
    }

    // The kinds of step that may be added, with thin lines between them.
    Popup {
        id: choice
        objectName: "stepChoice"
        parent: Overlay.overlay
        modal: true
        anchors.centerIn: parent
        width: 280
        padding: 0
        background: Rectangle {
            radius: 16
            color: VomaColors.card
        }
        contentItem: Column {
            Text {
                x: 20
                topPadding: 16
                bottomPadding: 8
                text: AppLocalizations.pick("Add step", "Добавить этап", "添加环节")
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: VomaColors.ink
            }
            Repeater {
                model: editor.choices
                delegate: Item {
                    id: option
                    required property var modelData
                    required property int index
                    objectName: "stepChoice_" + modelData.type
                    width: 280
                    height: 48
                    Rectangle {
                        visible: option.index > 0
                        width: parent.width
                        height: 1
                        color: VomaColors.hairline
                    }
                    Text {
                        x: 20
                        anchors.verticalCenter: parent.verticalCenter
                        text: option.modelData.label
                        textFormat: Text.PlainText
                        font.family: VomaFonts.family
                        font.pixelSize: 15
                        color: VomaColors.ink
                    }
                    TapHandler {
                        onTapped: {
                            choice.close()
                            editor.add(option.modelData.type)
                        }
                    }
                }
            }
        }
    }
    // Who handles a step: the members page picks them, over this dialog. Left
    // by its back, it hands back nothing and the step keeps its people.
    function pickPeople(step) {
        const sheet = peopleSheet.createObject(dialog.contentItem, {
            firstProperties: { picking: true, pickedIds: step.memberIds.slice() }
        })
        sheet.finished.connect(ids => { if (ids !== undefined && dialog.visible) editor.setMembers(step.id, ids) })
        sheet.open()
    }
    Component {
        id: peopleSheet
        PageSheet {
            objectName: "stepPeoplePicker"
            firstPage: Component { MembersPage {} }
        }
    }
    Component {
        id: deleteQuestion
        VomaConfirmDialog {
            objectName: "stepDeleteQuestion"
            property string label
            title: AppLocalizations.pick("Delete ", "Удалить ", "删除 ") + label
            text: AppLocalizations.pick("This step will no longer be part of the flow.",
                                        "Этот шаг больше не будет в цепочке.", "删除后，这个环节就不再出现在流程里。")
            confirmText: title
            destructive: true
        }
    }
    Component {
        id: unsetWarning
        VomaConfirmDialog {
            objectName: "unsetStepsWarning"
            text: AppLocalizations.pick("Some steps have no members and will be assigned to the book owner.",
                                        "У части шагов нет участников. Они будут назначены хозяину книги.",
                                        "部分未设置成员，将设置为主人")
            cancelText: AppLocalizations.pick("Edit", "Изменить", "修改")
            confirmText: AppLocalizations.pick("OK", "ОК", "确定")
        }
    }
}
